#include "cli/rtspurl.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

#include "cli/address_warnings.h"
#include "cli/channel_list.h"
#include "cli/csv_reader.h"
#include "cli/manufacturer_names.h"
#include "cli/options.h"
#include "cli/record_writer.h"
#include "cli/system_io.h"
#include "cli/url_encoding.h"
#include "url/compose_url.h"

namespace gerador::cli {
namespace {

constexpr char kVersion[] = "rtspurl 1.0.0";

// A bad value in a request: with --csv its row is skipped, on its own it is a usage error.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The output could not be written: nothing more is worth doing.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checked after every record and at the end, so that a full disk or a closed pipe stops the run
// at once and is never reported as success.
void CheckOutput(Environment& env) {
  if (env.out) return;
  const std::string reason = env.outputFailure ? env.outputFailure() : std::string();
  throw OutputError("não foi possível escrever a saída" +
                    (reason.empty() ? std::string() : ": " + reason));
}

// The stream positions a value asks for: primario, secundario or ambos (accents optional).
const std::vector<std::int32_t>& Streams(const std::string& value) {
  static const std::vector<std::int32_t> kPrimary{0}, kSecondary{1}, kBoth{0, 1};
  if (value == "primario") return kPrimary;  // the common spellings, without folding
  if (value == "secundario") return kSecondary;
  const std::string v = Fold(value);
  if (v.empty() || v == "primario") return kPrimary;
  if (v == "secundario") return kSecondary;
  if (v == "ambos") return kBoth;
  throw RequestError("stream desconhecido: \"" + value + "\" (primario, secundario ou ambos)");
}

class Generator {
 public:
  Generator(const Options& options, Environment& env, std::unique_ptr<RecordWriter> writer)
      : options_(options), env_(env), writer_(std::move(writer)) {}

  // Writes every address of one request; `line` (0: none) names it in warnings.
  void Emit(const std::array<std::string, kColumnCount>& values, long line) {
    if (values[kFabricante].empty()) throw RequestError("falta o fabricante");
    const std::optional<std::int32_t> position = FindManufacturer(values[kFabricante]);
    if (!position) {
      throw RequestError("fabricante desconhecido: \"" + values[kFabricante] +
                         "\"; os válidos são: " + ManufacturerNames());
    }
    const std::vector<std::int32_t>& streams = Streams(values[kStream]);
    const bool oneChannel = !IsChannelList(values[kCanal]);
    if (!oneChannel) {
      try {
        channels_ = ExpandChannels(values[kCanal]);
      } catch (const ChannelListError& e) {
        throw RequestError(e.what());
      }
    }

    // Reused from row to row, so a batch does not allocate them again for every address.
    fields_.FabricanteIndex = *position;
    fields_.IP = values[kIp];
    fields_.Porta = values[kPorta];
    fields_.Usuario = values[kUsuario];
    fields_.Senha = values[kSenha];
    fields_.Canal = values[kCanal];
    if (options_.codificar) {
      EncodeFields(fields_);
    } else {
      Warn(fields_, line);
    }

    const bool withValues = writer_->NeedsValues();
    if (withValues) {
      record_.values.resize(kColumnCount);
      for (std::size_t c = 0; c < kColumnCount; ++c) record_.values[c] = values[c];
      record_.values[kFabricante] = kManufacturers[static_cast<std::size_t>(*position)].text;
    }
    const std::size_t count = oneChannel ? 1 : channels_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (!oneChannel) {
        fields_.Canal = channels_[i];
        if (withValues) record_.values[kCanal] = channels_[i];
      }
      for (std::int32_t stream : streams) {
        fields_.StreamIndex = stream;
        if (withValues) record_.values[kStream] = stream == 0 ? "primario" : "secundario";
        record_.url = *ComposeURL(fields_);
        writer_->Write(record_);
        CheckOutput(env_);
      }
    }
  }

 private:
  // Names the fields a player or the device would misread, never their texts.
  void Warn(const TURLFields& fields, long line) {
    for (const std::string& problem : AddressWarnings(fields)) {
      env_.err << "rtspurl: aviso: ";
      if (line > 0) env_.err << "linha " << line << ": ";
      env_.err << problem << "\n";
    }
  }

  const Options& options_;
  Environment& env_;
  std::unique_ptr<RecordWriter> writer_;
  TURLFields fields_;
  Record record_;
  std::vector<std::string> channels_;
};

std::array<std::string, kColumnCount> Defaults(const Options& o, const std::string& password) {
  std::array<std::string, kColumnCount> d;
  d[kFabricante] = o.fabricante.value_or("");
  d[kIp] = o.ip.value_or("");
  d[kPorta] = o.porta.value_or("554");
  d[kUsuario] = o.usuario.value_or("");
  d[kSenha] = password;
  d[kCanal] = o.canal.value_or("");
  d[kStream] = o.stream.value_or("primario");
  return d;
}

int Batch(const Options& o, Environment& env, const std::string& password) {
  std::ifstream file;
  std::istream* in = &env.in;
  if (*o.csvFile != "-") {
    file.open(PathFromUtf8(*o.csvFile), std::ios::binary);
    if (!file) {
      env.err << "rtspurl: não foi possível abrir \"" << *o.csvFile << "\"\n";
      return kExitUsage;
    }
    in = &file;
  }
  CsvReader reader(*in, &env.out);
  std::vector<std::string> fields;
  if (reader.Next(fields) != CsvReader::Result::kRecord) {
    env.err << "rtspurl: o CSV não tem cabeçalho válido" << (reader.error().empty() ? "" : ": ")
            << reader.error() << "\n";
    return kExitUsage;
  }
  std::vector<std::size_t> columns;  // per input field, its column
  for (const std::string& name : fields) {
    const auto it = std::find(std::begin(kColumns), std::end(kColumns), Fold(name));
    if (it == std::end(kColumns)) {
      env.err << "rtspurl: coluna desconhecida no cabeçalho: \"" << name << "\" (use "
              << ColumnNames() << ")\n";
      return kExitUsage;
    }
    const auto column = static_cast<std::size_t>(it - std::begin(kColumns));
    if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
      env.err << "rtspurl: coluna repetida no cabeçalho: \"" << name << "\"\n";
      return kExitUsage;
    }
    columns.push_back(column);
  }

  const std::array<std::string, kColumnCount> defaults = Defaults(o, password);
  Generator generator(o, env, MakeWriter(o.format, env.out, columns));
  int exitCode = kExitOk;
  std::array<std::string, kColumnCount> values = defaults;
  std::vector<std::size_t> missing;  // the columns the file does not have, set from the options
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (std::find(columns.begin(), columns.end(), c) == columns.end()) missing.push_back(c);
  }
  for (;;) {
    const CsvReader::Result result = reader.Next(fields);
    if (result == CsvReader::Result::kEnd) break;
    const auto where = [&reader] { return "linha " + std::to_string(reader.line()) + ": "; };
    if (result == CsvReader::Result::kMalformed) {
      env.err << "rtspurl: " << where() << reader.error() << "; linha ignorada\n";
      exitCode = kExitRowsSkipped;
      continue;
    }
    if (fields.size() == 1 && fields[0].empty() && columns.size() > 1) continue;  // blank line
    if (fields.size() != columns.size()) {
      env.err << "rtspurl: " << where() << fields.size() << " campos, o cabeçalho tem "
              << columns.size() << "; linha ignorada\n";
      exitCode = kExitRowsSkipped;
      continue;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) values[columns[i]].swap(fields[i]);
    for (std::size_t c : missing) values[c] = defaults[c];
    if (values[kStream].empty()) values[kStream] = defaults[kStream];
    try {
      generator.Emit(values, reader.line());
    } catch (const RequestError& e) {
      env.err << "rtspurl: " << where() << e.what() << "; linha ignorada\n";
      exitCode = kExitRowsSkipped;
    }
  }
  return exitCode;
}

void List(Environment& env) {
  for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
    TURLFields example;
    example.FabricanteIndex = static_cast<std::int32_t>(i);
    example.IP = "192.168.1.10";
    example.Porta = "554";
    example.Usuario = "admin";
    example.Senha = "senha";
    example.Canal = "1";
    example.StreamIndex = 0;
    env.out << i << "  " << kManufacturers[i].text << "  (" << ShortName(kManufacturers[i].text)
            << ")  " << *ComposeURL(example) << "\n";
  }
}

// The password from the source the options name; throws UsageError.
std::string ReadPassword(const Options& o, Environment& env) {
  switch (o.passwordSource) {
    case PasswordSource::kNone:
      return {};
    case PasswordSource::kStdin: {
      std::string line;
      std::getline(env.in, line);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    case PasswordSource::kEnv: {
      std::optional<std::string> value = env.getenv(o.passwordEnv);
      if (!value) throw UsageError("a variável de ambiente " + o.passwordEnv + " não existe");
      return *value;
    }
    case PasswordSource::kTerminal: {
      std::optional<std::string> value = env.askPassword();
      if (!value) throw UsageError("não há terminal para perguntar a senha");
      return *value;
    }
  }
  return {};
}

int Run(const std::vector<std::string>& args, Environment& env) {
  const Options o = ParseOptions(args);
  if (o.help) {
    env.out << Usage();
    return kExitOk;
  }
  if (o.version) {
    env.out << kVersion << "\n";
    return kExitOk;
  }
  if (o.listar) {
    List(env);
    return kExitOk;
  }
  const std::string password = ReadPassword(o, env);
  if (o.csvFile) return Batch(o, env, password);

  std::vector<std::size_t> all(kColumnCount);
  for (std::size_t i = 0; i < kColumnCount; ++i) all[i] = i;
  Generator generator(o, env, MakeWriter(o.format, env.out, all));
  try {
    generator.Emit(Defaults(o, password), 0);
  } catch (const RequestError& e) {
    throw UsageError(e.what());
  }
  return kExitOk;
}

}  // namespace

int RunRtspurl(const std::vector<std::string>& args, Environment& env) {
  try {
    const int code = Run(args, env);
    env.out.flush();
    CheckOutput(env);
    return code;
  } catch (const UsageError& e) {
    env.err << "rtspurl: " << e.what() << "\nVeja: rtspurl --help\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    env.err << "rtspurl: erro: " << e.what() << "\n";
    return kExitRuntimeError;
  }
}

}  // namespace gerador::cli
