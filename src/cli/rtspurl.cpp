/*
 * Turns the command line into one run of the program and its exit code. RunRtspurl calls Run,
 * which answers help, version and listing requests at once; for other requests it reads the
 * password and hands it, with the parsed options, to one mode. Results, warnings and input go
 * through the Environment, and failures travel as exceptions that RunRtspurl turns into exit
 * codes.
 */
#include "cli/rtspurl.h"

#include "cli/addresses/manufacturer_names.h"
#include "cli/modes.h"
#include "cli/options.h"
#include "cli/system/output_check.h"
#include "url/compose_url.h"

namespace gerador::cli {
namespace {

// Uses the same sample camera for each manufacturer, so the lines differ only by manufacturer; the
// number printed first is the index given to ComposeURL.
void List(Environment& env) {
  for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
    TURLFields example;
    example.FabricanteIndex = static_cast<std::int32_t>(i);
    example.IP = "192.168.1.10";
    example.Porta = std::string(kDefaultPort);
    example.Usuario = "admin";
    example.Senha = "senha";
    example.Canal = "1";
    example.StreamIndex = 0;
    env.out << i << "  " << kManufacturers[i].text << "  (" << ShortName(kManufacturers[i].text)
            << ")  " << *ComposeURL(example) << "\n";
  }
}

// How a password that says nothing is: empty, or blanks alone (a device takes those as it takes
// none, and a password pasted with the line's blanks is rarely meant so); "" for any other.
std::string EmptyOrBlanks(const std::string& password) {
  // Tested first because the search below finds nothing in an empty text either, and would call it
  // blanks.
  if (password.empty()) return "vazia";
  return password.find_first_not_of(" \t") == std::string::npos ? "só de espaços" : "";
}

std::string ReadPasswordFrom(const Options& o, Environment& env);

// The password from the source the options name, said when it says nothing; throws UsageError.
std::string ReadPassword(const Options& o, Environment& env) {
  std::string password = ReadPasswordFrom(o, env);
  const std::string blank = EmptyOrBlanks(password);
  // Only a warning: the password goes on unchanged, blanks included.
  if (!blank.empty()) {
    switch (o.passwordSource) {
      case PasswordSource::kStdin:
        env.err << "rtspurl: aviso: a senha lida da entrada padrão está " << blank << "\n";
        break;
      case PasswordSource::kEnv:
        env.err << "rtspurl: aviso: a senha da variável " << o.passwordEnv << " está " << blank
                << "\n";
        break;
      case PasswordSource::kTerminal:
        env.err << "rtspurl: aviso: a senha digitada está " << blank << "\n";
        break;
      case PasswordSource::kNone:
        break;
    }
  }
  return password;
}

// The password as the source gives it.
std::string ReadPasswordFrom(const Options& o, Environment& env) {
  switch (o.passwordSource) {
    case PasswordSource::kNone:
      return {};
    case PasswordSource::kStdin: {
      std::string line;
      std::getline(env.in, line);
      // getline drops the LF but keeps the CR of a CRLF line: "abc\r\n" gives "abc". Input with no
      // line at all gives an empty password, which ReadPassword warns of.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    case PasswordSource::kEnv: {
      std::optional<std::string> value = env.getenv(o.passwordEnv);
      // A variable that is unset is an error; one set to nothing passes and gets the warning.
      if (!value) throw UsageError("a variável de ambiente " + o.passwordEnv + " não existe");
      return *value;
    }
    case PasswordSource::kTerminal: {
      std::optional<std::string> value = env.askPassword();
      if (!value) {
        throw UsageError(
            "não há terminal para perguntar a senha: use --senha-env NOME ou --senha-stdin");
      }
      return *value;
    }
  }
  return {};
}

int Run(const std::vector<std::string>& args, Environment& env) {
  if (args.empty()) {  // what to type, rather than what is missing
    env.err << ShortUsage();
    return kExitUsage;
  }
  const Options o = ParseOptions(args);
  if (o.help) {
    env.out << (o.shortHelp ? ShortUsage() : Usage());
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
  // Placed after the early returns, so help, version and the list come without these notes.
  for (const std::string& note : o.notes) env.err << "rtspurl: aviso: " << note << "\n";
  const std::string password = ReadPassword(o, env);
  // The first option set wins, in this order; with none set, a single request is made.
  if (o.procurar) return Search(o, env, password);
  if (o.onvif) return Onvif(o, env, password);
  if (o.descobrir) return Discover(o, env, password);
  if (o.csvFile) return Batch(o, env, password);
  return OneRequest(o, env, password);
}

}  // namespace

int RunRtspurl(const std::vector<std::string>& args, Environment& env) {
  try {
    const int code = Run(args, env);
    // Flushed before the check, so that a failure to write buffered text can show by then. Both
    // stay inside the try, so what they throw also becomes an exit code.
    env.out.flush();
    CheckOutput(env);
    return code;
  } catch (const OutputReaderGone&) {
    // Ends without a message, unlike the handlers below for UsageError and std::exception.
    return kExitRuntimeError;
  } catch (const PromptCancelled&) {
    return kExitCancelled;
  } catch (const UsageError& e) {
    env.err << "rtspurl: " << e.what() << "\nVeja: rtspurl --help\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    // Handlers are tried in order, so this general one has to stay last.
    env.err << "rtspurl: erro: " << e.what() << "\n";
    return kExitRuntimeError;
  }
}

}  // namespace gerador::cli
