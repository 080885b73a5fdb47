#include "cli/addresses/stream_names.h"

#include "cli/addresses/manufacturer_names.h"
#include "cli/wording/text_wrap.h"

namespace gerador::cli {

std::optional<std::span<const std::int32_t>> FindStreams(std::string_view name) {
  for (const StreamChoice& choice : kStreamChoices) {
    if (name == choice.name) return choice.streams;  // as usually written: no folding needed
  }
  const std::string folded = Fold(name);
  for (const StreamChoice& choice : kStreamChoices) {
    if (folded == choice.name) return choice.streams;
    for (const std::string_view word : choice.alsoCalled) {
      if (folded == word) return choice.streams;
    }
  }
  return std::nullopt;
}

std::string_view StreamName(std::int32_t position) {
  return kStreamChoices[position == 0 ? 0 : 1].name;
}

std::string StreamChoiceNames() {
  std::vector<std::string> names;
  for (const StreamChoice& choice : kStreamChoices) names.emplace_back(choice.name);
  return JoinAlternatives(names);
}

}  // namespace gerador::cli
