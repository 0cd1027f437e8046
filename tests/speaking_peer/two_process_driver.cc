/*
 * Runs a child program with pipes on its stdin and stdout and exchanges text lines with it.
 * Commands go out whole, while reports collect in a buffer that outlives each wait, so a line cut
 * off by one read is completed by a later one. Report lines can then be split into key=value
 * fields and read as numbers.
 */
#include "speaking_peer/two_process_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace sorvani::testing {

using Clock = std::chrono::steady_clock;

PeerProcess::PeerProcess(const std::vector<std::string>& argv) {
  signal(SIGPIPE, SIG_IGN);  // a peer that died is reported by the next read, not by a signal
  int in[2], out[2];
  // The copies dup2 makes lack the close-on-exec flag, so the child keeps just 0 and 1, and a peer
  // started later does not hold this one's pipes open.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  // With this copy left open, read would never report end of file after the child exits.
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

PeerProcess::~PeerProcess() {
  if (in_ >= 0) {
    send("quit");
    close(in_);
  }
  int status = 0;
  auto until = Clock::now() + std::chrono::seconds(10);
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(20000);
  }
  if (out_ >= 0) close(out_);
}

void PeerProcess::send(const std::string& line) {
  std::string l = line + "\n";
  if (write(in_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) throw std::runtime_error("peer input closed");
}

std::optional<std::string> PeerProcess::next(const std::vector<std::string>& words, std::chrono::milliseconds wait) {
  const auto until = Clock::now() + wait;
  for (;;) {
    // Buffered lines are served before the clock is checked, so even a wait of 0 can return one.
    for (size_t nl; (nl = buffer_.find('\n')) != std::string::npos;) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      std::string first = line.substr(0, line.find(' '));
      if (first == "error" || std::find(words.begin(), words.end(), first) != words.end()) return line;
      log.push_back(line);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the time left decides.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[1024];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    buffer_.append(buf, static_cast<size_t>(n));
  }
}

// "room code=AB id=7" gives code→AB and id→7; a repeated key keeps its last value.
std::map<std::string, std::string> fieldsOf(const std::string& line) {
  std::map<std::string, std::string> out;
  std::istringstream words(line);
  for (std::string w; words >> w;)
    if (auto eq = w.find('='); eq != std::string::npos) out[w.substr(0, eq)] = w.substr(eq + 1);
  return out;
}

// A missing key reads as 0.0, just like a reported zero.
double number(const std::map<std::string, std::string>& fields, const std::string& key) {
  auto it = fields.find(key);
  return it == fields.end() ? 0.0 : std::atof(it->second.c_str());
}

}  // namespace sorvani::testing
