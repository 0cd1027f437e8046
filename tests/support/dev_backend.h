#pragma once
// Starts tools/dev-backend on a free loopback port for the life of the object and talks to
// its control endpoints under "/__dev/". Control calls are synchronous: they use their own
// socket and never run the main loop, so a test can flip a switch in the middle of a flow.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

typedef struct _GSubprocess GSubprocess;

namespace sorvani::testing {

using Json = nlohmann::json;

struct DevResponse {
  int status = 0;
  Json body;  // decoded JSON, or the text
};

class DevBackend {
 public:
  // `extraArgs` go to server.js after "--port 0" (e.g. "--data-dir", dir).
  explicit DevBackend(std::vector<std::string> extraArgs = {});
  ~DevBackend();
  DevBackend(const DevBackend&) = delete;
  DevBackend& operator=(const DevBackend&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const;

  // Any path; the answer whatever its status.
  DevResponse request(const std::string& method, const std::string& path, const Json& body = nullptr,
                      const std::vector<std::pair<std::string, std::string>>& headers = {});
  // Control endpoints; throw std::runtime_error unless the answer is 2xx.
  Json get(const std::string& path);
  Json post(const std::string& path, const Json& body = Json::object());
  Json del(const std::string& path);

  // Clears faults, the request log, sessions and accounts back to the fixtures.
  void reset();
  // Adds a fault rule (see the server's header comment for its fields).
  void fault(const Json& rule);
  // The request log, oldest first; only requests to `path` when it is given.
  std::vector<Json> requests(const std::string& path = "");

  // The server goes away (connections are refused) and comes back on the same port with the
  // same arguments. Only what "--data-dir" keeps survives (accounts, sessions, tokens).
  void stop();
  void start();
  bool running() const { return process_ != nullptr; }

 private:
  void spawn(int port);
  std::vector<std::string> args_;
  GSubprocess* process_ = nullptr;
  int port_ = 0;
};

// Path of server.js: $SORVANI_DEV_BACKEND, else the source tree's copy.
std::string devBackendScript();

}  // namespace sorvani::testing
