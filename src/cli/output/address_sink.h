#pragma once

// Where the addresses a run makes go: written at once, or kept to be tested and written after.

#include "cli/output/record_writer.h"
#include "cli/system/environment.h"
#include "cli/system/exit_codes.h"
#include "url/url_fields.h"

namespace gerador::cli {

class AddressSink {
 public:
  virtual ~AddressSink() = default;
  // Whether records must carry their values (or the url alone will do); the same for the sink's
  // life, as NeedsFields.
  virtual bool NeedsValues() const = 0;
  // Whether Take reads the fields it is given (or the record alone will do); when not, they are
  // not filled in.
  virtual bool NeedsFields() const { return true; }
  // One address: `composed` the fields it was made from (encoded with --codificar), `typed` the
  // same fields as given.
  virtual void Take(const Record& record, const TURLFields& composed, const TURLFields& typed) = 0;
  // After the last address: the run's exit code for its addresses.
  virtual int Finish() = 0;
};

// Writes each address as it comes.
class WritingSink : public AddressSink {
 public:
  WritingSink(RecordWriter& writer, Environment& env) : writer_(writer), env_(env) {}
  bool NeedsValues() const override { return writer_.NeedsValues(); }
  bool NeedsFields() const override { return false; }
  void Take(const Record& record, const TURLFields&, const TURLFields&) override;
  int Finish() override;

 private:
  RecordWriter& writer_;
  Environment& env_;
};

}  // namespace gerador::cli
