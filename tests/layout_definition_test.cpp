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
      "end\r\n"
      "\n"
      "combobox cb\n"
      "  bounds = 1 2 3 4\n"
      "  item = \"a\"\n"
      "  item = \"\"\n"
      "  itemIndex = 1\n"
      "  tabOrder = 3\n"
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
  EXPECT_EQ(cb.line, 9);
  EXPECT_EQ(cb.items, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(cb.itemIndex, 1);
  EXPECT_EQ(cb.tabOrder, 3);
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
  EXPECT_FALSE(e.tabOrder.has_value());
}

struct BrokenCase {
  const char* name;
  std::string body;  // after a valid form block of 6 lines
  int line;
  const char* message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.name;
}

const char kForm[] =
    "form f\n  class = T\n  caption = \"c\"\n  position = 0 0\n  clientSize = 1 1\nend\n";

const BrokenCase kBroken[] = {
    {"UnknownKind", "button b\nend\n", 7, "unknown control kind 'button'"},
    {"MissingName", "label\nend\n", 7, "expected a name after 'label'"},
    {"NameWithBlank", "label a b\nend\n", 7, "expected a name"},
    {"UnknownProperty", "label l\n  bounds = 0 0 1 1\n  colour = 3\nend\n", 9,
     "unknown property 'colour'"},
    {"PropertyOfAnotherKind", "label l\n  bounds = 0 0 1 1\n  password = true\nend\n", 9,
     "does not apply"},
    {"RepeatedProperty", "label l\n  bounds = 0 0 1 1\n  bounds = 0 0 1 1\nend\n", 9,
     "given twice"},
    {"MissingBounds", "memo m\n  text = \"\"\nend\n", 7, "lacks 'bounds'"},
    {"NoEnd", "memo m\n  bounds = 0 0 1 1\n", 7, "has no 'end'"},
    {"NotKeyValue", "memo m\n  bounds 0 0 1 1\nend\n", 8, "expected 'key = value'"},
    {"TooFewNumbers", "memo m\n  bounds = 0 0 1\nend\n", 8, "expected 4 whole numbers"},
    {"TooManyNumbers", "memo m\n  bounds = 0 0 1 1 1\nend\n", 8, "numbers only"},
    {"NotANumber", "memo m\n  bounds = 0 0 1 x\nend\n", 8, "whole numbers"},
    {"NumberWithJunk", "memo m\n  bounds = 0 0 1 1px\nend\n", 8, "whole numbers"},
    {"NegativeSize", "memo m\n  bounds = 0 0 -1 1\nend\n", 8, "not below 0"},
    {"HugeNumber", "memo m\n  bounds = 0 0 1 99999999999\nend\n", 8, "out of range"},
    {"UnquotedText", "label l\n  bounds = 0 0 1 1\n  caption = Fabricante\nend\n", 9,
     "double quotes"},
    {"UnterminatedText", "label l\n  bounds = 0 0 1 1\n  caption = \"Fabricante\nend\n", 9,
     "double quotes"},
    {"StrayQuote", "label l\n  bounds = 0 0 1 1\n  caption = \"a\" \"b\"\nend\n", 9, "unescaped"},
    {"BadEscape", "label l\n  bounds = 0 0 1 1\n  caption = \"a\\n\"\nend\n", 9, "bad escape"},
    {"BadBool", "labeledit e\n  bounds = 0 0 1 1\n  password = yes\nend\n", 9, "true or false"},
    {"ItemIndexPastEntries",
     "combobox c\n  bounds = 0 0 1 1\n  item = \"a\"\n  itemIndex = 1\nend\n", 7,
     "itemIndex 1 is not an entry"},
    {"DuplicateName", "memo m\n  bounds = 0 0 1 1\nend\nmemo m\n  bounds = 0 0 1 1\nend\n", 10,
     "used twice"},
    {"DuplicateTabOrder",
     "memo a\n  bounds = 0 0 1 1\n  tabOrder = 1\nend\nmemo b\n  bounds = 0 0 1 1\n"
     "  tabOrder = 1\nend\n",
     11, "tabOrder 1 of 'b' is used twice"},
    {"EndOutsideBlock", "end\n", 7, "outside a block"},
    {"SecondForm", "form g\nend\n", 7, "a second form"},
};

class BrokenLayoutTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenLayoutTest, NamesTheLineAndTheFault) {
  const BrokenCase& c = GetParam();
  try {
    ParseLayout(kForm + c.body);
    FAIL() << "accepted";
  } catch (const LayoutError& e) {
    EXPECT_EQ(e.line(), c.line);
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BrokenLayoutTest, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutParserTest, RejectsADefinitionWithoutItsForm) {
  for (const char* text : {"", "# only a comment\n\n", "memo m\n  bounds = 0 0 1 1\nend\n",
                           "form f\n  class = T\nend\n"}) {
    EXPECT_THROW(ParseLayout(text), LayoutError) << text;
  }
}

}  // namespace
}  // namespace gerador
