/*
 * Starts the echo server script under node and reads the child's standard output until it reports
 * its port. The constructor returns only once that port is known; it throws if node is missing,
 * cannot be started, or ends its output without a positive port. stop() kills the child and waits
 * for it, and may be called repeatedly.
 */
#include "socketio/node_server.h"

#include <signal.h>
#include <sys/prctl.h>

#include <gio/gio.h>

#include <cstdlib>
#include <stdexcept>

namespace sorvani::testing {

namespace {
// Runs in the child between fork and exec. The setting survives exec, so node receives SIGTERM if
// its parent dies without calling stop().
void dieWithParent(gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }
std::string script() {
  const char* src = std::getenv("SORVANI_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/socketio/echo_server.js";
}
}  // namespace

EchoServer::EchoServer(int port) {
  gchar* node = g_find_program_in_path("node");
  if (!node) throw std::runtime_error("node is not installed");
  GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
  g_subprocess_launcher_set_child_setup(launcher, &dieWithParent, nullptr, nullptr);
  GError* error = nullptr;
  std::string p = std::to_string(port);
  std::string s = script();
  process_ = g_subprocess_launcher_spawn(launcher, &error, node, s.c_str(), "--port", p.c_str(), nullptr);
  g_object_unref(launcher);
  g_free(node);
  if (!process_) {
    std::string m = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start the echo server: " + m);
  }
  GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
  for (;;) {
    gsize n = 0;
    gchar* line = g_data_input_stream_read_line_utf8(out, &n, nullptr, nullptr);
    if (!line) break;
    std::string l(line, n);
    g_free(line);
    if (l.rfind("listening ", 0) == 0) {
      port_ = std::atoi(l.c_str() + 10);
      break;
    }
  }
  g_object_unref(out);
  if (port_ <= 0) {
    // A constructor that throws gets no destructor call, so the child has to be stopped here.
    stop();
    throw std::runtime_error("the echo server did not start");
  }
}

EchoServer::~EchoServer() { stop(); }

void EchoServer::stop() {
  if (!process_) return;
  g_subprocess_send_signal(process_, SIGKILL);
  g_subprocess_wait(process_, nullptr, nullptr);
  g_object_unref(process_);
  process_ = nullptr;
}

}  // namespace sorvani::testing
