#include "cli/options.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cli/record_writer.h"
#include "url/url_layouts.h"

namespace gerador::cli {

std::string Usage() {
  const std::string lastPosition = std::to_string(kManufacturers.size() - 1);
  return "Uso: rtspurl --fabricante F --ip HOST [--porta 554] [--usuario U] [--canal C]\n"
         "             [--stream primario|secundario|ambos] [--formato F] [--codificar]\n"
         "             [--senha-stdin | --senha-env NOME | --perguntar-senha]\n"
         "             [--testar [--tempo-limite S] [--paralelo N] [--transporte T]]\n"
         "       rtspurl --csv ARQUIVO|- [--formato F] [--codificar] [--testar] [padrões das "
         "colunas]\n"
         "       rtspurl --descobrir --ip HOST [--porta 554] [--usuario U] [--canal C] "
         "[--senha-...]\n"
         "       rtspurl --listar | --help (-h, /?) | --version\n"
         "\n"
         "Gera o endereço RTSP do stream de um gravador ou câmera.\n"
         "\n"
         "  --fabricante F    texto da lista (\"Hikvision\", \"Genérico 1\"...), nome curto\n"
         "                    (hikvision, generico-1...) ou posição de 0 a " +
         lastPosition +
         "; veja --listar\n"
         "  --ip HOST         endereço IP ou DDNS do aparelho\n"
         "  --porta P         porta RTSP (padrão 554)\n"
         "  --usuario U       usuário\n"
         "  --canal C         canal, ou lista: 1-16, 1,3,5-8\n"
         "  --stream S        primario (padrão), secundario ou ambos\n"
         "\n"
         "A senha nunca vai na linha de comando:\n"
         "  --senha-stdin     lê a senha da primeira linha da entrada padrão\n"
         "  --senha-env NOME  lê a senha da variável de ambiente NOME\n"
         "  --perguntar-senha pergunta a senha no terminal, sem mostrá-la\n"
         "\n"
         "  --csv ARQUIVO     gera um endereço por linha de um CSV (UTF-8, com cabeçalho de "
         "colunas\n"
         "                    " +
         ColumnNames() +
         "; '-' lê a entrada\n"
         "                    padrão); as opções acima valem para as colunas que faltam\n"
         "  --formato F       " +
         FormatDescriptions() +
         "\n"
         "  --codificar       codifica (%XX) usuário e senha que vão antes do host e põe IPv6\n"
         "                    entre colchetes; nos campos que vão no caminho (o canal; usuário e\n"
         "                    senha de Giga Security e Genérico 1) codifica só & = # ? / %, espaço "
         "e\n"
         "                    controles: nenhum player decodifica o caminho, o aparelho precisa\n"
         "                    decodificá-lo ele mesmo\n"
         "  Sem --codificar, um aviso diz que campo um player ou o aparelho leria errado, e por "
         "quê.\n"
         "  --listar          lista os fabricantes\n"
         "\n"
         "Só com estas opções o rtspurl se conecta ao aparelho (RTSP, como um player):\n"
         "  --testar          pede cada endereço ao aparelho (OPTIONS, DESCRIBE, SETUP, PLAY) e\n"
         "                    diz o resultado: ok (chegou vídeo), senha-recusada, nao-encontrado,\n"
         "                    recusado (conexão recusada), sem-resposta ou erro, com um detalhe\n"
         "  --descobrir       testa o endereço de cada fabricante da lista, nos dois streams, e\n"
         "                    mostra primeiro os que responderam ok\n"
         "  --tempo-limite S  segundos para cada endereço (padrão 5)\n"
         "  --paralelo N      endereços testados ao mesmo tempo (padrão 8)\n"
         "  --transporte T    auto (padrão): RTP por TCP e, se o aparelho recusar, por UDP;\n"
         "                    tcp ou udp: só esse\n"
         "  Com m3u, a lista traz só os endereços que responderam ok.\n"
         "\n"
         "Saída: 0 tudo escrito; 1 alguma linha do CSV foi ignorada; 2 uso incorreto; 3 não foi\n"
         "possível escrever a saída (disco cheio, pipe fechado...) ou outro erro de execução;\n"
         "4 algum endereço testado não respondeu ok (com --descobrir: nenhum respondeu). Vale o\n"
         "maior.\n";
}

namespace {

struct KnownOption {
  std::string_view name;
  bool takesValue;
  std::optional<std::string> Options::*text = nullptr;  // a field option: its value as given
  bool Options::*flag = nullptr;                        // a switch: set when present
};

constexpr KnownOption kOptions[] = {
    {"fabricante", true, &Options::fabricante},
    {"ip", true, &Options::ip},
    {"porta", true, &Options::porta},
    {"usuario", true, &Options::usuario},
    {"canal", true, &Options::canal},
    {"stream", true, &Options::stream},
    {"csv", true, &Options::csvFile},
    {"codificar", false, nullptr, &Options::codificar},
    {"testar", false, nullptr, &Options::testar},
    {"descobrir", false, nullptr, &Options::descobrir},
    {"tempo-limite", true, &Options::tempoLimite},
    {"paralelo", true, &Options::paralelo},
    {"transporte", true},
    {"listar", false, nullptr, &Options::listar},
    {"help", false, nullptr, &Options::help},
    {"version", false, nullptr, &Options::version},
    {"senha-stdin", false},
    {"senha-env", true},
    {"perguntar-senha", false},
    {"formato", true},
};

std::string FormatNamed(const std::string& name) {
  if (!IsFormat(name)) {
    throw UsageError("formato desconhecido: \"" + name + "\" (" + FormatNames() + ")");
  }
  return name;
}

// "2", "2.5" or "2,5" seconds, above 0 and at most an hour.
double Seconds(const std::string& text) {
  std::string value = text;
  for (char& c : value) {
    if (c == ',') c = '.';
  }
  std::size_t used = 0;
  double seconds = 0;
  try {
    seconds = std::stod(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (value.empty() || used != value.size() || !(seconds > 0 && seconds <= 3600) ||
      value.find_first_not_of("0123456789.") != std::string::npos) {
    throw UsageError("--tempo-limite precisa de segundos entre 0 e 3600: \"" + text + "\"");
  }
  return seconds;
}

std::size_t Count(const std::string& text) {
  const bool digits = !text.empty() && text.size() <= 3 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  const unsigned long n = digits ? std::stoul(text) : 0;
  if (n < 1 || n > 256) {
    throw UsageError("--paralelo precisa de um número de 1 a 256: \"" + text + "\"");
  }
  return n;
}

const KnownOption* FindOption(std::string_view name) {
  for (const KnownOption& k : kOptions) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

// Whether an argument is one of rtspurl's options ("--usuario", "--canal=1", "--senha").
bool IsOption(std::string_view arg) {
  if (arg.size() < 3 || arg.substr(0, 2) != "--") return false;
  const std::string_view name = arg.substr(2, arg.find('=') - 2);
  return name == "senha" || FindOption(name) != nullptr;
}

// Edits (insert, delete, replace, swap two neighbours) from one text to the other.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// "opção desconhecida: --fabricnte (quis dizer --fabricante?)": the nearest option within two
// edits, when there is one.
std::string Unknown(const std::string& name) {
  std::string message = "opção desconhecida: --" + name.substr(0, 40);
  std::string_view nearest;
  std::size_t best = 3;
  for (const KnownOption& k : kOptions) {
    if (const std::size_t d = Distance(name.substr(0, 40), k.name); d < best) {
      best = d;
      nearest = k.name;
    }
  }
  if (!nearest.empty()) message += " (quis dizer --" + std::string(nearest) + "?)";
  return message;
}

void SetPasswordSource(Options& o, PasswordSource source) {
  if (o.passwordSource != PasswordSource::kNone && o.passwordSource != source) {
    throw UsageError("use só uma forma de dar a senha");
  }
  o.passwordSource = source;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  bool transporteGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "/?") {
      o.help = true;
      continue;
    }
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      // Never echoed: it may be a password typed where the usage once said "[senha]".
      throw UsageError("argumento inesperado na posição " + std::to_string(i + 1) +
                       " (a senha não vai na linha de comando: use --senha-stdin, --senha-env "
                       "NOME ou --perguntar-senha)");
    }
    const std::size_t eq = arg.find('=');
    const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const KnownOption* known = FindOption(name);
    if (name == "senha") {
      // Checked before its value is looked at: the value must not echo anywhere.
      throw UsageError(
          "--senha não é aceita: a linha de comando fica visível a outros usuários da máquina. "
          "Use --senha-stdin, --senha-env NOME ou --perguntar-senha.");
    }
    if (known == nullptr) throw UsageError(Unknown(name));
    std::string value;
    if (known->takesValue) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size() && !IsOption(args[i + 1])) {
        value = args[++i];
      } else if (i + 1 < args.size()) {
        // "--usuario --perguntar-senha": the next option is no value ("--usuario=--x" is one).
        throw UsageError("falta o valor de --" + name);
      } else {
        throw UsageError("--" + name + " precisa de um valor");
      }
    } else if (eq != std::string::npos) {
      throw UsageError("--" + name + " não leva valor");
    }

    if (known->text != nullptr) {
      o.*(known->text) = value;
    } else if (known->flag != nullptr) {
      o.*(known->flag) = true;
    } else if (name == "senha-stdin") {
      SetPasswordSource(o, PasswordSource::kStdin);
    } else if (name == "perguntar-senha") {
      SetPasswordSource(o, PasswordSource::kTerminal);
    } else if (name == "senha-env") {
      SetPasswordSource(o, PasswordSource::kEnv);
      o.passwordEnv = value;
    } else if (name == "formato") {
      o.format = FormatNamed(value);
    } else if (name == "transporte") {
      if (value != "auto" && value != "tcp" && value != "udp") {
        throw UsageError("--transporte precisa de auto, tcp ou udp: \"" + value + "\"");
      }
      o.transporte = value;
      transporteGiven = true;
    }
  }
  if (o.help || o.version || o.listar) return o;
  if (o.tempoLimite) o.timeLimitSeconds = Seconds(*o.tempoLimite);
  if (o.paralelo) o.parallel = Count(*o.paralelo);
  if ((o.tempoLimite || o.paralelo || transporteGiven) && !o.testar && !o.descobrir) {
    throw UsageError(
        "--tempo-limite, --paralelo e --transporte só valem com --testar ou --descobrir");
  }
  if (o.descobrir) {
    if (o.fabricante) throw UsageError("--descobrir testa todos os fabricantes: tire --fabricante");
    if (o.stream) throw UsageError("--descobrir testa os dois streams: tire --stream");
    if (o.csvFile) throw UsageError("--descobrir testa um aparelho: não use --csv");
    if (!o.ip) throw UsageError("falta --ip");
    return o;
  }
  if (o.csvFile && *o.csvFile == "-" && o.passwordSource == PasswordSource::kStdin) {
    throw UsageError("--senha-stdin e --csv - usam ambos a entrada padrão");
  }
  if (!o.csvFile) {
    if (!o.fabricante) throw UsageError("falta --fabricante (veja --listar)");
    if (!o.ip) throw UsageError("falta --ip");
  }
  return o;
}

}  // namespace gerador::cli
