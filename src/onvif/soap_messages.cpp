/*
 * Builds the SOAP requests sent to an ONVIF device and turns its parsed replies into plain
 * structs. On the way out, an operation function yields a SoapRequest, and Envelope wraps its
 * body, adding a login header when given a token from MakeToken. On the way in, the readers take
 * the root element of a reply and pick out values by element name. ReadDeviceClock supplies the
 * time that MakeToken stamps on a login, so the clock is read before a token can be made on the
 * device's time. Nothing here does network work or keeps state between calls.
 */
#include "onvif/soap_messages.h"

#include <cstdio>
#include <ctime>

#include "rtsp/crypto.h"
#include "text/ascii_text.h"

namespace gerador::onvif {
namespace {

constexpr char kDevice[] = "http://www.onvif.org/ver10/device/wsdl";
constexpr char kMedia[] = "http://www.onvif.org/ver10/media/wsdl";
constexpr char kMedia2[] = "http://www.onvif.org/ver20/media/wsdl";
constexpr char kSchema[] = "http://www.onvif.org/ver10/schema";

// The prefix is chosen by comparing pointers, not text, so `service` must be one of the constants
// above; an equal string from elsewhere would get "tr2". `inner` goes in as it stands, so callers
// escape the values they put in it. With kDevice, "GetServices" and no inner text, the body is a
// single empty tds:GetServices element that declares its own namespaces.
SoapRequest Request(const char* service, const char* operation, const std::string& inner = "") {
  const std::string prefix = service == kDevice ? "tds" : service == kMedia ? "trt" : "tr2";
  std::string body = "<" + prefix + ":" + operation + " xmlns:" + prefix + "=\"" + service + "\"" +
                     " xmlns:tt=\"" + kSchema + "\"";
  body += inner.empty() ? "/>" : ">" + inner + "</" + prefix + ":" + operation + ">";
  return {std::string(service) + "/" + operation, body};
}

// Returns -1 for a missing parent element or text that is not plain digits, a value that callers
// can tell from a real count. A sign, a point or a space inside the number also gives -1.
int Number(const XmlElement* e, std::string_view local) {
  if (e == nullptr) return -1;
  const std::string_view digits = text::TrimXml(e->TextOf(local));
  // Nine digits at most keep the sum within int: 999999999 fits, while a tenth digit could
  // overflow.
  if (!text::AllDigits(digits) || digits.size() > 9) return -1;
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

std::string Trimmed(std::string_view s) {
  return std::string(text::TrimXml(s));
}

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day falls at the end.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  // Year of the 400-year era, 0 to 399, then the day of that year and of the era. For 1970-01-01
  // the year becomes 1969: era 4, yoe 369, doy 306, doe 135080.
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 moves day zero to 1970-01-01: 4 * 146097 + 135080 - 719468
  // = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

std::string IsoTime(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm utc{};
#ifdef _WIN32
  // The Windows function takes the result first and the time second, the reverse of gmtime_r.
  gmtime_s(&utc, &seconds);
#else
  gmtime_r(&seconds, &utc);
#endif
  // Large enough for six ints of full width (11 characters each), the six separators and the final
  // null, so the text is not cut even for an absurd year.
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

UsernameToken MakeToken(const std::string& user, const std::string& password,
                        std::chrono::system_clock::time_point deviceNow) {
  UsernameToken token;
  token.user = user;
  token.nonce = rtsp::RandomBytes(16);
  token.created = IsoTime(deviceNow);
  // The digest covers the raw nonce and the exact `created` text, so both must be set first and
  // stay unchanged afterwards. Envelope sends that same text, and the nonce in Base64, for the
  // device to repeat the sum.
  token.digest = PasswordDigest(token.nonce, token.created, password);
  return token;
}

std::string PasswordDigest(const std::string& nonce, const std::string& created,
                           const std::string& password) {
  return rtsp::Base64(rtsp::Sha1(nonce + created + password));
}

SoapRequest GetSystemDateAndTime() {
  return Request(kDevice, "GetSystemDateAndTime");
}
SoapRequest GetDeviceInformation() {
  return Request(kDevice, "GetDeviceInformation");
}
SoapRequest GetNetworkInterfaces() {
  return Request(kDevice, "GetNetworkInterfaces");
}
SoapRequest GetServices() {
  return Request(kDevice, "GetServices", "<tds:IncludeCapability>false</tds:IncludeCapability>");
}
SoapRequest GetCapabilities() {
  return Request(kDevice, "GetCapabilities", "<tds:Category>Media</tds:Category>");
}
SoapRequest GetProfiles(bool media2) {
  // Media2 includes a profile's configurations only for the types asked for, and ReadProfiles
  // needs the video encoder's.
  return media2 ? Request(kMedia2, "GetProfiles", "<tr2:Type>All</tr2:Type>")
                : Request(kMedia, "GetProfiles");
}
SoapRequest GetStreamUri(bool media2, const std::string& profileToken) {
  // The token comes from a device's reply and may hold any character, so it is escaped before it
  // becomes part of the body.
  const std::string token = XmlEscaped(profileToken);
  if (media2) {
    return Request(
        kMedia2, "GetStreamUri",
        "<tr2:Protocol>RTSP</tr2:Protocol><tr2:ProfileToken>" + token + "</tr2:ProfileToken>");
  }
  return Request(kMedia, "GetStreamUri",
                 "<trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport><tt:Protocol>"
                 "RTSP</tt:Protocol></tt:Transport></trt:StreamSetup><trt:ProfileToken>" +
                     token + "</trt:ProfileToken>");
}

SoapRequest GetSnapshotUri(bool media2, const std::string& profileToken) {
  const std::string token = XmlEscaped(profileToken);
  return media2 ? Request(kMedia2, "GetSnapshotUri",
                          "<tr2:ProfileToken>" + token + "</tr2:ProfileToken>")
                : Request(kMedia, "GetSnapshotUri",
                          "<trt:ProfileToken>" + token + "</trt:ProfileToken>");
}

std::string XmlEscaped(std::string_view text) {
  std::string out;
  // One pass over the input, so the ampersand of an entity just written is not escaped again:
  // "a&<" becomes "a&amp;&lt;".
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Without a token there is no Header element at all. The user name is escaped because it is free
// text; the digest, the nonce and the time hold only characters that XML allows as they are. The
// request's body is already XML and goes in unchanged, and its action is not written here.
std::string Envelope(const SoapRequest& request, const std::optional<UsernameToken>& token,
                     SoapVersion version) {
  std::string out =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"") +
      (version == SoapVersion::k12 ? "http://www.w3.org/2003/05/soap-envelope"
                                   : "http://schemas.xmlsoap.org/soap/envelope/") +
      "\">";
  if (token) {
    out +=
        "<s:Header><wsse:Security s:mustUnderstand=\"1\" xmlns:wsse=\"http://docs.oasis-open.org/"
        "wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" xmlns:wsu=\"http://"
        "docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
        "<wsse:UsernameToken><wsse:Username>" +
        XmlEscaped(token->user) +
        "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
        token->digest +
        "</wsse:Password><wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" +
        rtsp::Base64(token->nonce) + "</wsse:Nonce><wsu:Created>" + token->created +
        "</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>";
  }
  return out + "<s:Body>" + request.body + "</s:Body></s:Envelope>";
}

// Compares only what follows the last colon, since the prefix is the device's own choice:
// "ter:NotAuthorized" and "NotAuthorized" both match.
bool Fault::notAuthorized() const {
  const std::size_t colon = code.rfind(':');
  const std::string_view local = colon == std::string::npos
                                     ? std::string_view(code)
                                     : std::string_view(code).substr(colon + 1);
  return local == "NotAuthorized" || local == "FailedAuthentication" ||
         local == "InvalidSecurityToken";
}

// Understands both layouts: SOAP 1.2 has Code, Subcode and Reason/Text, while 1.1 has faultcode
// and faultstring. A reply without a Fault in its Body gives nullopt.
std::optional<Fault> FaultOf(const XmlElement& envelope) {
  const XmlElement* body = envelope.Child("Body");
  const XmlElement* fault = body != nullptr ? body->Child("Fault") : nullptr;
  if (fault == nullptr) return std::nullopt;
  Fault f;
  const XmlElement* reason = fault->Find("Reason");
  f.reason = Trimmed(reason != nullptr ? reason->TextOf("Text") : fault->TextOf("faultstring"));
  if (const XmlElement* code = fault->Child("Code")) {
    const XmlElement* at = code;
    f.code = Trimmed(at->TextOf("Value"));
    // Goes down one Subcode at a time, and each value that is not empty replaces the one before.
    // With "s:Sender" outside and "ter:NotAuthorized" inside, the code ends as the latter, which
    // is what notAuthorized looks for.
    while ((at = at->Child("Subcode")) != nullptr) {
      if (const std::string value = Trimmed(at->TextOf("Value")); !value.empty()) f.code = value;
    }
  } else {
    f.code = Trimmed(fault->TextOf("faultcode"));
  }
  return f;
}

namespace {

// The offset of a POSIX TZ ("BRT3", "CST-8", "<-03>3", "EST5EDT,M3.2.0"): seconds to add to the
// local time for UTC (positive west of Greenwich); nullopt when there is none to read.
std::optional<long long> PosixOffset(std::string_view tz) {
  std::size_t i = 0;
  if (i < tz.size() && tz[i] == '<') {
    // A quoted name may hold digits and signs, so the offset starts after the closing bracket:
    // "<-03>3" is read from the last 3.
    i = tz.find('>');
    if (i == std::string_view::npos) return std::nullopt;
    ++i;
  } else {
    while (i < tz.size() && ((tz[i] | 0x20) >= 'a' && (tz[i] | 0x20) <= 'z')) ++i;
    if (i < 3) return std::nullopt;
  }
  long long sign = 1;
  // The sign is kept apart from the hours so that it also covers minutes and seconds: "IST-5:30"
  // gives -(5 * 3600 + 30 * 60) = -19800.
  if (i < tz.size() && (tz[i] == '+' || tz[i] == '-')) sign = tz[i++] == '-' ? -1 : 1;
  long long parts[3] = {0, 0, 0};
  int read = 0;
  for (int part = 0; part < 3; ++part) {
    std::size_t digits = 0;
    while (i < tz.size() && text::IsDigit(tz[i]) && digits < 2) {
      parts[part] = parts[part] * 10 + (tz[i++] - '0');
      ++digits;
    }
    if (digits == 0) break;
    ++read;
    // Without a colon the offset ends here, so "EST5EDT,M3.2.0" gives 18000 and the rest is not
    // read.
    if (i >= tz.size() || tz[i] != ':') break;
    ++i;
  }
  if (read == 0 || parts[0] > 24 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
}

}  // namespace

// UTCDateTime wins whenever it is present, and the zone is then not looked at. The offset stays 0
// unless a local time comes with a readable zone.
std::optional<DeviceClock> ReadDeviceClock(const XmlElement& envelope) {
  DeviceClock clock;
  const XmlElement* utc = envelope.Find("UTCDateTime");
  long long offset = 0;
  if (utc == nullptr) {
    utc = envelope.Find("LocalDateTime");
    if (utc == nullptr) return std::nullopt;
    clock.local = true;
    if (const std::optional<long long> zone = PosixOffset(Trimmed(envelope.TextOf("TZ")))) {
      offset = *zone;
      clock.zoned = true;
    }
  }
  const XmlElement* date = utc->Child("Date");
  const XmlElement* time = utc->Child("Time");
  // A missing Date or Time leaves a null pointer, for which Number returns -1, so the range check
  // below also rejects incomplete replies. Second 60 is let through for leap seconds.
  const int y = Number(date, "Year"), mo = Number(date, "Month"), d = Number(date, "Day");
  const int h = Number(time, "Hour"), mi = Number(time, "Minute"), s = Number(time, "Second");
  // Years past 2200 do not fit the clock's nanoseconds; no device clock is that far off.
  if (y < 1970 || y > 2200 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 ||
      mi > 59 || s < 0 || s > 60) {
    return std::nullopt;
  }
  const long long days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // The offset is added because POSIX counts it positive to the west: 20:00 local with "BRT3" is
  // 20:00 + 10800 s = 23:00 UTC.
  clock.utc = std::chrono::system_clock::time_point(
      std::chrono::seconds(days * 86400 + h * 3600 + mi * 60 + s + offset));
  return clock;
}

DeviceInformation ReadDeviceInformation(const XmlElement& envelope) {
  return {Trimmed(envelope.TextOf("Manufacturer")),
          Trimmed(envelope.TextOf("Model")),
          Trimmed(envelope.TextOf("FirmwareVersion")),
          Trimmed(envelope.TextOf("SerialNumber")),
          {}};
}

std::string ReadMacAddress(const XmlElement& envelope) {
  for (const XmlElement* address : envelope.FindAll("HwAddress")) {
    std::string mac = Trimmed(address->text);
    if (!mac.empty()) return mac;
  }
  return {};
}

// Keeps the first address that is not empty for each of the two media namespaces, whatever order
// the services are listed in. Media2 wins if both are there, and then carries the older address
// along in mediaAddress.
MediaService ReadMediaService(const XmlElement& envelope) {
  MediaService found, media2;
  for (const XmlElement* service : envelope.FindAll("Service")) {
    const std::string ns = Trimmed(service->TextOf("Namespace"));
    const std::string address = Trimmed(service->TextOf("XAddr"));
    if (ns == kMedia2 && !address.empty() && media2.address.empty()) media2 = {address, true, ""};
    if (ns == kMedia && !address.empty() && found.address.empty()) found = {address, false, ""};
  }
  if (!media2.address.empty()) {
    media2.mediaAddress = found.address;
    return media2;
  }
  // A GetCapabilities reply has no Service entries, so the address comes from its Media element;
  // media2 stays false.
  if (found.address.empty()) {  // GetCapabilities
    if (const XmlElement* media = envelope.Find("Media")) {
      found.address = Trimmed(media->TextOf("XAddr"));
    }
  }
  return found;
}

// Accepts the profiles of both services, which name the video encoder element differently. A
// profile without one keeps width and height 0, while an encoder whose resolution cannot be read
// gives -1.
std::vector<Profile> ReadProfiles(const XmlElement& envelope) {
  std::vector<Profile> profiles;
  for (const XmlElement* p : envelope.FindAll("Profiles")) {
    Profile profile;
    profile.token = std::string(p->Attribute("token"));
    profile.name = Trimmed(p->TextOf("Name"));
    const XmlElement* video = p->Find("VideoEncoderConfiguration");  // Media
    if (video == nullptr) video = p->Find("VideoEncoder");           // Media2
    profile.video = video != nullptr;
    if (video != nullptr) {
      profile.encoding = Trimmed(video->TextOf("Encoding"));
      const XmlElement* resolution = video->Find("Resolution");
      profile.width = Number(resolution, "Width");
      profile.height = Number(resolution, "Height");
    }
    // GetStreamUri and GetSnapshotUri address a profile by its token, so one without it is of no
    // use.
    if (!profile.token.empty()) profiles.push_back(std::move(profile));
  }
  return profiles;
}

std::string ReadStreamUri(const XmlElement& envelope) {
  // Looks only inside the Body, so an element of the same name in the header is not taken. Without
  // a Body the result is empty.
  const XmlElement* body = envelope.Child("Body");
  return Trimmed(body != nullptr ? body->TextOf("Uri") : std::string_view());
}

std::string ReadSnapshotUri(const XmlElement& envelope) {
  return ReadStreamUri(envelope);  // the same Uri element, in MediaUri or on its own
}

}  // namespace gerador::onvif
