#pragma once

// Keeps the addresses a run makes, asks the device for each one at the end, and writes every
// record with its verdict.

#include <variant>
#include <vector>

#include "cli/addresses/defaults.h"
#include "cli/output/address_sink.h"
#include "rtsp/probe.h"

namespace gerador::cli {

// How the tested records are written and what counts as success.
enum class TestOrder {
  kInputOrder,  // each as soon as it and all before it are done; every one must answer ok
  kOkFirst,     // at the end, the ok ones first; one ok is enough
};

// How the addresses are asked for: RTP over which transport, how many at once, how long each.
struct TestSettings {
  rtsp::TransportChoice transport = rtsp::TransportChoice::kAuto;
  std::size_t parallel = kDefaultParallel;  // of one device at once
  std::size_t atOnce = kDefaultAtOnce;      // in all
  double timeLimitSeconds = kDefaultTimeLimitSeconds;
  // Whether a redirect to another host takes the login along.
  rtsp::DeviceAddresses addresses = rtsp::DeviceAddresses::kPinned;
};

class AddressTester : public AddressSink {
 public:
  AddressTester(const TestSettings& settings, Environment& env, RecordWriter& writer,
                TestOrder order)
      : settings_(settings), env_(env), writer_(writer), order_(order) {}

  bool NeedsValues() const override { return true; }
  void Take(const Record& record, const TURLFields& composed, const TURLFields& typed) override;
  // An address that comes with what to ask for: a device's own, from ONVIF.
  void Take(const Record& record, std::variant<rtsp::Target, rtsp::Outcome> target);
  // Asks for every address, the same address once, and writes the records.
  int Finish() override;

 private:
  struct Job {
    Record record;
    std::variant<rtsp::Target, rtsp::Outcome> target;  // an outcome: it cannot be asked for
    bool own = false;  // the device's own address (ONVIF): listed first with kOkFirst
  };
  void WriteReady();
  void Summarize();
  void Write(const Record& record);
  void EndOutput();

  TestSettings settings_;
  Environment& env_;
  RecordWriter& writer_;
  TestOrder order_;
  std::vector<Job> jobs_;
  std::vector<std::string> silent_;  // a line for each device that did not answer
  std::vector<bool> ready_;          // per job, whether it has its outcome
  std::size_t written_ = 0;          // in input order, the jobs written
};

}  // namespace gerador::cli
