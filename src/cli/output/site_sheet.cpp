/*
 * Gathers records into one card per device and writes them as a single HTML page. Write puts
 * nothing in the stream: it finds or creates the card of the record's device and adds an address
 * row to it. End then writes the head, the cards and the footer from what was gathered, so it must
 * be called once, after the last record, or no page comes out.
 */
#include "cli/output/site_sheet.h"

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "cli/output/html_text.h"
#include "rtsp/crypto.h"

namespace gerador::cli {
namespace {

// The body's 186mm is the 210mm of an A4 sheet less two 12mm margins. A card is a grid of two
// columns, facts and a 62mm picture; the title and the table span both with grid-column:1/-1. The
// class names must match those WriteCard writes.
constexpr char kStyle[] =
    "@page{size:A4;margin:12mm}"
    "body{font:10pt/1.35 'DejaVu Sans',Arial,sans-serif;color:#111;margin:0 auto;max-width:186mm}"
    "header{border-bottom:2px solid #333;margin-bottom:5mm}h1{font-size:16pt;margin:0 0 1mm}"
    "header p,footer{color:#555;margin:0 0 2mm}"
    ".aparelho{break-inside:avoid;border:1px solid #999;border-radius:2mm;padding:3mm 4mm;"
    "margin-bottom:5mm;display:grid;grid-template-columns:1fr 62mm;gap:2mm 4mm}"
    "h2{font-size:12pt;margin:0;grid-column:1/-1}"
    "dl{margin:0;display:grid;grid-template-columns:max-content 1fr;gap:0 3mm}dt{color:#555}"
    "dd{margin:0;overflow-wrap:anywhere}figure{margin:0}"
    "figure img{display:block;width:62mm;height:auto;border:1px solid #ccc}"
    ".sem-foto{border:1px dashed #999;color:#555;padding:8mm 2mm;text-align:center}"
    "table{grid-column:1/-1;width:100%;border-collapse:collapse;font-size:9pt}"
    "th,td{border-top:1px solid #ccc;padding:1mm 2mm 1mm 0;text-align:left;vertical-align:top}"
    "td.endereco{font-family:'DejaVu Sans Mono',monospace;overflow-wrap:anywhere}"
    ".ok{color:#060;font-weight:bold}.falhou,.difere{color:#a00;font-weight:bold}"
    "footer{border-top:1px solid #ccc;padding-top:2mm;font-size:8pt}";

// One row of a card's table. The url is kept with the password already replaced, and outcome stays
// empty in an untested run, which is how WriteCard knows to leave out the result cells.
struct Address {
  std::string stream, url;
  std::optional<rtsp::Outcome> outcome;
  std::string announced;  // the size the device says the stream has
};

struct Card {
  SheetDevice device;
  std::shared_ptr<const std::string> picture;
  std::string pictureNote;
  std::vector<Address> addresses;
};

// The address with the password out of it, for a sheet that is handed over and printed.
std::string WithoutPassword(const Record& r) {
  // Five asterisks whatever the password's length, so the sheet does not tell it: "ana:abc@"
  // becomes "ana:*****@". An empty password gets none, as they would suggest there is one.
  const std::optional<AroundPassword> around = AroundPasswordOf(r);
  if (!around || r.passwordSize == 0) return r.url;  // no password to hide
  return std::string(around->before) + "*****" + std::string(around->after);
}

// Local time as day/month/year hour:minute, 16 characters. The buffer starts zeroed, so a failed
// localtime gives an empty string.
std::string Now() {
  const std::time_t now = std::time(nullptr);
  char text[32] = {};
  if (const std::tm* local = std::localtime(&now)) {
    std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", local);
  }
  return text;
}

class SiteSheetWriter : public RecordWriter {
 public:
  SiteSheetWriter(std::ostream& out, OutputShape shape) : out_(out), shape_(std::move(shape)) {}

  void Write(const Record& r) override {
    SheetDevice device = shape_.sheetDevice ? shape_.sheetDevice(r) : SheetDevice{r.url, r.url, {}};
    // The index gets the position the new card is about to take, so this must come before
    // push_back. try_emplace copies the key, which leaves device whole to be moved into the card.
    const auto [at, added] = index_.try_emplace(device.key, cards_.size());
    if (added) cards_.push_back({std::move(device), {}, {}, {}});
    // This reference holds only while cards_ does not grow; nothing below adds a card.
    Card& card = cards_[at->second];
    // The first picture with bytes in it stays; later records of the device do not replace it.
    if (!card.picture && r.picture && !r.picture->empty()) card.picture = r.picture;
    if (card.pictureNote.empty()) {
      card.pictureNote = r.pictureNote.empty() ? shape_.noPicture : r.pictureNote;
    }
    Address address{shape_.sheetStream ? shape_.sheetStream(r) : std::string(), WithoutPassword(r),
                    std::nullopt,
                    shape_.announcedResolution ? shape_.announcedResolution(r) : std::string()};
    // Set only in a tested run, so that each row has as many cells as the header WriteCard writes.
    if (shape_.tested) address.outcome = r.outcome;
    card.addresses.push_back(std::move(address));
  }

  // The page begins only here because its header states how many cards there are.
  void End() override {
    out_ << "<!DOCTYPE html>\n<html lang=\"pt-BR\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width\">"
            "<title>Ficha do local</title><style>"
         << kStyle << "</style></head><body>\n<header><h1>Ficha do local</h1><p>" << cards_.size()
         << (cards_.size() == 1 ? " aparelho" : " aparelhos") << ", gerada em "
         << HtmlEscaped(Now()) << "</p></header>\n";
    // Cards come out in the order their devices were first seen, not in the key order of index_.
    for (const Card& card : cards_) WriteCard(card);
    out_ << "<footer>" << HtmlEscaped(shape_.generatedBy)
         << ". As senhas não aparecem nesta ficha.</footer>\n</body></html>\n";
  }

 private:
  // Text from records and the shape goes through HtmlEscaped, in the alt attribute too. The Base64
  // picture needs no escaping: its alphabet has no character special to HTML.
  void WriteCard(const Card& card) {
    out_ << "<section class=\"aparelho\"><h2>" << HtmlEscaped(card.device.title) << "</h2>\n<dl>";
    for (const auto& [label, value] : card.device.facts) {
      if (value.empty()) continue;
      out_ << "<dt>" << HtmlEscaped(label) << "</dt><dd>" << HtmlEscaped(value) << "</dd>";
    }
    out_ << "</dl>\n<figure>";
    // A picture that is set is never empty, since Write keeps only those with bytes.
    if (card.picture) {
      out_ << "<img alt=\"Imagem da câmera " << HtmlEscaped(card.device.title)
           << "\" src=\"data:image/jpeg;base64," << rtsp::Base64(*card.picture) << "\">";
    } else {
      out_ << "<div class=\"sem-foto\">sem foto"
           << (card.pictureNote.empty() ? "" : ": " + HtmlEscaped(card.pictureNote)) << "</div>";
    }
    out_ << "</figure>\n<table><thead><tr><th>Stream</th><th>Endereço</th>"
         << (shape_.tested ? "<th>Resultado</th><th>Medido</th>" : "") << "</tr></thead><tbody>\n";
    for (const Address& a : card.addresses) {
      out_ << "<tr><td>" << HtmlEscaped(a.stream) << "</td><td class=\"endereco\">"
           << HtmlEscaped(a.url) << "</td>";
      if (a.outcome) {
        const bool ok = a.outcome->verdict == rtsp::Verdict::kOk;
        out_ << "<td class=\"" << (ok ? "ok" : "falhou") << "\">"
             << HtmlEscaped(std::string(rtsp::VerdictName(a.outcome->verdict))) << "</td><td>"
             << HtmlEscaped(a.outcome->detail);
        // A recorder's channel whose camera was swapped, or a profile the device reports but
        // does not stream: what plays is not what the device says.
        const std::string& measured = a.outcome->measured.resolution;
        // The sizes are compared as text, and only when the stream played and both are known.
        // Announced "1920x1080" and measured "1280x720" gives "medido 1280x720, o aparelho diz
        // 1920x1080".
        if (ok && !measured.empty() && !a.announced.empty() && measured != a.announced) {
          out_ << " <strong class=\"difere\">medido " << HtmlEscaped(measured)
               << ", o aparelho diz " << HtmlEscaped(a.announced) << "</strong>";
        }
        out_ << "</td>";
      }
      out_ << "</tr>\n";
    }
    out_ << "</tbody></table></section>\n";
  }

  std::ostream& out_;
  OutputShape shape_;
  std::vector<Card> cards_;
  // Device key to position in cards_. Positions stay right when the vector grows, where pointers
  // to its cards would not.
  std::map<std::string, std::size_t> index_;
};

}  // namespace

std::unique_ptr<RecordWriter> MakeSiteSheetWriter(std::ostream& out, OutputShape shape) {
  return std::make_unique<SiteSheetWriter>(out, std::move(shape));
}

}  // namespace gerador::cli
