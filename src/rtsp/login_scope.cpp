#include "rtsp/login_scope.h"

#include "rtsp/reply_parser.h"
#include "text/ascii_text.h"
#include "text/ipv4.h"

namespace gerador::rtsp {
namespace {

// The host as it names a machine: without brackets, and without a fully qualified name's final
// dot.
std::string_view Bare(std::string_view host) {
  host = text::Unbracketed(host);
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  return host;
}

}  // namespace

bool SameHost(std::string_view a, std::string_view b) {
  a = Bare(a);
  b = Bare(b);
  return !a.empty() && SameName(a, b);
}

bool IsLoopbackHost(std::string_view host) {
  host = Bare(host);
  constexpr std::string_view kLocal = "localhost", kUnder = ".localhost", kMapped = "::ffff:";
  if (SameName(host, kLocal)) return true;
  if (host.size() > kUnder.size() && SameName(host.substr(host.size() - kUnder.size()), kUnder)) {
    return true;
  }
  if (host.size() > kMapped.size() && SameName(host.substr(0, kMapped.size()), kMapped)) {
    host.remove_prefix(kMapped.size());
  }
  if (const auto ip = text::DottedIpv4(host)) return (*ip >> 24) == 127;
  return host == "::1" || host == "0:0:0:0:0:0:0:1";
}

LoginScope::LoginScope(std::string_view dialled, DeviceAddresses addresses)
    : dialled_(text::Unbracketed(dialled)), addresses_(addresses) {}

bool LoginScope::Allows(std::string_view host) const {
  if (SameHost(host, dialled_)) return true;
  if (!trusted() || Bare(host).empty()) return false;
  return !IsLoopbackHost(host) || IsLoopbackHost(dialled_);
}

std::string LoginScope::Refusal(std::string_view host) const {
  const std::string_view bare = Bare(host);
  const std::string named = "o host " + (bare.empty() ? std::string("(vazio)") : Printable(bare));
  if (trusted() && IsLoopbackHost(bare)) {
    return named + " é este computador, e não o aparelho perguntado (" + Printable(dialled_) +
           "): não recebe o usuário e a senha";
  }
  return named + " não é o aparelho perguntado (" + Printable(dialled_) +
         ") e não recebe o usuário e a senha; para mandá-los, use --confiar-endereco-do-aparelho";
}

}  // namespace gerador::rtsp
