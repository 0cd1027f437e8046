#pragma once
// One HTTP client over one libsoup-3 session. Every call runs the interceptor chain and
// ends in a Response or throws an HttpError through co_await.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sorvani/async/task.h"
#include "sorvani/http/interceptor.h"
#include "sorvani/http/types.h"
#include "sorvani/json/bounded.h"

namespace sorvani::http {

struct ClientOptions {
  std::string baseUrl;
  std::chrono::milliseconds connectTimeout{30000};
  std::chrono::milliseconds sendTimeout{30000};
  // For an answer read into memory, the longest wait for its next bytes; for a download (to
  // a file), the whole body.
  std::chrono::milliseconds receiveTimeout{30000};
  Headers headers;  // sent with every request unless the call sets the same name
  // Which statuses are a success; every other status fails with the kind bad response.
  std::function<bool(int)> validateStatus = [](int s) { return s >= 200 && s <= 299; };
  int maxRedirects = 5;
  // A redirect to another scheme, host or port fails the call (the request may carry
  // credentials in its body) unless this is set.
  bool followRedirectsOffOrigin = false;
  // Largest answer body read into memory (after content decoding): a guard against memory
  // exhaustion that no real answer reaches.
  std::size_t maxAnswerBytes = jsonread::kMaxAnswerBytes;
  // Largest download written to a file: exam audio is a few tens of megabytes.
  std::uint64_t maxDownloadBytes = 512ull * 1024 * 1024;
  // Concurrent connections of the session.
  int maxConnections = 32;
  int maxConnectionsPerHost = 16;
};

// Per-call settings.
struct Options {
  Headers headers;
  Extras extras;
  std::vector<std::pair<std::string, std::string>> query;
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<std::chrono::milliseconds> sendTimeout;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  // A limit of the whole call on top of the three phases; none unless the call asks.
  std::optional<std::chrono::milliseconds> totalTimeout;
  std::optional<CancelToken> cancelToken;
};

class HttpClient : public std::enable_shared_from_this<HttpClient> {
 public:
  static std::shared_ptr<HttpClient> create(ClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const ClientOptions& options() const noexcept { return options_; }
  // Interceptors run in the order they were added.
  void addInterceptor(std::shared_ptr<Interceptor> interceptor);
  const std::vector<std::shared_ptr<Interceptor>>& interceptors() const noexcept { return interceptors_; }

  async::Task<Response> get(std::string path, Options options = {});
  async::Task<Response> post(std::string path, std::optional<Json> data = std::nullopt, Options options = {});
  async::Task<Response> put(std::string path, std::optional<Json> data = std::nullopt, Options options = {});
  async::Task<Response> patch(std::string path, std::optional<Json> data = std::nullopt, Options options = {});
  async::Task<Response> del(std::string path, std::optional<Json> data = std::nullopt, Options options = {});
  // GET whose body is written to `saveTo` (through a temporary file beside it, renamed when
  // complete); the answer's data is null. A failed download leaves no file behind.
  async::Task<Response> download(std::string path, std::filesystem::path saveTo, Options options = {});

  // A request with this client's options applied.
  Request makeRequest(std::string method, std::string path, std::optional<Json> data, Options options) const;
  // Runs a prepared request through the whole chain.
  async::Task<Response> fetch(Request request);

 private:
  explicit HttpClient(ClientOptions options);
  struct Session;
  static async::Task<Response> runChain(std::shared_ptr<HttpClient> self, Request request);
  static async::Task<Response> transport(std::shared_ptr<HttpClient> self, Request request);

  ClientOptions options_;
  std::vector<std::shared_ptr<Interceptor>> interceptors_;
  std::unique_ptr<Session> session_;
};

}  // namespace sorvani::http
