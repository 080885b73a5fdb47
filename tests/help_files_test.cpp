// --help, the manual page and the bash completion: every option of the table in all three, and
// text written so that man and bash read it as it stands.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/help/bash_completion.h"
#include "cli/help/man_page.h"
#include "cli/help/plain_help.h"
#include "cli/options.h"

namespace gerador::cli {
namespace {

// Whether `text` holds `word` as a whole option name: "--senha" is not in "--senha-env".
bool HasOption(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    const bool continues =
        end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                              text.substr(end, 1) == "-" || text.substr(end, 2) == "\\-");
    if (!continues) return true;
  }
  return false;
}

TEST(HelpFilesTest, EveryOptionOfTheTableIsInTheHelpTheManualAndTheCompletion) {
  const HelpModel model = DescribeOptions();
  const std::string help = Usage();
  const std::string manual = ManPage(model, "9.9.9", "2027-01-03");
  const std::string completion = BashCompletion(model);
  // The options bash offers after a '-': the word list of the last compgen.
  const std::size_t offered = completion.rfind("compgen -W '");
  ASSERT_NE(offered, std::string::npos);
  const std::string_view optionWords = std::string_view(completion).substr(offered);
  ASSERT_FALSE(OptionNames().empty());
  for (const std::string_view name : OptionNames()) {
    SCOPED_TRACE(std::string(name));
    const std::string dashed = "--" + std::string(name);
    EXPECT_TRUE(HasOption(help, dashed));
    EXPECT_TRUE(HasOption(manual, RoffText(dashed)));
    EXPECT_TRUE(HasOption(optionWords, dashed));
  }
}

TEST(HelpFilesTest, TheManualHasItsSectionsInOrderWithTheVersionAndDate) {
  const std::string manual = ManPage(DescribeOptions(), "9.9.9", "2027-01-03");
  EXPECT_EQ(manual.find(".TH RTSPURL 1 \"2027\\-01\\-03\" \"rtspurl 9.9.9\""), manual.find(".TH"));
  std::size_t previous = 0;
  for (const char* section :
       {".SH NOME\nrtspurl \\- ", ".SH SINOPSE", ".SH DESCRI\\[u00C7]\\[u00C3]O",
        ".SH OP\\[u00C7]\\[u00D5]ES", ".SH EXEMPLOS", ".SH C\\[u00D3]DIGOS DE SA\\[u00CD]DA"}) {
    const std::size_t at = manual.find(section);
    ASSERT_NE(at, std::string::npos) << section;
    EXPECT_GT(at, previous) << section;
    previous = at;
  }
  // Nothing outside ASCII is left for man to guess the encoding of.
  for (const char c : manual) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(HelpFilesTest, RoffTextIsReadAsWritten) {
  const struct {
    std::string_view text;
    std::string_view roff;
  } cases[] = {
      {"--senha-env NOME", "\\-\\-senha\\-env NOME"},
      {"[--senha-...] (ou -h)", "[\\-\\-senha\\-...] (ou \\-h)"},
      {"mostrá-la, nao-encontrado, 1-16", "mostr\\[u00E1]\\-la, nao\\-encontrado, 1\\-16"},
      {".xlsx no lugar", "\\&.xlsx no lugar"},
      {"'aspas'", "\\&'aspas'"},
      {"a\n.b", "a\n\\&.b"},
      {"a.b 'c'", "a.b 'c'"},
      {"C:\\pasta", "C:\\epasta"},
      {"câmera 🎥", "c\\[u00E2]mera \\[u1F3A5]"},
  };
  for (const auto& c : cases) EXPECT_EQ(RoffText(c.text), c.roff) << c.text;
  for (const std::string_view bad : {"\xC3", "\xC3(", "\xFF", "a\x80"}) {
    EXPECT_THROW(RoffText(bad), std::invalid_argument) << bad;
  }
}

TEST(HelpFilesTest, TheCompletionOffersOnlyWordsTheShellReadsAsTheyStand) {
  HelpModel model;
  model.program = "prog";
  model.sections.push_back(
      {"",
       "",
       {{"sep", "S", "", ValueKind::kWords, {",", ";", "tab", "a b", "$x", "it's", "sub"}},
        {"dir", "D", "", ValueKind::kDirectory, {}},
        {"file", "F", "", ValueKind::kFile, {}},
        {"var", "V", "", ValueKind::kVariable, {}},
        {"host", "H", "", ValueKind::kFree, {}},
        {"port", "P", "", ValueKind::kFree, {}},
        {"flag", "", "", ValueKind::kNone, {}}},
       "",
       false});
  const std::string script = BashCompletion(model);
  EXPECT_NE(script.find("    --sep)\n      COMPREPLY=($(compgen -W ', tab sub' -- \"$cur\"))"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("    --dir)\n      _filedir -d\n"), std::string::npos);
  EXPECT_NE(script.find("    --file)\n      _filedir\n"), std::string::npos);
  EXPECT_NE(script.find("    --var)\n      COMPREPLY=($(compgen -v -- \"$cur\"))"),
            std::string::npos);
  // Free values share one case, and a switch takes none.
  EXPECT_NE(script.find("    --host|--port)\n      :\n      return\n"), std::string::npos);
  EXPECT_EQ(script.find("--flag)"), std::string::npos);
  EXPECT_NE(script.find("compgen -W '--sep --dir --file --var --host --port --flag'"),
            std::string::npos);
  EXPECT_NE(script.find("complete -F _prog prog\n"), std::string::npos);
}

TEST(HelpFilesTest, HelpAndShortHelpAreDrawnFromTheModel) {
  HelpModel model;
  model.program = "prog";
  model.summary = "Faz algo.";
  model.synopsis = {{"--a A [--b]", "[--c]"}, {"--d"}};
  model.shortSynopsis = {"--a A", "--d"};
  model.sections.push_back(
      {"Um", "Cabeça:", {{"a", "A", "o a", ValueKind::kFree, {}}}, "Pé.", false});
  model.sections.push_back({"Dois", "", {{"d", "", "o d", ValueKind::kNone, {}}}, "", true});
  model.examples = {{"Primeiro:", "prog --a 1"}, {"Segundo:", "prog --d"}};
  model.shortExamples = 1;
  model.exitCodes = {{0, "ok", ""}, {2, "uso", "digitação"}};
  model.exitCodesRule = "vale o maior";
  EXPECT_EQ(PlainHelp(model),
            "Uso: prog --a A [--b]\n"
            "             [--c]\n"
            "       prog --d\n"
            "\n"
            "Faz algo.\n"
            "\n"
            "Cabeça:\n"
            "  --a A             o a\n"
            "  Pé.\n"
            "\n"
            "Exemplos:\n"
            "  Primeiro:\n"
            "  prog --a 1\n"
            "  Segundo:\n"
            "  prog --d\n"
            "\n"
            "Códigos de saída (vale o maior):\n"
            "  0    ok\n"
            "  2    uso\n"
            "       causa provável: digitação\n");
  EXPECT_EQ(ShortHelp(model),
            "Uso: prog --a A\n"
            "       prog --d\n"
            "\n"
            "Faz algo.\n"
            "\n"
            "Exemplos:\n"
            "  Primeiro:\n"
            "  prog --a 1\n"
            "\n"
            "Tudo o que ele faz: prog --help\n");
}

}  // namespace
}  // namespace gerador::cli
