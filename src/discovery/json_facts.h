#pragma once

// The facts of a JSON reply's object, member by member as a table says: what the makers'
// discovery protocols that speak JSON (DHIP, NETIP) share.

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>

#include "discovery/device_facts.h"

namespace gerador::discovery {

// What one member of a reply's object gives, by its name.
struct JsonFact {
  const char* member;
  void (*set)(std::string_view, DeviceFacts&);
};

// Each member of `object` the table names, a string or an unsigned number (a port, a count) as
// its text; one of another kind is said in a problem.
void ReadJsonFacts(const nlohmann::json& object, std::span<const JsonFact> table,
                   DeviceFacts& facts);

// The JSON of a datagram's body, trailing NUL bytes and blanks aside (what devices pad it with);
// a discarded value for what is not JSON.
nlohmann::json ParseBody(std::string_view body);

}  // namespace gerador::discovery
