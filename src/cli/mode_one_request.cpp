/*
 * Turns the options into one request and hands it to the run's maker; a request the maker rejects
 * becomes a UsageError, otherwise Finish gives the exit code.
 */
#include "cli/address_run.h"
#include "cli/modes.h"

namespace gerador::cli {

int OneRequest(const Options& o, Environment& env, const std::string& password) {
  OutputShape shape;
  for (std::size_t c = 0; c < kColumnCount; ++c) shape.csvColumns.push_back(c);
  shape.objectColumns = shape.csvColumns;
  AddressRun run(o, env, std::move(shape), o.testar ? Testing::kInputOrder : Testing::kNo);
  try {
    run.maker().Make(ViewOf(RequestFromOptions(o, password)), 0);
  } catch (const RequestError& e) {
    throw UsageError(e.what());
  }
  return run.Finish();
}

}  // namespace gerador::cli
