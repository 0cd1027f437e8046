// The account layer over the app's real HTTP client against tools/dev-backend: every
// account call, the way its refusals reach the screens, and the session it stores.

#include <gtest/gtest.h>

#include "account_fakes.h"
#include "app/network/api_client.h"
#include "app/ui/account/auth_repository_impl.h"
#include "app/ui/account/auth_providers.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/storage/session/session_exit.h"
#include "app/storage/session/session_wipe.h"
#include "app/ui/account/auth_session_navigation.h"
#include "sorvani/async/run.h"
#include "support/app_session.h"
#include "support/dev_backend.h"
#include "support/loopback_server.h"

namespace sorvani::app {
namespace {

using namespace testing;
using sorvani::async::runUntilDone;
using sorvani::testing::DevBackend;

// The HTTP client reads and renews the tokens in the same fake secure store the service writes.
class DeviceTokenStore : public AuthTokenStore {
 public:
  // Shares ownership of the device with the fixture and the service, so a token one of them writes
  // is there at the client's next read.
  explicit DeviceTokenStore(std::shared_ptr<FakeDevice> d) : d_(std::move(d)) {}
  // Reads through to the device on each call and keeps no copy, so a sign-in, renewal or wipe
  // counts from the next request on.
  async::Task<std::optional<std::string>> getAuthToken() override { co_return co_await d_->getAuthToken(); }
  async::Task<std::optional<std::string>> getRefreshToken() override { co_return co_await d_->getRefreshToken(); }
  // Writes straight into the fake's map under the two names the tests look up, such as
  // "refresh_token" in the sign-out test. The bare co_return is what makes this body a coroutine,
  // as nothing in it is awaited.
  async::Task<void> updateAuthTokens(std::string a, std::string r) override {
    d_->secure["auth_token"] = a;
    d_->secure["refresh_token"] = r;
    co_return;
  }
  async::Task<void> clearUserData() override { co_await d_->clearUserData(); }

 private:
  std::shared_ptr<FakeDevice> d_;
};

// Runs the operation to its end and folds the outcome into one string, so a single EXPECT_EQ
// checks both the exception type and its key: a refused password gives
// "AuthException:authInvalidCredentials", a missing key gives "-", success gives "ok". It takes a
// function and not a started task because a coroutine lambda's captures live in the lambda object,
// and the parameter op keeps that object alive until runUntilDone returns. The specific handlers
// must stay ahead of std::exception, which would otherwise catch whatever derives from it.
std::string failureOf(std::function<async::Task<void>()> op) {
  try {
    runUntilDone(op());
    return "ok";
  } catch (const AuthException& e) {
    return "AuthException:" + e.messageKey().value_or("-");
  } catch (const http::HttpError& e) {
    // An HttpError here means the failure was not turned into an AuthException on its way up; the
    // suffix tells whether it carries an error object.
    return std::string("HttpError:") + (e.error ? "typed" : "untyped");
  } catch (const std::exception& e) {
    return std::string("other:") + e.what();
  }
}

// Stacks the real service, repository and HTTP client on one FakeDevice. Calls go down from the
// service to the backend, the session lands in the device, and the client takes its tokens from
// there. The backend is shared by the suite, while the other three are new for each test.
class AccountsBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override {
    // Some tests change the demo account's password and others sign in with "Demo1234!", so the
    // server's state has to go back before each test.
    backend->reset();
    device = std::make_shared<FakeDevice>();
    // The device must exist before this line: the client's token store and the service both get
    // the same pointer.
    api = std::make_unique<ApiClient>(backend->baseUrl(), std::make_shared<DeviceTokenStore>(device));
    service = std::make_shared<AuthService>(std::make_shared<AuthRepositoryImpl>(api->client()), device);
  }
  // Fetches what would have been mailed, with `which` being "verificationToken" or "resetToken".
  // The address goes into the query unescaped, so use plain ones without "+" or "&". A field that
  // is not a string makes get() throw, which fails the test.
  std::string tokenOf(const std::string& email, const char* which) {
    return backend->get("/__dev/auth/tokens?email=" + email)[which].get<std::string>();
  }

  static inline DevBackend* backend = nullptr;
  std::shared_ptr<FakeDevice> device;
  std::unique_ptr<ApiClient> api;
  std::shared_ptr<AuthService> service;
};

TEST_F(AccountsBackend, RegisterVerifyEditAndSignOut) {
  const std::string email = "neu@sorvani.test";
  // The blanks around the address and names are deliberate: the checks below expect "Nora", not "
  // Nora ".
  runUntilDone(service->registerAccount(" " + email + " ", " Nora ", " Neu ", "Start1!pw", "+49 1234"));
  auto body = backend->requests("/api/auth/register").back()["body"];
  EXPECT_EQ(body["firstName"], "Nora");
  // The test passes no level, so "B1" is filled in below it; the phone number is passed but must
  // not be sent.
  EXPECT_EQ(body["level"], "B1");
  EXPECT_FALSE(body.contains("phone"));
  // Registering alone stores no session; that comes with the verification below.
  EXPECT_FALSE(runUntilDone(service->isLoggedIn()));

  // Not verified yet: the sign-in is refused with its own key.
  EXPECT_EQ(failureOf([&]() -> async::Task<void> { co_await service->login(email, "Start1!pw"); }),
            "AuthException:authEmailNotVerified");

  auto user = runUntilDone(service->verifyEmailWithToken(tokenOf(email, "verificationToken")));
  EXPECT_EQ(user.email, email);
  EXPECT_TRUE(user.emailVerified);
  EXPECT_TRUE(runUntilDone(service->isLoggedIn()));
  // The user record is stored as JSON text, so it is parsed before comparing. The same check after
  // updateProfile() shows that the stored copy follows the change and not just the returned user.
  EXPECT_EQ(nlohmann::json::parse(device->secure["user_data"])["firstName"], "Nora");

  user = runUntilDone(service->updateProfile(" Nina ", " Neu "));
  EXPECT_EQ(user.firstName, "Nina");
  EXPECT_EQ(nlohmann::json::parse(device->secure["user_data"])["firstName"], "Nina");

  // Signing out: the server is told with the refresh token, then the way out clears the device.
  auto refresh = device->secure["refresh_token"];
  // Ending the session here runs a default SessionLocalWipe and clears the fake device instead of
  // real storage. The lambda captures the fixture, which outlives this local session.
  sorvani::testing::TestAppSession session({sessionLocalWipeProvider.overrideWithValue(SessionLocalWipe{}),
                                            sessionCredentialsClearProvider.overrideWithValue(
                                                SessionCredentialsClear([this] { return device->clearUserData(); }))});
  // This has to run before endSession(), because the request needs the refresh token that
  // endSession() clears.
  runUntilDone(service->logout());
  EXPECT_EQ(backend->requests("/api/auth/logout").back()["body"]["refreshToken"], refresh);
  runUntilDone(endSession(session.container(), SessionEndReason::signedOut));
  EXPECT_TRUE(device->secure.empty());
  EXPECT_FALSE(runUntilDone(service->isLoggedIn()));
}

TEST_F(AccountsBackend, RefusalsArriveWithTheirKeys) {
  EXPECT_EQ(failureOf([&]() -> async::Task<void> { co_await service->login("demo@sorvani.test", "wrong"); }),
            "AuthException:authInvalidCredentials");
  EXPECT_EQ(failureOf([&]() -> async::Task<void> { co_await service->verifyEmailWithToken("verify_nope"); }),
            "AuthException:authInvalidToken");
  EXPECT_EQ(failureOf([&]() -> async::Task<void> { co_await service->resetPassword("reset_nope", "New1!pass"); }),
            "AuthException:authInvalidResetToken");

  // The password changes below need a signed-in user, whereas the three refusals above are checked
  // without one.
  runUntilDone(service->login("demo@sorvani.test", "Demo1234!"));
  EXPECT_EQ(failureOf([&]() -> async::Task<void> { co_await service->changePassword("wrong", "Other1!pw"); }),
            "AuthException:settingsInvalidCurrentPassword");
  EXPECT_TRUE(runUntilDone(service->isLoggedIn()));  // a wrong current password is no sign-out
  // The client must not take the refused password for an expired token: a count of 0 shows it
  // attempted no renewal.
  EXPECT_EQ(backend->get("/__dev/counters")["refresh"], 0);
  EXPECT_EQ(failureOf([&]() -> async::Task<void> { co_await service->changePassword("Demo1234!", "Demo1234!"); }),
            "AuthException:authSamePassword");
  EXPECT_EQ(failureOf([&]() -> async::Task<void> { co_await service->changePassword("Demo1234!", "short"); }),
            "AuthException:validationPasswordMinEight");
  // Unlike addresses and names, a password is not trimmed: the sign-in below repeats the blanks on
  // both sides.
  runUntilDone(service->changePassword("Demo1234!", " Other1!pw "));
  runUntilDone(service->logout());
  runUntilDone(service->login("demo@sorvani.test", " Other1!pw "));  // blanks are part of it
}

// A taken address must arrive with its key, not as the generic data-validation text.
TEST_F(AccountsBackend, RegisteringATakenAddressShowsItsKeyText) {
  // Left unverified on purpose, for the second case in the table.
  runUntilDone(service->registerAccount("frisch@sorvani.test", "Fritz", "Frisch", "Start1!pw", "+49 1234"));
  struct Case {
    const char* name;
    const char* email;  // taken: the demo account (verified) and the one registered above (not yet)
    const char* lang;
    const char* text;
  } cases[] = {
      {"verified, other case and blanks", " Demo@Sorvani.test ", "en", "This email is already verified. Sign in."},
      {"not yet verified", "frisch@sorvani.test", "de",
       "Diese E-Mail ist bereits bestätigt. Bitte melden Sie sich an."},
  };
  // Each case is tried twice: first through the service, where the key must arrive, then through
  // the form's notifier, where that key must have become text in the screen's language.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureOf([&]() -> async::Task<void> {
                co_await service->registerAccount(c.email, "Eva", "Zweit", "Start1!pw", "+49 1234");
              }),
              "AuthException:authEmailAlreadyVerified");

    // A new container per case gives an empty form state, so no error from the previous case can
    // satisfy the checks.
    container::Container ctr{{authServiceProvider.overrideWithValue(service)}};
    auto screen = std::make_shared<FakeScreen>(c.lang);
    auto& n = ctr.read(registerStateProvider.notifier());
    n.updateFirstName("Eva");
    n.updateLastName("Zweit");
    n.updateEmail(c.email);
    n.updatePhone("+49 1234");
    n.updatePassword("Start1!pw");
    n.updateConfirmPassword("Start1!pw");
    runUntilDone(n.submit(screen));
    // An assertion and not an expectation, since errors[0] on an empty list would be undefined
    // behaviour.
    ASSERT_EQ(screen->errors.size(), 1u);
    EXPECT_EQ(screen->errors[0], c.text);
    auto state = ctr.read(registerStateProvider);
    EXPECT_FALSE(state.emailSent);
    EXPECT_FALSE(state.isLoading);
    EXPECT_EQ(state.errorMessage, std::optional<std::string>(c.text));
  }
  // The refusals created nothing: the first account can still be verified and signed in.
  runUntilDone(service->verifyEmailWithToken(tokenOf("frisch@sorvani.test", "verificationToken")));
  EXPECT_TRUE(runUntilDone(service->isLoggedIn()));
}

// The reset itself signs the user in. Signing out and in again then proves that the server took
// the new password, which the session from the reset alone would not show.
TEST_F(AccountsBackend, ForgottenPasswordCodeSignsIn) {
  runUntilDone(service->requestPasswordReset(" demo@sorvani.test "));
  auto user = runUntilDone(service->resetPassword(tokenOf("demo@sorvani.test", "resetToken"), "Fresh1!pw"));
  EXPECT_EQ(user.email, "demo@sorvani.test");
  EXPECT_TRUE(runUntilDone(service->isLoggedIn()));
  runUntilDone(service->logout());
  runUntilDone(service->login("demo@sorvani.test", "Fresh1!pw"));
}

TEST_F(AccountsBackend, RateLimitedSignInShowsItsText) {
  // Makes one sign-in request answer 429. The credentials below are right, so the limit is the
  // sole reason for the refusal.
  backend->fault({{"path", "/api/auth/login"}, {"status", 429}, {"times", 1}});
  container::Container c{
      {authServiceProvider.overrideWithValue(service), authDeviceSessionProvider.overrideWithValue(device)}};
  auto screen = std::make_shared<FakeScreen>("en");
  auto& n = c.read(loginStateProvider.notifier());
  n.updateIdentifier("demo@sorvani.test");
  n.updatePasswordField("Demo1234!");
  EXPECT_FALSE(runUntilDone(n.submitLogin(screen)));
  ASSERT_EQ(screen->errors.size(), 1u);
  EXPECT_EQ(screen->errors[0], "You’ve tried to sign in too many times. Wait a few minutes, then try again.");
}

// Modules stop their work on the session events: a sign-out, a session the server revoked
// and a sign-in of another learner each reach every subscriber exactly once, however many
// requests fail with the revoked session.
TEST_F(AccountsBackend, EachSessionChangeRunsEverySubscriberOnce) {
  sorvani::testing::TestAppSession session({sessionLocalWipeProvider.overrideWithValue(SessionLocalWipe{}),
                                            sessionCredentialsClearProvider.overrideWithValue(
                                                SessionCredentialsClear([this] { return device->clearUserData(); }))});
  constexpr int kSubscribers = 3;
  // Sized before anyone subscribes, as the callbacks index into it by reference. It is also
  // declared before subs, so it is destroyed after the subscriptions.
  std::vector<std::vector<std::string>> seen(kSubscribers);
  std::vector<async::Subscription> subs;
  for (int i = 0; i < kSubscribers; ++i) {
    subs.push_back(session.events().subscribe([&seen, i](const SessionEvent& e) {
      std::string s = sessionEventKindName(e.kind);
      // Just the ended event gets its reason appended, as in "ended:revoked"; others stay bare, as
      // in "established".
      if (e.kind == SessionEventKind::ended) s += std::string(":") + sessionEndReasonName(e.reason);
      seen[i].push_back(s);
    }));
  }
  // Compares the whole list, so a missing, repeated or misordered event fails, then clears it so
  // that the next step sees its own events alone.
  auto expectEach = [&](const std::vector<std::string>& want, const char* step) {
    for (int i = 0; i < kSubscribers; ++i) EXPECT_EQ(seen[i], want) << step << ", subscriber " << i;
    for (auto& s : seen) s.clear();
  };
  container::Container c{
      {authServiceProvider.overrideWithValue(service), authDeviceSessionProvider.overrideWithValue(device)}};
  auto screen = std::make_shared<FakeScreen>("de");
  auto signIn = [&](const std::string& email, const std::string& password) {
    auto& n = c.read(loginStateProvider.notifier());
    n.updateIdentifier(email);
    n.updatePasswordField(password);
    ASSERT_TRUE(runUntilDone(n.submitLogin(screen)));
  };
  // Created as already verified, so this learner can sign in without following a mailed link.
  backend->post("/__dev/users", {{"email", "zweit@sorvani.test"},
                                 {"password", "Zweit1!pw"},
                                 {"firstName", "Zora"},
                                 {"lastName", "Zweit"},
                                 {"level", "B1"},
                                 {"emailVerified", true}});

  signIn("demo@sorvani.test", "Demo1234!");
  expectEach({"established"}, "first sign-in");

  // Signing out as the settings page does: the server, then the way out.
  runUntilDone(c.read(loginStateProvider.notifier()).logout());
  // The expected single event covers both calls together: logout() and endSession() must not each
  // announce an end.
  runUntilDone(endSession(session.container(), SessionEndReason::signedOut));
  expectEach({"ended:signedOut"}, "sign-out");

  // The sign-out in between does not hide the change of learner: "userChanged" still follows
  // "established", while the very first sign-in had nobody to differ from.
  signIn("zweit@sorvani.test", "Zweit1!pw");
  expectEach({"established", "userChanged"}, "another learner");

  // Another device took the session: two requests fail with it, the session ends once.
  backend->post("/__dev/sessions/revoke", {{"email", "zweit@sorvani.test"}});
  int finished = 0;
  // Takes its pointers as parameters because those are copied into the coroutine frame, while
  // captures would stay in the lambda object. Failure is expected, so it is swallowed and the call
  // counted either way.
  auto call = [](http::HttpClient* client, int* finished) -> async::Task<void> {
    try {
      co_await client->get("/__dev/whoami");
    } catch (...) {
    }
    ++*finished;
  };
  // Both requests are started before the wait below, so neither depends on the other having
  // finished.
  async::spawn(call(api->client().get(), &finished));
  async::spawn(call(api->client().get(), &finished));
  ASSERT_TRUE(async::runUntil([&] { return finished == 2; }));
  // Lets work still queued after the two failures run, so that a late second "ended" would be seen
  // by the comparison.
  async::drainPending();
  // Nothing here calls endSession(): the refused requests alone must end the session and clear the
  // device.
  expectEach({"ended:revoked"}, "revoked");
  EXPECT_TRUE(device->secure.empty());
}

// Every account body reaches the server with its keys in the order the API gives them (the
// raw text on the wire, not a parsed map).
TEST(AccountBodiesOnTheWire, KeepTheirKeyOrder) {
  sorvani::testing::LoopbackServer server;
  server.on("/api/auth", [](sorvani::testing::Exchange& x) { x.reply(200, nlohmann::json::object()); });
  ApiClient api(server.baseUrl(), std::make_shared<DeviceTokenStore>(std::make_shared<FakeDevice>()));
  // Uses the repository directly, so the device id is the "dev" given in each call and no stored
  // session is needed.
  AuthRepositoryImpl repo(api.client());
  struct Case {
    const char* path;
    std::function<async::Task<void>()> call;
    // Compared as text because nlohmann::json sorts object keys by default: a parsed login body
    // would read deviceId, email, password and hide the order sent, which is email, password,
    // deviceId.
    const char* body;
  } cases[] = {
      {"/api/auth/login", [&]() -> async::Task<void> { co_await repo.login("dev", "a@b.de", "pw"); },
       R"({"email":"a@b.de","password":"pw","deviceId":"dev"})"},
      {"/api/auth/verify-email", [&]() -> async::Task<void> { co_await repo.verifyEmail("dev", "tok"); },
       R"({"token":"tok","deviceId":"dev"})"},
      {"/api/auth/reset-password", [&]() -> async::Task<void> { co_await repo.resetPassword("dev", "tok", "New1!pw"); },
       R"({"token":"tok","newPassword":"New1!pw","deviceId":"dev"})"},
      {"/api/auth/register",
       [&]() -> async::Task<void> { co_await repo.registerAccount("a@b.de", "Nora", "Neu", "B1", "Start1!pw"); },
       R"({"firstName":"Nora","lastName":"Neu","email":"a@b.de","password":"Start1!pw","level":"B1"})"},
      {"/api/auth/change-password", [&]() -> async::Task<void> { co_await repo.changePassword("Old1!pw", "New1!pw"); },
       R"({"currentPassword":"Old1!pw","newPassword":"New1!pw"})"},
      {"/api/auth/profile", [&]() -> async::Task<void> { co_await repo.updateProfile("Nora", "Neu"); },
       R"({"firstName":"Nora","lastName":"Neu"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Forgets the earlier cases' calls, so the count of one below speaks for this case alone.
    server.clearCalls();
    runUntilDone(c.call());
    auto calls = server.callsTo(c.path);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, c.body);
  }
}

}  // namespace
}  // namespace sorvani::app
