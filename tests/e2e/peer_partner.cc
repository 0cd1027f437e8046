// The second learner of a peer room for the end-to-end runs that need one, as a process of its
// own: its main loop runs while the test only polls the app. It signs in, waits for the first
// room with a host on the dev back end, joins it as the guest (test sources for camera and
// microphone) and stays in the call until it is ended.
//   e2e_peer_partner <back-end URL> <email> <password>
// Prints "joined <room id>" once in the call; SIGTERM ends it.

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <iostream>

#include "e2e/headless_peer.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace std::chrono_literals;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: e2e_peer_partner <back-end URL> <email> <password>\n";
    return 2;
  }
  g_setenv("SORVANI_WEBRTC_TEST_SOURCES", "1", TRUE);
  gtk_init(&argc, &argv);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(
      SIGTERM,
      [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  int status = 0;
  try {
    testing::HeadlessPeer peer(argv[1], argv[2], argv[3]);
    http::Options o;
    o.extras[app::ApiInterceptor::kSkipAuthHeader] = true;
    o.extras[app::ApiInterceptor::kSkipTokenRefreshRetry] = true;
    std::string code;
    for (auto until = std::chrono::steady_clock::now() + 60s; code.empty();) {
      auto rooms = async::runUntilDone(peer.api->client()->get("/__dev/speaking-rooms", o)).data;
      for (const auto& r : rooms)
        if (r.value("hasHost", false) && !r.value("hasGuest", false)) code = r.value("code", "");
      if (!code.empty()) break;
      if (std::chrono::steady_clock::now() > until) throw std::runtime_error("no room with a host");
      async::runUntil([] { return false; }, 200ms);
    }
    auto joined = async::runUntilDone(peer.s->repo->joinSession(code));
    async::runUntilDone(peer.s->media->startCall(true, "Lena", app::peer::SpeakingPeerSignalingRole::guest,
                                                 joined.sessionId, true, true));
    std::cout << "joined " << joined.sessionId << std::endl;
    g_main_loop_run(loop);
    peer.s->media->stopCall();
  } catch (const std::exception& e) {
    std::cerr << "e2e_peer_partner: " << e.what() << "\n";
    status = 1;
  }
  g_main_loop_unref(loop);
  return status;
}
