#pragma once

// An IPv4 address typed with a slip: a number with a leading zero (the system's resolver reads
// "064" as octal, 52, and asks another device), a number past 255, a part missing, a comma,
// period or semicolon left at its end. Players and resolvers read each otherwise than the user
// meant, or not at all.

#include <optional>
#include <string>
#include <string_view>

namespace gerador::cli {

// What is wrong with the address and the form to use ("... : use 192.168.1.64"); nullopt for a
// well-formed IPv4 and for what is no IPv4 at all (a name, an IPv6).
std::optional<std::string> Ipv4Slip(std::string_view ip);

}  // namespace gerador::cli
