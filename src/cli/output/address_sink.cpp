/*
 * Hands each record straight to the writer and checks the output after every write and after the
 * end.
 */
#include "cli/output/address_sink.h"

#include "cli/system/output_check.h"

namespace gerador::cli {

void WritingSink::Take(const Record& record, const TURLFields&, const TURLFields&) {
  writer_.Write(record);
  CheckOutput(env_);
}

int WritingSink::Finish() {
  writer_.End();
  CheckOutput(env_);
  return kExitOk;
}

}  // namespace gerador::cli
