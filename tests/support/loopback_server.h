#pragma once
// An HTTP(S) server inside the test process, on 127.0.0.1 and a free port, served by the
// same main loop as the code under test. Handlers answer at once or hold an exchange and
// answer it later, which lets a test decide exactly when a client sees an answer.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct _SoupServer SoupServer;
typedef struct _SoupServerMessage SoupServerMessage;
typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _GHashTable GHashTable;

namespace sorvani::testing {

using Json = nlohmann::json;

class Exchange {
 public:
  Exchange(SoupServerMessage* msg, std::string path);
  ~Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  const std::string& method() const { return method_; }
  const std::string& path() const { return path_; }
  const std::string& query() const { return query_; }
  std::optional<std::string> header(const std::string& name) const;
  const std::string& body() const { return body_; }
  Json json() const;  // null when the body is no JSON

  void reply(int status, const Json& body);
  void replyRaw(int status, const std::string& contentType, const std::string& body);
  // Adds a response header (before reply).
  void setHeader(const std::string& name, const std::string& value);
  // Keeps the answer back; reply on the returned handle later (from the main loop).
  std::shared_ptr<Exchange> hold();
  // Closes the connection without an answer.
  void drop();
  // Closes the connection with a TCP reset (SO_LINGER 0), without an answer.
  void reset();
  // Answers with the headers at once and then the body one byte every `every`, chunked.
  void drip(int status, const std::string& contentType, const std::string& body, std::chrono::milliseconds every);
  bool answered() const { return answered_; }

 private:
  friend class LoopbackServer;
  SoupServerMessage* msg_;
  std::string method_, path_, query_, body_;
  bool held_ = false;
  bool answered_ = false;
  std::weak_ptr<Exchange> self_;
};

struct RecordedCall {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  Json json() const;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(Exchange&)>;
  // With a certificate the server speaks HTTPS.
  explicit LoopbackServer(GTlsCertificate* certificate = nullptr);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const;
  // The handler of the longest matching path prefix answers; unmatched paths get 404.
  void on(const std::string& pathPrefix, Handler handler);
  const std::vector<RecordedCall>& calls() const { return calls_; }
  std::vector<RecordedCall> callsTo(const std::string& path) const;
  void clearCalls() { calls_.clear(); }

 private:
  static void dispatch(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, void* self);
  SoupServer* server_ = nullptr;
  int port_ = 0;
  bool tls_ = false;
  std::map<std::string, Handler> handlers_;
  std::vector<RecordedCall> calls_;
};

// A self-signed certificate for 127.0.0.1, made with the openssl command in a temporary
// directory. The caller owns the reference.
GTlsCertificate* makeSelfSignedCertificate();

}  // namespace sorvani::testing
