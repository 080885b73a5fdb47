// A recorder or camera on 127.0.0.1, serving an H.264 test stream at the address one layout
// gives for one set of fields:
//   device_emulator [--size MAIN[,SUB]] [--bind HOST:PORT]
//                   LAYOUT USER PASSWORD CHANNEL LIFETIME_SECONDS [AUTH]
// LAYOUT is A to E. CHANNEL is one channel or a range "1-50" of them. AUTH is basic, digest or
// both (the default). It prints "port N" once it listens (on a free port of 127.0.0.1, or where
// --bind says: a device's own address, in a network namespace of the test's; its streams at
// --size, the main and the secondary, 320x240 unless given) and stops by itself
// after its lifetime, or as soon as its standard input ends (its parent is gone).
//   A  /user=U&password=P&channel=C&stream=0.sdp and stream=1.sdp   (credentials in the path)
//   B  /cam/realmonitor, only with the query channel=C&subtype=0 or 1  (RTSP authentication)
//   C  /h264/chC/main/av_stream and .../sub/av_stream                  (RTSP authentication)
//   D  /, only with the query chID=C&streamType=main or sub            (RTSP authentication)
//   E  /profile1 and /profile2
// Authentication offers what AUTH says; a wrong path or query is answered 404.
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The stream, at a picture size ("320x240" unless --size says).
std::string Source(const std::string& size) {
  const std::size_t x = size.find('x');
  return "( videotestsrc is-live=true ! video/x-raw,width=" + size.substr(0, x) +
         ",height=" + size.substr(x + 1) +
         ",framerate=10/1 ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 ! "
         "rtph264pay name=pay0 pt=96 config-interval=-1 )";
}

struct Device {
  char layout;
  std::vector<std::string> queries;  // the exact queries its path takes; empty: no query check
};

GstRTSPStatusCode OnPreDescribe(GstRTSPClient*, GstRTSPContext* context, gpointer data) {
  const auto* device = static_cast<const Device*>(data);
  if (device->queries.empty()) return GST_RTSP_STS_OK;
  const char* query = context->uri != nullptr ? context->uri->query : nullptr;
  for (const std::string& allowed : device->queries) {
    if (query != nullptr && allowed == query) return GST_RTSP_STS_OK;
  }
  std::printf("refused query %s\n", query != nullptr ? query : "(none)");
  std::fflush(stdout);
  return GST_RTSP_STS_NOT_FOUND;
}

void OnClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer data) {
  g_signal_connect(client, "pre-describe-request", G_CALLBACK(OnPreDescribe), data);
}

GstRTSPMediaFactory* Factory(bool authenticated, const std::string& transports,
                             const std::string& size) {
  GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
  gst_rtsp_media_factory_set_launch(factory, Source(size).c_str());
  // One pipeline per client. A shared one aborts the whole server now and then
  // (gst_rtsp_media_get_rates: assertion failed, GStreamer 1.22) when two clients play the same
  // path at once, as a run does when a device's own address is also a layout's.
  gst_rtsp_media_factory_set_shared(factory, FALSE);
  // As many devices do, RTP over UDP only (interleaved TCP refused with 461), or TCP only.
  if (transports == "udp") gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_UDP);
  if (transports == "tcp") gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
  if (authenticated) {
    gst_rtsp_media_factory_add_role(factory, "device-user", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                                    G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT,
                                    G_TYPE_BOOLEAN, TRUE, nullptr);
    // Anonymous clients may find the mount but not play it: they get 401 with the challenge,
    // not 404, and so send their credentials.
    gst_rtsp_media_factory_add_role(factory, "anonymous", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                                    G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT,
                                    G_TYPE_BOOLEAN, FALSE, nullptr);
  }
  return factory;
}

gboolean Quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// Anything but data on standard input (its end, a hang-up) means the parent is gone; data is
// read and ignored.
gboolean ParentGone(GIOChannel* channel, GIOCondition condition, gpointer loop) {
  if (condition & G_IO_IN) {
    char buffer[256];
    gsize n = 0;
    if (g_io_channel_read_chars(channel, buffer, sizeof buffer, &n, nullptr) ==
            G_IO_STATUS_NORMAL &&
        n > 0) {
      return G_SOURCE_CONTINUE;
    }
  }
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  std::string host = "127.0.0.1", service = "0";
  std::string mainSize = "320x240", subSize = "320x240";
  if (argc >= 3 && std::string(argv[1]) == "--size") {
    const std::string sizes = argv[2];
    const std::size_t comma = sizes.find(',');
    mainSize = sizes.substr(0, comma);
    subSize = comma == std::string::npos ? mainSize : sizes.substr(comma + 1);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc >= 3 && std::string(argv[1]) == "--bind") {
    const std::string bind = argv[2];
    const std::size_t colon = bind.rfind(':');
    if (colon == std::string::npos) {
      std::fprintf(stderr, "--bind takes HOST:PORT\n");
      return 2;
    }
    host = bind.substr(0, colon);
    service = bind.substr(colon + 1);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  const std::string offered = argc >= 7 ? argv[6] : "both";
  const std::string transports = argc == 8 ? argv[7] : "both";
  if (argc < 6 || argc > 8 || argv[1][0] < 'A' || argv[1][0] > 'E' || argv[1][1] != '\0' ||
      (offered != "both" && offered != "basic" && offered != "digest") ||
      (transports != "both" && transports != "udp" && transports != "tcp")) {
    std::fprintf(stderr,
                 "usage: device_emulator [--size WxH[,WxH]] [--bind HOST:PORT] A|B|C|D|E USER "
                 "PASSWORD CHANNEL SECONDS "
                 "[basic|digest|both [udp|tcp|both]]\n");
    return 2;
  }
  Device device{argv[1][0], {}};
  const std::string user = argv[2], password = argv[3];
  const int lifetime = std::atoi(argv[5]);
  // "7" or "1-50": the channels served.
  std::vector<std::string> channels;
  const std::string range = argv[4];
  const std::size_t dash = range.find('-');
  if (dash != std::string::npos && dash > 0) {
    for (int c = std::atoi(range.substr(0, dash).c_str()); c <= std::atoi(range.c_str() + dash + 1);
         ++c) {
      channels.push_back(std::to_string(c));
    }
  } else {
    channels.push_back(range);
  }

  GstRTSPServer* server = gst_rtsp_server_new();
  gst_rtsp_server_set_address(server, host.c_str());
  gst_rtsp_server_set_service(server, service.c_str());
  GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);

  std::vector<std::string> paths;
  bool authenticated = true;
  for (const std::string& channel : channels) {
    switch (device.layout) {
      case 'A':
        authenticated = false;
        for (const char* s : {"0", "1"}) {
          paths.push_back("/user=" + user + "&password=" + password + "&channel=" + channel +
                          "&stream=" + s + ".sdp");
        }
        break;
      case 'B':
        paths = {"/cam/realmonitor"};
        device.queries.push_back("channel=" + channel + "&subtype=0");
        device.queries.push_back("channel=" + channel + "&subtype=1");
        break;
      case 'C':
        for (const char* s : {"main", "sub"}) {
          paths.push_back("/h264/ch" + channel + "/" + s + "/av_stream");
        }
        break;
      case 'D':
        paths = {"/"};
        device.queries.push_back("chID=" + channel + "&streamType=main");
        device.queries.push_back("chID=" + channel + "&streamType=sub");
        break;
      case 'E':
        authenticated = false;
        paths = {"/profile1", "/profile2"};
        break;
    }
  }
  for (const std::string& path : paths) {
    // A path of the secondary stream ("sub", "stream=1") at its own size; one path of both (a
    // query tells them apart) at the main one.
    const bool sub = path.find("/sub/") != std::string::npos ||
                     path.find("stream=1") != std::string::npos || path == "/profile2";
    gst_rtsp_mount_points_add_factory(mounts, path.c_str(),
                                      Factory(authenticated, transports, sub ? subSize : mainSize));
  }
  g_object_unref(mounts);

  if (authenticated) {
    GstRTSPAuth* auth = gst_rtsp_auth_new();
    GstRTSPToken* token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING,
                                             "device-user", nullptr);
    gchar* basic = gst_rtsp_auth_make_basic(user.c_str(), password.c_str());
    gst_rtsp_auth_add_basic(auth, basic, token);
    g_free(basic);
    gst_rtsp_auth_add_digest(auth, user.c_str(), password.c_str(), token);
    gst_rtsp_token_unref(token);
    GstRTSPToken* anonymous =
        gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "anonymous", nullptr);
    gst_rtsp_auth_set_default_token(auth, anonymous);
    gst_rtsp_token_unref(anonymous);
    const int methods = offered == "basic"    ? GST_RTSP_AUTH_BASIC
                        : offered == "digest" ? GST_RTSP_AUTH_DIGEST
                                              : GST_RTSP_AUTH_BASIC | GST_RTSP_AUTH_DIGEST;
    gst_rtsp_auth_set_supported_methods(auth, static_cast<GstRTSPAuthMethod>(methods));
    gst_rtsp_server_set_auth(server, auth);
    g_object_unref(auth);
  }
  g_signal_connect(server, "client-connected", G_CALLBACK(OnClientConnected), &device);

  if (gst_rtsp_server_attach(server, nullptr) == 0) {
    std::fprintf(stderr, "device_emulator: cannot listen on 127.0.0.1\n");
    return 1;
  }
  std::printf("port %d\n", gst_rtsp_server_get_bound_port(server));
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_timeout_add_seconds(static_cast<guint>(lifetime > 0 ? lifetime : 60), Quit, loop);
  // The emulator lives as long as its parent: the end of its standard input (the parent's end of
  // the pipe closed, however the parent went) ends it.
  GIOChannel* parent = g_io_channel_unix_new(0);
  g_io_add_watch(parent, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), ParentGone,
                 loop);
  g_main_loop_run(loop);
  g_io_channel_unref(parent);
  g_main_loop_unref(loop);
  g_object_unref(server);
  return 0;
}
