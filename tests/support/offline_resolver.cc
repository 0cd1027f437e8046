/*
 * Puts a GResolver subclass in place of GLib's default resolver and answers name lookups from
 * memory. Both the blocking and the asynchronous entries end in resolve(), which counts the call
 * in g_lookups and yields the loopback address or an error. The constructor saves the earlier
 * default and zeroes the counter, and the destructor puts the earlier one back. Nested objects
 * must therefore end in reverse order of creation, and they share one count.
 */
#include "support/offline_resolver.h"

#include <gio/gio.h>

#include <cstring>

namespace {

int g_lookups = 0;

struct OfflineResolverObject {
  GResolver parent;
};
struct OfflineResolverObjectClass {
  GResolverClass parent_class;
};

G_DEFINE_TYPE(OfflineResolverObject, offline_resolver, G_TYPE_RESOLVER)

GList* resolve(const gchar* hostname, GError** error) {
  ++g_lookups;
  // The comparison is exact and case-sensitive: "LOCALHOST" takes the not-found path.
  if (std::strcmp(hostname, "localhost") == 0) {
    return g_list_append(nullptr, g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
  }
  g_set_error(error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "Unknown host %s", hostname);
  return nullptr;
}

void answer(GResolver* self, const gchar* hostname, GCancellable* cancellable, GAsyncReadyCallback callback,
            gpointer data) {
  GTask* task = g_task_new(self, cancellable, callback, data);
  GError* error = nullptr;
  GList* result = resolve(hostname, &error);
  // The destroy function frees the list if the caller drops the task without collecting its
  // result.
  if (result) g_task_return_pointer(task, result, reinterpret_cast<GDestroyNotify>(g_resolver_free_addresses));
  else g_task_return_error(task, error);
  g_object_unref(task);
}

GList* lookupByName(GResolver*, const gchar* hostname, GCancellable*, GError** error) {
  return resolve(hostname, error);
}
void lookupByNameAsync(GResolver* self, const gchar* hostname, GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
  answer(self, hostname, c, cb, d);
}
GList* lookupByNameFinish(GResolver*, GAsyncResult* result, GError** error) {
  // Passes ownership of the list to the caller, or returns null and moves the stored error into
  // `error`.
  return static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), error));
}
GList* lookupByNameWithFlags(GResolver*, const gchar* hostname, GResolverNameLookupFlags, GCancellable*,
                             GError** error) {
  return resolve(hostname, error);
}
void lookupByNameWithFlagsAsync(GResolver* self, const gchar* hostname, GResolverNameLookupFlags, GCancellable* c,
                                GAsyncReadyCallback cb, gpointer d) {
  answer(self, hostname, c, cb, d);
}

void offline_resolver_class_init(OfflineResolverObjectClass* klass) {
  GResolverClass* r = G_RESOLVER_CLASS(klass);
  r->lookup_by_name = lookupByName;
  r->lookup_by_name_async = lookupByNameAsync;
  r->lookup_by_name_finish = lookupByNameFinish;
  r->lookup_by_name_with_flags = lookupByNameWithFlags;
  r->lookup_by_name_with_flags_async = lookupByNameWithFlagsAsync;
  // One finish function serves both asynchronous forms, since answer() stores the same kind of
  // result for each.
  r->lookup_by_name_with_flags_finish = lookupByNameFinish;
}

void offline_resolver_init(OfflineResolverObject*) {}

}  // namespace

namespace sorvani::testing {

OfflineResolver::OfflineResolver()
    : previous_(g_resolver_get_default()), mine_(G_RESOLVER(g_object_new(offline_resolver_get_type(), nullptr))) {
  g_lookups = 0;
  g_resolver_set_default(mine_);
}

OfflineResolver::~OfflineResolver() {
  // Restored before the references go, so the default is a live object throughout.
  g_resolver_set_default(previous_);
  g_object_unref(previous_);
  g_object_unref(mine_);
}

int OfflineResolver::lookups() const { return g_lookups; }

}  // namespace sorvani::testing
