#include "cli/addresses/pasted_host.h"

#include <algorithm>
#include <vector>

#include "cli/wording/text_wrap.h"

namespace gerador::cli {

std::optional<PastedHost> SplitPastedHost(std::string_view ip) {
  if (!(text::ClassesOf(ip) & kPastedHostMarks)) return std::nullopt;
  PastedHost pasted;
  if (const std::size_t scheme = ip.find("://"); scheme != std::string_view::npos) {
    pasted.scheme = std::string(ip.substr(0, scheme + 3));
    ip.remove_prefix(scheme + 3);
  }
  if (const std::size_t end = ip.find_first_of("/?#"); end != std::string_view::npos) {
    pasted.path = true;
    ip = ip.substr(0, end);
  }
  if (ip.empty() || ip.find('@') != std::string_view::npos) return std::nullopt;
  if (ip.front() == '[') {
    const std::size_t close = ip.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view after = ip.substr(close + 1);
    if (!after.empty() && after.front() != ':') return std::nullopt;
    pasted.host = std::string(ip.substr(0, close + 1));
    pasted.withPort = !after.empty();
    if (pasted.withPort) pasted.port = std::string(after.substr(1));
    if (after.empty() && pasted.scheme.empty() && !pasted.path) return std::nullopt;
    return pasted;
  }
  const auto colons = std::count(ip.begin(), ip.end(), ':');
  if (colons == 1) {  // two or more: an IPv6 without brackets, no port to tell apart
    const std::size_t colon = ip.find(':');
    pasted.host = std::string(ip.substr(0, colon));
    pasted.withPort = true;
    pasted.port = std::string(ip.substr(colon + 1));
    if (pasted.host.empty()) return std::nullopt;
    return pasted;
  }
  if (pasted.scheme.empty() && !pasted.path) return std::nullopt;
  pasted.host = std::string(ip);
  return pasted;
}

std::string PastedHostRemedy(std::string_view ip, const PastedHost& pasted, long line) {
  std::vector<std::string> carried;
  if (!pasted.scheme.empty()) carried.push_back("o esquema " + pasted.scheme);
  if (pasted.withPort) carried.emplace_back("a porta");
  if (pasted.path) carried.emplace_back("um caminho");
  const bool port = !pasted.port.empty();
  const std::string remedy =
      line > 0 ? "escreva na coluna ip só " + pasted.host +
                     (port ? " e na coluna porta " + pasted.port : std::string())
               : "use --ip " + pasted.host + (port ? " --porta " + pasted.port : std::string());
  return "o IP \"" + std::string(ip) + "\" traz " + JoinAlternatives(carried, "e") +
         ", que o endereço já escreve: " + remedy;
}

}  // namespace gerador::cli
