#include "cli/help/man_page.h"

#include <cstdio>
#include <stdexcept>

#include "text/utf8.h"

namespace gerador::cli {

namespace {

// One UTF-8 character at `i` as its code point; `i` moves past it.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const std::size_t length = text::Utf8Length(text, i);
  if (length == 0) throw std::invalid_argument("texto da ajuda fora de UTF-8");
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  char32_t cp = length == 1 ? byte(i) : byte(i) & (0xFFu >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
  i += length;
  return cp;
}

// A bold option name and its value's name: "\fB\-\-porta\fR \fIP\fR".
std::string OptionTag(const HelpOption& option) {
  std::string tag = "\\fB" + RoffText("--" + option.name) + "\\fR";
  if (!option.placeholder.empty()) tag += " \\fI" + RoffText(option.placeholder) + "\\fR";
  return tag;
}

std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string UpperFirst(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

}  // namespace

std::string RoffText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const bool lineStart = out.empty() || out.back() == '\n';
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    const char32_t cp = NextCodePoint(text, i);
    if (cp >= 0x80) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\[u%04X]", static_cast<unsigned>(cp));
      out += escaped;
    } else if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ManPage(const HelpModel& model, std::string_view version, std::string_view date) {
  std::string page =
      ".\\\" Made at build time from " + model.program + "'s own option table.\n" + ".TH " +
      RoffText(UpperAscii(model.program)) + " 1 \"" + RoffText(date) + "\" \"" +
      RoffText(model.program + " " + std::string(version)) + "\" \"" +
      RoffText("Comandos do usuário") + "\"\n" +
      // Option names are never split at a line's end, nor blanks stretched inside quotes.
      ".nh\n.ad l\n";
  // The name line is what apropos and lexgrog read: "name \- summary".
  page += ".SH NOME\n" + RoffText(model.program) + " \\- " + RoffText(model.summary) + "\n";

  page += ".SH SINOPSE\n";
  for (const std::vector<std::string>& form : model.synopsis) {
    page += ".PP\n.nf\n\\fB" + RoffText(model.program) + "\\fR";
    for (std::size_t i = 0; i < form.size(); ++i) {
      page += (i == 0 ? " " : "\n        ") + RoffText(form[i]);
    }
    page += "\n.fi\n";
  }

  page += ".SH " + RoffText("DESCRIÇÃO") + "\n";
  for (const std::string& paragraph : model.description) {
    page += ".PP\n" + RoffText(paragraph) + "\n";
  }

  page += ".SH " + RoffText("OPÇÕES") + "\n";
  for (const HelpSection& section : model.sections) {
    page += ".SS " + RoffText(section.title) + "\n";
    if (!section.heading.empty()) page += ".PP\n" + RoffText(section.heading) + "\n";
    for (const HelpOption& option : section.options) {
      page += ".TP\n" + OptionTag(option) + "\n" + RoffText(option.help) + "\n";
    }
    if (!section.footer.empty()) page += ".PP\n" + RoffText(section.footer) + "\n";
  }

  page += ".SH EXEMPLOS\n";
  for (const HelpExample& example : model.examples) {
    page += ".PP\n" + RoffText(example.what) + "\n.RS 4\n.nf\n" + RoffText(example.command) +
            "\n.fi\n.RE\n";
  }

  page += ".SH " + RoffText("CÓDIGOS DE SAÍDA") + "\n.PP\n" +
          RoffText(UpperFirst(model.exitCodesRule)) + ".\n";
  for (const HelpExitCode& row : model.exitCodes) {
    page += ".TP\n.B " + std::to_string(row.code) + "\n" + RoffText(row.meaning) + "\n";
    if (!row.cause.empty()) page += ".br\n" + RoffText("Causa provável: " + row.cause) + "\n";
  }
  return page;
}

}  // namespace gerador::cli
