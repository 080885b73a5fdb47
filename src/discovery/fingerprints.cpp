#include "discovery/fingerprints.h"

#include <algorithm>

#include "text/ascii_text.h"

namespace gerador::discovery {
namespace {

bool SameLetter(char a, char b) {
  return text::LowerAscii(a) == text::LowerAscii(b);
}

// Where `text` holds `row` as the match asks, the rest past it; nullopt when it does not.
std::optional<std::string_view> Matched(std::string_view said, const Fingerprint& row) {
  said = text::Trim(said);
  const std::string_view want = row.text;
  switch (row.match) {
    case Match::kEquals:
      if (said.size() == want.size() &&
          std::equal(said.begin(), said.end(), want.begin(), SameLetter))
        return std::string_view();
      return std::nullopt;
    case Match::kStartsWith:
      if (said.size() >= want.size() &&
          std::equal(want.begin(), want.end(), said.begin(), SameLetter))
        return said.substr(want.size());
      return std::nullopt;
    case Match::kContains:
      if (std::search(said.begin(), said.end(), want.begin(), want.end(), SameLetter) != said.end())
        return std::string_view();
      return std::nullopt;
  }
  return std::nullopt;
}

// The texts a row is compared with.
std::vector<std::string_view> TextsSaid(const Greeting& greeting, Said said) {
  switch (said) {
    case Said::kRtspServer:
      return {greeting.rtspServer};
    case Said::kHttpServer:
      return {greeting.httpServer};
    case Said::kHttpTitle:
      return {greeting.httpTitle};
    case Said::kRtspRealm:
      return {greeting.rtspRealms.begin(), greeting.rtspRealms.end()};
    case Said::kHttpRealm:
      return {greeting.httpRealms.begin(), greeting.httpRealms.end()};
  }
  return {};
}

}  // namespace

const Fingerprint* Identify(const Greeting& greeting) {
  for (const Fingerprint& row : kFingerprints) {
    for (std::string_view said : TextsSaid(greeting, row.said)) {
      if (!said.empty() && Matched(said, row)) return &row;
    }
  }
  return nullptr;
}

DeviceFacts FactsOfGreeting(const Greeting& greeting) {
  DeviceFacts facts;
  const Fingerprint* named = Identify(greeting);
  if (named == nullptr) return facts;
  facts.vendor = named->vendor;
  // The serial a realm carries, whichever row names the maker (an Intelbras on Dahua's server).
  for (const Fingerprint& row : kFingerprints) {
    if (row.rest != Rest::kSerial) continue;
    for (std::string_view said : TextsSaid(greeting, row.said)) {
      if (const auto rest = Matched(said, row)) {
        SetText(facts.serial, *rest, "o número de série", facts);
        return facts;
      }
    }
  }
  return facts;
}

std::string PageTitle(std::string_view page) {
  page = page.substr(0, kMostPageBytes);
  const auto find = [&](std::string_view tag, std::size_t from) {
    const auto at = std::search(page.begin() + static_cast<std::ptrdiff_t>(from), page.end(),
                                tag.begin(), tag.end(), SameLetter);
    return at == page.end() ? std::string_view::npos : static_cast<std::size_t>(at - page.begin());
  };
  const std::size_t open = find("<title", 0);
  if (open == std::string_view::npos) return {};
  const std::size_t start = page.find('>', open);
  if (start == std::string_view::npos) return {};
  const std::size_t end = find("</title>", start + 1);
  if (end == std::string_view::npos) return {};
  return std::string(text::TrimXml(page.substr(start + 1, end - start - 1)));
}

}  // namespace gerador::discovery
