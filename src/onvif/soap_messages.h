#pragma once

// The ONVIF requests rtspurl sends (SOAP 1.2 envelopes, WS-Security UsernameToken with
// PasswordDigest when a login is given) and what it reads from the replies.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/xml_document.h"

namespace gerador::onvif {

// The login as WS-Security sends it: the password only as a digest of nonce, time and password.
struct UsernameToken {
  std::string user;
  std::string nonce;    // raw bytes (16 random ones)
  std::string created;  // "2026-12-16T23:00:00Z", on the device's clock
  std::string digest;   // Base64(SHA-1(nonce + created + password))
};

// Base64(SHA-1(nonce + created + password)), as WS-Security's PasswordDigest.
std::string PasswordDigest(const std::string& nonce, const std::string& created,
                           const std::string& password);

// A token for one request; `deviceNow` is the time by the device's clock.
UsernameToken MakeToken(const std::string& user, const std::string& password,
                        std::chrono::system_clock::time_point deviceNow);

// "2026-12-16T23:00:00Z".
std::string IsoTime(std::chrono::system_clock::time_point t);

// One request: its SOAP action and body.
struct SoapRequest {
  std::string action;
  std::string body;
};

SoapRequest GetSystemDateAndTime();
SoapRequest GetDeviceInformation();
SoapRequest GetNetworkInterfaces();
SoapRequest GetServices();
SoapRequest GetCapabilities();
SoapRequest GetProfiles(bool media2);
SoapRequest GetStreamUri(bool media2, const std::string& profileToken);
SoapRequest GetSnapshotUri(bool media2, const std::string& profileToken);

// The whole envelope, with the token's header when there is one.
// SOAP 1.2, as ONVIF speaks; 1.1 for the devices that speak nothing else.
enum class SoapVersion { k12, k11 };
std::string Envelope(const SoapRequest& request, const std::optional<UsernameToken>& token,
                     SoapVersion version = SoapVersion::k12);

// Text escaped for XML content and attributes.
std::string XmlEscaped(std::string_view text);

// --- Replies ---------------------------------------------------------------------------------

// A SOAP Fault's reason and code ("ter:NotAuthorized"), when the reply is one.
struct Fault {
  std::string reason;
  std::string code;  // the innermost subcode's value, or the code's
  bool notAuthorized() const;
};
std::optional<Fault> FaultOf(const XmlElement& envelope);

// The device's clock from GetSystemDateAndTimeResponse (UTCDateTime, else LocalDateTime);
// nullopt without one.
// With LocalDateTime only (no UTCDateTime), the local time less the TimeZone's POSIX offset
// ("BRT3" is UTC-3), or taken as UTC when no zone is given; `local` says so.
struct DeviceClock {
  std::chrono::system_clock::time_point utc;
  bool local = false;
  bool zoned = false;  // with `local`: a TimeZone was read
};
std::optional<DeviceClock> ReadDeviceClock(const XmlElement& envelope);
inline std::optional<std::chrono::system_clock::time_point> DeviceTime(const XmlElement& envelope) {
  const std::optional<DeviceClock> clock = ReadDeviceClock(envelope);
  if (!clock) return std::nullopt;
  return clock->utc;
}

struct DeviceInformation {
  std::string manufacturer, model, firmware, serial;
  std::string mac;  // of its first network interface (GetNetworkInterfaces), when it says
};
DeviceInformation ReadDeviceInformation(const XmlElement& envelope);
// The hardware address of the first network interface GetNetworkInterfaces lists; "" for none.
std::string ReadMacAddress(const XmlElement& envelope);

// The media service's address: Media2 (ver20) when offered, else Media (ver10); from
// GetServices or GetCapabilities. Empty when none.
struct MediaService {
  std::string address;
  bool media2 = false;
  std::string mediaAddress;  // with media2, the older Media service's too, when listed
};
MediaService ReadMediaService(const XmlElement& envelope);

struct Profile {
  std::string token, name, encoding;
  int width = 0, height = 0;
  bool video = false;  // it has a video encoder configuration
};
std::vector<Profile> ReadProfiles(const XmlElement& envelope);

// GetStreamUri's address, as the device gave it.
std::string ReadStreamUri(const XmlElement& envelope);
// GetSnapshotUri's, the same way.
std::string ReadSnapshotUri(const XmlElement& envelope);

}  // namespace gerador::onvif
