#include "cli/addresses/cell_slips.h"

#include "cli/addresses/typed_ipv4.h"
#include "cli/wording/fold.h"
#include "text/ascii_text.h"
#include "text/ipv4.h"

namespace gerador::cli {
namespace {

// Characters that show as nothing or as a blank, which a copy from a web page, a PDF or a
// spreadsheet brings along (UTF-8).
struct Invisible {
  std::string_view bytes;
  const char* name;
};
constexpr Invisible kInvisibles[] = {
    {"\xC2\xA0", "U+00A0, espaço sem quebra"},
    {"\xE2\x80\x87", "U+2007, espaço de algarismo"},
    {"\xE2\x80\x8B", "U+200B, espaço de largura zero"},
    {"\xE2\x80\x8C", "U+200C, separador de largura zero"},
    {"\xE2\x80\x8D", "U+200D, junção de largura zero"},
    {"\xE2\x80\xAF", "U+202F, espaço estreito sem quebra"},
    {"\xE2\x81\xA0", "U+2060, junção de palavras"},
    {"\xEF\xBB\xBF", "U+FEFF, marca de ordem de bytes"},
};

// The error values spreadsheets write in a cell whose formula failed, in English and in
// Portuguese (Excel and LibreOffice), compared without case or accents.
constexpr std::string_view kErrorValues[] = {
    "#n/a",    "#n/d",  "#div/0!", "#name?", "#nome?",  "#ref!",  "#value!",
    "#valor!", "#num!", "#null!",  "#nulo!", "#spill!", "#calc!", "#getting_data",
};

bool AllDigits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (!text::IsDigit(c)) return false;
  }
  return true;
}

// "1,00", "554.0": a whole number written with decimals, as a number cell formatted so.
bool WholeWithDecimals(std::string_view t) {
  const std::size_t mark = t.find_first_of(".,");
  if (mark == std::string_view::npos || mark == 0 || mark + 1 == t.size()) return false;
  if (!AllDigits(t.substr(0, mark))) return false;
  for (char c : t.substr(mark + 1)) {
    if (c != '0') return false;
  }
  return true;
}

// "8.554", "65,535": a port written with a thousands separator.
bool WithThousands(std::string_view t) {
  const std::size_t mark = t.find_first_of(".,");
  return mark != std::string_view::npos && mark >= 1 && mark <= 2 && t.size() == mark + 4 &&
         AllDigits(t.substr(0, mark)) && AllDigits(t.substr(mark + 1));
}

std::string WithoutMark(std::string_view t) {
  std::string out;
  for (char c : t) {
    if (text::IsDigit(c)) out += c;
  }
  return out;
}

// A slip whose words hold no value: its own kind.
std::optional<Slip> Refused(std::string text) {
  std::string kind = text;
  return Slip{true, std::move(text), std::move(kind)};
}

// "\"1.500\" tem casas decimais: ...": the value quoted before what is wrong (`kind`) and what
// to do.
std::optional<Slip> ValueSlip(std::string_view value, const std::string& kind,
                              const std::string& remedy, bool refused = true) {
  return Slip{refused, "\"" + std::string(value) + "\" " + kind + remedy, kind};
}

// What any of the three may hold that a spreadsheet left there.
std::optional<Slip> SpreadsheetSlip(std::string_view t) {
  for (const Invisible& invisible : kInvisibles) {
    if (t.find(invisible.bytes) != std::string_view::npos) {
      return Refused(std::string("tem um caractere invisível (") + invisible.name +
                     ") que veio com uma cópia: apague a célula e digite o valor de novo");
    }
  }
  for (char c : t) {
    if (text::IsControl(c)) {
      return Refused(
          "tem uma quebra de linha ou um caractere de controle: deixe só o valor na célula");
    }
  }
  // U+FF10 to U+FF19 and U+FF0E: EF BC 90-99 and EF BC 8E.
  for (std::size_t i = 0; i + 2 < t.size(); ++i) {
    const auto b = static_cast<unsigned char>(t[i + 2]);
    if (t[i] == '\xEF' && t[i + 1] == '\xBC' && ((b >= 0x90 && b <= 0x99) || b == 0x8E)) {
      return Refused(
          "tem algarismos ou ponto de largura total (como os de um teclado japonês ou chinês): "
          "digite-os de novo com algarismos comuns");
    }
  }
  if (!t.empty() && t[0] == '#') {
    const std::string folded = Fold(t);
    for (const std::string_view error : kErrorValues) {
      if (folded == error) {
        return ValueSlip(t, "é um erro da planilha, não um valor",
                         ": corrija a fórmula da célula ou digite o valor");
      }
    }
  }
  if (!t.empty() && t[0] == '=') {
    return Refused(
        "é uma fórmula salva como texto: na planilha, copie a coluna e cole só os valores antes "
        "de salvar");
  }
  return std::nullopt;
}

// A host name as resolvers take it (RFC 1123): labels of 1 to 63 characters, 253 in all; an
// IPv6 literal, and what other rules warn of (a blank, '/', '@'), are left to them.
std::optional<Slip> NameSlip(std::string_view t) {
  if (t.find_first_of(":[] /?#@") != std::string_view::npos) return std::nullopt;
  std::string_view name = t;
  if (name.back() == '.') name.remove_suffix(1);  // the root's dot: "cam.local."
  bool tooLong = name.size() > 253;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('.', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view label = name.substr(start, end - start);
    if (label.empty()) {
      return ValueSlip(
          t, "tem um ponto a mais (uma parte vazia entre pontos): não é um nome de host", "");
    }
    if (label.front() == '-' || label.back() == '-') {
      return ValueSlip(t, "tem uma parte que começa ou acaba em '-': não é um nome de host", "");
    }
    tooLong = tooLong || label.size() > 63;
    start = end + 1;
  }
  if (tooLong) {
    return ValueSlip(std::string(t).substr(0, 60) + "...",
                     "é longo demais para um nome de host (63 letras uma parte, 253 ao todo)", "");
  }
  return std::nullopt;
}

std::optional<Slip> HostSlip(std::string_view t) {
  if (text::DottedIpv4(t)) return std::nullopt;  // the common case, at once
  if (std::optional<Slip> slip = SpreadsheetSlip(t)) return slip;
  if (AllDigits(t)) {
    // The resolver reads a plain number as an IPv4 ("3232235777" is 192.168.1.1): never
    // what a list meant.
    return ValueSlip(t, "é um número, não um IP",
                     ": a planilha tirou os pontos ao ler o IP como número; formate a coluna como "
                     "texto e digite os IPs de novo");
  }
  if (std::optional<std::string> slip = Ipv4Slip(t)) {
    return Slip{true, std::move(*slip), "não é um IPv4 como os aparelhos o leem"};
  }
  // An IPv4 with a blank inside, as a pasted value split at a line's end.
  std::string joined;
  for (char c : t) {
    if (c != ' ' && c != '\t') joined += c;
  }
  if (joined.size() != t.size() && text::DottedIpv4(joined)) {
    return ValueSlip(t, "tem espaço no meio", ": use " + joined);
  }
  return NameSlip(t);
}

std::optional<Slip> PortSlip(std::string_view t) {
  if (text::PortNumber(t)) return std::nullopt;
  if (std::optional<Slip> slip = SpreadsheetSlip(t)) return slip;
  if (WithThousands(t)) {
    return ValueSlip(t, "tem separador de milhar",
                     ": a planilha formatou a porta como número; use " + WithoutMark(t));
  }
  if (WholeWithDecimals(t)) {
    return ValueSlip(t, "tem casas decimais",
                     ": a planilha formatou a porta como número; use " +
                         std::string(t.substr(0, t.find_first_of(".,"))));
  }
  return ValueSlip(t, "não é um número de 1 a 65535", "");
}

std::optional<Slip> ChannelSlip(std::string_view t) {
  if (AllDigits(t) && t[0] != '0') return std::nullopt;  // the common case, at once
  if (std::optional<Slip> slip = SpreadsheetSlip(t)) return slip;
  if (WholeWithDecimals(t)) {
    return ValueSlip(t, "tem casas decimais",
                     ": a planilha formatou o canal como número; use " +
                         std::string(t.substr(0, t.find_first_of(".,"))));
  }
  if (AllDigits(t)) {
    std::string_view meant = t;
    while (meant.size() > 1 && meant[0] == '0') meant.remove_prefix(1);
    if (meant == "0") {
      const std::string text = "0: os aparelhos contam os canais a partir de 1";
      return Slip{false, text, text};
    }
    return ValueSlip(t, "tem zero à esquerda", ": os aparelhos esperam " + std::string(meant),
                     false);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Slip> FieldSlip(SlipField field, std::string_view text) {
  if (text.empty()) return std::nullopt;
  switch (field) {
    case SlipField::kHost:
      return HostSlip(text);
    case SlipField::kPort:
      return PortSlip(text);
    case SlipField::kChannel:
      return ChannelSlip(text);
  }
  return std::nullopt;
}

}  // namespace gerador::cli
