#pragma once

// Makes every address one request asks for (each channel of a list, each stream) and hands them
// to a sink, with the warnings about what a player or the device would misread.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "cli/addresses/field_site.h"
#include "cli/addresses/request.h"
#include "cli/output/address_sink.h"
#include "cli/system/environment.h"
#include "cli/system/warnings.h"
#include "url/url_layouts.h"

namespace gerador::cli {

// Which of the login and channel the options gave, even empty: a field an address needs and no
// one gave is an error, one given empty a warning.
struct GivenFields {
  bool user = true, password = true, channel = true;
};

class AddressMaker {
 public:
  // encode: user, password and the fields in the path percent-encoded (--codificar), in place of
  // the warnings about what a player would misread.
  AddressMaker(bool encode, Environment& env, AddressSink& sink, GivenFields given = {})
      : encode_(encode),
        sink_(sink),
        sinkNeedsFields_(sink.NeedsFields()),
        sinkNeedsValues_(sink.NeedsValues()),
        warnings_(env.err),
        given_(given) {}

  // Every address of one request; `line` (0: none) names the CSV line in warnings; `extra`, the
  // values of columns rtspurl does not read, go along in each record after the request's own.
  // Throws RequestError for a value no address can be made from.
  void Make(const RequestView& values, long line, std::span<const std::string_view> extra = {});

  // What the run warns of, each kind once; the batch's own warnings go there too.
  Warnings& warnings() { return warnings_; }

  // No warning that an entry leaves out the channel, user or password given: for discovery,
  // where they are meant for the other entries.
  void QuietAboutIgnoredFields() { warnIgnored_ = false; }

  // For a video system's config: the login always percent-encoded (the tools are Go, or read
  // through it), and each record told where its password is.
  void ForConfig() { forConfig_ = true; }

 private:
  void Say(const std::string& problem, const Place& place);
  void Say(const std::string& kind, const std::string& text, const Place& place);
  // A channel typed with the letters the address writes before it (`word`).
  void WarnOfARepeatedPrefix(const ManufacturerEntry& entry, std::string_view word,
                             std::string_view channel, long line);
  // Throws RequestError for a field the entry's address needs and nobody gave; `sites` are those
  // of the user, the password and the channel.
  void CheckNeededFields(const ManufacturerEntry& entry, std::span<const Site> sites,
                         const RequestView& values, long line);

  bool encode_;
  AddressSink& sink_;
  bool sinkNeedsFields_, sinkNeedsValues_;  // asked once: a sink's answers hold for its life
  Warnings warnings_;
  GivenFields given_;
  // Whether to say that an entry leaves fields out (once a run, keyed by the entry's position).
  bool warnIgnored_ = true;
  bool forConfig_ = false;
  // Reused from request to request, so a batch does not allocate them again for every address.
  TURLFields typed_, composed_;
  Record record_;
  std::vector<std::string> channels_;
};

}  // namespace gerador::cli
