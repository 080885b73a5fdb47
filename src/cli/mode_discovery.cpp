#include <chrono>
#include <cmath>

#include "cli/address_run.h"
#include "cli/addresses/address_maker.h"
#include "cli/addresses/onvif_records.h"
#include "cli/addresses/stream_names.h"
#include "cli/modes.h"
#include "cli/output/config_writers.h"
#include "cli/testing/address_tester.h"
#include "text/ascii_text.h"
#include "url/url_layouts.h"

namespace gerador::cli {

// The device's own addresses when it answers ONVIF, then every manufacturer's address for it,
// both streams; each address asked for once.
int Discover(const Options& o, Environment& env, const std::string& password) {
  OutputShape shape;
  shape.csvColumns = shape.objectColumns = {kFabricante, kStream};
  shape.textShowsColumns = true;
  const std::unique_ptr<RecordWriter> writer =
      MakeWriter(o.format, env.out, ForOptions(std::move(shape), o, true));
  AddressTester tester(TestSettingsOf(o), env, *writer, TestOrder::kOkFirst);

  const std::string user = o.usuario.value_or("");
  onvif::HttpUrl service;
  service.host = std::string(text::Unbracketed(*o.ip));
  service.port = o.portaOnvif.value_or(std::string(kDefaultOnvifPort));
  service.path = o.caminhoOnvif.value_or(std::string(kDefaultOnvifPath));
  onvif::NetworkTransport transport(
      std::chrono::milliseconds(std::llround(o.timeLimitSeconds * 1000)));
  const onvif::DeviceReport device = onvif::AskDevice(
      transport, service, {user, password}, std::chrono::system_clock::now, AskSettingsOf(o));
  if (device.outcome.verdict == rtsp::Verdict::kOk) {
    const auto picture =
        device.snapshot.empty() ? nullptr : std::make_shared<const std::string>(device.snapshot);
    for (const onvif::ProfileStream& stream : device.streams) {
      const Record own = StreamRecord(device, stream, user, password, picture);
      Record record;
      record.values.resize(kColumnCount);
      // Marked as the device's own: "ONVIF: maker model", and the profile for the stream.
      record.values[kFabricante] =
          "ONVIF: " + own.values[kOnvifFabricante] + " " + own.values[kOnvifModelo];
      record.values[kStream] = own.values[kOnvifPerfil];
      record.url = own.url;
      record.passwordAt = own.passwordAt;  // where the sheet and the configs look for it
      record.passwordSize = own.passwordSize;
      record.picture = own.picture;
      record.pictureNote = own.pictureNote;
      tester.Take(record, TargetOfStream(stream, user, password, o.transport));
    }
  }

  AddressMaker maker(o.codificar, env, tester, GivenFieldsOf(o));
  maker.QuietAboutIgnoredFields();
  if (ConfigToolOf(o.format) != nullptr || o.format == "html") maker.ForConfig();
  Request request = RequestFromOptions(o, password);
  request[kStream] = kBothStreamsName;
  // A camera's stream, or a recorder's first: every maker that numbers channels has a 1.
  if (request[kCanal].empty()) request[kCanal] = "1";
  for (const ManufacturerEntry& entry : kManufacturers) {
    request[kFabricante] = entry.text;
    try {
      maker.Make(ViewOf(request), 0);
    } catch (const RequestError& e) {
      throw UsageError(e.what());
    }
  }
  return tester.Finish();
}

}  // namespace gerador::cli
