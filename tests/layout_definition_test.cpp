#include "ui/layout_definition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window_layout.h"
#include "url/url_layouts.h"

namespace gerador {
namespace {

std::vector<std::string> Names(const std::vector<const ControlDefinition*>& controls) {
  std::vector<std::string> out;
  for (const auto* c : controls) out.push_back(c->name);
  return out;
}

TEST(MainWindowLayoutTest, ListsTheComposersManufacturersInOrder) {
  const FormDefinition form = ParseLayout(kMainWindowLayout);
  const ControlDefinition* list = form.Find("cbFabricante");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items.size(), kManufacturers.size());
  for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
    EXPECT_EQ(list->items[i], kManufacturers[i].text) << "entry " << i;
  }
  EXPECT_EQ(list->itemIndex, -1);
  EXPECT_EQ(list->text, "Selecione um fabricante");
}

TEST(MainWindowLayoutTest, KeepsCreationAndTabOrderApart) {
  const FormDefinition form = ParseLayout(kMainWindowLayout);
  std::vector<std::string> created;
  for (const ControlDefinition& c : form.controls) created.push_back(c.name);
  EXPECT_EQ(created, (std::vector<std::string>{"cbFabricante", "Label1", "edtIP", "edtPorta",
                                               "edtUsuario", "edtSenha", "btnURL", "mURL",
                                               "edtCanal", "Label2", "cbStream", "Label3"}));
  EXPECT_EQ(Names(form.TabSequence()),
            (std::vector<std::string>{"cbFabricante", "edtIP", "edtPorta", "edtUsuario", "edtSenha",
                                      "edtCanal", "cbStream", "btnURL", "mURL"}));
}

TEST(LayoutParserTest, ReadsEveryKindOfValue) {
  const FormDefinition form = ParseLayout(
      "\xEF\xBB\xBF# leading BOM and comment\r\n"
      "form f\r\n"
      "  class = TFoo\r\n"
      "  caption = \"Dois  blanks, \\\"aspas\\\" e \\\\ barra – ç\"\r\n"
      "  position = -8 117\r\n"
      "  clientSize = 500 409\r\n"
      "  tabOrder = cb\r\n"
      "end\r\n"
      "\n"
      "combobox cb\n"
      "  bounds = 1 2 3 4\n"
      "  item = \"a\"\n"
      "  item = \"\"\n"
      "  itemIndex = 1\n"
      "  itemHeight = 15\n"
      "  onChange = cbChange\n"
      "end\n"
      "labeledit e\n"
      "  bounds = 10 20 30 40\n"
      "  labelSize = 30 15\n"
      "  password = true\n"
      "  text = \"=x= # not a comment\"\n"
      "end");
  EXPECT_EQ(form.name, "f");
  EXPECT_EQ(form.className, "TFoo");
  EXPECT_EQ(form.caption, "Dois  blanks, \"aspas\" e \\ barra – ç");
  EXPECT_EQ(form.left, -8);
  EXPECT_EQ(form.top, 117);
  EXPECT_EQ(form.clientWidth, 500);
  EXPECT_EQ(form.clientHeight, 409);
  ASSERT_EQ(form.controls.size(), 2u);
  const ControlDefinition& cb = form.controls[0];
  EXPECT_EQ(cb.kind, ControlKind::kComboBox);
  EXPECT_EQ(cb.line, 10);
  EXPECT_EQ(cb.items, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(cb.itemIndex, 1);
  EXPECT_EQ(cb.itemHeight, 15);
  EXPECT_EQ(form.tabOrder, (std::vector<std::string>{"cb"}));
  EXPECT_EQ(cb.onChange, "cbChange");
  const ControlDefinition& e = form.controls[1];
  EXPECT_EQ(e.kind, ControlKind::kLabeledEdit);
  EXPECT_EQ(e.bounds.left, 10);
  EXPECT_EQ(e.bounds.top, 20);
  EXPECT_EQ(e.bounds.width, 30);
  EXPECT_EQ(e.bounds.height, 40);
  EXPECT_EQ(e.labelWidth, 30);
  EXPECT_TRUE(e.password);
  EXPECT_EQ(e.text, "=x= # not a comment");
  EXPECT_EQ(Names(form.TabSequence()), (std::vector<std::string>{"cb"}));  // not e
}

struct BrokenCase {
  const char* name;
  std::string text;  // the whole definition
  int line;          // 0: the definition as a whole
  const char* message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}

// A valid form block of 6 lines, for the cases about what follows it.
const std::string kForm =
    "form f\n  class = T\n  caption = \"c\"\n  position = 0 0\n  clientSize = 1 1\nend\n";

// A form block whose tabOrder (line 6) is `names`, and controls for it to name.
std::string TabbedForm(const std::string& names) {
  return "form f\n  class = T\n  caption = \"c\"\n  position = 0 0\n  clientSize = 1 1\n"
         "  tabOrder = " +
         names + "\nend\n";
}
const std::string kTwoMemosAndALabel =
    "memo a\n  bounds = 0 0 1 1\nend\nmemo b\n  bounds = 0 0 1 1\nend\n"
    "label l\n  bounds = 0 0 1 1\nend\n";

const BrokenCase kBroken[] = {
    {"Empty", "", 0, "falta o bloco form"},
    {"OnlyAComment", "# only a comment\n\n", 0, "falta o bloco form"},
    {"ControlBeforeForm", "memo m\n  bounds = 0 0 1 1\nend\n" + kForm, 1,
     "o primeiro bloco deve ser o form"},
    {"FormLacksItsPosition", "form f\n  class = T\nend\n", 1, "falta 'position' no bloco"},
    {"UnknownKind", kForm + "button b\nend\n", 7, "tipo de controle desconhecido 'button'"},
    {"MissingName", kForm + "label\nend\n", 7, "falta um nome depois de 'label'"},
    {"NameWithBlank", kForm + "label a b\nend\n", 7, "falta um nome depois de 'label'"},
    {"UnknownProperty", kForm + "label l\n  bounds = 0 0 1 1\n  colour = 3\nend\n", 9,
     "propriedade desconhecida 'colour'"},
    {"PropertyOfAnotherKind", kForm + "label l\n  bounds = 0 0 1 1\n  password = true\nend\n", 9,
     "a propriedade 'password' não vale para este tipo de controle"},
    {"RepeatedProperty", kForm + "label l\n  bounds = 0 0 1 1\n  bounds = 0 0 1 1\nend\n", 9,
     "a propriedade 'bounds' aparece duas vezes"},
    {"MissingBounds", kForm + "memo m\n  text = \"\"\nend\n", 7, "falta 'bounds' no bloco"},
    {"NoEnd", kForm + "memo m\n  bounds = 0 0 1 1\n", 7, "o bloco não tem 'end'"},
    {"NotKeyValue", kForm + "memo m\n  bounds 0 0 1 1\nend\n", 8,
     "esperava 'chave = valor' ou 'end'"},
    {"PropertyOutsideBlock", kForm + "bounds = 0 0 1 1\n", 7, "propriedade fora de um bloco"},
    {"TooFewNumbers", kForm + "memo m\n  bounds = 0 0 1\nend\n", 8, "esperava 4 números inteiros"},
    {"TooManyNumbers", kForm + "memo m\n  bounds = 0 0 1 1 1\nend\n", 8, "esperava só 4 números"},
    {"NotANumber", kForm + "memo m\n  bounds = 0 0 1 x\nend\n", 8, "esperava 4 números inteiros"},
    {"NumberWithJunk", kForm + "memo m\n  bounds = 0 0 1 1px\nend\n", 8,
     "esperava 4 números inteiros"},
    {"PlusSign", kForm + "memo m\n  bounds = 0 0 +1 1\nend\n", 8, "esperava um número inteiro"},
    {"NegativeSize", kForm + "memo m\n  bounds = 0 0 -1 1\nend\n", 8,
     "esperava um número não negativo"},
    {"HugeNumber", kForm + "memo m\n  bounds = 0 0 1 99999999999\nend\n", 8,
     "número fora do intervalo"},
    {"UnquotedText", kForm + "label l\n  bounds = 0 0 1 1\n  caption = Fabricante\nend\n", 9,
     "esperava um texto entre aspas duplas"},
    {"UnterminatedText", kForm + "label l\n  bounds = 0 0 1 1\n  caption = \"Fabricante\nend\n", 9,
     "esperava um texto entre aspas duplas"},
    {"StrayQuote", kForm + "label l\n  bounds = 0 0 1 1\n  caption = \"a\" \"b\"\nend\n", 9,
     "'\"' sem escape dentro do texto"},
    {"BadEscape", kForm + "label l\n  bounds = 0 0 1 1\n  caption = \"a\\n\"\nend\n", 9,
     "escape inválido no texto (só \\\" e \\\\)"},
    {"BadBool", kForm + "labeledit e\n  bounds = 0 0 1 1\n  password = yes\nend\n", 9,
     "esperava true ou false"},
    {"BadHandlerName", kForm + "bitbtn b\n  bounds = 0 0 1 1\n  onClick = a b\nend\n", 9,
     "esperava um nome em 'onClick'"},
    {"ItemIndexPastEntries",
     kForm + "combobox c\n  bounds = 0 0 1 1\n  item = \"a\"\n  itemIndex = 1\nend\n", 7,
     "itemIndex 1 não é uma entrada de 'c'"},
    {"DuplicateName", kForm + "memo m\n  bounds = 0 0 1 1\nend\nmemo m\n  bounds = 0 0 1 1\nend\n",
     10, "o nome 'm' aparece duas vezes"},
    {"DuplicateTabOrder", TabbedForm("a b a") + kTwoMemosAndALabel, 6,
     "tabOrder: 'a' aparece duas vezes"},
    {"TabOrderNamesNoControl", TabbedForm("a c") + kTwoMemosAndALabel, 6,
     "tabOrder: não há controle 'c'"},
    {"TabOrderNamesALabel", TabbedForm("a l") + kTwoMemosAndALabel, 6,
     "tabOrder: 'l' não recebe o foco"},
    {"TabOrderWithANonName", TabbedForm("a 1b") + kTwoMemosAndALabel, 6,
     "esperava um nome em 'tabOrder'"},
    {"TabOrderOfAControl", kForm + "memo m\n  bounds = 0 0 1 1\n  tabOrder = m\nend\n", 9,
     "a propriedade 'tabOrder' não vale para este tipo de controle"},
    {"LabelNotAsWideAsItsEdit",
     kForm + "labeledit e\n  bounds = 0 0 10 1\n  labelSize = 30 15\nend\n", 7,
     "labelSize 30 não é a largura do edit 'e' (10)"},
    {"EndOutsideBlock", kForm + "end\n", 7, "'end' fora de um bloco"},
    {"SecondForm", kForm + "form g\nend\n", 7, "um segundo bloco form"},
};

class BrokenLayoutTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenLayoutTest, NamesTheLineAndTheFault) {
  const BrokenCase& c = GetParam();
  try {
    ParseLayout(c.text);
    FAIL() << "accepted";
  } catch (const LayoutError& e) {
    EXPECT_EQ(e.line(), c.line);
    EXPECT_STREQ(e.what(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BrokenLayoutTest, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gerador
