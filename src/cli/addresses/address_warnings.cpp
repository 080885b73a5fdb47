#include "cli/addresses/address_warnings.h"

#include <array>
#include <charconv>
#include <string_view>

#include "cli/addresses/field_site.h"
#include "text/ascii_text.h"
#include "text/char_classes.h"
#include "url/url_layouts.h"

namespace gerador::cli {
namespace {

using namespace text;  // the classes of characters the rules look for

// What Go's net/url refuses in user and password: it takes letters, digits and
// - . _ : ~ ! $ & ' ( ) * + , ; = % @ ('/', '?', '#' and control characters have rules of their
// own).
constexpr std::uint32_t kGoRefuses = kBlank | kHigh | kUnwise;

bool PercentEscape(std::string_view t) {  // %XX, which every player decodes
  for (std::size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i] == '%' && text::IsHexDigit(t[i + 1]) && text::IsHexDigit(t[i + 2])) return true;
  }
  return false;
}

bool LonePercent(std::string_view t) {  // '%' without two hex digits
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' &&
        !(i + 2 < t.size() && text::IsHexDigit(t[i + 1]) && text::IsHexDigit(t[i + 2])))
      return true;
  }
  return false;
}

bool NotBracketed(std::string_view t) {
  return !text::IsBracketed(t);
}

bool NotAPort(std::string_view t) {
  return !text::PortNumber(t);
}

// Each row: the sites it applies to, the classes of characters it looks for (0: whatever the
// text holds), a closer look where the class alone does not decide, and the warning after the
// field's name.
struct Rule {
  unsigned sites;
  std::uint32_t classes;
  bool (*closer)(std::string_view text);
  const char* warning;
};

constexpr unsigned kUser = static_cast<unsigned>(Site::kUser);
constexpr unsigned kHost = static_cast<unsigned>(Site::kHost);
constexpr unsigned kPort = static_cast<unsigned>(Site::kPort);
constexpr unsigned kParameter = static_cast<unsigned>(Site::kParameter);

#define HELPS_ENCODING "; use --codificar"
#define PATH_ENCODING "; --codificar só ajuda se o aparelho decodificar o próprio caminho"

constexpr Rule kRules[] = {
    // User and password before the host.
    {kUserinfo, kAt, nullptr,
     "contém '@': o GStreamer lê outro host (separa no primeiro '@')" HELPS_ENCODING},
    {kUser, kColon, nullptr,
     "contém ':': todos os players leem outro usuário e outra senha (separam no primeiro "
     "':')" HELPS_ENCODING},
    {kUserinfo, kSlash, nullptr,
     "contém '/': todos os players leem outro host (o endereço do aparelho acaba no primeiro "
     "'/')" HELPS_ENCODING},
    {kUserinfo, kQuestion, nullptr,
     "contém '?': FFmpeg, GStreamer, VLC e Go leem outro host (a consulta começa no "
     "'?')" HELPS_ENCODING},
    {kUserinfo, kHash, nullptr,
     "contém '#': FFmpeg, VLC e Go leem outro host (cortam o endereço no '#')" HELPS_ENCODING},
    {kUserinfo, kPercent, PercentEscape,
     "contém %XX: todos os players o decodificam e mandam ao aparelho outro texto" HELPS_ENCODING},
    {kUserinfo, kPercent, LonePercent,
     "contém '%' sem dois dígitos hexadecimais: Go e GStreamer recusam o endereço" HELPS_ENCODING},
    {kUserinfo, kGoRefuses, nullptr,
     "contém espaço, letra fora do ASCII ou \" < > [ ] \\ ^ ` { | }: ferramentas em Go "
     "(MediaMTX, go2rtc) recusam o endereço" HELPS_ENCODING},
    {kUserinfo, kControl, nullptr,
     "contém quebra de linha ou caractere de controle: o endereço se quebra" HELPS_ENCODING},
    // Fields in the path or the query, which the device reads itself.
    // In a path segment '&' and '=' are plain characters; among parameters they separate them.
    {kParameter, kAmpOrEquals, nullptr,
     "contém '&' ou '=': o aparelho lê outros parâmetros" PATH_ENCODING},
    {kAfterHost, kQuestion, nullptr,
     "contém '?': o aparelho lê outro caminho e outra consulta" PATH_ENCODING},
    {kAfterHost, kSlash, nullptr, "contém '/': o aparelho lê outro caminho" PATH_ENCODING},
    {kAfterHost, kHash, nullptr,
     "contém '#': o FFmpeg o manda como está, mas VLC, Go e aparelhos que leem o endereço como "
     "URL cortam ali (respondem 404)" PATH_ENCODING},
    {kAfterHost, kBlank, nullptr,
     "contém espaço: o pedido RTSP (método, endereço, versão) se quebra" PATH_ENCODING},
    {kAfterHost, kControl, nullptr,
     "contém quebra de linha ou caractere de controle: o pedido RTSP se quebra" PATH_ENCODING},
    // The host and the port.
    {kHost, kBlank, nullptr, "contém espaço: os players leem outro host"},
    {kHost, kSlash | kQuestion | kHash | kAt, nullptr,
     "contém '/', '?', '#' ou '@': os players leem outro host"},
    {kHost, kColon, NotBracketed,
     "é um IPv6 sem colchetes: os players leem outro host e outra porta" HELPS_ENCODING},
    {kHost, kControl, nullptr,
     "contém quebra de linha ou caractere de controle: o endereço se quebra"},
    {kPort, 0, NotAPort, "não é um número de 1 a 65535: os players usam outra porta"},
};

#undef HELPS_ENCODING
#undef PATH_ENCODING

// What messages call each of the texts, in their order.
constexpr const char* kFieldNames[] = {"IP", "porta", "usuário", "senha", "canal"};
static_assert(std::size(kFieldNames) == std::size(kTextFields));

// Where a field sits, with the rules that apply there and what they look for.
struct FieldPlan {
  unsigned site = 0;
  std::uint32_t lookedFor = 0;                  // the classes some rule of the site looks for
  unsigned char rules[std::size(kRules)] = {};  // positions in kRules
  std::size_t ruleCount = 0;
  unsigned char everyText[std::size(kRules)] = {};  // those that look whatever the text holds
  std::size_t everyTextCount = 0;
};

// Per manufacturer position, found once at start-up, as batches ask on every row.
const auto kPlans = [] {
  std::array<std::array<FieldPlan, std::size(kFieldNames)>, kManufacturers.size()> plans{};
  for (std::size_t m = 0; m < kManufacturers.size(); ++m) {
    for (std::size_t i = 0; i < std::size(kFieldNames); ++i) {
      FieldPlan& plan = plans[m][i];
      plan.site = static_cast<unsigned>(SiteOf(*kManufacturers[m].layout, kTextFields[i]));
      for (std::size_t r = 0; r < std::size(kRules); ++r) {
        if (!(kRules[r].sites & plan.site)) continue;
        plan.rules[plan.ruleCount++] = static_cast<unsigned char>(r);
        plan.lookedFor |= kRules[r].classes;
        if (kRules[r].classes == 0) {
          plan.everyText[plan.everyTextCount++] = static_cast<unsigned char>(r);
        }
      }
    }
  }
  return plans;
}();

const std::array<FieldPlan, std::size(kFieldNames)>& PlansFor(std::int32_t position) {
  return kPlans[static_cast<std::size_t>(position)];
}

}  // namespace

std::string LengthWarning(std::string_view address) {
  if (address.size() <= kFfmpegAddressLimit) return {};
  return "o endereço tem mais de " + std::to_string(kFfmpegAddressLimit) +
         " caracteres: players baseados no FFmpeg o cortam";
}

std::vector<std::string> AddressWarnings(const TURLFields& fields) {
  FieldTexts texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = fields.*kTextFields[i];
  return AddressWarnings(fields.FabricanteIndex, texts);
}

FieldClasses ClassesOf(std::int32_t fabricanteIndex, const FieldTexts& texts) {
  const auto& plans = PlansFor(fabricanteIndex);
  FieldClasses classes{};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const bool read = plans[i].lookedFor != 0 || kTextFields[i] == &TURLFields::IP ||
                      kTextFields[i] == &TURLFields::Canal;
    if (read) classes[i] = text::ClassesOf(texts[i]);
  }
  return classes;
}

std::vector<std::string> AddressWarnings(std::int32_t fabricanteIndex, const FieldTexts& texts) {
  return AddressWarnings(fabricanteIndex, texts, ClassesOf(fabricanteIndex, texts));
}

std::vector<std::string> AddressWarnings(std::int32_t fabricanteIndex, const FieldTexts& texts,
                                         const FieldClasses& classes) {
  std::vector<std::string> out;
  const auto& plans = PlansFor(fabricanteIndex);
  // Most requests hold nothing any rule looks for: a test a field, and the rules that look at
  // every text (a port is a number), before any pass over the rules.
  // (A loop that stops at the first hit: compilers make one that does not into vector loads of
  // the classes just stored, which wait for the stores.)
  bool flagged = false;
  for (std::size_t i = 0; i < texts.size() && !flagged; ++i) {
    flagged = (classes[i] & plans[i].lookedFor) != 0;
  }
  if (!flagged) {
    bool quiet = true;
    for (std::size_t i = 0; i < texts.size() && quiet; ++i) {
      const FieldPlan& plan = plans[i];
      for (std::size_t r = 0; r < plan.everyTextCount && quiet; ++r) {
        const Rule& rule = kRules[plan.everyText[r]];
        quiet = rule.closer != nullptr && !rule.closer(texts[i]);
      }
    }
    if (quiet) return out;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const FieldPlan& plan = plans[i];
    if (plan.site == 0) continue;
    const std::string_view text = texts[i];
    const std::uint32_t found = classes[i];
    // Most fields hold nothing any rule looks for: one test, not a pass over the rules.
    if ((found & plan.lookedFor) == 0 && plan.everyTextCount == 0) continue;
    for (std::size_t r = 0; r < plan.ruleCount; ++r) {
      const Rule& rule = kRules[plan.rules[r]];
      if (rule.classes != 0 && !(found & rule.classes)) continue;
      if (rule.closer != nullptr && !rule.closer(text)) continue;
      out.push_back(std::string(kFieldNames[i]) + " " + rule.warning);
    }
  }
  return out;
}

}  // namespace gerador::cli
