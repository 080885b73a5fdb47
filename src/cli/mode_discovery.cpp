#include "cli/address_run.h"
#include "cli/modes.h"
#include "cli/stream_names.h"
#include "url/url_layouts.h"

namespace gerador::cli {

// Every manufacturer's address for one device, both streams, each address asked for once.
int Discover(const Options& o, Environment& env, const std::string& password) {
  OutputShape shape;
  shape.csvColumns = shape.objectColumns = {kFabricante, kStream};
  shape.textShowsColumns = true;
  AddressRun run(o, env, std::move(shape), Testing::kOkFirst);
  run.maker().QuietAboutIgnoredFields();
  Request request = RequestFromOptions(o, password);
  request[kStream] = kBothStreamsName;
  for (const ManufacturerEntry& entry : kManufacturers) {
    request[kFabricante] = entry.text;
    try {
      run.maker().Make(request, 0);
    } catch (const RequestError& e) {
      throw UsageError(e.what());
    }
  }
  return run.Finish();
}

}  // namespace gerador::cli
