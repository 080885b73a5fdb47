#include "cli/address_run.h"

#include "cli/addresses/stream_names.h"
#include "cli/output/config_writers.h"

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

TestSettings TestSettingsOf(const Options& o) {
  return {o.transport, o.parallel, o.timeLimitSeconds};
}

std::string RequestCamera(const Record& r) {
  const std::string& port = r.values[kPorta];
  return r.values[kFabricante] + " " + r.values[kIp] +
         (port.empty() || port == kDefaultPort ? "" : " " + port) +
         (r.values[kCanal].empty() ? "" : " " + r.values[kCanal]);
}

OutputShape ForOptions(OutputShape shape, const Options& o, bool tested) {
  shape.tested = tested;
  shape.csvSeparator = o.separator.value_or(',');
  shape.csvByteOrderMark = o.bom;
  shape.csvForSpreadsheets = o.bom;  // --bom is the spreadsheets' CSV
  shape.passwordVariable = o.passwordVariable.value_or("");
  if (!shape.camera) shape.camera = RequestCamera;
  if (!shape.secondary) {
    shape.secondary = [](const Record& r) { return r.values[kStream] == StreamName(1); };
  }
  return shape;
}

AddressRun::AddressRun(const Options& o, Environment& env, OutputShape shape, Testing testing)
    : writer_(
          MakeWriter(o.format, env.out, ForOptions(std::move(shape), o, testing != Testing::kNo))),
      sink_(SinkFor(o, env, *writer_, testing)),
      maker_(o.codificar, env, *sink_, GivenFieldsOf(o)) {
  if (ConfigToolOf(o.format) != nullptr) maker_.ForConfig();
}

}  // namespace gerador::cli
