// libsoup and the dozen libraries it brings (TLS, HTTP/2, compression, Kerberos, a database)
// are opened on the first request instead of with the app: a start that makes none before its
// first frame neither loads nor relocates them. The functions the app calls are defined here
// and forward to the library's own, looked up once.
#include <dlfcn.h>
#include <libsoup/soup.h>

#include <cstdarg>

namespace {

void* soupLibrary() {
  static void* library = [] {
    void* h = dlopen("libsoup-3.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) g_error("cannot load libsoup: %s", dlerror());
    return h;
  }();
  return library;
}

void* soupFunction(const char* name) {
  void* f = dlsym(soupLibrary(), name);
  if (!f) g_error("libsoup has no %s", name);
  return f;
}

}  // namespace

#define SORVANI_SOUP_FORWARD(ret, name, params, args)                                \
  ret name params {                                                                  \
    static const auto real = reinterpret_cast<decltype(&name)>(soupFunction(#name)); \
    return real args;                                                                \
  }

SORVANI_SOUP_FORWARD(GType, soup_session_get_type, (void), ())
SORVANI_SOUP_FORWARD(SoupSession*, soup_session_new, (void), ())
SORVANI_SOUP_FORWARD(void, soup_session_abort, (SoupSession * s), (s))
SORVANI_SOUP_FORWARD(void, soup_session_send_async,
                     (SoupSession * s, SoupMessage* m, int priority, GCancellable* c, GAsyncReadyCallback cb,
                      gpointer data),
                     (s, m, priority, c, cb, data))
SORVANI_SOUP_FORWARD(GInputStream*, soup_session_send_finish, (SoupSession * s, GAsyncResult* r, GError** e), (s, r, e))
SORVANI_SOUP_FORWARD(SoupMessage*, soup_message_new, (const char* method, const char* uri), (method, uri))
SORVANI_SOUP_FORWARD(SoupMessage*, soup_message_new_from_uri, (const char* method, GUri* uri), (method, uri))
SORVANI_SOUP_FORWARD(void, soup_message_set_request_body_from_bytes, (SoupMessage * m, const char* type, GBytes* b),
                     (m, type, b))
SORVANI_SOUP_FORWARD(SoupStatus, soup_message_get_status, (SoupMessage * m), (m))
SORVANI_SOUP_FORWARD(const char*, soup_message_get_reason_phrase, (SoupMessage * m), (m))
SORVANI_SOUP_FORWARD(SoupMessageHeaders*, soup_message_get_request_headers, (SoupMessage * m), (m))
SORVANI_SOUP_FORWARD(SoupMessageHeaders*, soup_message_get_response_headers, (SoupMessage * m), (m))
SORVANI_SOUP_FORWARD(void, soup_message_add_flags, (SoupMessage * m, SoupMessageFlags f), (m, f))
SORVANI_SOUP_FORWARD(void, soup_message_headers_append, (SoupMessageHeaders * h, const char* n, const char* v),
                     (h, n, v))
SORVANI_SOUP_FORWARD(void, soup_message_headers_replace, (SoupMessageHeaders * h, const char* n, const char* v),
                     (h, n, v))
SORVANI_SOUP_FORWARD(const char*, soup_message_headers_get_one, (SoupMessageHeaders * h, const char* n), (h, n))
SORVANI_SOUP_FORWARD(SoupEncoding, soup_message_headers_get_encoding, (SoupMessageHeaders * h), (h))
SORVANI_SOUP_FORWARD(goffset, soup_message_headers_get_content_length, (SoupMessageHeaders * h), (h))
SORVANI_SOUP_FORWARD(void, soup_message_headers_iter_init, (SoupMessageHeadersIter * i, SoupMessageHeaders* h), (i, h))
SORVANI_SOUP_FORWARD(gboolean, soup_message_headers_iter_next,
                     (SoupMessageHeadersIter * i, const char** n, const char** v), (i, n, v))

// A variadic function cannot forward its arguments; the library's own is this.
SoupSession* soup_session_new_with_options(const char* first, ...) {
  va_list args;
  va_start(args, first);
  auto* session = SOUP_SESSION(g_object_new_valist(soup_session_get_type(), first, args));
  va_end(args);
  return session;
}
