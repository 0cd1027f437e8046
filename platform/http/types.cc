/*
 * Builds request addresses, stores headers and turns a failure into a readable message. An address
 * is always composed by url(), and fullPath() and origin() parse that same text again, so both
 * follow any change to the joining rules. An HttpError takes over its request and fixes its text
 * at construction, using fullPath(), so the query stays out of that text. The interceptor defaults
 * pass their input straight on to the handler.
 */
#include "sorvani/http/types.h"

#include "uri_flags.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>

#include "sorvani/http/interceptor.h"

namespace sorvani::http {

namespace {
bool iequals(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many characters from b as a holds. The
  // cast to unsigned char matters: std::tolower is undefined for negative values other than EOF.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::string escape(const std::string& s) {
  // With no reserved characters allowed, separators inside a value are encoded too: "a b&c"
  // becomes "a%20b%26c" and cannot start a new parameter. GLib allocates the result, hence the
  // copy and g_free.
  char* e = g_uri_escape_string(s.c_str(), nullptr, FALSE);
  std::string out(e);
  g_free(e);
  return out;
}

}  // namespace

std::string_view toString(ErrorKind kind) noexcept {
  switch (kind) {
    case ErrorKind::connectionTimeout: return "connection time-out";
    case ErrorKind::sendTimeout: return "send time-out";
    case ErrorKind::receiveTimeout: return "receive time-out";
    case ErrorKind::badCertificate: return "bad certificate";
    case ErrorKind::badResponse: return "bad response";
    case ErrorKind::cancelled: return "cancelled";
    case ErrorKind::connectionError: return "connection error";
    case ErrorKind::unknown: return "unknown";
  }
  return "unknown";
}

// ---- Headers ----

Headers::Headers(std::initializer_list<Entry> entries) {
  for (const auto& [n, v] : entries) add(n, v);
}

void Headers::set(std::string name, std::string value) {
  // Must come before name is moved from. The replaced header ends up last in the order, not in its
  // old place.
  remove(name);
  entries_.emplace_back(std::move(name), std::move(value));
}

void Headers::add(std::string name, std::string value) { entries_.emplace_back(std::move(name), std::move(value)); }

void Headers::remove(std::string_view name) {
  std::erase_if(entries_, [&](const Entry& e) { return iequals(e.first, name); });
}

std::optional<std::string> Headers::get(std::string_view name) const {
  // With several values under one name, the first added wins; entries() shows the rest.
  for (const auto& e : entries_)
    if (iequals(e.first, name)) return e.second;
  return std::nullopt;
}

bool Headers::contains(std::string_view name) const { return get(name).has_value(); }

// ---- CancelToken ----

CancelToken::CancelToken() : state_(g_cancellable_new(), [](void* p) { g_object_unref(p); }) {}

void CancelToken::cancel() const { g_cancellable_cancel(G_CANCELLABLE(state_.get())); }

bool CancelToken::isCancelled() const { return g_cancellable_is_cancelled(G_CANCELLABLE(state_.get())); }

// ---- Request ----

std::string Request::url() const {
  std::string out;
  if (startsWithIgnoringCase(path, "http://") || startsWithIgnoringCase(path, "https://")) {
    out = path;
  } else {
    out = baseUrl;
    const bool baseSlash = !out.empty() && out.back() == '/';
    const bool pathSlash = !path.empty() && path.front() == '/';
    if (baseSlash && pathSlash) out.pop_back();
    else if (!baseSlash && !pathSlash && !path.empty() && !out.empty()) out += '/';
    out += path;
  }
  if (!query.empty()) {
    // The path may already carry a query: "/a?x=1" with y=2 becomes "/a?x=1&y=2".
    out += out.find('?') == std::string::npos ? '?' : '&';
    bool first = true;
    for (const auto& [k, v] : query) {
      if (!first) out += '&';
      first = false;
      out += escape(k);
      out += '=';
      out += escape(v);
    }
  }
  return out;
}

std::string Request::fullPath() const {
  const std::string u = url();
  GUri* uri = g_uri_parse(u.c_str(), kHttpUriFlags, nullptr);
  if (!uri) {
    // Not a parsable address: the part between the authority and the query.
    auto start = u.find("://");
    start = start == std::string::npos ? 0 : u.find('/', start + 3);
    if (start == std::string::npos) return {};
    // When no '?' or '#' follows, the length is huge and substr clamps it to the end of the text.
    return u.substr(start, u.find_first_of("?#", start) - start);
  }
  // The path belongs to uri, so it is copied before the unref.
  std::string p = g_uri_get_path(uri);
  g_uri_unref(uri);
  return p;
}

std::string Request::origin() const { return originOf(url()); }

bool Request::extraIsTrue(std::string_view name) const {
  auto it = extras.find(name);
  // The type test comes before get<bool>, which throws on another type; the number 1 and the
  // string "true" both count as false.
  return it != extras.end() && it->second.is_boolean() && it->second.get<bool>();
}

std::string originOf(const std::string& url) {
  GUri* uri = g_uri_parse(url.c_str(), kHttpUriFlags, nullptr);
  if (!uri) return {};
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  std::string out;
  if (scheme && host && *host) {
    std::string s = scheme;
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string h = host;
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
    int port = g_uri_get_port(uri);
    if (port < 0) port = s == "https" ? 443 : s == "http" ? 80 : 0;
    out = s + "://" + h + ":" + std::to_string(port);
  }
  g_uri_unref(uri);
  return out;
}

// ---- HttpError ----

HttpError::HttpError(ErrorKind kind, Request request, std::optional<Response> response, std::string message,
                     std::exception_ptr error)
    : kind(kind),
      request(std::move(request)),
      response(std::move(response)),
      message(std::move(message)),
      error(std::move(error)) {
  // The parameters shadow the members and have been moved from, so this-> is required to read the
  // stored values.
  what_ = std::string("HTTP ") + std::string(toString(this->kind)) + " [" + this->request.method + " " +
          this->request.fullPath() + "]";
  if (this->response) what_ += " status " + std::to_string(this->response->status);
  if (!this->message.empty()) what_ += ": " + this->message;
}

const char* HttpError::what() const noexcept { return what_.c_str(); }

// ---- Interceptor defaults ----

async::Task<void> Interceptor::onRequest(Request request, RequestHandler handler) {
  // The handler is a copy, but its decision is shared, so the caller's handler sees this call.
  handler.next(std::move(request));
  co_return;
}

async::Task<void> Interceptor::onResponse(Response response, ResponseHandler handler) {
  handler.next(std::move(response));
  co_return;
}

async::Task<void> Interceptor::onError(HttpError error, ErrorHandler handler) {
  handler.next(std::move(error));
  co_return;
}

}  // namespace sorvani::http
