#include "support/loopback_server.h"

#include <gio/gio.h>
#include <sys/socket.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace sorvani::testing {

namespace {
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
}  // namespace

Exchange::Exchange(SoupServerMessage* msg, std::string path) : msg_(msg), path_(std::move(path)) {
  g_object_ref(msg_);
  method_ = soup_server_message_get_method(msg_);
  GUri* uri = soup_server_message_get_uri(msg_);
  if (uri && g_uri_get_query(uri)) query_ = g_uri_get_query(uri);
  SoupMessageBody* b = soup_server_message_get_request_body(msg_);
  if (b) {
    GBytes* bytes = soup_message_body_flatten(b);
    gsize n = 0;
    const auto* p = static_cast<const char*>(g_bytes_get_data(bytes, &n));
    body_.assign(p ? p : "", n);
    g_bytes_unref(bytes);
  }
}

Exchange::~Exchange() { g_object_unref(msg_); }

std::optional<std::string> Exchange::header(const std::string& name) const {
  const char* v = soup_message_headers_get_one(soup_server_message_get_request_headers(msg_), name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

Json Exchange::json() const {
  Json j = Json::parse(body_, nullptr, false);
  return j.is_discarded() ? Json() : j;
}

void Exchange::setHeader(const std::string& name, const std::string& value) {
  soup_message_headers_replace(soup_server_message_get_response_headers(msg_), name.c_str(), value.c_str());
}

void Exchange::reply(int status, const Json& body) {
  replyRaw(status, "application/json", body.is_null() ? std::string() : body.dump());
}

void Exchange::replyRaw(int status, const std::string& contentType, const std::string& body) {
  if (answered_) return;
  answered_ = true;
  soup_server_message_set_status(msg_, static_cast<guint>(status), nullptr);
  soup_server_message_set_response(msg_, contentType.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
  if (held_) soup_server_message_unpause(msg_);
}

std::shared_ptr<Exchange> Exchange::hold() {
  if (!held_) {
    held_ = true;
    soup_server_message_pause(msg_);
  }
  return self_.lock();
}

void Exchange::drop() {
  if (answered_) return;
  answered_ = true;
  GIOStream* io = soup_server_message_steal_connection(msg_);
  if (io) {
    g_io_stream_close(io, nullptr, nullptr);
    g_object_unref(io);
  }
}

void Exchange::reset() {
  if (answered_) return;
  answered_ = true;
  GIOStream* io = soup_server_message_steal_connection(msg_);
  if (!io) return;
  if (G_IS_SOCKET_CONNECTION(io)) {
    GSocket* socket = g_socket_connection_get_socket(G_SOCKET_CONNECTION(io));
    struct linger l {
      1, 0
    };
    setsockopt(g_socket_get_fd(socket), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  g_io_stream_close(io, nullptr, nullptr);
  g_object_unref(io);
}

namespace {
struct Drip {
  SoupServerMessage* msg;
  std::string body;
  std::size_t sent = 0;
  bool finished = false;
  gulong handler = 0;
  ~Drip() {
    if (handler) g_signal_handler_disconnect(msg, handler);
    g_object_unref(msg);
  }
};
}  // namespace

void Exchange::drip(int status, const std::string& contentType, const std::string& body,
                    std::chrono::milliseconds every) {
  if (answered_) return;
  answered_ = true;
  soup_server_message_set_status(msg_, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* h = soup_server_message_get_response_headers(msg_);
  soup_message_headers_set_encoding(h, SOUP_ENCODING_CHUNKED);
  soup_message_headers_set_content_type(h, contentType.c_str(), nullptr);
  if (!held_) {
    held_ = true;
    soup_server_message_pause(msg_);
  }
  auto* d = new Drip{SOUP_SERVER_MESSAGE(g_object_ref(msg_)), body};
  d->handler = g_signal_connect(
      msg_, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer p) { static_cast<Drip*>(p)->finished = true; }), d);
  soup_server_message_unpause(msg_);  // the status line and headers go out now
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(every.count()),
      [](gpointer p) -> gboolean {
        auto* d = static_cast<Drip*>(p);
        if (d->finished) return G_SOURCE_REMOVE;  // the client went away
        SoupMessageBody* b = soup_server_message_get_response_body(d->msg);
        if (d->sent < d->body.size()) {
          soup_message_body_append(b, SOUP_MEMORY_COPY, d->body.data() + d->sent, 1);
          ++d->sent;
          soup_server_message_unpause(d->msg);
          return G_SOURCE_CONTINUE;
        }
        soup_message_body_complete(b);
        soup_server_message_unpause(d->msg);
        return G_SOURCE_REMOVE;
      },
      d, [](gpointer p) { delete static_cast<Drip*>(p); });
}

Json RecordedCall::json() const {
  Json j = Json::parse(body, nullptr, false);
  return j.is_discarded() ? Json() : j;
}

LoopbackServer::LoopbackServer(GTlsCertificate* certificate) : tls_(certificate != nullptr) {
  server_ = certificate ? soup_server_new("tls-certificate", certificate, nullptr) : soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server_, nullptr, &LoopbackServer::dispatch, this, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* addr = g_inet_socket_address_new(loopback, 0);
  GError* error = nullptr;
  const auto options = tls_ ? SOUP_SERVER_LISTEN_HTTPS : static_cast<SoupServerListenOptions>(0);
  if (!soup_server_listen(server_, addr, options, &error)) {
    std::string m = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot listen on loopback: " + m);
  }
  g_object_unref(addr);
  g_object_unref(loopback);
  GSList* uris = soup_server_get_uris(server_);
  port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LoopbackServer::~LoopbackServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

std::string LoopbackServer::baseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::on(const std::string& pathPrefix, Handler handler) { handlers_[pathPrefix] = std::move(handler); }

std::vector<RecordedCall> LoopbackServer::callsTo(const std::string& path) const {
  std::vector<RecordedCall> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
               [&](const RecordedCall& c) { return c.path == path; });
  return out;
}

void LoopbackServer::dispatch(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, void* data) {
  auto* self = static_cast<LoopbackServer*>(data);
  auto exchange = std::make_shared<Exchange>(msg, path ? path : "");
  exchange->self_ = exchange;

  RecordedCall call;
  call.method = exchange->method();
  call.path = exchange->path();
  call.body = exchange->body();
  SoupMessageHeadersIter it;
  const char* name;
  const char* value;
  soup_message_headers_iter_init(&it, soup_server_message_get_request_headers(msg));
  while (soup_message_headers_iter_next(&it, &name, &value)) call.headers[lower(name)] = value;
  self->calls_.push_back(std::move(call));

  const Handler* best = nullptr;
  std::size_t bestLen = 0;
  for (const auto& [prefix, h] : self->handlers_) {
    if (exchange->path().rfind(prefix, 0) == 0 && prefix.size() >= bestLen) {
      best = &h;
      bestLen = prefix.size();
    }
  }
  if (best) (*best)(*exchange);
  else exchange->reply(404, Json{{"statusCode", 404}, {"message", "Not Found"}});
}

GTlsCertificate* makeSelfSignedCertificate() {
  char tmpl[] = "/tmp/sorvani-cert-XXXXXX";
  const char* dir = g_mkdtemp(tmpl);
  if (!dir) throw std::runtime_error("cannot create a temporary directory");
  const std::filesystem::path d(dir);
  const auto key = (d / "key.pem").string();
  const auto cert = (d / "cert.pem").string();
  const std::string cmd =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  const int rc = std::system(cmd.c_str());
  GError* error = nullptr;
  GTlsCertificate* c = rc == 0 ? g_tls_certificate_new_from_files(cert.c_str(), key.c_str(), &error) : nullptr;
  std::filesystem::remove_all(d);
  if (!c) {
    std::string m = error ? error->message : "openssl failed";
    if (error) g_error_free(error);
    throw std::runtime_error("cannot make a certificate: " + m);
  }
  return c;
}

}  // namespace sorvani::testing
