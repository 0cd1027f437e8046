// The secure storage plugin against a real gnome-keyring, in a private D-Bus session of
// this process with a throw-away home, so that no other test (or person) shares the store.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <string>

#include "plugin_host.h"
#include "sorvani/plugins/secure_storage.h"

using namespace std::chrono_literals;
using sorvani::channels::Json;
using sorvani::test::PluginHost;

namespace {

constexpr char kChannel[] = "sorvani/secure_storage";

class PrivateKeyring : public ::testing::Environment {
 public:
  void SetUp() override {
    home_ = g_dir_make_tmp("keyring-XXXXXX", nullptr);
    std::string runtime = home_ + "/run";
    g_mkdir_with_parents(runtime.c_str(), 0700);
    g_setenv("HOME", home_.c_str(), TRUE);
    g_setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), TRUE);
    g_setenv("XDG_RUNTIME_DIR", runtime.c_str(), TRUE);

    // A bus of our own; this must happen before anything in the process opens the session bus.
    GError* error = nullptr;
    const char* busArgv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
    bus_ = g_subprocess_newv(busArgv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    ASSERT_TRUE(bus_) << error->message;
    g_autoptr(GDataInputStream) out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(bus_));
    g_autofree gchar* address = g_data_input_stream_read_line(out, nullptr, nullptr, &error);
    ASSERT_TRUE(address) << "dbus-daemon printed no address";
    g_setenv("DBUS_SESSION_BUS_ADDRESS", address, TRUE);

    // A password line on stdin creates and unlocks the login keyring (with no line at all
    // it creates none, and every write would wait for a prompt).
    const char* keyringArgv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
    g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(
        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_SILENCE));
    keyring_ = g_subprocess_launcher_spawnv(launcher, keyringArgv, &error);
    ASSERT_TRUE(keyring_) << error->message;
    GOutputStream* in = g_subprocess_get_stdin_pipe(keyring_);
    g_output_stream_write_all(in, "\n", 1, nullptr, nullptr, nullptr);
    g_output_stream_close(in, nullptr, nullptr);

    g_autoptr(GDBusConnection) conn = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_TRUE(conn) << error->message;
    bool owned = sorvani::async::runUntil(
        [&] {
          g_autoptr(GVariant) r =
              g_dbus_connection_call_sync(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                          "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"),
                                          G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
          gboolean has = FALSE;
          if (r) g_variant_get(r, "(b)", &has);
          if (!has) g_usleep(20000);
          return has == TRUE;
        },
        15s);
    ASSERT_TRUE(owned) << "gnome-keyring did not come up";
  }

  void TearDown() override {
    if (keyring_) g_subprocess_send_signal(keyring_, SIGTERM);
    if (bus_) g_subprocess_send_signal(bus_, SIGTERM);
    g_clear_object(&keyring_);
    g_clear_object(&bus_);
    g_autofree gchar* cmd = g_strdup_printf("rm -rf '%s'", home_.c_str());
    g_spawn_command_line_sync(cmd, nullptr, nullptr, nullptr, nullptr);
  }

 private:
  std::string home_;
  GSubprocess* bus_ = nullptr;
  GSubprocess* keyring_ = nullptr;
};

[[maybe_unused]] auto* const keyringEnv = ::testing::AddGlobalTestEnvironment(new PrivateKeyring);

class SecureStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { host_.call(kChannel, "deleteAll"); }
  Json call(const std::string& method, Json args = Json::object()) { return host_.call(kChannel, method, args); }
  PluginHost host_{"SecureStoragePlugin", secure_storage_plugin_register_with_registrar};
};

TEST_F(SecureStorageTest, WriteReadOverwriteDelete) {
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), nullptr);
  EXPECT_EQ(call("delete", {{"key", "auth_token"}}), nullptr);  // on an empty store
  EXPECT_EQ(call("readAll"), Json::object());

  call("write", {{"key", "auth_token"}, {"value", "eins"}});
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), "eins");
  call("write", {{"key", "auth_token"}, {"value", "zwei"}});
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), "zwei");

  // A second key is independent of the first.
  call("write", {{"key", "user_data"}, {"value", R"({"name":"Jürgen 🎧"})"}});
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), "zwei");
  EXPECT_EQ(call("readAll"), (Json{{"auth_token", "zwei"}, {"user_data", R"({"name":"Jürgen 🎧"})"}}));

  call("delete", {{"key", "auth_token"}});
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), nullptr);
  EXPECT_EQ(call("read", {{"key", "user_data"}}), R"({"name":"Jürgen 🎧"})");
  call("delete", {{"key", "auth_token"}});  // again: still fine

  call("write", {{"key", "empty"}, {"value", ""}});
  EXPECT_EQ(call("read", {{"key", "empty"}}), "");

  call("deleteAll");
  EXPECT_EQ(call("readAll"), Json::object());
}

// Another instance of the app (or any program) changes the keyring between two reads: the
// second read gives what is there now, never what the plugin read before.
TEST_F(SecureStorageTest, AReadSeesWhatAnotherProgramChangedSinceTheLastRead) {
  static const SecretSchema schema = [] {
    SecretSchema x{};
    x.name = "app.sorvani.desktop.SecureStorage";
    x.flags = SECRET_SCHEMA_NONE;
    x.attributes[0] = SecretSchemaAttribute{"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return x;
  }();
  auto storeOutside = [](const char* value) {
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, "Sorvani: auth_token", value, nullptr,
                                           &error, "key", "auth_token", nullptr))
        << (error ? error->message : "");
  };
  call("write", {{"key", "auth_token"}, {"value", "eins"}});
  // Item times are in seconds: the reads below begin in a later second than the write.
  g_usleep(1100 * 1000);
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), "eins");
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), "eins");
  storeOutside("zwei");
  g_usleep(1100 * 1000);  // the same item, changed in an earlier second than this read
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), "zwei");
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), "zwei");
  storeOutside("drei");  // at once after a read answered from the one before
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), "drei");
  GError* error = nullptr;
  secret_password_clear_sync(&schema, nullptr, &error, "key", "auth_token", nullptr);
  ASSERT_EQ(error, nullptr);
  EXPECT_EQ(call("read", {{"key", "auth_token"}}), nullptr);
}

TEST_F(SecureStorageTest, RejectsMalformedArguments) {
  struct Case {
    const char* method;
    Json args;
  };
  const Case cases[] = {
      {"read", Json::object()},
      {"read", {{"key", 5}}},
      {"write", {{"key", ""}, {"value", "x"}}},
      {"write", {{"key", "k"}}},
      {"write", {{"key", "k"}, {"value", nullptr}}},
      {"delete", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host_.errorCode(kChannel, c.method, c.args), "invalid_argument") << c.method << " " << c.args;
  }
  EXPECT_EQ(host_.errorCode(kChannel, "list"), "<missing plugin>");
  EXPECT_EQ(call("readAll"), Json::object());  // nothing was written by the rejected calls
}

}  // namespace
