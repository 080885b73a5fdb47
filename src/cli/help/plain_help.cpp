#include "cli/help/plain_help.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "cli/wording/text_wrap.h"

namespace gerador::cli {

namespace {

constexpr std::size_t kOptionIndent = 20;  // where each option's text starts
constexpr std::size_t kExitIndent = 7;     // where each exit code's text starts
constexpr std::string_view kFirstLead = "Uso: ";
constexpr std::string_view kOtherLead = "       ";
constexpr std::size_t kContinuationIndent = 13;  // under the first form's first option

// The synopsis: each way on its own line, a long one continued under its options.
std::string Synopsis(const HelpModel& model, bool shortForm) {
  std::string text;
  auto lead = [&] { return std::string(text.empty() ? kFirstLead : kOtherLead); };
  if (shortForm) {
    for (const std::string& line : model.shortSynopsis) {
      text += lead() + model.program + " " + line + "\n";
    }
    return text;
  }
  for (const std::vector<std::string>& form : model.synopsis) {
    for (std::size_t i = 0; i < form.size(); ++i) {
      text += i == 0 ? lead() + model.program + " " + form[i] + "\n"
                     : std::string(kContinuationIndent, ' ') + form[i] + "\n";
    }
  }
  return text;
}

std::string Examples(const HelpModel& model, std::size_t count) {
  std::string text = "Exemplos:\n";
  for (std::size_t i = 0; i < std::min(count, model.examples.size()); ++i) {
    text += Wrap("", model.examples[i].what, 2);
    text += "  " + model.examples[i].command + "\n";
  }
  return text;
}

std::string ExitCodes(const HelpModel& model) {
  std::string text = "Códigos de saída (" + model.exitCodesRule + "):\n";
  for (const HelpExitCode& row : model.exitCodes) {
    text += Wrap("  " + std::to_string(row.code), row.meaning, kExitIndent);
    if (!row.cause.empty()) text += Wrap("", "causa provável: " + row.cause, kExitIndent);
  }
  return text;
}

}  // namespace

std::string PlainHelp(const HelpModel& model) {
  std::string out = Synopsis(model, false) + "\n" + model.summary + "\n";
  for (const HelpSection& section : model.sections) {
    if (section.synopsisOnly) continue;
    out += "\n";
    if (!section.heading.empty()) out += Wrap("", section.heading, 0);
    for (const HelpOption& option : section.options) {
      std::string lead = "  --" + option.name;
      if (!option.placeholder.empty()) lead += " " + option.placeholder;
      out += Wrap(lead, option.help, kOptionIndent);
    }
    if (!section.footer.empty()) out += Wrap("", section.footer, 2);
  }
  return out + "\n" + Examples(model, model.examples.size()) + "\n" + ExitCodes(model);
}

std::string ShortHelp(const HelpModel& model) {
  return Synopsis(model, true) + "\n" + model.summary + "\n\n" +
         Examples(model, model.shortExamples) + "\nTudo o que ele faz: " + model.program +
         " --help\n";
}

}  // namespace gerador::cli
