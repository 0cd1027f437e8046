/*
 * Sends HTTP requests over libsoup as coroutines. The verb methods merge client defaults with the
 * options of one call into a Request, and fetch takes it through the interceptors' request steps,
 * the transport, and then their response or error steps. The transport sends one message per hop,
 * checks redirects itself, and reads the body into memory or into a temporary file that is moved
 * onto the target at the end. The caller's token and the time limits all stop a call through one
 * GCancellable, and the Deadline records whether a limit was the cause. Guard objects release the
 * GLib references and remove the signal handlers on each way out.
 */
#include "sorvani/http/client.h"

#include "uri_flags.h"

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <coroutine>
#include <random>

#include "sorvani/async/gio_call.h"
#include "sorvani/async/timer.h"
#include "sorvani/http/error_kind.h"
#include "sorvani/json/bounded.h"

namespace sorvani::http {

namespace {

// Owns the error of a single GLib call and frees it at the end of the scope, also when that scope
// throws. Use a new box for each call, because GLib expects the pointer to be null on entry.
struct GErrorBox {
  GError* e = nullptr;
  ~GErrorBox() {
    if (e) g_error_free(e);
  }
  GError** out() { return &e; }
};

// The length 3 keeps the NUL in the set; built from the bare literal, the string would end before
// it. A CR or LF inside a name or value would end the header line and start another.
bool validHeaderText(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

// The unsigned char parameter matters: std::tolower is undefined for negative values, which plain
// char can give for bytes above 127.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Compares only the part before the first semicolon, lowercased and without spaces.
// "Application/Problem+JSON; charset=utf-8" becomes "application/problem+json" and matches by its
// last five characters; without a semicolon, find gives npos and the whole text is taken.
bool isJsonContentType(const std::optional<std::string>& contentType) {
  if (!contentType) return false;
  std::string mime = lower(contentType->substr(0, contentType->find(';')));
  mime.erase(std::remove_if(mime.begin(), mime.end(), [](unsigned char c) { return std::isspace(c); }), mime.end());
  return mime == "application/json" || mime == "text/json" ||
         (mime.size() > 5 && mime.compare(mime.size() - 5, 5, "+json") == 0);
}

// An empty body gives null whatever its type, and does not count as malformed. A JSON type that
// does not parse sets the flag and still returns the text, so the caller can attach it to the
// error. Other bodies become a string, repaired first when they are not valid UTF-8, since the
// Json value is to hold text.
Json decodeBody(const std::string& body, const std::optional<std::string>& contentType, bool& malformed) {
  malformed = false;
  if (body.empty()) return nullptr;
  if (isJsonContentType(contentType)) {
    if (auto j = jsonread::tryParse(body)) return std::move(*j);
    malformed = true;
  }
  if (g_utf8_validate(body.data(), static_cast<gssize>(body.size()), nullptr)) return Json(body);
  gchar* valid = g_utf8_make_valid(body.data(), static_cast<gssize>(body.size()));
  Json j = std::string(valid);
  g_free(valid);
  return j;
}

// A limit that fired decides the kind ahead of the GError: it stops the request by cancelling, so
// GLib reports only a cancellation. The overall flag changes just the message; the kind still
// names the phase that was running.
HttpError fromGError(const GError* e, const Request& request, std::optional<ErrorKind> timedOut, Phase phase,
                     bool overall = false) {
  ErrorKind kind = timedOut ? *timedOut : kindForGError(e->domain, e->code, phase);
  std::string message;
  if (overall) message = "The request took too long";
  else switch (kind) {
      case ErrorKind::connectionTimeout: message = "The connection timed out"; break;
      case ErrorKind::sendTimeout: message = "Sending the request timed out"; break;
      case ErrorKind::receiveTimeout: message = "Receiving the answer timed out"; break;
      case ErrorKind::cancelled: message = "The request was cancelled"; break;
      case ErrorKind::badCertificate: message = "The server's certificate was not accepted"; break;
      default: message = connectionFailureText(e->domain, e->code); break;
    }
  // connectionFailureText returns an empty string for codes it has no wording for, and then GLib's
  // own message is used.
  if (message.empty()) message = e->message ? e->message : "";
  return HttpError(
      kind, request, std::nullopt, std::move(message),
      std::make_exception_ptr(GlibError(g_quark_to_string(e->domain), e->code, e->message ? e->message : "")));
}

// Keeps the signal connections and the message of one attempt, and undoes them.
struct MessageGuard {
  SoupMessage* msg = nullptr;
  void* data = nullptr;
  ~MessageGuard() { reset(); }
  void reset() {
    if (msg) {
      // The handlers hold a raw pointer to the Deadline, and libsoup may keep the message longer
      // than this reference does. They are matched by that pointer, so data must be the same one
      // given to g_signal_connect.
      g_signal_handlers_disconnect_matched(msg, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
      g_object_unref(msg);
    }
    msg = nullptr;
  }
};

struct StreamGuard {
  GInputStream* s = nullptr;
  ~StreamGuard() { reset(); }
  void reset() {
    if (s) g_object_unref(s);
    s = nullptr;
  }
};

// The per-request time limits: one phase at a time, re-armed as the request advances, and
// the call's own limit of the whole call (when it sets one) that nothing re-arms.
struct Deadline {
  const Request* request = nullptr;
  GCancellable* cancellable = nullptr;
  Phase phase = Phase::connect;
  // Set just before a limit cancels the request; empty when the caller cancelled or the network
  // failed.
  std::optional<ErrorKind> fired;
  bool overall = false;
  async::Timer timer;
  async::Timer total;

  // A total of zero or less means no overall limit. The kind comes from the phase running at
  // expiry: a 30 s total that ends while the body is being read gives receiveTimeout, with overall
  // set for the message.
  void start() {
    if (request->totalTimeout.count() <= 0) return;
    total.once(request->totalTimeout, [this] {
      overall = true;
      fired = phase == Phase::connect ? ErrorKind::connectionTimeout
              : phase == Phase::send  ? ErrorKind::sendTimeout
                                      : ErrorKind::receiveTimeout;
      g_cancellable_cancel(cancellable);
    });
  }
  void stop() {
    timer.cancel();
    total.cancel();
  }

  // Starts the limit of one phase in place of the previous one. A limit of zero or less also
  // cancels the running timer, otherwise the limit of the phase before would go on counting in
  // this one.
  void arm(Phase p) {
    phase = p;
    std::chrono::milliseconds limit = p == Phase::connect ? request->connectTimeout
                                      : p == Phase::send  ? request->sendTimeout
                                                          : request->receiveTimeout;
    if (limit.count() <= 0) {
      timer.cancel();
      return;
    }
    timer.once(limit, [this] {
      fired = phase == Phase::connect ? ErrorKind::connectionTimeout
              : phase == Phase::send  ? ErrorKind::sendTimeout
                                      : ErrorKind::receiveTimeout;
      g_cancellable_cancel(cancellable);
    });
  }

  // The connection is ready, so the send limit takes over. The phase check keeps a late event from
  // moving a request that is already further on back to sending.
  static void onNetworkEvent(SoupMessage*, GSocketClientEvent event, GIOStream*, gpointer self) {
    auto* d = static_cast<Deadline*>(self);
    if (event == G_SOCKET_CLIENT_COMPLETE && d->phase == Phase::connect) d->arm(Phase::send);
  }
  // A reused connection has no connect events, so there the written headers are what ends the
  // connect phase.
  static void onWroteHeaders(SoupMessage*, gpointer self) {
    auto* d = static_cast<Deadline*>(self);
    if (d->phase == Phase::connect) d->arm(Phase::send);
  }
  static void onWroteBody(SoupMessage*, gpointer self) { static_cast<Deadline*>(self)->arm(Phase::receive); }
};

// Gives each call a cancellable of its own that follows the caller's. A time limit can then stop
// this call without cancelling the token, which other requests may share.
struct CancellableGuard {
  GCancellable* c = g_cancellable_new();
  GCancellable* parent = nullptr;
  gulong link = 0;
  ~CancellableGuard() {
    // Unlinked before the child is released, because the callback holds the child as a raw
    // pointer. The link is 0 when the parent was already cancelled, and then there is nothing to
    // undo.
    if (parent && link) g_cancellable_disconnect(parent, link);
    g_cancellable_cancel(c);  // stops whatever an abandoned request still has running
    g_object_unref(c);
  }
  void follow(GCancellable* p) {
    parent = p;
    link = g_cancellable_connect(
        p, G_CALLBACK(+[](GCancellable*, gpointer child) { g_cancellable_cancel(G_CANCELLABLE(child)); }), c, nullptr);
  }
};

// A temporary file beside the target, removed unless committed.
struct PartFile {
  GFile* file = nullptr;
  GOutputStream* out = nullptr;
  // Set once the move onto the target has succeeded. Until then a throw or an abandoned coroutine
  // deletes the temporary file.
  bool committed = false;
  ~PartFile() {
    if (out) g_object_unref(out);
    if (file) {
      if (!committed) g_file_delete(file, nullptr, nullptr);
      g_object_unref(file);
    }
  }
};

}  // namespace

struct HttpClient::Session {
  SoupSession* soup = nullptr;
  // Made on the first request: a client is built as the app starts, and making the session
  // there would load libsoup and its dozen libraries before the first frame.
  SoupSession* get(const ClientOptions& options) {
    if (!soup) {
      // Time limits are ours (per phase, per request); certificates are verified by the
      // session's default TLS database and nothing here can turn that off.
      soup = soup_session_new_with_options("timeout", 0u, "max-conns", options.maxConnections, "max-conns-per-host",
                                           options.maxConnectionsPerHost, nullptr);
    }
    return soup;
  }
  ~Session() {
    if (soup) {
      // Ends what the session still has in progress before its reference is dropped.
      soup_session_abort(soup);
      g_object_unref(soup);
    }
  }
};

// Clients have to be held by a shared_ptr, since fetch calls shared_from_this.
std::shared_ptr<HttpClient> HttpClient::create(ClientOptions options) {
  return std::shared_ptr<HttpClient>(new HttpClient(std::move(options)));
}

HttpClient::HttpClient(ClientOptions options) : options_(std::move(options)), session_(std::make_unique<Session>()) {}

HttpClient::~HttpClient() = default;

// The order of adding is the order of the request, response and error steps alike. A call already
// running keeps the list it copied at its start.
void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
  interceptors_.push_back(std::move(interceptor));
}

// Headers of the call are set over the client's defaults. Each phase limit falls back to the
// client's when the call gives none: with 15 s on the client and 60 s on the call, 60 s holds. The
// total limit has no client default and is 0, meaning off.
Request HttpClient::makeRequest(std::string method, std::string path, std::optional<Json> data, Options o) const {
  Request r;
  r.method = std::move(method);
  r.baseUrl = options_.baseUrl;
  r.path = std::move(path);
  r.query = std::move(o.query);
  r.headers = options_.headers;
  for (const auto& [n, v] : o.headers.entries()) r.headers.set(n, v);
  r.data = std::move(data);
  r.extras = std::move(o.extras);
  r.connectTimeout = o.connectTimeout.value_or(options_.connectTimeout);
  r.sendTimeout = o.sendTimeout.value_or(options_.sendTimeout);
  r.receiveTimeout = o.receiveTimeout.value_or(options_.receiveTimeout);
  r.totalTimeout = o.totalTimeout.value_or(std::chrono::milliseconds(0));
  r.cancelToken = std::move(o.cancelToken);
  return r;
}

async::Task<Response> HttpClient::get(std::string path, Options options) {
  return fetch(makeRequest("GET", std::move(path), std::nullopt, std::move(options)));
}
async::Task<Response> HttpClient::post(std::string path, std::optional<Json> data, Options options) {
  return fetch(makeRequest("POST", std::move(path), std::move(data), std::move(options)));
}
async::Task<Response> HttpClient::put(std::string path, std::optional<Json> data, Options options) {
  return fetch(makeRequest("PUT", std::move(path), std::move(data), std::move(options)));
}
async::Task<Response> HttpClient::patch(std::string path, std::optional<Json> data, Options options) {
  return fetch(makeRequest("PATCH", std::move(path), std::move(data), std::move(options)));
}
async::Task<Response> HttpClient::del(std::string path, std::optional<Json> data, Options options) {
  return fetch(makeRequest("DELETE", std::move(path), std::move(data), std::move(options)));
}
// Setting saveTo is what makes the transport write the body to a file; the Response then has null
// data.
async::Task<Response> HttpClient::download(std::string path, std::filesystem::path saveTo, Options options) {
  Request r = makeRequest("GET", std::move(path), std::nullopt, std::move(options));
  r.saveTo = std::move(saveTo);
  return fetch(std::move(r));
}

// The coroutine holds the shared pointer, so the client outlives the calls it has in flight even
// if its owner lets go.
async::Task<Response> HttpClient::fetch(Request request) { return runChain(shared_from_this(), std::move(request)); }

namespace {
// An HttpError passes through as it is. Anything else becomes kind unknown and carries the
// original exception along.
HttpError asHttpError(std::exception_ptr ep, const Request& request) {
  try {
    std::rethrow_exception(ep);
  } catch (const HttpError& e) {
    return e;
  } catch (const std::exception& e) {
    return HttpError(ErrorKind::unknown, request, std::nullopt, e.what(), ep);
  } catch (...) {
    return HttpError(ErrorKind::unknown, request, std::nullopt, "unknown failure", ep);
  }
}
}  // namespace

// Runs one call through the chain. The request steps choose between sending, answering early and
// failing; the flags then select the response or the error steps, each of which starts again from
// the first interceptor.
async::Task<Response> HttpClient::runChain(std::shared_ptr<HttpClient> self, Request request) {
  using T = detail::Decision::Type;
  const auto chain = self->interceptors_;  // steps may add interceptors; this call keeps its list

  std::optional<Response> response;
  std::optional<HttpError> error;
  bool runResponseSteps = false;
  bool runErrorSteps = false;
  // Means that the transport is to be skipped. A request step that throws, resolves or rejects
  // sets it although nothing went out.
  bool sent = false;

  // Request steps.
  for (const auto& ic : chain) {
    RequestHandler handler;
    std::exception_ptr thrown;
    try {
      co_await ic->onRequest(request, handler);
    } catch (...) {
      thrown = std::current_exception();
    }
    if (thrown) {
      error = asHttpError(thrown, request);
      runErrorSteps = true;
      sent = true;
      break;
    }
    const auto& d = handler.decision();
    if (d.type == T::next) {
      // The next step sees the replaced request, and the last replacement is the one that is sent.
      request = *d.request;
    } else if (d.type == T::resolve) {
      response = *d.response;
      // Without callFollowing the answer goes straight to the caller; with it, the response steps
      // still run over it.
      if (!d.callFollowing) co_return std::move(*response);
      runResponseSteps = true;
      sent = true;
      break;
    } else if (d.type == T::reject) {
      error = *d.error;
      if (!d.callFollowing) throw std::move(*error);
      runErrorSteps = true;
      sent = true;
      break;
    }
  }

  // The transport.
  if (!sent) {
    std::exception_ptr thrown;
    try {
      // The transport gets its own copy, so request is still whole for building an error below.
      response = co_await transport(self, request);
    } catch (...) {
      thrown = std::current_exception();
    }
    if (thrown) {
      error = asHttpError(thrown, request);
      runErrorSteps = true;
    } else {
      runResponseSteps = true;
    }
  }

  // Response steps.
  if (runResponseSteps) {
    for (const auto& ic : chain) {
      ResponseHandler handler;
      std::exception_ptr thrown;
      try {
        co_await ic->onResponse(*response, handler);
      } catch (...) {
        thrown = std::current_exception();
      }
      if (thrown) {
        error = asHttpError(thrown, request);
        runErrorSteps = true;
        break;
      }
      const auto& d = handler.decision();
      if (d.type == T::next) {
        response = *d.response;
      } else if (d.type == T::resolve) {
        // Resolving here ends the call at once, and the interceptors after this one do not see the
        // answer.
        co_return *d.response;
      } else if (d.type == T::reject) {
        error = *d.error;
        if (!d.callFollowing) throw std::move(*error);
        // The remaining response steps are skipped and the error steps begin at the front of the
        // chain, including interceptors that had already passed the response.
        runErrorSteps = true;
        break;
      }
    }
    if (!runErrorSteps) co_return std::move(*response);
  }

  // Error steps.
  for (const auto& ic : chain) {
    ErrorHandler handler;
    std::exception_ptr thrown;
    try {
      // The error is set on each path that leads here: a failed request step, the transport or a
      // response step. A successful call has returned before this loop.
      co_await ic->onError(*error, handler);
    } catch (...) {
      thrown = std::current_exception();
    }
    // A step that throws replaces the error and ends the chain; later steps do not see either one.
    if (thrown) throw asHttpError(thrown, request);
    const auto& d = handler.decision();
    if (d.type == T::next) {
      error = *d.error;
    } else if (d.type == T::resolve) {
      co_return *d.response;
    } else if (d.type == T::reject) {
      throw std::move(*d.error);
    }
  }
  // No step turned the error into an answer, so the caller gets the last version of it.
  throw std::move(*error);
}

async::Task<Response> HttpClient::transport(std::shared_ptr<HttpClient> self, Request request) {
  // Declared first so that it is destroyed last: the Deadline's timers and the pending operations
  // use its cancellable by raw pointer.
  CancellableGuard cancel;
  if (request.cancelToken) {
    // A token cancelled beforehand fails here, before an address is parsed or a connection opened.
    if (request.cancelToken->isCancelled())
      throw HttpError(ErrorKind::cancelled, request, std::nullopt, "The request was cancelled");
    cancel.follow(G_CANCELLABLE(request.cancelToken->cancellable()));
  }

  for (const auto& [n, v] : request.headers.entries()) {
    if (n.empty() || !validHeaderText(n) || !validHeaderText(v))
      throw HttpError(ErrorKind::unknown, request, std::nullopt, "Invalid header " + n);
  }

  const std::string url = request.url();
  GErrorBox parseError;
  // A raw reference that moves from hop to hop. An exit added before the release that follows the
  // loop has to unref it first.
  GUri* uri = g_uri_parse(url.c_str(), kHttpUriFlags, parseError.out());
  if (!uri) throw HttpError(ErrorKind::unknown, request, std::nullopt, "Invalid address: " + url);
  {
    const std::string scheme = g_uri_get_scheme(uri) ? lower(g_uri_get_scheme(uri)) : "";
    // The scheme is compared in lower case, so "HTTPS" passes. Other schemes and an empty host
    // stop here.
    if ((scheme != "http" && scheme != "https") || !g_uri_get_host(uri) || !*g_uri_get_host(uri)) {
      g_uri_unref(uri);
      throw HttpError(ErrorKind::unknown, request, std::nullopt, "Invalid address: " + url);
    }
  }

  Deadline deadline;
  deadline.request = &request;
  deadline.cancellable = cancel.c;
  // Started once, outside the loop, so the overall limit spans all redirects, while the phase
  // limits begin anew on each hop.
  deadline.start();

  std::string method = request.method;
  std::optional<std::string> body;
  if (request.data) body = request.data->dump();
  Headers sendHeaders = request.headers;
  // Each hop is compared with this first origin, not with the hop before it. Once Authorization
  // has been removed from sendHeaders it stays off, even if a later redirect leads back.
  const std::string firstOrigin = originOf(url);

  MessageGuard message;
  StreamGuard stream;
  message.data = &deadline;
  int status = 0;

  for (int redirects = 0;; ++redirects) {
    // Takes the Deadline's handlers off the previous hop's message, so that its signals cannot
    // change the phase of the new one.
    message.reset();
    stream.reset();
    message.msg = soup_message_new_from_uri(method.c_str(), uri);
    if (!message.msg) {
      g_uri_unref(uri);
      throw HttpError(ErrorKind::unknown, request, std::nullopt, "Invalid method: " + method);
    }
    // libsoup would otherwise follow redirects by itself, past the checks on count, scheme and
    // origin below.
    soup_message_add_flags(message.msg, SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message.msg);
    for (const auto& [n, v] : sendHeaders.entries()) {
      // With a body, the type is handed to libsoup together with the bytes, so it is left out
      // here.
      if (body && lower(n) == "content-type") continue;
      soup_message_headers_append(headers, n.c_str(), v.c_str());
    }
    if (body) {
      GBytes* bytes = g_bytes_new(body->data(), body->size());
      const std::string contentType = sendHeaders.get("Content-Type").value_or("application/json");
      soup_message_set_request_body_from_bytes(message.msg, contentType.c_str(), bytes);
      // libsoup resends an idempotent request by itself when a kept-alive connection closes
      // under it; its body stream is spent by then, so the body is set again, else the resend
      // goes out empty (and a PUT would store nothing over the learner's data).
      g_object_set_data_full(G_OBJECT(message.msg), "sorvani-body", g_bytes_ref(bytes),
                             reinterpret_cast<GDestroyNotify>(g_bytes_unref));
      g_object_set_data_full(G_OBJECT(message.msg), "sorvani-body-type", g_strdup(contentType.c_str()), g_free);
      g_signal_connect(message.msg, "restarted", G_CALLBACK(+[](SoupMessage* m, gpointer) {
                         // The bytes and the type belong to the message and are freed with it, so
                         // the handler needs nothing from this coroutine's frame.
                         auto* b = static_cast<GBytes*>(g_object_get_data(G_OBJECT(m), "sorvani-body"));
                         auto* t = static_cast<const char*>(g_object_get_data(G_OBJECT(m), "sorvani-body-type"));
                         if (b) soup_message_set_request_body_from_bytes(m, t, b);
                       }),
                       nullptr);
      g_bytes_unref(bytes);
    }
    g_signal_connect(message.msg, "network-event", G_CALLBACK(&Deadline::onNetworkEvent), &deadline);
    g_signal_connect(message.msg, "wrote-headers", G_CALLBACK(&Deadline::onWroteHeaders), &deadline);
    g_signal_connect(message.msg, "wrote-body", G_CALLBACK(&Deadline::onWroteBody), &deadline);

    deadline.arm(Phase::connect);
    SoupSession* soup = self->session_->get(self->options_);
    SoupMessage* msg = message.msg;
    GCancellable* c = cancel.c;
    // Resumes when the response headers have arrived or the send has failed. The body is still
    // unread at that point and comes from the stream.
    GAsyncResult* res = co_await async::GioCall([soup, msg, c](GAsyncReadyCallback cb, gpointer data) {
      soup_session_send_async(soup, msg, G_PRIORITY_DEFAULT, c, cb, data);
    });
    GErrorBox sendError;
    stream.s = soup_session_send_finish(soup, res, sendError.out());
    if (!stream.s) {
      g_uri_unref(uri);
      throw fromGError(sendError.e, request, deadline.fired, deadline.phase, deadline.overall);
    }
    // A download's body has one receive time-out in all: a stalled or endless one fails in it.
    if (!request.saveTo || deadline.phase != Phase::receive) deadline.arm(Phase::receive);
    status = static_cast<int>(soup_message_get_status(message.msg));

    // Other 3xx statuses, such as 304, and redirects without a Location leave the loop as ordinary
    // answers.
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message.msg), "Location");
    if (!redirect || !location) break;
    // A redirect that cannot be followed is an unusable answer, never a result.
    auto refuse = [&](std::string why) {
      g_uri_unref(uri);
      return HttpError(ErrorKind::badResponse, request, std::nullopt, why, std::make_exception_ptr(BadAnswer(why)));
    };
    // With a maximum of 5, five redirects are followed: the counter is 0 at the first answer and 5
    // at the sixth, which is refused if it redirects again.
    if (redirects >= self->options_.maxRedirects) throw refuse("Too many redirects");

    // Location may be relative to the current address: "../b" seen from the path /x/y/z gives
    // /x/b.
    GUri* next = g_uri_parse_relative(uri, location, kHttpUriFlags, nullptr);
    if (!next) throw refuse("The answer redirects to an invalid address");
    const std::string nextScheme = g_uri_get_scheme(next) ? lower(g_uri_get_scheme(next)) : "";
    gchar* nextText = g_uri_to_string(next);
    const std::string nextOrigin = originOf(nextText);
    g_free(nextText);
    if (nextScheme != "http" && nextScheme != "https") {
      g_uri_unref(next);
      throw refuse("The answer redirects to an address that is not http(s)");
    }
    if (nextOrigin != firstOrigin && !self->options_.followRedirectsOffOrigin) {
      // The request may carry credentials (a password, a refresh token) in its body.
      g_uri_unref(next);
      throw refuse("The answer redirects to another server");
    }
    g_uri_unref(uri);
    uri = next;
    // The bearer token belongs to the origin it was meant for.
    if (nextOrigin != firstOrigin) sendHeaders.remove("Authorization");
    // A 303 turns each method but HEAD into a GET without a body; 301 and 302 do so only for POST.
    // A PUT answered with 302 is therefore sent again as a PUT with its body, and 307 and 308 keep
    // both for each method.
    if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
      method = "GET";
      body.reset();
    }
  }
  g_uri_unref(uri);

  Response response;
  response.status = status;
  response.reason = soup_message_get_reason_phrase(message.msg) ? soup_message_get_reason_phrase(message.msg) : "";
  {
    SoupMessageHeadersIter it;
    const char* name;
    const char* value;
    soup_message_headers_iter_init(&it, soup_message_get_response_headers(message.msg));
    while (soup_message_headers_iter_next(&it, &name, &value)) response.headers.add(name, value);
  }
  response.request = request;
  const bool ok = self->options_.validateStatus(status);

  // The body: into memory, or into the download's temporary file.
  std::string bodyText;
  PartFile part;
  // A download whose status is not accepted goes to memory instead, so that its body can be
  // decoded for the error and the target stays untouched.
  if (request.saveTo && ok) {
    const auto target = *request.saveTo;
    std::random_device rd;
    // A name of this download's own, created new: another download of the same file (in this
    // process or another) never writes into it or removes it.
    const auto partPath = target.parent_path() / ("." + target.filename().string() + ".part." +
                                                  std::to_string(::getpid()) + "." + std::to_string(rd()));
    GFile* partFile = g_file_new_for_path(partPath.c_str());
    GErrorBox fileError;
    GFileOutputStream* fos = g_file_create(partFile, G_FILE_CREATE_PRIVATE, nullptr, fileError.out());
    if (fos) {
      part.file = partFile;  // from here on removed unless committed
    } else {
      g_object_unref(partFile);
      throw HttpError(ErrorKind::unknown, request, response, "Cannot write " + partPath.string(),
                      std::make_exception_ptr(
                          GlibError(g_quark_to_string(fileError.e->domain), fileError.e->code, fileError.e->message)));
    }
    part.out = G_OUTPUT_STREAM(fos);
  }

  std::uint64_t written = 0;
  for (;;) {
    GInputStream* in = stream.s;
    GCancellable* c = cancel.c;
    GAsyncResult* res = co_await async::GioCall([in, c](GAsyncReadyCallback cb, gpointer data) {
      g_input_stream_read_bytes_async(in, 64 * 1024, G_PRIORITY_DEFAULT, c, cb, data);
    });
    GErrorBox readError;
    GBytes* chunk = g_input_stream_read_bytes_finish(in, res, readError.out());
    if (!chunk) {
      HttpError e = fromGError(readError.e, request, deadline.fired, Phase::receive, deadline.overall);
      // Status and headers are attached only when the connection itself failed midway, not after a
      // cancellation or a time limit.
      if (e.kind != ErrorKind::cancelled && !deadline.fired) e.response = response;
      throw e;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(chunk, &size));
    // An empty chunk is the end of the body.
    if (size == 0) {
      g_bytes_unref(chunk);
      break;
    }
    // In memory, each chunk restarts the receive limit, so it bounds the pause between chunks; for
    // a download it bounds the whole body. With a 10 s limit and a chunk every 8 s, an answer in
    // memory goes on, while a download fails at 10 s.
    if (!part.out) deadline.arm(Phase::receive);
    if (part.out) {
      written += size;
      // Counted before writing, so the file does not grow past the limit. Exactly the limit is
      // allowed: with 100 bytes, 60 and 40 pass and one more fails.
      if (written > self->options_.maxDownloadBytes) {
        g_bytes_unref(chunk);
        const std::string why =
            "The download is larger than " + std::to_string(self->options_.maxDownloadBytes) + " bytes";
        throw HttpError(ErrorKind::badResponse, request, response, why, std::make_exception_ptr(BadAnswer(why)));
      }
      GOutputStream* out = part.out;
      // The write uses the chunk's memory without copying it, so the chunk is released only after
      // the write has finished.
      GAsyncResult* wres = co_await async::GioCall([out, chunk, c](GAsyncReadyCallback cb, gpointer d) {
        gsize n = 0;
        const void* p = g_bytes_get_data(chunk, &n);
        g_output_stream_write_all_async(out, p, n, G_PRIORITY_DEFAULT, c, cb, d);
      });
      GErrorBox writeError;
      const bool wrote = g_output_stream_write_all_finish(out, wres, nullptr, writeError.out());
      g_bytes_unref(chunk);
      if (!wrote) {
        throw HttpError(ErrorKind::unknown, request, response, "Writing the download failed",
                        std::make_exception_ptr(GlibError(g_quark_to_string(writeError.e->domain), writeError.e->code,
                                                          writeError.e->message)));
      }
    } else {
      // Checked before appending, which bounds the memory that one answer can take.
      if (bodyText.size() + size > self->options_.maxAnswerBytes) {
        g_bytes_unref(chunk);
        const std::string why = "The answer is larger than " + std::to_string(self->options_.maxAnswerBytes) + " bytes";
        throw HttpError(ErrorKind::badResponse, request, response, why, std::make_exception_ptr(BadAnswer(why)));
      }
      bodyText.append(data, size);
      g_bytes_unref(chunk);
    }
  }
  // The body is complete; a limit expiring during the close, the move or the decoding must not
  // count against the call.
  deadline.stop();

  if (part.out) {
    GErrorBox closeError;
    // Closed before the move, so that a write error surfacing only at the close leaves an existing
    // target as it was.
    if (!g_output_stream_close(part.out, nullptr, closeError.out())) {
      throw HttpError(ErrorKind::unknown, request, response, "Writing the download failed");
    }
    GFile* target = g_file_new_for_path(request.saveTo->c_str());
    GErrorBox moveError;
    const bool moved =
        g_file_move(part.file, target, G_FILE_COPY_OVERWRITE, nullptr, nullptr, nullptr, moveError.out());
    g_object_unref(target);
    if (!moved) throw HttpError(ErrorKind::unknown, request, response, "Saving the download failed");
    part.committed = true;
    response.data = nullptr;
    co_return response;
  }

  bool malformed = false;
  response.data = decodeBody(bodyText, response.headers.get("Content-Type"), malformed);
  // Comes before the status check: a 500 with broken JSON is reported with this message, and its
  // status and raw text are in the attached response.
  if (malformed) {
    const std::string why = "The answer is not valid JSON";
    throw HttpError(ErrorKind::unknown, request, response, why, std::make_exception_ptr(BadAnswer(why)));
  }
  // The decoded body travels with the error, so callers and error steps can read what the server
  // said.
  if (!ok) {
    throw HttpError(ErrorKind::badResponse, request, response,
                    "The request failed with the status " + std::to_string(status));
  }
  co_return response;
}

}  // namespace sorvani::http
