#include "sorvani/plugins/secure_storage.h"

#include <libsecret/secret.h>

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
      secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), cancellable_,
                            &Plugin::onStore, new Op(std::move(r)), "key", key.c_str(), nullptr);
    } else if (call.method == "delete") {
      secret_password_clear(schema(), cancellable_, &Plugin::onClear, new Op(std::move(r)), "key", key.c_str(),
                            nullptr);
    } else if (call.method == "deleteAll") {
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
  struct ReadOp {
    ReadOp(PluginCallResponder r, std::string k, GCancellable* c)
        : responder(std::move(r)), key(std::move(k)), cancellable(G_CANCELLABLE(g_object_ref(c))) {}
    ~ReadOp() { g_object_unref(cancellable); }
    PluginCallResponder responder;
    std::string key;
    GCancellable* cancellable;
  };

  void read(const std::string& key, PluginCallResponder r) {
    auto* op = new ReadOp(std::move(r), key, cancellable_);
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
    secret_password_lookup(schema(), op->cancellable, &Plugin::onRead, new Op(std::move(op->responder)), "key",
                           op->key.c_str(), nullptr);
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
      g_variant_unref(unlocked);
      g_variant_unref(locked);
      g_variant_unref(found);
    }
    if (none) return op->responder.success(nullptr);
    lookup(std::move(op));
  }

  static void onRead(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Op> op(static_cast<Op*>(data));
    GError* error = nullptr;
    gchar* value = secret_password_lookup_finish(result, &error);
    if (error) return op->fail(error);
    if (value) {
      op->responder.success(Json(std::string(value)));
      secret_password_free(value);
    } else {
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
};

}  // namespace

void secure_storage_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar) {
  auto* plugin = new Plugin(sorvani_plugin_registrar_get_messenger(registrar));
  sorvani_plugin_registrar_set_plugin_data(registrar, plugin, [](gpointer p) { delete static_cast<Plugin*>(p); });
}
