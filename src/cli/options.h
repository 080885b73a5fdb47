#pragma once

// rtspurl's command line: GNU-style long options, "--name value" or "--name=value".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/addresses/defaults.h"
#include "cli/help/help_model.h"
#include "cli/system/usage_error.h"
#include "rtsp/probe.h"

namespace gerador::cli {

enum class PasswordSource { kNone, kStdin, kEnv, kTerminal };

struct Options {
  std::optional<std::string> fabricante, ip, porta, usuario, canal, stream;
  std::vector<std::string> notes;  // what reading them mended, for stderr ("espaços em volta...")
  PasswordSource passwordSource = PasswordSource::kNone;
  std::string passwordEnv;              // with kEnv
  std::optional<std::string> csvFile;   // "-": standard input
  std::optional<std::string> planilha;  // the sheet of a workbook given to --csv
  std::string format;                   // a name the output formats know; empty: the default one
  std::optional<std::string> passwordVariable;  // a config writes it in place of the password
  std::optional<std::string> fotos;             // the folder each device's picture is saved in
  std::optional<char> separator;                // of the CSV written; ',' unless given
  std::optional<char> inputSeparator;  // of the CSV read; found from its header unless given
  bool bom = false;                    // the CSV written starts with a UTF-8 BOM
  bool codificar = false;
  bool testar = false;     // ask the device for every address
  bool descobrir = false;  // ask it for every manufacturer's address, both streams
  bool onvif = false;      // ask the device for its own addresses (ONVIF)
  bool procurar = false;   // find the ONVIF devices on the local network (WS-Discovery)
  std::optional<std::string> portaOnvif, caminhoOnvif;
  bool allowHttpBasic = false;        // the ONVIF login may go as HTTP Basic, in the clear
  bool trustDeviceAddresses = false;  // the login may go to hosts a device's answers name
  std::optional<std::string> tempoLimite, paralelo;  // as given; read into the two below
  rtsp::TransportChoice transport = rtsp::TransportChoice::kAuto;
  bool transportGiven = false;
  double timeLimitSeconds = kDefaultTimeLimitSeconds;
  std::size_t parallel = kDefaultParallel;  // of one device at once
  std::size_t atOnce = kDefaultAtOnce;      // in all
  bool listar = false;
  bool help = false;
  bool shortHelp = false;  // -h: the synopsis and examples only
  bool version = false;
};

// Throws UsageError for an unknown or incomplete option, a value where none belongs, a refused
// option (--senha: the message never repeats its value) or options that exclude each other.
Options ParseOptions(const std::vector<std::string>& args);

// Every option the command line takes, without its dashes, as the table parses them.
std::vector<std::string_view> OptionNames();
// What rtspurl says of itself, from the option table: --help, the manual and the completion.
HelpModel DescribeOptions();
// What --help prints.
std::string Usage();
// The synopsis, three examples and where the rest is: for -h, and for no argument at all.
std::string ShortUsage();

}  // namespace gerador::cli
