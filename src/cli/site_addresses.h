#pragma once

// The stream addresses of the devices a search found, by the maker each one named before any
// login: that maker's form of address, for the channels the device said it has, tested; so that
// a typical device costs one login. With --descobrir, a device that named no maker of the list
// is tried with every maker's first channel.

#include <optional>
#include <string>
#include <vector>

#include "cli/addresses/address_maker.h"
#include "cli/options.h"
#include "cli/rtspurl.h"
#include "cli/testing/address_tester.h"
#include "discovery/site_devices.h"

namespace gerador::cli {

// The list's entry whose addresses the device serves, if its maker is known.
std::optional<std::size_t> EntryOf(const discovery::SiteDevice& device);

// Makes the addresses of one device found into `maker`, `request` holding the rest of what they
// need: its maker's entry for each channel it said it has; with `everyMaker`, every entry's first
// channel when its maker is not known. False: its maker is not known, and nothing was made.
bool MakeFoundAddresses(const discovery::SiteDevice& device, Request& request, AddressMaker& maker,
                        long& row, bool everyMaker, Environment& env);

// The addresses made for a device that answered no ONVIF, handed to a tester as the rows of a
// device's streams beside those of the devices asked by ONVIF: what its search said of it in
// each row, and as its own address, the one made without the login.
class FoundStreamRows : public AddressSink {
 public:
  explicit FoundStreamRows(AddressTester& tester) : tester_(tester) {}
  // The device whose addresses are made next; it outlives them.
  void For(const discovery::SiteDevice& device) { device_ = &device; }
  bool NeedsValues() const override { return true; }
  void Take(const Record& made, const TURLFields& composed, const TURLFields& typed) override;
  int Finish() override { return kExitOk; }  // the tester's Finish says it for every row

 private:
  AddressTester& tester_;
  const discovery::SiteDevice* device_ = nullptr;
};

int TestSiteAddresses(const std::vector<discovery::SiteDevice>& site, const Options& o,
                      Environment& env, const std::string& password);

}  // namespace gerador::cli
