/*
 * Brings up a D-Bus session bus and then an unlocked keyring daemon on it, and keeps the
 * environment that leads a client to both. The constructor's order is fixed because each step
 * feeds a later one: the directory, the bus configuration, the bus process, the address it prints,
 * the keyring started with that address, and a poll until the keyring owns its bus name. end()
 * takes this down in reverse and serves both the destructor and a constructor that fails halfway.
 */
#include "support/private_session.h"

#include "support/die_with_parent.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <gio/gio.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace sorvani::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Takes ownership of the error: the message is copied before the error is freed. A null error
// gives "unknown error".
std::string takeError(GError* error) {
  std::string m = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return m;
}

// SIGTERM, a few seconds to go, then SIGKILL; reaped either way.
void endProcess(GSubprocess*& p) {
  // Null stands for not started or already ended, so end() can run after a partial start and can
  // run twice.
  if (!p) return;
  g_subprocess_send_signal(p, SIGTERM);
  // The identifier turns null once GLib has reaped the child, so a process that quits early ends
  // this wait within about 20 ms.
  for (auto until = Clock::now() + 5s; Clock::now() < until && g_subprocess_get_identifier(p);)
    std::this_thread::sleep_for(20ms);
  if (g_subprocess_get_identifier(p)) g_subprocess_force_exit(p);
  g_subprocess_wait(p, nullptr, nullptr);
  g_object_unref(p);
  p = nullptr;
}

// Asks the bus itself who owns a name. A call that fails or takes over two seconds counts as no
// owner, so the polling constructor just asks again.
bool nameHasOwner(GDBusConnection* bus, const char* name) {
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace

PrivateSession::PrivateSession(const fs::path& home) {
  char tmpl[] = "/tmp/sorvani-session-XXXXXX";
  // mkdtemp writes the final name into tmpl, which is why it is an array and not a literal. A
  // failure here leaves nothing to undo, so it sits before the try.
  if (!::mkdtemp(tmpl)) throw std::runtime_error("cannot make a session directory");
  dir_ = tmpl;
  try {
    const fs::path run = dir_ / "run";
    fs::create_directories(run);
    // The runtime directory must be open to its owner alone, whatever the umask gave it at
    // creation.
    fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
    // A session bus without service directories: nothing is activated behind our back.
    const fs::path config = dir_ / "bus.conf";
    // The stream is a temporary: it closes at the end of this statement, so the file is complete
    // before the daemon reads it.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << (run / "bus").string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";

    GSubprocessLauncher* l =
        g_subprocess_launcher_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    g_subprocess_launcher_set_child_setup(l, &dieWithParent, nullptr, nullptr);
    const std::string configArg = "--config-file=" + config.string();
    GError* error = nullptr;
    bus_ = g_subprocess_launcher_spawn(l, &error, "dbus-daemon", configArg.c_str(), "--nofork", "--nopidfile",
                                       "--print-address=1", nullptr);
    g_object_unref(l);
    if (!bus_) throw std::runtime_error("cannot start dbus-daemon: " + takeError(error));
    // The address is printed once the bus listens.
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(bus_));
    // Blocks until a line arrives or the output ends. A daemon that exits without printing gives
    // null here.
    gchar* line = g_data_input_stream_read_line_utf8(out, nullptr, nullptr, nullptr);
    g_object_unref(out);
    if (!line) throw std::runtime_error("dbus-daemon printed no address");
    const std::string address = line;
    g_free(line);

    // Filled before the keyring starts, because the loop below hands it these same variables.
    env_ = {{"DBUS_SESSION_BUS_ADDRESS", address},
            {"XDG_RUNTIME_DIR", run.string()},
            {"GNOME_KEYRING_CONTROL", (run / "keyring").string()}};

    // As scripts/run-tests does: unlocking with a password makes the login keyring without a
    // prompt. In the foreground it stays our child.
    l = g_subprocess_launcher_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_SILENCE |
                                                   G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    g_subprocess_launcher_set_child_setup(l, &dieWithParent, nullptr, nullptr);
    // The XDG variables are set along with HOME, since an inherited one would take precedence and
    // lead the daemon outside `home`.
    const std::string h = home.string();
    g_subprocess_launcher_setenv(l, "HOME", h.c_str(), TRUE);
    g_subprocess_launcher_setenv(l, "XDG_DATA_HOME", (h + "/.local/share").c_str(), TRUE);
    g_subprocess_launcher_setenv(l, "XDG_CONFIG_HOME", (h + "/.config").c_str(), TRUE);
    g_subprocess_launcher_setenv(l, "XDG_CACHE_HOME", (h + "/.cache").c_str(), TRUE);
    for (const auto& [k, v] : env_) g_subprocess_launcher_setenv(l, k.c_str(), v.c_str(), TRUE);
    keyring_ = g_subprocess_launcher_spawn(l, &error, "gnome-keyring-daemon", "--foreground", "--unlock",
                                           "--components=secrets", nullptr);
    g_object_unref(l);
    if (!keyring_) throw std::runtime_error("cannot start gnome-keyring-daemon: " + takeError(error));
    GOutputStream* in = g_subprocess_get_stdin_pipe(keyring_);
    // Four bytes and no newline: closing the pipe marks the end of the password.
    g_output_stream_write_all(in, "test", 4, nullptr, nullptr, nullptr);
    g_output_stream_close(in, nullptr, nullptr);

    // Ready once the secret service is on the bus.
    GDBusConnection* bus =
        g_dbus_connection_new_for_address_sync(address.c_str(),
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &error);
    if (!bus) throw std::runtime_error("cannot reach the private bus: " + takeError(error));
    bool ready = false;
    for (auto until = Clock::now() + 15s; !ready && Clock::now() < until; std::this_thread::sleep_for(20ms)) {
      // A daemon that has exited will not claim the name, so the remaining seconds are not waited
      // out.
      if (!g_subprocess_get_identifier(keyring_)) break;
      ready = nameHasOwner(bus, "org.freedesktop.secrets");
    }
    // This connection served the poll alone and is released before the check, so both outcomes let
    // go of it.
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    if (!ready) throw std::runtime_error("the keyring daemon never came on the private bus");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the processes and the directory are
    // released here.
    end();
    throw;
  }
}

PrivateSession::~PrivateSession() { end(); }

void PrivateSession::end() {
  // The keyring goes first, while the bus it is connected to still runs.
  endProcess(keyring_);
  endProcess(bus_);
  std::error_code ec;
  // The empty path marks a session already ended. The error code keeps a failed removal from
  // throwing out of the destructor.
  if (!dir_.empty()) fs::remove_all(dir_, ec);
  dir_.clear();
}

}  // namespace sorvani::testing
