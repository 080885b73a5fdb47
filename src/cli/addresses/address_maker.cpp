#include "cli/addresses/address_maker.h"

#include <array>

#include "cli/addresses/address_warnings.h"
#include "cli/addresses/cell_slips.h"
#include "cli/addresses/channel_list.h"
#include "cli/addresses/defaults.h"
#include "cli/addresses/field_site.h"
#include "cli/addresses/manufacturer_names.h"
#include "cli/addresses/pasted_host.h"
#include "cli/addresses/stream_names.h"
#include "cli/addresses/url_encoding.h"
#include "cli/wording/text_wrap.h"
#include "text/ascii_text.h"
#include "text/char_classes.h"
#include "url/compose_url.h"

namespace gerador::cli {
namespace {

// The fields an entry's address may leave out, with their columns, whether the options gave
// them, and the options that give them.
struct LoginOrChannel {
  Column column;
  std::string TURLFields::*field;
  bool GivenFields::*given;
  const char* options;
};
constexpr LoginOrChannel kLoginAndChannel[] = {
    {kUsuario, &TURLFields::Usuario, &GivenFields::user, "--usuario"},
    {kSenha, &TURLFields::Senha, &GivenFields::password,
     "--senha-env NOME, --senha-stdin ou --perguntar-senha"},
    {kCanal, &TURLFields::Canal, &GivenFields::channel, "--canal"}};

// What Make needs of an entry's layout, found once: a batch asks on every row.
struct EntryPlan {
  Site sites[std::size(kLoginAndChannel)];  // of the user, the password and the channel
  bool hasChannel;
  bool leavesOut;  // one of them
  // The letters the address writes just before the channel ("ch" of "/h264/ch", "chID" of
  // "?chID="): a channel typed with them ("ch1") comes out twice ("chch1").
  std::string_view channelWord;
};

std::string_view ChannelWord(const URLLayout& layout) {
  const auto& pieces = layout.pieces;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i].kind != PieceKind::kField || pieces[i].field != &TURLFields::Canal ||
        pieces[i - 1].kind != PieceKind::kLiteral) {
      continue;
    }
    std::string_view before = pieces[i - 1].literal;
    if (!before.empty() && before.back() == '=') before.remove_suffix(1);
    std::size_t letters = before.size();
    while (letters > 0 && text::LowerAscii(before[letters - 1]) >= 'a' &&
           text::LowerAscii(before[letters - 1]) <= 'z') {
      --letters;
    }
    return before.substr(letters);
  }
  return {};
}

const EntryPlan& PlanOf(std::int32_t position) {
  static const auto kPlans = [] {
    std::array<EntryPlan, kManufacturers.size()> plans{};
    for (std::size_t m = 0; m < kManufacturers.size(); ++m) {
      const URLLayout& layout = *kManufacturers[m].layout;
      for (std::size_t f = 0; f < std::size(kLoginAndChannel); ++f) {
        plans[m].sites[f] = SiteOf(layout, kLoginAndChannel[f].field);
        plans[m].leavesOut |= plans[m].sites[f] == Site::kAbsent;
      }
      plans[m].hasChannel = SiteOf(layout, &TURLFields::Canal) != Site::kAbsent;
      plans[m].channelWord = ChannelWord(layout);
    }
    return plans;
  }();
  return kPlans[static_cast<std::size_t>(position)];
}

// The host's and the channel's places among the texts.
constexpr std::size_t kTextIp = 0, kTextCanal = 4;
static_assert(kTextFields[kTextIp] == &TURLFields::IP);
static_assert(kTextFields[kTextCanal] == &TURLFields::Canal);

}  // namespace

void AddressMaker::WarnOfARepeatedPrefix(const ManufacturerEntry& entry, std::string_view word,
                                         std::string_view channel, long line) {
  if (word.empty() || channel.size() <= word.size() || !text::IsDigit(channel[word.size()])) {
    return;
  }
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (text::LowerAscii(channel[k]) != text::LowerAscii(word[k])) return;
  }
  const std::string repeats = "repete o \"" + std::string(word) + "\" que o endereço de " +
                              std::string(entry.text) + " já escreve antes dele";
  Say("o canal " + repeats,
      "o canal \"" + std::string(channel) + "\" " + repeats + ": use " +
          (line > 0 ? "só " : "--canal ") + std::string(channel.substr(word.size())),
      Place(line, kCanal));
}

namespace {

struct SlipCheck {
  SlipField field;
  std::size_t column;
  const char* label;
};
constexpr SlipCheck kSlipChecks[] = {
    {SlipField::kHost, kIp, "o IP"},
    {SlipField::kPort, kPorta, "a porta"},
    {SlipField::kChannel, kCanal, "o canal"},
};

}  // namespace

void AddressMaker::CheckNeededFields(const ManufacturerEntry& entry, std::span<const Site> sites,
                                     const RequestView& values, long line) {
  for (std::size_t i = 0; i < std::size(kLoginAndChannel); ++i) {
    const LoginOrChannel& f = kLoginAndChannel[i];
    if (!values[f.column].empty() || sites[i] == Site::kAbsent) continue;
    const std::string needs = "o endereço de " + std::string(entry.text) + " leva " +
                              (f.column == kSenha ? "a " : "o ") +
                              std::string(ColumnLabel(f.column));
    if (!(given_.*f.given)) {
      throw RequestError(
          needs + (line > 0 ? ", e a célula " + std::string(kColumns[f.column]) +
                                  " está vazia, sem " + f.options + " para valer no lugar"
                            : ": falta " + std::string(f.options)),
          f.column);
    }
    // Given empty on purpose; an empty password is said where it was read.
    if (f.column != kSenha) {
      Say("o " + std::string(ColumnLabel(f.column)) + " veio vazio: " + needs + " e fica sem ele",
          Place(line, f.column));
    }
  }
}

void AddressMaker::Make(const RequestView& values, long line,
                        std::span<const std::string_view> extra) {
  if (values[kFabricante].empty()) throw RequestError("falta o fabricante", kFabricante);
  // No host, no address: "rtsp://u:p@:554/..." would be written as one.
  if (values[kIp].empty()) {
    throw RequestError("falta o IP, e não há --ip para valer no lugar", kIp);
  }
  const std::optional<std::int32_t> position = FindManufacturer(values[kFabricante]);
  if (!position) {
    const std::string nearest = NearestManufacturer(values[kFabricante]);
    throw RequestError("fabricante desconhecido: \"" + std::string(values[kFabricante]) + "\"" +
                           (nearest.empty() ? "" : " (quis dizer " + nearest + "?)") +
                           "; os válidos são: " + ManufacturerNames(),
                       kFabricante, "fabricante desconhecido");
  }
  const auto streams = FindStreams(values[kStream].empty() ? kDefaultStream : values[kStream]);
  if (!streams) {
    throw RequestError("stream desconhecido: \"" + std::string(values[kStream]) + "\" (" +
                           StreamChoiceNames() + ")",
                       kStream, "stream desconhecido");
  }
  // The texts the address is composed from, as typed and where they lie, with their classes of
  // characters, which decide which checks have anything to look at.
  FieldTexts texts = {values[kIp], values[kPorta], values[kUsuario], values[kSenha],
                      values[kCanal]};
  FieldClasses classes = ClassesOf(*position, texts);
  if (classes[kTextIp] & kPastedHostMarks) {
    if (const std::optional<PastedHost> pasted = SplitPastedHost(values[kIp])) {
      throw RequestError(
          PastedHostRemedy(values[kIp], *pasted, line), kIp,
          "o IP traz o que o endereço já escreve (o esquema, a porta ou um caminho)");
    }
  }
  const ManufacturerEntry& entry = kManufacturers[static_cast<std::size_t>(*position)];
  const EntryPlan& plan = PlanOf(*position);
  // What a spreadsheet or a slip left in the host, the port or the channel is never an address.
  for (const SlipCheck& check : kSlipChecks) {
    if (check.field == SlipField::kChannel && !plan.hasChannel) continue;
    if (const std::optional<Slip> slip = FieldSlip(check.field, values[check.column])) {
      const std::string said = check.label + (" " + slip->text);
      const std::string kind = check.label + (" " + slip->kind);
      if (slip->refused) throw RequestError(said, check.column, kind);
      Say(kind, said, Place(line, check.column));
    }
  }
  const std::optional<std::string> inWords = classes[kTextCanal] & kRangeInWordsMarks
                                                 ? RangesWrittenInWords(values[kCanal])
                                                 : std::nullopt;
  const std::string_view channel = inWords ? std::string_view(*inWords) : values[kCanal];
  if (inWords) {
    Say("canal com intervalo por extenso lido como intervalo",
        "canal \"" + std::string(values[kCanal]) + "\" lido como \"" + *inWords + "\"",
        Place(line, kCanal));
    texts[kTextCanal] = channel;  // a list now
    classes[kTextCanal] = text::ClassesOf(channel);
  }
  bool oneChannel = !(classes[kTextCanal] & kChannelListMarks) || !IsChannelList(channel);
  if (!oneChannel) {
    try {
      channels_ = ExpandChannels(channel);
    } catch (const ChannelListError& e) {
      throw RequestError(e.what(), kCanal, "lista de canais inválida");
    }
  } else {
    WarnOfARepeatedPrefix(entry, plan.channelWord, channel, line);
  }

  bool anyEmpty = false;  // most rows have them all
  for (const LoginOrChannel& f : kLoginAndChannel) anyEmpty |= values[f.column].empty();
  if (anyEmpty) CheckNeededFields(entry, plan.sites, values, line);

  // An entry whose address has no channel gives each address once, whatever the channels.
  const bool hasChannel = plan.hasChannel;
  oneChannel = oneChannel || !hasChannel;
  // Once a run for each entry: a device list gives most rows the same login.
  const auto entryKey = static_cast<std::size_t>(*position);
  if (warnIgnored_ && plan.leavesOut && !warnings_.SaidOnce(entryKey)) {
    std::vector<std::string> ignored;
    for (std::size_t i = 0; i < std::size(kLoginAndChannel); ++i) {
      const LoginOrChannel& f = kLoginAndChannel[i];
      if (!values[f.column].empty() && plan.sites[i] == Site::kAbsent) {
        ignored.emplace_back(ColumnLabel(f.column));
      }
    }
    if (!ignored.empty()) {
      const std::string problem = "o endereço de " + std::string(entry.text) + " não leva " +
                                  JoinAlternatives(ignored, "nem") + ": " +
                                  (ignored.size() > 1 ? "ficam" : "fica") + " de fora" +
                                  (line > 0 ? " (nesta linha e nas seguintes)" : "");
      warnings_.SayOnce(entryKey, problem, problem, line);
    }
  }
  const std::string_view firstChannel =
      oneChannel || channels_.empty() ? channel : std::string_view(channels_.front());
  // The texts are copied into fields only for encoding and for a sink that reads them.
  if (texts[kTextCanal].data() != firstChannel.data()) {
    texts[kTextCanal] = firstChannel;
    classes[kTextCanal] = text::ClassesOf(firstChannel);
  }
  const bool copied = encode_ || forConfig_ || sinkNeedsFields_;
  if (copied) {
    typed_.FabricanteIndex = composed_.FabricanteIndex = *position;
    for (std::size_t f = 0; f < texts.size(); ++f) typed_.*kTextFields[f] = texts[f];
    composed_ = typed_;
  }
  if (encode_) {
    EncodeFields(composed_);
  } else if (forConfig_) {
    // The login before the host goes encoded: only the other fields can mislead a player.
    TURLFields rest = composed_;
    for (std::string TURLFields::*field : {&TURLFields::Usuario, &TURLFields::Senha}) {
      if ((static_cast<unsigned>(SiteOf(*entry.layout, field)) & kUserinfo) != 0) {
        (rest.*field).clear();
      }
    }
    for (const std::string& problem : AddressWarnings(rest)) Say(problem, line);
    EncodeLogin(composed_);
  } else {
    for (const std::string& problem : AddressWarnings(*position, texts, classes)) {
      Say(problem, line);
    }
  }
  if (encode_ || forConfig_) {  // composed from what encoding made of them
    for (std::size_t f = 0; f < texts.size(); ++f) texts[f] = composed_.*kTextFields[f];
  }

  const bool withValues = sinkNeedsValues_;
  if (withValues) {
    record_.values.assign(values.begin(), values.end());
    for (std::string_view e : extra) record_.values.emplace_back(e);
    record_.values[kFabricante] = entry.text;
    if (!hasChannel) record_.values[kCanal].clear();
  }
  const std::size_t count = oneChannel ? 1 : channels_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!oneChannel) {
      texts[kTextCanal] = channels_[i];
      if (copied) composed_.Canal = typed_.Canal = channels_[i];
      if (withValues) record_.values[kCanal] = channels_[i];
    }
    for (std::int32_t stream : *streams) {
      composed_.StreamIndex = typed_.StreamIndex = stream;
      if (withValues) record_.values[kStream] = StreamName(stream);
      ComposeURLInto(*position, stream, texts, record_.url);
      if (forConfig_) {
        const std::optional<TextPlace> password = PlaceOf(composed_, &TURLFields::Senha);
        record_.passwordAt = password ? password->at : std::string::npos;
        record_.passwordSize = password ? password->size : 0;
      }
      if (record_.url.size() > kFfmpegAddressLimit) Say(LengthWarning(record_.url), line);
      sink_.Take(record_, composed_, typed_);
    }
  }
}

void AddressMaker::Say(const std::string& problem, const Place& place) {
  warnings_.Say(problem, place);
}

void AddressMaker::Say(const std::string& kind, const std::string& text, const Place& place) {
  warnings_.Say(kind, text, place);
}

}  // namespace gerador::cli
