#pragma once

// What every mode wires up the same way: the output format's writer, the sink the addresses go
// to (written as made, or tested first) and the maker that feeds it.

#include <memory>

#include "cli/addresses/address_maker.h"
#include "cli/options.h"
#include "cli/testing/address_tester.h"
#include "onvif/device_client.h"

namespace gerador::cli {

// Whether a run asks the device for its addresses, and in which order it writes them then.
enum class Testing { kNo, kInputOrder, kOkFirst };

// The request the options make: their values, the password read, and the defaults.
Request RequestFromOptions(const Options& o, const std::string& password);

// How the options ask for the addresses, when the run tests them.
TestSettings TestSettingsOf(const Options& o);

// Whether the options let an ONVIF login go as HTTP Basic.
onvif::HttpBasic HttpBasicOf(const Options& o);
// How the options ask a device for its own addresses (ONVIF).
onvif::AskSettings AskSettingsOf(const Options& o);
// Whether the login may go where a device's answers point, on another host than the one asked.
rtsp::DeviceAddresses DeviceAddressesOf(const Options& o);
// Whether the devices' pictures are wanted: for the site sheet, or to be saved (--fotos).
onvif::Snapshot SnapshotOf(const Options& o);
GivenFields GivenFieldsOf(const Options& o);
// Whether the output is a video system's config or the site sheet, whose records are told where
// their password is.
bool WritesConfig(const Options& o);

// A request's camera, for a config: the entry, the device (its port where it is not the usual
// one, as behind a router's port forwards) and the channel.
std::string RequestCamera(const Record& r);
// A request's device on the site sheet: its host and port.
SheetDevice RequestDevice(const Record& r);

// What the output options make of every mode's shape: the CSV's separator, mark and cells for a
// spreadsheet, the password variable, the version at the sheet's foot.
OutputShape WithOutputOptions(OutputShape shape, const Options& o);
// A request's shape: the above, a verdict when tested, and how requests are named and shown.
OutputShape ForOptions(OutputShape shape, const Options& o, bool tested);

class AddressRun {
 public:
  AddressRun(const Options& o, Environment& env, OutputShape shape, Testing testing);

  AddressMaker& maker() { return maker_; }

  // Whether the run's addresses may be made in pieces apart, each piece's written by a writer of
  // its own: untested, in a format that writes each record alone.
  bool MadeInPieces() const { return piecesAllowed_; }
  // For a piece: a writer of the run's format and shape into `out` (what the format begins with
  // is written there too), and a maker like the run's that hands its addresses to `sink`.
  std::unique_ptr<RecordWriter> WriterInto(std::ostream& out) const {
    return MakeWriter(format_, out, shape_);
  }
  AddressMaker MakerInto(Environment& env, AddressSink& sink) const {
    return AddressMaker(encode_, env, sink, given_);
  }
  // After the last request: the warnings' counts, then the exit code for the run's addresses.
  int Finish() {
    maker_.warnings().Finish();
    return sink_->Finish();
  }

 private:
  std::string format_;
  OutputShape shape_;
  bool encode_;
  GivenFields given_;
  bool piecesAllowed_;
  std::unique_ptr<RecordWriter> writer_;
  std::unique_ptr<AddressSink> sink_;
  AddressMaker maker_;
};

}  // namespace gerador::cli
