#pragma once

// The IPv4 addresses `--procurar --ip` asks one by one, for devices that multicast cannot reach
// (another subnet, a VLAN, a site over VPN): "10.0.0.7", "10.0.0.1-254" (the last number from
// one value to another) or "10.0.0.0/24" (a block's hosts, without its network and broadcast
// addresses when it has them).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gerador::cli {

inline constexpr std::size_t kMaxRangeAddresses = 1024;

// Throws UsageError for what is not such a range, or one of more than kMaxRangeAddresses.
std::vector<std::string> ExpandRange(std::string_view range);

}  // namespace gerador::cli
