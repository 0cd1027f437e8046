#pragma once
// Values that travel through the HTTP client: requests, answers and transport errors.

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorvani::http {

// Ordered: a body goes out with its keys in the order the caller built it, and an answer
// keeps the server's order.
using Json = nlohmann::ordered_json;

// How a call failed. Derived from the GError domain and code, or from the answer's status.
enum class ErrorKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  badCertificate,
  badResponse,
  cancelled,
  connectionError,
  unknown,
};

std::string_view toString(ErrorKind kind) noexcept;

// Header names compare without regard to case; the order of insertion is kept.
class Headers {
 public:
  using Entry = std::pair<std::string, std::string>;
  Headers() = default;
  Headers(std::initializer_list<Entry> entries);

  void set(std::string name, std::string value);  // replaces every value of that name
  void add(std::string name, std::string value);
  void remove(std::string_view name);
  std::optional<std::string> get(std::string_view name) const;
  bool contains(std::string_view name) const;
  bool empty() const noexcept { return entries_.empty(); }
  const std::vector<Entry>& entries() const noexcept { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// Named values that travel with a request inside the client and are never sent.
using Extras = std::map<std::string, Json, std::less<>>;

// Cancels every request it was handed to. Copies share one state.
class CancelToken {
 public:
  CancelToken();
  void cancel() const;
  bool isCancelled() const;
  // The GCancellable behind the token (owned by it).
  void* cancellable() const noexcept { return state_.get(); }

 private:
  std::shared_ptr<void> state_;
};

struct Request {
  std::string method = "GET";
  std::string baseUrl;                                     // set by the client from its options
  std::string path;                                        // joined to baseUrl unless it is an absolute http(s) address
  std::vector<std::pair<std::string, std::string>> query;  // appended, percent-encoded
  Headers headers;
  std::optional<Json> data;  // sent as JSON
  Extras extras;
  std::chrono::milliseconds connectTimeout{30000};
  std::chrono::milliseconds sendTimeout{30000};
  std::chrono::milliseconds receiveTimeout{30000};
  // The whole call, however the server paces its bytes; zero or less: none.
  std::chrono::milliseconds totalTimeout{0};
  std::optional<CancelToken> cancelToken;
  std::optional<std::filesystem::path> saveTo;  // download: the body goes to this file

  // The full address: base address and path joined, then the query.
  std::string url() const;
  // The path part of the full address, as sent (still percent-encoded).
  std::string fullPath() const;
  // The scheme, host and port of the full address ("https://host:443"), empty when it has none.
  std::string origin() const;
  // Whether extras[name] is exactly the JSON value true.
  bool extraIsTrue(std::string_view name) const;
};

// "scheme://host:port" of an address with its default port filled in; empty when unparsable.
std::string originOf(const std::string& url);

struct Response {
  int status = 0;
  std::string reason;
  Headers headers;
  Json data;  // decoded body: a JSON value for JSON answers, else the text; null when empty
  Request request;
};

// An error of the GLib stack (GIO, TLS, resolver, libsoup), kept as a transport error's inner error.
struct GlibError : std::runtime_error {
  GlibError(std::string domain, int code, const std::string& message)
      : std::runtime_error(message), domain(std::move(domain)), code(code) {}
  std::string domain;
  int code;
};

// The inner error of a failure whose answer could not be used: malformed or too deeply
// nested JSON, a body over the size limit, a redirect off the origin, to another scheme or
// in a loop. The server is at fault, not the connection.
struct BadAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The client's error: every failed call ends in one.
class HttpError : public std::exception {
 public:
  HttpError(ErrorKind kind, Request request, std::optional<Response> response = std::nullopt, std::string message = {},
            std::exception_ptr error = nullptr);

  ErrorKind kind;
  Request request;
  std::optional<Response> response;
  std::string message;       // may be empty
  std::exception_ptr error;  // inner error, may be null

  const char* what() const noexcept override;

  // The inner error when it is an E (copied), else none.
  template <class E>
  std::optional<E> errorAs() const {
    if (!error) return std::nullopt;
    try {
      std::rethrow_exception(error);
    } catch (const E& e) {
      return e;
    } catch (...) {
      return std::nullopt;
    }
  }
  // Whether the inner error is an E.
  template <class E>
  bool errorIs() const {
    if (!error) return false;
    try {
      std::rethrow_exception(error);
    } catch (const E&) {
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  std::string what_;
};

}  // namespace sorvani::http
