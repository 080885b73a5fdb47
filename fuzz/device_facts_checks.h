#pragma once

// What every fact a discovery reply gave must be, whatever the reply held: aborts otherwise.

#include <cstdlib>

#include "discovery/device_facts.h"
#include "text/ascii_text.h"
#include "text/ipv4.h"
#include "text/utf8.h"

inline void CheckFacts(const gerador::discovery::DeviceFacts& facts) {
  using namespace gerador;
  for (const std::string* text :
       {&facts.vendor, &facts.model, &facts.serial, &facts.firmware, &facts.name}) {
    if (text->size() > discovery::kMostFactBytes || !text::IsUtf8(*text)) std::abort();
    for (const char c : *text) {
      if (text::IsControl(c)) std::abort();
    }
  }
  if (!facts.mac.empty() && facts.mac.size() != 17) std::abort();
  if (!facts.ipv4.empty() && !text::DottedIpv4(facts.ipv4)) std::abort();
  if (facts.channels && *facts.channels > discovery::kMostChannels) std::abort();
  if (facts.httpPort && (*facts.httpPort == 0 || *facts.httpPort > 65535)) std::abort();
  for (const std::string& problem : facts.problems) {
    for (const char c : problem) {
      if (text::IsControl(c)) std::abort();
    }
  }
}
