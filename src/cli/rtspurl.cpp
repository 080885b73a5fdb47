#include "cli/rtspurl.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <variant>

#include "cli/address_warnings.h"
#include "cli/channel_list.h"
#include "cli/csv_reader.h"
#include "cli/manufacturer_names.h"
#include "cli/options.h"
#include "cli/probe_target.h"
#include "cli/record_writer.h"
#include "cli/system_io.h"
#include "cli/url_encoding.h"
#include "rtsp/probe_runner.h"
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

// An address to ask the device for, with what it was made from.
struct Job {
  Record record;
  std::variant<rtsp::Target, rtsp::Outcome> target;  // an outcome: it cannot be asked for
};

class Generator {
 public:
  // jobs: when given, every address goes there to be tested instead of being written.
  Generator(const Options& options, Environment& env, std::unique_ptr<RecordWriter> writer,
            std::vector<Job>* jobs = nullptr)
      : options_(options), env_(env), writer_(std::move(writer)), jobs_(jobs) {}

  RecordWriter& writer() { return *writer_; }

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

    if (line > 0) warned_.clear();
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

    TURLFields typed;  // what the device is asked with: the fields as given
    if (jobs_ != nullptr) {
      typed.FabricanteIndex = *position;
      typed.IP = values[kIp];
      typed.Porta = values[kPorta];
      typed.Usuario = values[kUsuario];
      typed.Senha = values[kSenha];
    }

    const bool withValues = jobs_ != nullptr || writer_->NeedsValues();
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
        if (const std::string tooLong = LengthWarning(record_.url); !tooLong.empty()) {
          Say(tooLong, line);
        }
        if (jobs_ != nullptr) {
          jobs_->push_back({record_, TargetFor(fields_, typed)});
          continue;
        }
        writer_->Write(record_);
        CheckOutput(env_);
      }
    }
  }

 private:
  // Names the fields a player or the device would misread, never their texts.
  void Warn(const TURLFields& fields, long line) {
    for (const std::string& problem : AddressWarnings(fields)) Say(problem, line);
  }
  // Each warning once: for one address, though several manufacturers' addresses share it; for
  // a CSV row, once in that row (warned_ is emptied at each row).
  void Say(const std::string& problem, long line) {
    if (!warned_.insert(problem).second) return;
    env_.err << "rtspurl: aviso: ";
    if (line > 0) env_.err << "linha " << line << ": ";
    env_.err << problem << "\n";
  }

  const Options& options_;
  Environment& env_;
  std::unique_ptr<RecordWriter> writer_;
  std::vector<Job>* jobs_;
  std::set<std::string> warned_;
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

// "testando 3 de 40" on a terminal's standard error, rewritten in place.
class Progress {
 public:
  Progress(Environment& env, std::size_t total) : env_(env), total_(total) {}
  void Show(std::size_t done) {
    if (!env_.errIsTerminal || total_ < 2) return;
    Clear();
    const std::string text = "testando " + std::to_string(done) + " de " + std::to_string(total_);
    env_.err << text;
    shown_ = text.size();
  }
  void Clear() {
    if (shown_ == 0) return;
    env_.err << '\r' << std::string(shown_, ' ') << '\r';
    shown_ = 0;
  }

 private:
  Environment& env_;
  std::size_t total_;
  std::size_t shown_ = 0;
};

// Asks the device for every job's address and writes each job with its verdict: in input order
// as soon as it and all before it are done, or, with okFirst, at the end with the ok ones first.
// The same address is asked for once. Returns whether any answered ok and whether all did.
rtsp::TransportChoice TransportChoiceOf(const std::string& name) {
  if (name == "tcp") return rtsp::TransportChoice::kTcp;
  if (name == "udp") return rtsp::TransportChoice::kUdp;
  return rtsp::TransportChoice::kAuto;
}

struct TestSummary {
  bool anyOk = false, allOk = true;
};

void SetOutcome(Record& record, const rtsp::Outcome& outcome) {
  record.verdict = rtsp::VerdictName(outcome.verdict);
  record.detail = outcome.detail;
}

TestSummary Test(std::vector<Job>& jobs, const Options& o, Environment& env, RecordWriter& writer,
                 bool okFirst) {
  std::vector<rtsp::Target> targets;
  std::vector<std::vector<std::size_t>> jobsOf;  // per target, the jobs it answers
  std::map<std::string, std::size_t> targetOf;   // per address, its target
  std::vector<bool> ready(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    Job& job = jobs[i];
    if (const auto* outcome = std::get_if<rtsp::Outcome>(&job.target)) {
      SetOutcome(job.record, *outcome);
      ready[i] = true;
      continue;
    }
    const auto [at, added] = targetOf.emplace(job.record.url, targets.size());
    if (added) {
      targets.push_back(std::get<rtsp::Target>(std::move(job.target)));
      targets.back().transport = TransportChoiceOf(o.transporte);
      jobsOf.emplace_back();
    }
    jobsOf[at->second].push_back(i);
  }

  TestSummary summary;
  Progress progress(env, targets.size());
  std::size_t written = 0, finished = 0;
  const auto writeReady = [&] {
    if (okFirst) return;
    if (written < jobs.size() && ready[written]) progress.Clear();
    for (; written < jobs.size() && ready[written]; ++written) {
      writer.Write(jobs[written].record);
      CheckOutput(env);
    }
    env.out.flush();
    CheckOutput(env);
  };
  writeReady();
  rtsp::RunSettings settings;
  settings.parallel = o.parallel;
  settings.limit = std::chrono::milliseconds(std::llround(o.timeLimitSeconds * 1000));
  progress.Show(0);
  rtsp::ProbeAll(targets, settings, [&](std::size_t t, rtsp::Outcome outcome) {
    for (std::size_t i : jobsOf[t]) {
      SetOutcome(jobs[i].record, outcome);
      ready[i] = true;
    }
    writeReady();
    progress.Show(++finished);
  });
  progress.Clear();

  for (const Job& job : jobs) {
    const bool ok = job.record.verdict == "ok";
    summary.anyOk = summary.anyOk || ok;
    summary.allOk = summary.allOk && ok;
  }
  if (okFirst) {
    std::stable_partition(jobs.begin(), jobs.end(),
                          [](const Job& job) { return job.record.verdict == "ok"; });
    for (const Job& job : jobs) {
      writer.Write(job.record);
      CheckOutput(env);
    }
  }
  return summary;
}

// The shape of every output of addresses made from options or a CSV: the CSV output shows the
// input's columns, JSON all of them.
OutputShape ShapeFor(const Options& o, std::vector<std::size_t> csvColumns) {
  OutputShape shape;
  shape.csvColumns = std::move(csvColumns);
  for (std::size_t c = 0; c < kColumnCount; ++c) shape.objectColumns.push_back(c);
  shape.tested = o.testar;
  return shape;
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
  std::vector<Job> jobs;
  Generator generator(o, env, MakeWriter(o.format, env.out, ShapeFor(o, columns)),
                      o.testar ? &jobs : nullptr);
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
  if (o.testar && !Test(jobs, o, env, generator.writer(), false).allOk) exitCode = kExitNotOk;
  return exitCode;
}

// Every manufacturer's address for one device, both streams, each address asked for once.
int Discover(const Options& o, Environment& env, const std::string& password) {
  OutputShape shape;
  shape.csvColumns = shape.objectColumns = {kFabricante, kStream};
  shape.textShowsColumns = true;
  shape.tested = true;
  std::vector<Job> jobs;
  Generator generator(o, env, MakeWriter(o.format, env.out, shape), &jobs);
  std::array<std::string, kColumnCount> values = Defaults(o, password);
  values[kStream] = "ambos";
  for (const ManufacturerEntry& entry : kManufacturers) {
    values[kFabricante] = entry.text;
    try {
      generator.Emit(values, 0);
    } catch (const RequestError& e) {
      throw UsageError(e.what());
    }
  }
  return Test(jobs, o, env, generator.writer(), true).anyOk ? kExitOk : kExitNotOk;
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
  if (args.empty()) {  // what to type, rather than what is missing
    env.err << Usage();
    return kExitUsage;
  }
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
  if (o.descobrir) return Discover(o, env, password);
  if (o.csvFile) return Batch(o, env, password);

  std::vector<std::size_t> all(kColumnCount);
  for (std::size_t i = 0; i < kColumnCount; ++i) all[i] = i;
  std::vector<Job> jobs;
  Generator generator(o, env, MakeWriter(o.format, env.out, ShapeFor(o, all)),
                      o.testar ? &jobs : nullptr);
  try {
    generator.Emit(Defaults(o, password), 0);
  } catch (const RequestError& e) {
    throw UsageError(e.what());
  }
  if (o.testar && !Test(jobs, o, env, generator.writer(), false).allOk) return kExitNotOk;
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
