#pragma once
// Starts a two_process_peer as a child process and talks to it: a command per line on its
// stdin, its reports read line by line from its stdout (stderr stays the caller's).

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvani::testing {

class PeerProcess {
 public:
  explicit PeerProcess(const std::vector<std::string>& argv);
  ~PeerProcess();  // "quit", then SIGTERM if it does not end
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  void send(const std::string& line);
  // The next line whose first word is one of `words` ("error" always ends the wait); lines
  // before it are kept in `log`. Nothing when the wait ran out or the process ended.
  std::optional<std::string> next(const std::vector<std::string>& words, std::chrono::milliseconds wait);
  pid_t pid() const { return pid_; }
  std::vector<std::string> log;

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
};

// The key=value words of a report line.
std::map<std::string, std::string> fieldsOf(const std::string& line);
double number(const std::map<std::string, std::string>& fields, const std::string& key);

}  // namespace sorvani::testing
