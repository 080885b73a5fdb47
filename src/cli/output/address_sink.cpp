#include "cli/output/address_sink.h"

#include "cli/system/output_check.h"

namespace gerador::cli {

void WritingSink::Take(const Record& record, const TURLFields&, const TURLFields&) {
  writer_.Write(record);
  CheckOutput(env_);
}

}  // namespace gerador::cli
