/*
 * Replaces the network, the device storage and the screen for account tests, so that each test
 * scripts the outcomes and reads back what happened. Repository methods all run through one
 * responder, which records the call, may hold it at a gate, and then throws a queued failure or
 * returns an answer. The device keeps its values in a map and logs its steps in order, with
 * switches that make clearing fail. The screen only collects messages and routes.
 */
#pragma once
// Fakes of the account layer's collaborators: a scripted repository, an in-memory device
// session and a screen context that records snack bars and navigation.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "app/network/network_exceptions.h"
#include "app/ui/account/auth_repository.h"
#include "app/ui/account/auth_service.h"
#include "app/ui/account/auth_screen_context.h"
#include "sorvani/async/completer.h"
#include "sorvani/http/types.h"

namespace sorvani::app::testing {

// The client's error for a failed call, with the typed error the error interceptor puts inside.
inline std::exception_ptr transport(std::exception_ptr inner, http::ErrorKind kind = http::ErrorKind::badResponse) {
  http::Request r;
  r.path = "/api/auth/x";
  return std::make_exception_ptr(http::HttpError(kind, r, std::nullopt, "", inner));
}
template <class E>
std::exception_ptr transportOf(E inner) {
  // make_exception_ptr stores a copy of the static type E, so pass the concrete error type; a base
  // reference would lose the derived part.
  return transport(std::make_exception_ptr(inner));
}
template <class E>
std::exception_ptr direct(E e) {
  // The bare error, without the HttpError that transport() wraps around it.
  return std::make_exception_ptr(e);
}

// The default answer of every repository operation. Tests pass other tokens to tell one session
// from another.
inline nlohmann::json payload(std::string access = "at1", std::string refresh = "rt1") {
  return {{"accessToken", access},
          {"refreshToken", refresh},
          {"student", {{"id", "u9"}, {"email", "a@b.de"}, {"firstName", "Ann"}, {"lastName", "Lee"}, {"level", "B1"}}}};
}

// Built outside coroutines: brace lists inside a coroutine body trip GCC.
template <class... A>
std::vector<std::string> argList(A... a) {
  std::vector<std::string> v;
  (v.push_back(std::move(a)), ...);
  return v;
}

class FakeRepository : public AuthRepository {
 public:
  struct Call {
    std::string op;
    std::vector<std::string> args;
  };
  // Filled when a call starts, so a call held at the gate or about to fail is counted too.
  std::vector<Call> calls;
  // The next answer of an operation: a payload, or a failure.
  std::map<std::string, std::deque<std::exception_ptr>> failures;
  // Unlike failures, an answer is not used up. With one failure and one answer set for "login",
  // the first login throws and each later one returns the answer.
  std::map<std::string, nlohmann::json> answers;
  // When set, the next call waits for it (to leave a page while a call runs).
  std::shared_ptr<async::Completer<void>> gate;

  async::Task<nlohmann::json> respond(std::string op, std::vector<std::string> args) {
    calls.push_back({op, args});
    if (gate) {
      // The local copy keeps the completer alive while this call waits. Resetting the member first
      // means only this call is held, and the next one runs straight through.
      auto g = gate;
      gate.reset();
      co_await g->wait();
    }
    // Looked up after the wait, so a failure scripted while the call was held still takes effect.
    auto& q = failures[op];
    if (!q.empty()) {
      auto e = q.front();
      q.pop_front();
      std::rethrow_exception(e);
    }
    auto it = answers.find(op);
    co_return it == answers.end() ? payload() : it->second;
  }
  async::Task<nlohmann::json> login(std::string d, std::string e, std::string p) override {
    co_return co_await respond("login", argList(d, e, p));
  }
  async::Task<nlohmann::json> verifyEmail(std::string d, std::string t) override {
    co_return co_await respond("verifyEmail", argList(d, t));
  }
  // The operation names used as keys are not always the method names: here "forgot", below also
  // "reset" and "register". A failure queued under another name is never thrown.
  async::Task<void> requestPasswordReset(std::string e) override { co_await respond("forgot", argList(e)); }
  async::Task<nlohmann::json> resetPassword(std::string d, std::string t, std::string p) override {
    co_return co_await respond("reset", argList(d, t, p));
  }
  async::Task<void> registerAccount(std::string e, std::string f, std::string l, std::string lv,
                                    std::string p) override {
    co_await respond("register", argList(e, f, l, lv, p));
  }
  async::Task<nlohmann::json> changePassword(std::string c, std::string n) override {
    co_return co_await respond("changePassword", argList(c, n));
  }
  async::Task<nlohmann::json> updateProfile(std::string f, std::string l) override {
    co_return co_await respond("updateProfile", argList(f, l));
  }
  async::Task<void> logout(std::string r) override { co_await respond("logout", argList(r)); }
  int count(const std::string& op) const {
    int n = 0;
    // Each comparison adds 1 or 0.
    for (auto& c : calls) n += c.op == op;
    return n;
  }
};

class FakeDevice : public AuthDeviceSession {
 public:
  std::vector<std::string> log;
  std::map<std::string, std::string> secure;
  bool failClearUserData = false;
  bool failClearLocal = false;
  // Independent of the secure map: storing a token does not change it, so a test must set it
  // itself.
  std::optional<bool> known;  // what the device knows of the session without asking

  async::Task<std::string> deviceId() override {
    log.push_back("deviceId");
    co_return "dev123";
  }
  // Reads are not logged, which keeps the log to the steps whose order matters.
  async::Task<std::optional<std::string>> get(std::string key) {
    auto it = secure.find(key);
    co_return it == secure.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  async::Task<std::optional<std::string>> getAuthToken() override { co_return co_await get("auth_token"); }
  std::optional<bool> knownSignedIn() override { return known; }
  async::Task<std::optional<std::string>> getRefreshToken() override { co_return co_await get("refresh_token"); }
  async::Task<std::optional<std::string>> getUserData() override { co_return co_await get("user_data"); }
  async::Task<void> saveLoginData(std::string a, std::string r, std::string u, std::string id,
                                  std::string role) override {
    log.push_back("save");
    secure["auth_token"] = a;
    secure["refresh_token"] = r;
    // The access token is stored under two keys, so both must be expected after a save.
    secure["user_token"] = a;
    secure["user_id"] = id;
    secure["user_role"] = role;
    secure["user_data"] = u;
    co_return;
  }
  // What the way out of a session clears (the tests give it as the session's credentials).
  async::Task<void> clearUserData() {
    log.push_back("clearUserData");
    // Thrown after logging and before clearing: the attempt shows in the log while the stored
    // values stay.
    if (failClearUserData) throw std::runtime_error("keyring locked");
    secure.clear();
    co_return;
  }
  async::Task<void> clearLocalStores() override {
    // Leaves the secure map alone; only clearUserData empties it.
    log.push_back("wipe");
    if (failClearLocal) throw std::runtime_error("disk full");
    co_return;
  }
};

class FakeScreen : public AuthScreenContext {
 public:
  // Keeps the bare pointer, so the language string must outlive the screen; a literal does.
  explicit FakeScreen(const char* lang = "de") : lang_(lang) {}
  // Only reported through mounted(). Messages and routes are recorded even when it is false, so a
  // test can see output sent to a screen that has gone.
  bool isMounted = true;
  std::vector<std::string> errors, successes, infos, routes;
  bool mounted() const override { return isMounted; }
  const AppLocalizations& l10n() const override { return lookupAppLocalizations(lang_); }
  void showError(const std::string& t) override { errors.push_back(t); }
  void showSuccess(const std::string& t) override { successes.push_back(t); }
  void showInfo(const std::string& t) override { infos.push_back(t); }
  void goNamed(const std::string& n) override { routes.push_back(n); }

 private:
  const char* lang_;
};

}  // namespace sorvani::app::testing
