#pragma once

// Asks an ONVIF device (Profile S) for its stream addresses: GetSystemDateAndTime without a login
// for the device's clock, then with WS-Security (and HTTP Digest when the device answers 401)
// GetDeviceInformation, GetServices (or GetCapabilities) for the media service, Media2 when
// offered, GetProfiles and GetStreamUri for every profile, and GetSnapshotUri and its picture. Over
// a small transport, so that the tests run it on recorded replies.

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "onvif/http_client.h"
#include "onvif/jpeg_picture.h"
#include "onvif/soap_messages.h"
#include "rtsp/authentication.h"
#include "rtsp/login_scope.h"
#include "rtsp/refused_logins.h"
#include "rtsp/verdicts.h"

namespace gerador::onvif {

class SoapTransport {
 public:
  virtual ~SoapTransport() = default;
  // One request to the address; throws HttpFailure.
  virtual HttpReply Post(const HttpUrl& url, const HttpHeaders& headers,
                         const std::string& body) = 0;
  // A GET (a snapshot) whose body may be up to maxBody bytes; throws HttpFailure. A transport
  // that has no pictures answers 404.
  virtual HttpReply Get(const HttpUrl&, const HttpHeaders&, std::size_t /*maxBody*/) {
    HttpReply none;
    none.status = 404;
    return none;
  }
  // No request may run past this.
  virtual void Until(std::chrono::steady_clock::time_point /*deadline*/) {}
};

// Over the network, each request within the time limit, and none past the deadline given.
class NetworkTransport : public SoapTransport {
 public:
  explicit NetworkTransport(std::chrono::milliseconds limit) : limit_(limit) {}
  void Until(std::chrono::steady_clock::time_point deadline) override { deadline_ = deadline; }
  HttpReply Post(const HttpUrl& url, const HttpHeaders& headers, const std::string& body) override {
    return onvif::Post(url, headers, body, Limit());
  }
  HttpReply Get(const HttpUrl& url, const HttpHeaders& headers, std::size_t maxBody) override {
    return onvif::Get(url, headers, Limit(), maxBody);
  }

 private:
  std::chrono::milliseconds Limit() const {
    if (!deadline_) return limit_;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *deadline_ - std::chrono::steady_clock::now());
    return std::max(std::min(limit_, left), std::chrono::milliseconds(1));
  }

  std::chrono::milliseconds limit_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// One profile's stream, with the address as the device gave it; `problem` when that address is
// no RTSP address a player can take (another scheme, a blank, a control character).
struct ProfileStream {
  Profile profile;
  std::string address;        // to play: the device's own, or with the dialled host in it
  std::string deviceAddress;  // as the device gave it, when `address` had its host replaced
  std::string withheld;       // why the login does not go to `address`'s host, when it does not
  std::optional<rtsp::Outcome> problem;
};

struct DeviceReport {
  rtsp::Outcome outcome;  // kOk when the device answered ONVIF, else why not
  DeviceInformation information;
  bool media2 = false;
  std::chrono::seconds clockOffset{0};  // the device's clock minus ours
  std::vector<ProfileStream> streams;
  std::vector<std::string> notes;  // what the run should say of the device's answers
  std::string snapshot;            // a JPEG of what it sees (GetSnapshotUri), or ""
  PictureSize snapshotSize;
  std::string snapshotNote;  // why there is none
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

// Whether a device that takes its login only as HTTP Basic (the password in the clear, Base64 is
// no cipher) over plain HTTP gets it: only when the user says so.
enum class HttpBasic { kRefused, kAllowed };

// Never throws for what the device answers; the password never goes in a detail.
// Whether the device's picture is asked for too (for the site sheet, or to be saved).
enum class Snapshot { kNone, kTaken };

// Profiles read of one device: twice the 64 that a 32-channel recorder lists (a main and a sub
// stream a channel: Hikvision's DS-7732NI-I4, agsh/onvif#369), so that a 64-channel one fits.
inline constexpr std::size_t kMaxProfiles = 128;

// How long one device may take as a whole, from the time limit of each request: one limit for
// each call before its profiles (the clock, its information, network card, services and
// profiles), an eighth of it for each profile's stream address (devices answer one in tens of
// milliseconds), and two for its picture.
inline constexpr int kCallsBeforeProfiles = 5;
inline constexpr int kProfilesPerLimit = 8;
inline constexpr int kPictureCalls = 2;
std::chrono::milliseconds DeviceBudget(std::chrono::milliseconds limit, std::size_t profiles,
                                       Snapshot snapshot);

struct AskSettings {
  HttpBasic basic = HttpBasic::kRefused;
  Snapshot snapshot = Snapshot::kNone;
  rtsp::DeviceAddresses addresses = rtsp::DeviceAddresses::kPinned;
  // The time limit of each request, from which the device's budget is made (DeviceBudget);
  // none: the device has no budget of its own.
  std::optional<std::chrono::milliseconds> limit;
  // The run's refused logins (rtsp/refused_logins.h); none: the device's own.
  rtsp::RefusedLogins* refused = nullptr;
};

// The login goes only to deviceService's host: the services and the picture the device names on
// another host are asked on that one, its streams there are given without the login, unless
// the settings trust them (onvif/dialled_host.h). A device past its budget is left there: what
// it gave is kept, the profiles not yet asked are named, and a note says so.
DeviceReport AskDevice(SoapTransport& transport, const HttpUrl& deviceService,
                       const rtsp::Credentials& login, const Clock& now,
                       const AskSettings& settings = {});

// Why an address from GetStreamUri cannot be used, or nullopt when it can.
std::optional<rtsp::Outcome> CheckStreamAddress(const std::string& address);

}  // namespace gerador::onvif
