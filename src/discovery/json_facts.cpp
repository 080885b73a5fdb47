#include "discovery/json_facts.h"

#include <cstdint>
#include <optional>

namespace gerador::discovery {
namespace {

std::optional<std::string> Scalar(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  return std::nullopt;
}

}  // namespace

void ReadJsonFacts(const nlohmann::json& object, std::span<const JsonFact> table,
                   DeviceFacts& facts) {
  for (const JsonFact& fact : table) {
    const auto value = object.find(fact.member);
    if (value == object.end()) continue;
    if (const std::optional<std::string> text = Scalar(*value)) {
      fact.set(*text, facts);
    } else {
      facts.problems.push_back(std::string("o campo ") + fact.member +
                               " não é um texto nem um número: deixado de fora");
    }
  }
}

nlohmann::json ParseBody(std::string_view body) {
  const std::size_t end = body.find_last_not_of(std::string_view("\0 \t\r\n", 5));
  body = end == std::string_view::npos ? std::string_view() : body.substr(0, end + 1);
  return nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
}

}  // namespace gerador::discovery
