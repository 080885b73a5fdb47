#pragma once

// What rtspurl says of itself, as data: the synopsis, the options by section, the examples and
// the exit codes. --help, the manual page and the shell completion are each drawn from it, so
// that an option appears in all three from the one table that parses it.

#include <cstddef>
#include <string>
#include <vector>

namespace gerador::cli {

// What the shell may offer after an option.
enum class ValueKind {
  kNone,       // a switch: no value
  kFree,       // anything the user types (an address, a number, a user)
  kWords,      // one of `words`
  kFile,       // a file's name ('-' for the standard input too)
  kDirectory,  // a folder's name
  kVariable,   // an environment variable's name
};

struct HelpOption {
  std::string name;         // without the dashes: "fabricante"
  std::string placeholder;  // the value's name ("F"); "" for a switch
  std::string help;         // one paragraph
  ValueKind kind = ValueKind::kNone;
  std::vector<std::string> words;  // kWords: what the value may be
};

struct HelpSection {
  std::string title;    // the manual's name for it: "Senha"
  std::string heading;  // before its options; "" for none
  std::vector<HelpOption> options;
  std::string footer;  // after them; "" for none
  // Only in the synopsis of --help (its own options: --help, --version); the manual lists them.
  bool synopsisOnly = false;
};

struct HelpExample {
  std::string what;
  std::string command;  // one line, to copy as it stands
};

struct HelpExitCode {
  int code;
  std::string meaning;
  std::string cause;  // "" when the meaning says it
};

struct HelpModel {
  std::string program;  // "rtspurl"
  std::string summary;  // one line: what the program does
  // Each way of calling the program, one per entry; an entry's lines continue one command.
  std::vector<std::vector<std::string>> synopsis;
  std::vector<std::string> shortSynopsis;  // -h's: the commonest ways, one line each
  std::vector<std::string> description;    // the manual's paragraphs before the options
  std::vector<HelpSection> sections;
  std::vector<HelpExample> examples;
  std::size_t shortExamples = 0;  // how many examples -h shows
  std::vector<HelpExitCode> exitCodes;
  std::string exitCodesRule;  // how several codes make one: "vale o maior"
};

}  // namespace gerador::cli
