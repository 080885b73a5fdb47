#include "cli/help/bash_completion.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace gerador::cli {

namespace {

// A word the shell reads as it stands, unquoted: no blank, quote, glob or separator.
bool Plain(std::string_view word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u > ' ' && std::string_view("\"'`\\$;&|<>()*?[]{}!#~=").find(c) ==
                                        std::string_view::npos);
  });
}

std::string Words(const std::vector<std::string>& words) {
  std::string list;
  for (const std::string& word : words) {
    if (Plain(word)) list += (list.empty() ? "" : " ") + word;
  }
  return list;
}

// What bash does after an option that takes a value of this kind.
std::string Action(const HelpOption& option) {
  switch (option.kind) {
    case ValueKind::kWords:
      return "COMPREPLY=($(compgen -W '" + Words(option.words) + "' -- \"$cur\"))";
    case ValueKind::kFile:
      return "_filedir";
    case ValueKind::kDirectory:
      return "_filedir -d";
    case ValueKind::kVariable:
      return "COMPREPLY=($(compgen -v -- \"$cur\"))";
    case ValueKind::kFree:
    case ValueKind::kNone:
      break;
  }
  return ":";  // a value only the user knows
}

}  // namespace

std::string BashCompletion(const HelpModel& model) {
  const std::string function = "_" + model.program;
  std::vector<std::string> names;
  // One case an action, naming every option it follows, in the order they come.
  std::vector<std::pair<std::string, std::string>> cases;  // the options' pattern, the action
  for (const HelpSection& section : model.sections) {
    for (const HelpOption& option : section.options) {
      names.push_back("--" + option.name);
      if (option.kind == ValueKind::kNone) continue;
      const std::string action = Action(option);
      auto same = std::find_if(cases.begin(), cases.end(),
                               [&](const auto& c) { return c.second == action; });
      if (same == cases.end()) {
        cases.emplace_back("--" + option.name, action);
      } else {
        same->first += "|--" + option.name;
      }
    }
  }
  std::string caseText;
  for (const auto& [pattern, action] : cases) {
    caseText += "    " + pattern + ")\n      " + action + "\n      return\n      ;;\n";
  }
  return "# bash completion for " + model.program + ", made at build time from its option " +
         "table.\n" + function + "() {\n" +
         "  local cur prev words cword split\n"
         "  _init_completion -s || return\n"
         "  case $prev in\n" +
         caseText +
         "  esac\n"
         "  $split && return\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W '" +
         Words(names) +
         "' -- \"$cur\"))\n"
         "  fi\n"
         "} &&\n"
         "  complete -F " +
         function + " " + model.program + "\n";
}

}  // namespace gerador::cli
