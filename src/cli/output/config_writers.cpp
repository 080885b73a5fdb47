#include "cli/output/config_writers.h"

#include <map>
#include <set>
#include <vector>

#include "cli/wording/fold.h"
#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::cli {
namespace {

struct Camera {
  std::string key;                 // as the shape names it, before ConfigName
  std::string primary, secondary;  // the addresses; empty: not in the output
};

// "%XX" for a byte.
void AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// Each record's address goes into the config as given, but for the password variable and what
// the tools or YAML would read otherwise: go2rtc fills "${NAME}" from its environment anywhere
// in its config (a device's address holding "${FRIGATE_MQTT_PASSWORD}" would send that secret to
// the device), Frigate reads every input path as a Python format string (its braces are
// doubled), and YAML holds no control character (C0, C1) nor bytes that are not UTF-8: those
// are percent-encoded, and with `ascii` every byte past ASCII (a device's own address).
std::string AddressFor(const ConfigTool& tool, const OutputShape& shape, const Record& r) {
  const auto literal = [&](std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      const std::size_t n = text::Utf8Length(text, i);
      if (n == 0 || text::IsControl(static_cast<char>(c)) || text::IsC1Control(text, i, n) ||
          (n > 1 && shape.devicesAddresses) ||
          (c == '$' && i + 1 < text.size() && text[i + 1] == '{')) {
        AppendEscaped(out, c);  // a character's other bytes begin none: escaped in turn
        ++i;
        continue;
      }
      if (n > 1) {
        out.append(text, i, n);
        i += n;
        continue;
      }
      out += static_cast<char>(c);
      if (tool.format == "frigate" && (c == '{' || c == '}')) out += static_cast<char>(c);
      ++i;
    }
    return out;
  };
  const std::optional<AroundPassword> around = AroundPasswordOf(r);
  if (shape.passwordVariable.empty() || !around) return literal(r.url);
  return literal(around->before) + std::string(tool.variableOpen) + shape.passwordVariable +
         std::string(tool.variableClose) + literal(around->after);
}

class ConfigWriter : public RecordWriter {
 public:
  ConfigWriter(const ConfigTool& tool, std::ostream& out, OutputShape shape)
      : tool_(tool), out_(out), shape_(std::move(shape)) {}

  void Write(const Record& r) override {
    // Asked of every record, so that a stream that did not play leaves the others their roles.
    const std::string key = shape_.camera ? shape_.camera(r) : r.url;
    const bool secondary = shape_.secondary && shape_.secondary(r);
    if (shape_.tested && r.outcome.verdict != rtsp::Verdict::kOk) return;  // as M3U does
    // A camera's stream seen again (the same row twice) is another camera of the same name.
    const auto at = latest_.find(key);
    if (at == latest_.end() ||
        !(secondary ? cameras_[at->second].secondary : cameras_[at->second].primary).empty()) {
      latest_[key] = cameras_.size();
      cameras_.push_back({key, {}, {}});
    }
    Camera& camera = cameras_[latest_[key]];
    (secondary ? camera.secondary : camera.primary) = AddressFor(tool_, shape_, r);
  }

  void End() override {
    out_ << tool_.section << ':' << (cameras_.empty() ? " {}\n" : "\n");
    // A camera's name is its own; the second of one name gets "_2", and its sub stream is
    // "_2_sub", so that a camera's two entries keep one name.
    std::set<std::string> taken;
    const auto unique = [&](const std::string& base, bool sub) {
      std::string name = base;
      for (int n = 2; taken.count(name) != 0 || (sub && taken.count(name + "_sub") != 0); ++n) {
        name = base + "_" + std::to_string(n);
      }
      taken.insert(name);
      if (sub) taken.insert(name + "_sub");
      return name;
    };
    for (const Camera& camera : cameras_) {
      const bool both = !camera.primary.empty() && !camera.secondary.empty();
      const std::string base = unique(ConfigName(camera.key), both && tool_.format != "frigate");
      if (tool_.format == "frigate") {
        // The main stream records, the sub stream feeds detection; one stream does both.
        out_ << "  " << JsonString(base) << ":\n    ffmpeg:\n      inputs:\n";
        if (!camera.primary.empty()) Input(camera.primary, both ? "record" : "detect, record");
        if (!camera.secondary.empty()) Input(camera.secondary, both ? "detect" : "detect, record");
        continue;
      }
      // One entry per stream: the camera's name for its main one, "_sub" after it for the other.
      for (const std::string* address : {&camera.primary, &camera.secondary}) {
        if (address->empty()) continue;
        const std::string name = address == &camera.secondary && both ? base + "_sub" : base;
        if (tool_.format == "mediamtx") {
          out_ << "  " << JsonString(name) << ":\n    source: " << JsonString(*address) << '\n';
        } else {
          out_ << "  " << JsonString(name) << ": " << JsonString(*address) << '\n';
        }
      }
    }
  }

 private:
  void Input(const std::string& address, std::string_view roles) {
    out_ << "        - path: " << JsonString(address) << "\n          roles: [" << roles << "]\n";
  }

  const ConfigTool& tool_;
  std::ostream& out_;
  OutputShape shape_;
  std::vector<Camera> cameras_;
  std::map<std::string, std::size_t> latest_;  // per camera key, its last camera
};

}  // namespace

const ConfigTool* ConfigToolOf(std::string_view format) {
  for (const ConfigTool& tool : kConfigTools) {
    if (tool.format == format) return &tool;
  }
  return nullptr;
}

std::string ConfigName(std::string_view text) {
  std::string out;
  for (char c : Fold(text)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
    } else if (!out.empty() && out.back() != '_') {
      out += '_';
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "camera" : out;
}

std::unique_ptr<RecordWriter> MakeConfigWriter(const ConfigTool& tool, std::ostream& out,
                                               OutputShape shape) {
  return std::make_unique<ConfigWriter>(tool, out, std::move(shape));
}

}  // namespace gerador::cli
