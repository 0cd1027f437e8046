#include "sorvani/plugins/secure_storage.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "sorvani/engine/plugin_bus.h"

namespace {

using sorvani::engine::Json;
using sorvani::engine::PluginBus;
using sorvani::engine::PluginCall;
using sorvani::engine::PluginCallResponder;

constexpr char kChannel[] = "sorvani/secure_storage";
constexpr char kErrorCode[] = "secure_storage_error";

const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema x{};
    x.name = "app.sorvani.desktop.SecureStorage";
    x.flags = SECRET_SCHEMA_NONE;
    x.attributes[0] = SecretSchemaAttribute{"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return x;
  }();
  return &s;
}

// One pending call; the callback answers and frees it.
struct Op {
  explicit Op(PluginCallResponder r) : responder(std::move(r)) {}
  PluginCallResponder responder;
  void fail(GError* error) {
    responder.error(kErrorCode, error ? error->message : "the secret service failed");
    g_clear_error(&error);
  }
};

class Plugin {
 public:
  explicit Plugin(PluginBus* messenger) : messenger_(messenger), cancellable_(g_cancellable_new()) {
    messenger_->setPluginCallHandler(
        kChannel, [this](const PluginCall& call, PluginCallResponder r) { handle(call, std::move(r)); });
  }
  ~Plugin() {
    messenger_->setPluginCallHandler(kChannel, nullptr);
    // Pending calls finish with a cancellation error.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    forgetAll();
  }

 private:
  static bool stringArg(const Json& args, const char* name, std::string& out) {
    if (!args.is_object() || !args.contains(name) || !args[name].is_string()) return false;
    out = args[name].get<std::string>();
    return true;
  }

  void handle(const PluginCall& call, PluginCallResponder r) {
    const Json& args = call.arguments;
    std::string key;
    if (call.method == "read" || call.method == "write" || call.method == "delete") {
      if (!stringArg(args, "key", key) || key.empty()) {
        return r.error("invalid_argument", "key must be a non-empty string");
      }
    }
    if (call.method == "read") {
      read(key, std::move(r));
    } else if (call.method == "write") {
      std::string value;
      if (!stringArg(args, "value", value)) return r.error("invalid_argument", "value must be a string");
      std::string label = "Sorvani: " + key;
      forget(key);
      secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), cancellable_,
                            &Plugin::onStore, new Op(std::move(r)), "key", key.c_str(), nullptr);
    } else if (call.method == "delete") {
      forget(key);
      secret_password_clear(schema(), cancellable_, &Plugin::onClear, new Op(std::move(r)), "key", key.c_str(),
                            nullptr);
    } else if (call.method == "deleteAll") {
      forgetAll();
      // No attributes: every item of the schema.
      secret_password_clear(schema(), cancellable_, &Plugin::onClear, new Op(std::move(r)), nullptr);
    } else if (call.method == "readAll") {
      GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
      auto flags =
          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
      secret_service_search(nullptr, schema(), attributes, flags, cancellable_, &Plugin::onSearch,
                            new Op(std::move(r)));
      g_hash_table_unref(attributes);
    } else {
      r.notImplemented();
    }
  }

  // A read of a key that has no item (every read while nobody is signed in) is answered
  // after one search of the service: the full lookup first sets up the service's proxy and
  // an encrypted session, a chain of round trips to the keyring daemon. An item found, even
  // a locked one, or a search that fails goes to the full lookup, which reads, unlocks or
  // reports as it always did.
  //
  // A key read before is answered from that read while the search finds the same unlocked
  // item and the item's modification time is unchanged: the router asks for the sign-in at
  // every page, and each full lookup leaves its answer behind in the secret library (about
  // 1 KB a read, for good). Only a value whose item was last changed in an earlier second
  // than the read began is kept, so a later change by anyone (another instance) always
  // shows in the time, whose unit is the second.
  struct Known {
    std::string path;
    guint64 modified = 0;
    std::string value;
  };

  struct ReadOp {
    ReadOp(Plugin* p, PluginCallResponder r, std::string k, GCancellable* c)
        : self(p), responder(std::move(r)), key(std::move(k)), cancellable(G_CANCELLABLE(g_object_ref(c))) {}
    ~ReadOp() { g_object_unref(cancellable); }
    Plugin* self;  // valid while the call is not cancelled: the plugin cancels all as it goes
    PluginCallResponder responder;
    std::string key;
    GCancellable* cancellable;
    gint64 startedAt = std::time(nullptr);
    std::string path;  // the one unlocked item found, and its modification time
    guint64 modified = 0;
    bool keep = false;
  };

  void forget(const std::string& key) {
    if (auto it = known_.find(key); it != known_.end()) {
      std::fill(it->second.value.begin(), it->second.value.end(), '\0');
      known_.erase(it);
    }
  }
  void forgetAll() {
    while (!known_.empty()) forget(known_.begin()->first);
  }

  void read(const std::string& key, PluginCallResponder r) {
    auto* op = new ReadOp(this, std::move(r), key, cancellable_);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);  // the process's shared one
    if (!bus) return lookup(std::unique_ptr<ReadOp>(op));
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "key", key.c_str());
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", schema()->name);
    g_dbus_connection_call(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
                           "SearchItems", g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(aoao)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, &Plugin::onSearchItems, op);
    g_object_unref(bus);
  }

  static void lookup(std::unique_ptr<ReadOp> op) {
    GCancellable* cancellable = op->cancellable;
    std::string key = op->key;
    secret_password_lookup(schema(), cancellable, &Plugin::onRead, op.release(), "key", key.c_str(), nullptr);
  }

  static void onSearchItems(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ReadOp> op(static_cast<ReadOp*>(data));
    GError* error = nullptr;
    GVariant* found = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      return Op(std::move(op->responder)).fail(error);
    }
    g_clear_error(&error);
    bool none = false;
    if (found) {
      GVariant* unlocked = g_variant_get_child_value(found, 0);
      GVariant* locked = g_variant_get_child_value(found, 1);
      none = g_variant_n_children(unlocked) == 0 && g_variant_n_children(locked) == 0;
      if (g_variant_n_children(unlocked) == 1 && g_variant_n_children(locked) == 0) {
        GVariant* path = g_variant_get_child_value(unlocked, 0);
        op->path = g_variant_get_string(path, nullptr);
        g_variant_unref(path);
      }
      g_variant_unref(unlocked);
      g_variant_unref(locked);
      g_variant_unref(found);
    }
    if (none) {
      op->self->forget(op->key);
      return op->responder.success(nullptr);
    }
    if (op->path.empty()) return lookup(std::move(op));
    GDBusConnection* conn = G_DBUS_CONNECTION(bus);
    const std::string path = op->path;
    GCancellable* cancellable = op->cancellable;
    g_dbus_connection_call(conn, "org.freedesktop.secrets", path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Modified"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &Plugin::onModified, op.release());
  }

  static void onModified(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ReadOp> op(static_cast<ReadOp*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      return Op(std::move(op->responder)).fail(error);
    }
    g_clear_error(&error);
    if (reply) {
      GVariant* value = nullptr;
      g_variant_get(reply, "(v)", &value);
      if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) {
        op->modified = g_variant_get_uint64(value);
        op->keep = static_cast<gint64>(op->modified) < op->startedAt;
      }
      g_variant_unref(value);
      g_variant_unref(reply);
    }
    auto& known = op->self->known_;
    if (auto it = known.find(op->key);
        op->keep && it != known.end() && it->second.path == op->path && it->second.modified == op->modified) {
      return op->responder.success(Json(it->second.value));
    }
    lookup(std::move(op));
  }

  static void onRead(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ReadOp> op(static_cast<ReadOp*>(data));
    GError* error = nullptr;
    gchar* value = secret_password_lookup_finish(result, &error);
    if (error) return Op(std::move(op->responder)).fail(error);
    if (value) {
      if (op->keep) op->self->known_[op->key] = Known{op->path, op->modified, value};
      else op->self->forget(op->key);
      op->responder.success(Json(std::string(value)));
      secret_password_free(value);
    } else {
      op->self->forget(op->key);
      op->responder.success(nullptr);
    }
  }

  static void onStore(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Op> op(static_cast<Op*>(data));
    GError* error = nullptr;
    if (!secret_password_store_finish(result, &error)) return op->fail(error);
    op->responder.success();
  }

  static void onClear(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Op> op(static_cast<Op*>(data));
    GError* error = nullptr;
    // FALSE without an error: there was nothing to delete, which is fine.
    secret_password_clear_finish(result, &error);
    if (error) return op->fail(error);
    op->responder.success();
  }

  static void onSearch(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Op> op(static_cast<Op*>(data));
    GError* error = nullptr;
    GList* items = secret_service_search_finish(nullptr, result, &error);
    if (error) return op->fail(error);
    Json all = Json::object();
    for (GList* l = items; l; l = l->next) {
      auto* item = SECRET_ITEM(l->data);
      GHashTable* attributes = secret_item_get_attributes(item);
      const char* key = attributes ? static_cast<const char*>(g_hash_table_lookup(attributes, "key")) : nullptr;
      SecretValue* value = secret_item_get_secret(item);
      const char* text = value ? secret_value_get_text(value) : nullptr;
      if (key && text) all[key] = text;
      if (value) secret_value_unref(value);
      if (attributes) g_hash_table_unref(attributes);
    }
    g_list_free_full(items, g_object_unref);
    op->responder.success(all);
  }

  PluginBus* messenger_;
  GCancellable* cancellable_;
  std::map<std::string, Known> known_;
};

}  // namespace

void secure_storage_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar) {
  auto* plugin = new Plugin(sorvani_plugin_registrar_get_messenger(registrar));
  sorvani_plugin_registrar_set_plugin_data(registrar, plugin, [](gpointer p) { delete static_cast<Plugin*>(p); });
}
