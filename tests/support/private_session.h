#pragma once
// A desktop session of one app's own: a D-Bus session bus and an unlocked gnome-keyring
// daemon on it, with a runtime directory of their own. Two apps in one test then keep apart
// what a learner's session keeps: the stored tokens, and what the bus carries.
//
// Both daemons are children of this object and go with it (terminated and reaped), as does
// the runtime directory. The bus activates nothing: a service that is not started here is
// simply not there, so no process outlives the session.

#include <filesystem>
#include <map>
#include <string>

typedef struct _GSubprocess GSubprocess;

namespace sorvani::testing {

class PrivateSession {
 public:
  // `home` holds the keyring files (HOME of the daemon and of the app).
  explicit PrivateSession(const std::filesystem::path& home);
  ~PrivateSession();
  PrivateSession(const PrivateSession&) = delete;
  PrivateSession& operator=(const PrivateSession&) = delete;

  // The environment an app of this session runs with.
  const std::map<std::string, std::string>& env() const { return env_; }

 private:
  void end();
  std::filesystem::path dir_;
  GSubprocess* bus_ = nullptr;
  GSubprocess* keyring_ = nullptr;
  std::map<std::string, std::string> env_;
};

}  // namespace sorvani::testing
