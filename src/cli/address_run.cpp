#include "cli/address_run.h"

#include <cmath>

#include "cli/addresses/stream_names.h"
#include "cli/output/config_writers.h"
#include "cli/rtspurl.h"

namespace gerador::cli {
namespace {

std::unique_ptr<AddressSink> SinkFor(const Options& o, Environment& env, RecordWriter& writer,
                                     Testing testing) {
  const TestSettings settings = TestSettingsOf(o);
  switch (testing) {
    case Testing::kNo:
      return std::make_unique<WritingSink>(writer, env);
    case Testing::kInputOrder:
      return std::make_unique<AddressTester>(settings, env, writer, TestOrder::kInputOrder);
    case Testing::kOkFirst:
      return std::make_unique<AddressTester>(settings, env, writer, TestOrder::kOkFirst);
  }
  return nullptr;
}

}  // namespace

Request RequestFromOptions(const Options& o, const std::string& password) {
  Request r;
  r[kFabricante] = o.fabricante.value_or("");
  r[kIp] = o.ip.value_or("");
  r[kPorta] = o.porta.value_or(std::string(kDefaultPort));
  r[kUsuario] = o.usuario.value_or("");
  r[kSenha] = password;
  r[kCanal] = o.canal.value_or("");
  r[kStream] = o.stream.value_or(std::string(kDefaultStream));
  return r;
}

GivenFields GivenFieldsOf(const Options& o) {
  return {o.usuario.has_value(),
          o.passwordSource != PasswordSource::kNone || o.passwordVariable.has_value(),
          o.canal.has_value()};
}

onvif::HttpBasic HttpBasicOf(const Options& o) {
  return o.allowHttpBasic ? onvif::HttpBasic::kAllowed : onvif::HttpBasic::kRefused;
}

onvif::AskSettings AskSettingsOf(const Options& o) {
  return {HttpBasicOf(o), SnapshotOf(o), DeviceAddressesOf(o),
          std::chrono::milliseconds(std::llround(o.timeLimitSeconds * 1000))};
}

rtsp::DeviceAddresses DeviceAddressesOf(const Options& o) {
  return o.trustDeviceAddresses ? rtsp::DeviceAddresses::kTrusted : rtsp::DeviceAddresses::kPinned;
}

onvif::Snapshot SnapshotOf(const Options& o) {
  return o.format == "html" || o.fotos ? onvif::Snapshot::kTaken : onvif::Snapshot::kNone;
}

TestSettings TestSettingsOf(const Options& o) {
  return {o.transport, o.parallel, o.atOnce, o.timeLimitSeconds, DeviceAddressesOf(o)};
}

std::string RequestCamera(const Record& r) {
  const std::string& port = r.values[kPorta];
  return r.values[kFabricante] + " " + r.values[kIp] +
         (port.empty() || port == kDefaultPort ? "" : " " + port) +
         (r.values[kCanal].empty() ? "" : " " + r.values[kCanal]);
}

SheetDevice RequestDevice(const Record& r) {
  const std::string& port = r.values[kPorta].empty() ? std::string(kDefaultPort) : r.values[kPorta];
  const std::string where = r.values[kIp].empty() ? std::string() : r.values[kIp] + ":" + port;
  return {where,
          r.values[kFabricante] + (where.empty() ? "" : " " + r.values[kIp]),
          {{"Fabricante", r.values[kFabricante]}, {"Endereço", where}}};
}

OutputShape WithOutputOptions(OutputShape shape, const Options& o) {
  shape.csvSeparator = o.separator.value_or(',');
  shape.csvByteOrderMark = o.bom;
  shape.csvForSpreadsheets = o.bom;  // --bom is the spreadsheets' CSV
  shape.passwordVariable = o.passwordVariable.value_or("");
  shape.generatedBy = kVersion;
  return shape;
}

OutputShape ForOptions(OutputShape shape, const Options& o, bool tested) {
  shape = WithOutputOptions(std::move(shape), o);
  shape.tested = tested;
  if (!shape.camera) shape.camera = RequestCamera;
  shape.noPicture = "o endereço foi feito sem perguntar ao aparelho; --onvif pede a foto a ele";
  if (!shape.sheetDevice) shape.sheetDevice = RequestDevice;
  if (!shape.sheetStream) {
    shape.sheetStream = [](const Record& r) {
      return (r.values[kCanal].empty() ? "" : "canal " + r.values[kCanal] + ", ") +
             r.values[kStream];
    };
  }
  if (!shape.secondary) {
    shape.secondary = [](const Record& r) { return r.values[kStream] == StreamName(1); };
  }
  return shape;
}

AddressRun::AddressRun(const Options& o, Environment& env, OutputShape shape, Testing testing)
    : format_(o.format),
      shape_(ForOptions(std::move(shape), o, testing != Testing::kNo)),
      encode_(o.codificar),
      given_(GivenFieldsOf(o)),
      piecesAllowed_(testing == Testing::kNo && WritesRecordsAlone(o.format)),
      writer_(MakeWriter(format_, env.out, shape_)),
      sink_(SinkFor(o, env, *writer_, testing)),
      maker_(encode_, env, *sink_, given_) {
  if (WritesConfig(o)) maker_.ForConfig();
}

bool WritesConfig(const Options& o) {
  return ConfigToolOf(o.format) != nullptr || o.format == "html";
}

}  // namespace gerador::cli
