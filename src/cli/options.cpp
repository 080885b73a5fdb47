/*
 * Turns the command line into an Options value and describes the same options for the help and the
 * manual. One table, kOptions, serves both ends: a row holds an option's name, its help text and
 * the function that stores its value. ParseOptions first walks the arguments and lets the rows
 * store what they are given, then checks the combinations, so the order in which options are typed
 * does not decide whether they fit together. What the user must change leaves as a UsageError.
 * DescribeOptions walks the same table section by section, joins it by name with the kinds of
 * value each option takes, and gives a HelpModel that Usage and ShortUsage turn into text.
 */
#include "cli/options.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cli/addresses/address_range.h"
#include "cli/addresses/field_site.h"
#include "cli/addresses/manufacturer_names.h"
#include "cli/addresses/stream_names.h"
#include "cli/addresses/typed_ipv4.h"
#include "cli/help/plain_help.h"
#include "cli/output/config_writers.h"
#include "cli/output/record_writer.h"
#include "cli/rtspurl.h"
#include "cli/system/exit_codes.h"
#include "cli/wording/edit_distance.h"
#include "cli/wording/text_wrap.h"
#include "text/ascii_text.h"
#include "url/url_layouts.h"

namespace gerador::cli {

namespace {

// Where --help shows an option: under the request's fields, the password's sources, the output,
// or the options that connect to the device; kSynopsis ones only in the synopsis.
enum class Section { kSynopsis, kRequest, kPassword, kOutput, kDevice };

// One row of the option table. An empty placeholder is what makes an option a switch: ParseOptions
// then refuses "--name=value" and calls apply with an empty string. The help is a function and not
// a text because several of them are put together from other tables when they are asked for.
struct KnownOption {
  std::string_view name;
  std::string_view placeholder;  // the value's name in --help; "" for a switch
  Section section;
  std::string (*help)();  // what --help (or, for kSynopsis ones, the manual) says of it
  // Stores the value in the options. It may throw UsageError, as the rows for the format, the
  // separators, the transport and the password's source do; the other rows store the text as typed
  // and leave its check to the end of ParseOptions.
  void (*apply)(Options& o, const std::string& value);
};

// Declared ahead of their definitions because the rows of kOptions use them.
std::string FormatNamed(const std::string& name);
std::string Decimal(double value);
void SetPasswordSource(Options& o, PasswordSource source);
std::string TransportHelp();
char SeparatorNamed(const char* option, const std::string& value);
void SetTransport(Options& o, const std::string& name);

// The entries whose user and password go after the host, where only the device decodes them:
// "Giga Security e Genérico 1".
std::string EntriesWithLoginInPath() {
  std::vector<std::string> names;
  for (const ManufacturerEntry& entry : kManufacturers) {
    // SiteOf's result is taken as a set of bits, so an entry counts as soon as a kAfterHost bit is
    // in it, whatever other bits are set. The user's place is the one looked at, and it stands for
    // the password's too.
    if (static_cast<unsigned>(SiteOf(*entry.layout, &TURLFields::Usuario)) & kAfterHost) {
      names.emplace_back(entry.text);
    }
  }
  // "e" joins the last two names, since this list goes into a sentence about all of them; the
  // other lists here leave the joining word at its default.
  return JoinAlternatives(names, "e");
}

// Built from rtsp::kVerdicts, so a verdict added there appears in the help of --testar with no
// change here. A row without help text gives its bare name, with no empty brackets.
std::string VerdictsHelp() {
  std::vector<std::string> names;
  for (const rtsp::VerdictRow& row : rtsp::kVerdicts) {
    names.push_back(std::string(row.name) +
                    (row.help.empty() ? "" : " (" + std::string(row.help) + ")"));
  }
  return JoinAlternatives(names);
}

// Each choice is followed by brackets only when there is something to put in them. The default
// choice with other words x and y gives "name (padrão; ou x, y)", the default without any "name
// (padrão)", another choice with words "name (ou x, y)", and one with neither just "name".
std::string StreamHelp() {
  std::vector<std::string> names;
  for (const StreamChoice& choice : kStreamChoices) {
    std::string also;
    for (const std::string_view word : choice.alsoCalled) {
      also += (also.empty() ? "" : ", ") + std::string(word);
    }
    const bool standard = choice.name == kDefaultStream;
    names.push_back(std::string(choice.name) + (standard || !also.empty()
                                                    ? " (" + std::string(standard ? "padrão" : "") +
                                                          (standard && !also.empty() ? "; " : "") +
                                                          (also.empty() ? "" : "ou " + also) + ")"
                                                    : ""));
  }
  return JoinAlternatives(names);
}

// Uses the first two manufacturers as the examples, so kManufacturers needs at least two entries.
// Positions count from 0, which is why the last one shown is the size less one: 30 entries would
// read "0 a 29".
std::string ManufacturerHelp() {
  return "texto da lista (\"" + std::string(kManufacturers[0].text) + "\", \"" +
         std::string(kManufacturers[1].text) + "\"...), nome curto (" +
         ShortName(kManufacturers[0].text) + ", " + ShortName(kManufacturers[1].text) +
         "...) ou posição de 0 a " + std::to_string(kManufacturers.size() - 1) + "; veja --listar";
}

using S = std::string;
using O = Options&;
using V = const std::string&;

// The order of the rows is the order of the options inside their help section and in OptionNames,
// and it settles ties when Unknown looks for the nearest name. Names must differ, because
// FindOption stops at the first match. An option whose value is more than free text also needs a
// row in kOptionValues. There is no row for "senha": ParseOptions and IsOption treat that name on
// their own.
const KnownOption kOptions[] = {
    {"fabricante", "F", Section::kRequest, ManufacturerHelp, [](O o, V v) { o.fabricante = v; }},
    {"ip", "HOST", Section::kRequest, [] { return S("endereço IP ou DDNS do aparelho"); },
     [](O o, V v) { o.ip = v; }},
    {"porta", "P", Section::kRequest, [] { return "porta RTSP (padrão " + S(kDefaultPort) + ")"; },
     [](O o, V v) { o.porta = v; }},
    {"usuario", "U", Section::kRequest, [] { return S("usuário"); },
     [](O o, V v) { o.usuario = v; }},
    {"canal", "C", Section::kRequest, [] { return S("canal, ou lista: 1-16, 1,3,5-8"); },
     [](O o, V v) { o.canal = v; }},
    {"stream", "S", Section::kRequest, StreamHelp, [](O o, V v) { o.stream = v; }},
    {"senha-stdin", "", Section::kPassword,
     [] { return S("lê a senha da primeira linha da entrada padrão"); },
     [](O o, V) { SetPasswordSource(o, PasswordSource::kStdin); }},
    {"senha-env", "NOME", Section::kPassword,
     [] { return S("lê a senha da variável de ambiente NOME"); },
     [](O o, V v) {
       // The source says only that a variable is read, so its name is kept beside it. The source
       // is set first: when another one was already chosen this throws and no name is stored.
       SetPasswordSource(o, PasswordSource::kEnv);
       o.passwordEnv = v;
     }},
    {"perguntar-senha", "", Section::kPassword,
     [] { return S("pergunta a senha no terminal, sem mostrá-la"); },
     [](O o, V) { SetPasswordSource(o, PasswordSource::kTerminal); }},
    {"csv", "ARQUIVO", Section::kOutput,
     [] {
       return "gera um endereço por linha de uma planilha: o arquivo .xlsx ou .ods dela, ou um "
              "CSV como as planilhas o salvam (UTF-8, Windows-1252 ou UTF-16; separado por ',', "
              "';' ou tab), com cabeçalho de colunas " +
              ColumnNames() +
              " (e outras, como local e nome, que vão junto no CSV e no JSON); '-' lê a entrada "
              "padrão; as opções acima valem para as colunas e as células que faltam";
     },
     [](O o, V v) { o.csvFile = v; }},
    {"planilha", "NOME", Section::kOutput,
     [] {
       return S("com --csv de um arquivo .xlsx ou .ods, a aba lida (sem esta opção, a primeira)");
     },
     [](O o, V v) { o.planilha = v; }},
    {"formato", "F", Section::kOutput, FormatDescriptions,
     [](O o, V v) { o.format = FormatNamed(v); }},
    {"separador-entrada", "S", Section::kOutput,
     [] {
       return S("o separador do CSV lido: ',', ';' ou tab; sem esta opção, o que o cabeçalho usa");
     },
     [](O o, V v) { o.inputSeparator = SeparatorNamed("--separador-entrada", v); }},
    {"senha-variavel", "NOME", Section::kOutput,
     [] {
       return S(
           "nas configurações (go2rtc, frigate), a variável de ambiente NOME no lugar da senha, "
           "para a configuração poder ser mostrada e guardada sem ela: ${NOME} no go2rtc, "
           "{NOME} no Frigate (que só lê variáveis começadas por FRIGATE_); o valor da variável "
           "vai no endereço como está, com os caracteres especiais codificados (%XX). O MediaMTX "
           "não lê variáveis no endereço");
     },
     [](O o, V v) { o.passwordVariable = v; }},
    {"fotos", "PASTA", Section::kOutput,
     [] {
       return S(
           "com --onvif, salva a imagem de cada aparelho (GetSnapshotUri) nesta pasta, um JPEG "
           "por aparelho; a ficha (--formato html) já as traz dentro dela");
     },
     [](O o, V v) { o.fotos = v; }},
    {"separador", "S", Section::kOutput,
     [] { return S("o separador do CSV escrito: ',' (padrão), ';' ou tab"); },
     [](O o, V v) { o.separator = SeparatorNamed("--separador", v); }},
    {"bom", "", Section::kOutput,
     [] {
       return S(
           "CSV para planilhas: começa com a marca UTF-8 (BOM) e escreve como texto, com um "
           "apóstrofo antes, a célula que a planilha leria como fórmula (começada por = + - @, "
           "tab ou CR); "
           "com --separador ';' o Excel em português abre o arquivo com as colunas e os acentos "
           "certos");
     },
     [](O o, V) { o.bom = true; }},
    {"codificar", "", Section::kOutput,
     [] {
       return "codifica (%XX) usuário e senha que vão antes do host e põe IPv6 entre colchetes; "
              "nos campos que vão no caminho (o canal; usuário e senha de " +
              EntriesWithLoginInPath() +
              ") codifica só & = # ? / %, espaço e controles: nenhum player decodifica o "
              "caminho, o aparelho precisa decodificá-lo ele mesmo";
     },
     [](O o, V) { o.codificar = true; }},
    {"listar", "", Section::kOutput, [] { return S("lista os fabricantes"); },
     [](O o, V) { o.listar = true; }},
    {"testar", "", Section::kDevice,
     [] {
       return "pede cada endereço ao aparelho (OPTIONS, DESCRIBE, SETUP, PLAY) e diz o "
              "resultado: " +
              VerdictsHelp() +
              ", com um detalhe; do que abre, a resolução e os quadros por segundo que o vídeo "
              "traz (também nas colunas codec, resolucao_medida, fps, transporte e "
              "autenticacao do CSV e do JSON)";
     },
     [](O o, V) { o.testar = true; }},
    {"descobrir", "", Section::kDevice,
     [] {
       return S(
           "pergunta primeiro ao aparelho (ONVIF) os seus próprios endereços e os lista antes, "
           "marcados \"ONVIF: ...\"; depois testa o endereço de cada fabricante da lista, nos "
           "dois streams, e mostra primeiro os que responderam ok");
     },
     [](O o, V) { o.descobrir = true; }},
    {"onvif", "", Section::kDevice,
     [] {
       return S(
           "pergunta ao aparelho (ONVIF) os endereços de cada perfil de mídia: fabricante, "
           "modelo, perfil, codificação, resolução e o endereço como o aparelho o deu, e com "
           "usuário e senha; com --testar, testa cada um");
     },
     [](O o, V) { o.onvif = true; }},
    {"porta-onvif", "P", Section::kDevice,
     [] { return "porta HTTP do serviço ONVIF (padrão " + S(kDefaultOnvifPort) + ")"; },
     [](O o, V v) { o.portaOnvif = v; }},
    {"caminho-onvif", "C", Section::kDevice,
     [] { return "caminho do serviço ONVIF (padrão " + S(kDefaultOnvifPath) + ")"; },
     [](O o, V v) { o.caminhoOnvif = v; }},
    {"permitir-http-basic", "", Section::kDevice,
     [] {
       return S(
           "manda usuário e senha ao aparelho que só os aceita em HTTP Basic, sem "
           "criptografia (ONVIF): quem estiver na rede pode lê-los; sem esta opção, o aparelho "
           "que pede isso recebe um erro");
     },
     [](O o, V) { o.allowHttpBasic = true; }},
    {"confiar-endereco-do-aparelho", "", Section::kDevice,
     [] {
       return S(
           "manda usuário e senha também aos outros hosts que as respostas do aparelho dão (um "
           "endereço de stream, de imagem ou de serviço, um redirecionamento), como num relay; "
           "sem esta opção, eles vão só ao aparelho pedido (--ip, a célula da planilha, ou o que "
           "respondeu à busca), e nunca a este computador, a não ser que ele seja o pedido");
     },
     [](O o, V) { o.trustDeviceAddresses = true; }},
    {"procurar", "", Section::kDevice,
     [] {
       return S(
           "procura os aparelhos da rede local por todas as placas de rede ligadas, durante o "
           "tempo limite (ONVIF, as buscas da Hikvision, da Dahua/Intelbras e da Xiongmai, e "
           "UPnP), e lista cada um uma vez, com o que disse de si e uma dica; com --onvif, "
           "pergunta a cada um os seus endereços (com --onvif --testar, testa-os, e os dos "
           "que não respondem ao ONVIF pelo fabricante deles); com --testar ou --descobrir, "
           "testa o endereço do fabricante de cada um, nos canais que ele diz ter (um login por "
           "aparelho); "
           "com --ip 10.0.0.1-254 ou 10.0.0.0/24 (até 1024 endereços), pergunta cada "
           "endereço, também em outra sub-rede (porta 3702 e --porta-onvif), e nomeia o "
           "fabricante pelo que os servidores RTSP (554) e HTTP (80) dizem antes do login");
     },
     [](O o, V) { o.procurar = true; }},
    {"tempo-limite", "S", Section::kDevice,
     [] {
       return "segundos para cada endereço; com --procurar, para a busca toda (padrão " +
              Decimal(kDefaultTimeLimitSeconds) + ")";
     },
     [](O o, V v) { o.tempoLimite = v; }},
    {"paralelo", "N", Section::kDevice,
     [] {
       return "endereços testados ao mesmo tempo (padrão: " + std::to_string(kDefaultParallel) +
              " de cada aparelho, até " + std::to_string(kDefaultAtOnce) +
              " ao todo); de cada aparelho, um primeiro: uma senha errada é recusada uma vez só, "
              "sem bloquear o usuário";
     },
     [](O o, V v) { o.paralelo = v; }},
    {"transporte", "T", Section::kDevice, TransportHelp, SetTransport},
    {"help", "", Section::kSynopsis,
     [] { return S("mostra tudo o que o rtspurl faz (-h: o resumo e três exemplos)"); },
     [](O o, V) { o.help = true; }},
    {"ajuda", "", Section::kSynopsis, [] { return S("o mesmo que --help"); },
     [](O o, V) { o.help = true; }},
    {"version", "", Section::kSynopsis, [] { return S("mostra a versão"); },
     [](O o, V) { o.version = true; }},
    {"versao", "", Section::kSynopsis, [] { return S("o mesmo que --version"); },
     [](O o, V) { o.version = true; }},
};

// What --transporte takes: one row a choice.
struct TransportName {
  std::string_view name;
  rtsp::TransportChoice choice;
};
// TransportHelp reads these rows by position, calling the first the default and the other two the
// ones that force a transport, so a row added or moved means rewording that text as well.
// SetTransport and TransportWords go by name and follow the table by themselves.
constexpr TransportName kTransports[] = {
    {"auto", rtsp::TransportChoice::kAuto},
    {"tcp", rtsp::TransportChoice::kTcp},
    {"udp", rtsp::TransportChoice::kUdp},
};

// Shared by the separator read and the one written, so the caller passes the option's name for the
// message. The word "tab" is taken in any case, as is a real tab character that the shell let
// through; an empty value or two characters such as ";;" throw.
char SeparatorNamed(const char* option, const std::string& value) {
  if (value == "," || value == ";") return value[0];
  if (Fold(value) == "tab" || value == "\t") return '\t';
  throw UsageError(std::string(option) + " precisa de ',', ';' ou tab: \"" + value + "\"");
}

std::string TransportHelp() {
  return std::string(kTransports[0].name) +
         " (padrão): RTP por TCP e, se o aparelho recusar, por UDP; " +
         std::string(kTransports[1].name) + " ou " + std::string(kTransports[2].name) + ": só esse";
}

// The name must match exactly: unlike a format's, it is not folded, so "TCP" is refused. That the
// option was given is recorded apart from the choice, because "--transporte auto" names the
// default and ParseOptions must still see that it was typed.
void SetTransport(Options& o, const std::string& name) {
  for (const TransportName& t : kTransports) {
    if (t.name == name) {
      o.transport = t.choice;
      o.transportGiven = true;
      return;
    }
  }
  std::vector<std::string> names;
  for (const TransportName& t : kTransports) names.emplace_back(t.name);
  throw UsageError("--transporte precisa de " + JoinAlternatives(names) + ": \"" + name + "\"");
}

// A config is of stream addresses, and a password variable belongs in a config that reads one.
void CheckConfigOptions(const Options& o) {
  // Null when the format is not a configuration for one of the tools. Both checks below hang on
  // it, the first one even when no password variable was given.
  const ConfigTool* tool = ConfigToolOf(o.format);
  if (tool != nullptr && o.procurar && !o.onvif) {
    throw UsageError(
        "--procurar lista aparelhos, não endereços de vídeo: para uma configuração do " +
        std::string(tool->name) + ", use --procurar --onvif");
  }
  if (!o.passwordVariable) return;
  const std::string& name = *o.passwordVariable;
  if (tool == nullptr) {
    throw UsageError("--senha-variavel só vale com --formato go2rtc ou frigate");
  }
  // An empty variableOpen marks a tool whose addresses cannot hold a variable. This comes before
  // the name is looked at, since no name would do for such a tool.
  if (tool->variableOpen.empty()) {
    throw UsageError("o " + std::string(tool->name) +
                     " não lê variáveis dentro de um endereço: sem --senha-variavel, ou a "
                     "variável MTX_PATHS_<CAMINHO>_SOURCE com o endereço inteiro");
  }
  // "CAM_1" passes; "1CAM", "CAM-1" and "" do not. The test for empty has to come first, because
  // front() of an empty string is undefined.
  const bool word =
      !name.empty() && !text::IsDigit(name.front()) &&
      std::all_of(name.begin(), name.end(), [](char c) {
        // The letters are compared as ASCII ranges, so the locale has no say and the bytes of an
        // accented letter are refused.
        return text::IsDigit(c) || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      });
  if (!word) {
    throw UsageError("--senha-variavel precisa de um nome de variável (letras, dígitos e _): \"" +
                     name + "\"");
  }
  // Checked after the word test, so that the name suggested is itself a valid one: for a tool
  // whose prefix is FRIGATE_, "SENHA" leads to "FRIGATE_SENHA". A tool with an empty prefix takes
  // any name that got this far.
  if (!name.starts_with(tool->variablePrefix)) {
    throw UsageError("o " + std::string(tool->name) + " só lê variáveis começadas por " +
                     std::string(tool->variablePrefix) + ": use --senha-variavel " +
                     std::string(tool->variablePrefix) + name);
  }
}

// Gives back the folded name, not the one typed, so that later comparisons such as o.format ==
// "csv" can be exact. The error quotes what the user wrote.
std::string FormatNamed(const std::string& name) {
  const std::string folded = Fold(name);  // "CSV" as "csv"
  if (!IsFormat(folded)) {
    throw UsageError("formato desconhecido: \"" + name + "\" (" + FormatNames() + ")");
  }
  return folded;
}

// "2", "2.5" or "2,5" seconds, above 0 and at most an hour.
double Seconds(const std::string& text) {
  // The comma is changed in a copy, so the error can still quote the text as it was typed.
  std::string value = text;
  for (char& c : value) {
    if (c == ',') c = '.';
  }
  std::size_t used = 0;
  double seconds = 0;
  try {
    seconds = std::stod(value, &used);
  } catch (const std::exception&) {
    // Text that is no number, or one too large for a double, makes stod throw. Zero characters
    // used then fails the length test below, which gives the same error as the other bad values.
    used = 0;
  }
  // The empty text needs a test of its own, as its length equals the zero characters used. The
  // length test refuses trailing text: of "2.5.1" stod reads 3 characters out of 5. The range is
  // written as a negation so that NaN, which fails every comparison, is refused too. The last test
  // refuses forms that stod accepts but nobody types as seconds, such as "1e3", "0x10", "+5" or a
  // leading space.
  if (value.empty() || used != value.size() || !(seconds > 0 && seconds <= 3600) ||
      value.find_first_not_of("0123456789.") != std::string::npos) {
    throw UsageError("--tempo-limite precisa de segundos entre 0 e 3600: \"" + text + "\"");
  }
  return seconds;
}

// "5" or "2,5", as the seconds are typed.
std::string Decimal(double value) {
  // std::to_string writes six decimals: 5 becomes "5.000000", then "5." and "5"; 2.5 becomes
  // "2.500000", then "2.5" and "2,5". The point stops the erasing of zeros, so 10 keeps its own
  // and does not turn into "1".
  std::string text = std::to_string(value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

std::size_t Count(const std::string& text) {
  // The length is looked at before the conversion, so stoul never gets a number that could
  // overflow. Text that is refused here becomes 0, and the one range test below then covers both
  // bad text and bad numbers. "016" is 16, while "0016" is refused for its length.
  const bool digits = text.size() <= 3 && text::AllDigits(text);
  const unsigned long n = digits ? std::stoul(text) : 0;
  if (n < 1 || n > 256) {
    throw UsageError("--paralelo precisa de um número de 1 a 256: \"" + text + "\"");
  }
  return n;
}

// Exact match, case included, on the name without its dashes; null when there is no such option.
// The pointer is into the static table, so it stays valid for the whole run.
const KnownOption* FindOption(std::string_view name) {
  for (const KnownOption& k : kOptions) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

// Whether an argument is one of rtspurl's options ("--usuario", "--canal=1", "--senha").
bool IsOption(std::string_view arg) {
  if (arg.size() < 3 || arg.substr(0, 2) != "--") return false;
  // With "--canal=1" the sign is at 7 and the count is 5, which gives "canal". Without a sign,
  // find returns npos, and npos less 2 is still far beyond any argument, so substr stops at the
  // end of the text.
  const std::string_view name = arg.substr(2, arg.find('=') - 2);
  // "senha" has no row but counts as an option here, so "--usuario --senha" is reported as a
  // missing value instead of storing "--senha" as the user's name.
  return name == "senha" || FindOption(name) != nullptr;
}

// "opção desconhecida: --fabricnte (quis dizer --fabricante?)": the nearest option within two
// edits, when there is one.
std::string Unknown(const std::string& name) {
  // Only the first 40 characters are repeated, and the same cut is compared below, which keeps the
  // message short and bounds the work of the distance whatever was typed.
  std::string message = "opção desconhecida: --" + name.substr(0, 40);
  std::string_view nearest;
  // Starting at 3 with a strict comparison accepts distances of 0 to 2 and, among equals, keeps
  // the option that comes first in the table. When nothing is that near, nearest stays empty and
  // no suggestion is added.
  std::size_t best = 3;
  for (const KnownOption& k : kOptions) {
    if (const std::size_t d = EditDistance(name.substr(0, 40), k.name); d < best) {
      best = d;
      nearest = k.name;
    }
  }
  if (!nearest.empty()) message += " (quis dizer --" + std::string(nearest) + "?)";
  return message;
}

// Asking twice for the same source is harmless and passes; a second, different one throws,
// whichever came first. Two different names for --senha-env do not get this far, as ParseOptions
// refuses them before it applies the value.
void SetPasswordSource(Options& o, PasswordSource source) {
  if (o.passwordSource != PasswordSource::kNone && o.passwordSource != source) {
    throw UsageError("use só uma forma de dar a senha");
  }
  o.passwordSource = source;
}

}  // namespace

// Reads all arguments before judging how they combine, then throws at the first problem found. The
// checks run from the general to those of one mode, and the branches for --onvif, --procurar and
// --descobrir return early, so a check that must hold in every mode belongs above them. The modes
// rely on what is settled here: Discover and Onvif, for example, dereference o.ip without testing
// it.
Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  std::map<std::string_view, std::string> given;  // each option with a value, the one given
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Taken before the test of the shape below, which would refuse both for having fewer than
    // three characters. The loop goes on afterwards, so a mistake in a later argument is still
    // reported even though help was asked for.
    if (arg == "-h" || arg == "/?") {
      o.help = true;
      // Once set it stays set: "-h" followed by "/?" still means the short help.
      o.shortHelp = o.shortHelp || arg == "-h";  // as ripgrep: -h the short form
      continue;
    }
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
      // A long option with one dash ("-fabricante"), as some tools take them: named back only
      // when it is one of ours.
      if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') {
        // "-fabricante=x" gives "fabricante": the count leaves out the dash and what follows the
        // sign. With no sign, npos less 1 takes the rest of the argument. The value after the sign
        // is not put in the message.
        const std::string name = arg.substr(1, arg.find('=') - 1);
        if (const KnownOption* known = FindOption(name); known != nullptr && name != "senha") {
          throw UsageError("-" + name + " não é uma opção: use --" + name);
        }
      }
      // Never echoed: it may be a password typed where the usage once said "[senha]".
      throw UsageError("argumento inesperado na posição " + std::to_string(i + 1) +
                       " (a senha não vai na linha de comando: use --senha-stdin, --senha-env "
                       "NOME ou --perguntar-senha)");
    }
    // The first sign splits the argument, so a value may hold others: "--usuario=a=b" gives the
    // value "a=b".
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
    if (!known->placeholder.empty()) {
      if (eq != std::string::npos) {
        // What follows the sign is taken as it is, even when it is empty or looks like an option.
        // It is the way to give a value that is spelled like one of the options.
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size() && !IsOption(args[i + 1])) {
        // Steps over the argument used as the value, so the loop does not read it again. A text
        // with dashes that is no known option is still a value, and so is the lone "-" of "--csv
        // -".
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

    // One value an option: given again with another, which would win is not the user's to
    // guess.
    if (!known->placeholder.empty()) {
      // try_emplace leaves the first value in place when the name is already there, so "--canal 1
      // --canal 1" passes and "--canal 1 --canal 2" throws, quoting both. The key is a view and
      // must be the table's name: the local one is gone at the end of this turn of the loop.
      const auto [at, first] = given.try_emplace(known->name, value);
      if (!first && at->second != value) {
        throw UsageError("--" + name + " foi dado duas vezes, \"" + at->second + "\" e \"" + value +
                         "\": dê um só");
      }
    }
    // The setter comes after the check for repeats, so a conflicting second value is not stored.
    // Setters that check their value throw from here, which reports a bad format or separator
    // before any of the combinations below.
    known->apply(o, value);
  }
  // Nothing below applies when only a text is to be shown: "--listar" needs no address, and a bad
  // --tempo-limite beside it is not looked at.
  if (o.help || o.version || o.listar) return o;
  // The text typed stays in o.tempoLimite, which is how the next check tells that the option was
  // given, whatever number it holds.
  if (o.tempoLimite) o.timeLimitSeconds = Seconds(*o.tempoLimite);
  // One number sets both the limit for a device and the limit for the whole run, which have
  // different defaults when the option is absent. The text kept in o.paralelo also tells the sweep
  // of a range that the user chose the number.
  if (o.paralelo) o.parallel = o.atOnce = Count(*o.paralelo);
  if ((o.tempoLimite || o.paralelo || o.transportGiven) && !o.testar && !o.descobrir && !o.onvif &&
      !o.procurar) {
    throw UsageError(
        "--tempo-limite, --paralelo e --transporte só valem com --testar, --descobrir, --onvif ou "
        "--procurar");
  }
  // Blanks around a value pasted from elsewhere are no one's meaning: taken off, and said.
  for (const auto& [name, value] :
       {std::pair{"--ip", &o.ip}, std::pair{"--porta", &o.porta}, std::pair{"--canal", &o.canal}}) {
    // Each pair points to an optional: one star reaches the optional and two the text in it. The
    // loop has to come before the checks of the port and the address, so that " 554 " is judged,
    // and later written, as "554".
    if (!*value) continue;
    const std::string_view trimmed = text::Trim(**value);
    if (trimmed.size() == (*value)->size()) continue;
    **value = std::string(trimmed);
    o.notes.push_back(std::string("espaços em volta de ") + name + " removidos");
  }
  // A port or an IPv4 the device and the players would read otherwise is no address to write.
  if (o.porta && !text::PortNumber(*o.porta)) {
    throw UsageError("--porta precisa de um número de 1 a 65535: \"" + *o.porta + "\"");
  }
  if (o.ip) {
    // A result is the rest of the error message, ready to follow "--ip "; none means there is
    // nothing to refuse here. A range for --procurar gets its own check further down.
    if (const std::optional<std::string> slip = Ipv4Slip(*o.ip)) {
      throw UsageError("--ip " + *slip);
    }
  }
  // --procurar alone is not enough: a plain search only lists devices and sends no login, so there
  // is nothing for this option to widen.
  if (o.trustDeviceAddresses && !o.testar && !o.descobrir && !o.onvif) {
    throw UsageError(
        "--confiar-endereco-do-aparelho só vale com --testar, --descobrir ou --onvif: sem eles "
        "o rtspurl não manda o usuário e a senha a aparelho nenhum");
  }
  // Two uses pass. With --onvif or --descobrir and no --procurar, both options are taken. With
  // --procurar, the port is taken when --ip gives the addresses to ask, as the sweep then asks
  // each one on that port. The path is refused with --procurar in every case, even beside --onvif.
  if ((o.portaOnvif || o.caminhoOnvif) && (!(o.onvif || o.descobrir) || o.procurar) &&
      !(o.procurar && o.ip && !o.caminhoOnvif)) {
    throw UsageError(
        "--porta-onvif e --caminho-onvif só valem com --onvif ou --descobrir (e --porta-onvif com "
        "--procurar --ip)");
  }
  if (o.portaOnvif && !text::PortNumber(*o.portaOnvif)) {
    throw UsageError("--porta-onvif precisa de um número de 1 a 65535: \"" + *o.portaOnvif + "\"");
  }
  // The test for empty protects front(). Blanks are refused because the path goes into an HTTP
  // request line, where a space ends it.
  if (o.caminhoOnvif && (o.caminhoOnvif->empty() || o.caminhoOnvif->front() != '/' ||
                         o.caminhoOnvif->find_first_of(" \t\r\n") != std::string::npos)) {
    throw UsageError("--caminho-onvif precisa de um caminho que comece com '/': \"" +
                     *o.caminhoOnvif + "\"");
  }
  // Called before the branches below return, so that it holds for the search and the ONVIF modes
  // as well as for plain addresses.
  CheckConfigOptions(o);
  if (o.fotos && !o.onvif) throw UsageError("--fotos só vale com --onvif (ou --procurar --onvif)");
  if (o.fotos && o.fotos->empty()) throw UsageError("--fotos precisa de uma pasta");
  const bool csvOut = o.format == "csv";
  if (o.bom && !csvOut) throw UsageError("--bom só vale com --formato csv");
  if (o.separator && !csvOut) {
    throw UsageError(
        "--separador é o do CSV escrito e só vale com --formato csv; o do CSV lido é "
        "--separador-entrada");
  }
  if (o.onvif || o.procurar) {
    // With both options given it is the search that runs, so the messages name --procurar.
    const char* mode = o.procurar ? "--procurar" : "--onvif";
    if (o.fabricante) throw UsageError(std::string(mode) + " não usa --fabricante");
    if (o.csvFile) throw UsageError(std::string(mode) + " não usa --csv");
    if (o.descobrir && o.onvif) {
      throw UsageError(o.procurar ? "--procurar --descobrir testa os endereços dos fabricantes: "
                                    "tire --onvif"
                                  : "use --onvif ou --descobrir, não os dois");
    }
    if (o.canal || o.stream) {
      throw UsageError(std::string(mode) + " não usa --canal nem --stream: o aparelho diz os seus");
    }
    // Called for its exception alone: the list is thrown away and Search expands the range again.
    // Doing it here reports a bad range before any password is asked for or any device contacted
    // by the mode.
    if (o.procurar && o.ip) ExpandRange(*o.ip);  // throws for what is no range
    // A search without --ip goes out by multicast and needs no address, while --onvif by itself
    // asks one device and does.
    if (!o.procurar && !o.ip) throw UsageError("falta --ip");
    return o;
  }
  if (o.inputSeparator && !o.csvFile) throw UsageError("--separador-entrada só vale com --csv");
  if (o.planilha && !o.csvFile) throw UsageError("--planilha só vale com --csv");
  // --canal is left allowed: Discover puts it in every manufacturer's address, and uses channel 1
  // when it is absent. The search with --descobrir has already returned above, so this is the mode
  // for a single device.
  if (o.descobrir) {
    if (o.fabricante) throw UsageError("--descobrir testa todos os fabricantes: tire --fabricante");
    if (o.stream) throw UsageError("--descobrir testa os dois streams: tire --stream");
    if (o.csvFile) throw UsageError("--descobrir testa um aparelho: não use --csv");
    if (!o.ip) throw UsageError("falta --ip");
    return o;
  }
  // There is one standard input, and the password would take its first line, which is where the
  // CSV has its header.
  if (o.csvFile && *o.csvFile == "-" && o.passwordSource == PasswordSource::kStdin) {
    throw UsageError("--senha-stdin e --csv - usam ambos a entrada padrão");
  }
  // With a CSV these two may come from its columns, so their absence is not an error at this
  // point. Without one there is nowhere else to take them from.
  if (!o.csvFile) {
    if (!o.fabricante) throw UsageError("falta --fabricante (veja --listar)");
    if (!o.ip) throw UsageError("falta --ip");
  }
  return o;
}

namespace {

// The sections of the options, in the order help and the manual show them.
struct SectionText {
  Section section;
  std::string_view title;    // the manual's subsection
  std::string_view heading;  // before its options; "" for none
  std::string_view footer;   // after them
};

// DescribeOptions walks this table, so its order is the order of the help, and a Section value
// without a row here would drop its options from the help while ParseOptions still took them.
constexpr SectionText kSectionTexts[] = {
    {Section::kRequest, "O endereço", "", ""},
    {Section::kPassword, "A senha", "A senha nunca vai na linha de comando:", ""},
    {Section::kOutput, "A saída", "",
     "Sem --codificar, um aviso diz que campo um player ou o aparelho leria errado, e por quê."},
    {Section::kDevice, "A conexão com o aparelho",
     "Só com estas opções o rtspurl se conecta ao aparelho (RTSP, como um player):",
     "Com m3u, a lista traz só os endereços que responderam ok."},
    {Section::kSynopsis, "A ajuda e a versão", "", ""},
};

// What a user types most, each command on one line, to copy to a terminal as it stands.
struct Example {
  const char* what;
  const char* command;
};
constexpr Example kExamples[] = {
    {"Um endereço; a senha é perguntada, sem aparecer:",
     "rtspurl --fabricante hikvision --ip 192.168.1.64 --usuario admin --canal 1 "
     "--perguntar-senha"},
    {"Os 16 canais de um gravador, os dois streams, testados como um player faria:",
     "rtspurl --fabricante intelbras --ip 192.168.1.108 --usuario admin --canal 1-16 --stream "
     "ambos --senha-env SENHA --testar"},
    {"Uma planilha de aparelhos (.xlsx, .ods ou CSV), numa lista para o VLC:",
     "rtspurl --csv exemplos/aparelhos.xlsx --senha-env SENHA --formato m3u > canais.m3u"},
    {"As câmeras da rede, e os endereços que elas mesmas dão:",
     "rtspurl --procurar --onvif --usuario admin --perguntar-senha --testar"},
};
// Must not exceed the rows of kExamples. The text of the "help" row in kOptions says the number in
// words, so the two change together.
constexpr std::size_t kShortExamples = 3;  // what -h shows

// Offers the short names only. The option also takes the list's full text and a position, as its
// help says, but one word for each manufacturer is enough to choose from.
std::vector<std::string> ManufacturerWords() {
  std::vector<std::string> words;
  for (const ManufacturerEntry& entry : kManufacturers) words.push_back(ShortName(entry.text));
  return words;
}

// The other words for a choice are offered beside its main name, as they are equally accepted.
std::vector<std::string> StreamWords() {
  std::vector<std::string> words;
  for (const StreamChoice& choice : kStreamChoices) {
    words.emplace_back(choice.name);
    for (const std::string_view word : choice.alsoCalled) words.emplace_back(word);
  }
  return words;
}

std::vector<std::string> TransportWords() {
  std::vector<std::string> words;
  for (const TransportName& t : kTransports) words.emplace_back(t.name);
  return words;
}

// These have to stay values that SeparatorNamed takes; the tab goes by its word, which can be read
// and typed where the character cannot.
std::vector<std::string> SeparatorWords() {
  return {",", ";", "tab"};
}

// What an option's value may be, where it is more than free text; one row an option.
struct OptionValues {
  std::string_view name;
  ValueKind kind;
  std::vector<std::string> (*words)();  // kWords
};
// Joined to kOptions by name, and a name that matches no option is passed over without an error,
// so renaming an option means renaming it here too. An option with a value and no row here is
// described as free text.
const OptionValues kOptionValues[] = {
    {"fabricante", ValueKind::kWords, ManufacturerWords},
    {"stream", ValueKind::kWords, StreamWords},
    {"senha-env", ValueKind::kVariable, nullptr},
    {"csv", ValueKind::kFile, nullptr},
    {"planilha", ValueKind::kFree, nullptr},
    {"formato", ValueKind::kWords, FormatList},
    {"separador-entrada", ValueKind::kWords, SeparatorWords},
    {"senha-variavel", ValueKind::kVariable, nullptr},
    {"fotos", ValueKind::kDirectory, nullptr},
    {"separador", ValueKind::kWords, SeparatorWords},
    {"transporte", ValueKind::kWords, TransportWords},
};

// Starts from what the placeholder tells, no value for a switch and free text for the rest, and
// lets a row of kOptionValues replace it: "formato" becomes a choice among the words of
// FormatList, while "ip" stays free text. Rows for files, folders and variables have no function
// for words, so their list stays empty.
HelpOption Described(const KnownOption& option) {
  HelpOption described{std::string(option.name),
                       std::string(option.placeholder),
                       option.help(),
                       option.placeholder.empty() ? ValueKind::kNone : ValueKind::kFree,
                       {}};
  for (const OptionValues& values : kOptionValues) {
    if (values.name != option.name) continue;
    described.kind = values.kind;
    if (values.words != nullptr) described.words = values.words();
  }
  return described;
}

}  // namespace

// Builds the whole model anew at each call, with texts of its own. The sections, options and exit
// codes come from the tables; the summary, the synopsis and the description are written here by
// hand.
HelpModel DescribeOptions() {
  const std::string port = std::string(kDefaultPort);
  std::string streamNames;
  for (const StreamChoice& choice : kStreamChoices) {
    streamNames += (streamNames.empty() ? "" : "|") + std::string(choice.name);
  }

  HelpModel model;
  model.program = "rtspurl";
  model.summary = "Gera o endereço RTSP do stream de um gravador ou câmera.";
  // Each inner list is one way to call the program, and its further strings are the continuation
  // of that same line. Only the default RTSP port and the stream names are filled in from the
  // tables, so a new option has to be added here by hand to be seen in the synopsis.
  model.synopsis = {
      {"--fabricante F --ip HOST [--porta " + port + "] [--usuario U] [--canal C]",
       "[--stream " + streamNames + "] [--formato F] [--codificar]",
       "[--senha-stdin | --senha-env NOME | --perguntar-senha]",
       "[--testar [--tempo-limite S] [--paralelo N] [--transporte T]]"},
      {"--csv ARQUIVO|- [--formato F] [--codificar] [--testar] [padrões das colunas]"},
      {"--descobrir --ip HOST [--porta " + port + "] [--usuario U] [--canal C] [--senha-...]"},
      {"--onvif --ip HOST [--porta-onvif 80] [--caminho-onvif C] [--usuario U]",
       "[--senha-...] [--testar] [--formato F]"},
      {"--procurar [--ip FAIXA] [--tempo-limite S] [--onvif | --testar | --descobrir]",
       "[--usuario U] [--senha-...]"},
      {"--listar | --help (--ajuda, /?) | -h | --version (--versao)"},
  };
  model.shortSynopsis = {
      "--fabricante F --ip HOST --usuario U --canal C [--senha-...]",
      "--csv ARQUIVO | --descobrir --ip HOST | --onvif --ip HOST | --procurar",
  };
  model.description = {
      "O endereço do vídeo ao vivo de um gravador (DVR/NVR) ou de uma câmera IP, como cada "
      "fabricante o monta, pronto para colar no VLC, no go2rtc, no Frigate ou no sistema de "
      "monitoramento: para um canal, para os canais de um gravador, ou para cada linha de uma "
      "planilha de aparelhos salva como CSV.",
      "Sem as opções de conexão (--testar, --descobrir, --onvif, --procurar), o rtspurl não se "
      "conecta a nada: ele só escreve os endereços. Com elas, pergunta ao aparelho como um "
      "player faria, e manda o usuário e a senha só ao aparelho pedido.",
      "A senha nunca vai na linha de comando, onde outros usuários da máquina a veriam; ela não "
      "aparece nas mensagens nem nos avisos.",
  };
  for (const SectionText& text : kSectionTexts) {
    // The options are left empty here and filled by the loop below. The last field marks the
    // section whose options --help shows only in the synopsis.
    HelpSection section{std::string(text.title),
                        std::string(text.heading),
                        {},
                        std::string(text.footer),
                        text.section == Section::kSynopsis};
    // Goes through the whole table for each section, so options of one section need not stand
    // together in kOptions and keep their relative order there.
    for (const KnownOption& option : kOptions) {
      if (option.section == text.section) section.options.push_back(Described(option));
    }
    model.sections.push_back(std::move(section));
  }
  for (const Example& example : kExamples)
    model.examples.push_back({example.what, example.command});
  model.shortExamples = kShortExamples;
  for (const ExitCodeRow& row : kExitCodes) {
    model.exitCodes.push_back({row.code, std::string(row.meaning), std::string(row.cause)});
  }
  // When several causes apply, the highest code is the one returned; DeviceStreams::Finish, for
  // one, combines its codes with std::max.
  model.exitCodesRule = "vale o maior";
  return model;
}

// The names come without their dashes and include the help and version ones. The views point to
// the table's literals, so they outlive the vector.
std::vector<std::string_view> OptionNames() {
  std::vector<std::string_view> names;
  for (const KnownOption& option : kOptions) names.push_back(option.name);
  return names;
}

std::string Usage() {
  return PlainHelp(DescribeOptions());
}

std::string ShortUsage() {
  return ShortHelp(DescribeOptions());
}

}  // namespace gerador::cli
