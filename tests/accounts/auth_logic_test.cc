// The account layer against fakes: the auth payload mapper, AuthService with its error
// conversion table, the sign-in state holders with their failure table, and the settings'
// profile and password holders.

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "account_fakes.h"
#include "app/network/network_exceptions.h"
#include "app/ui/account/auth_providers.h"
#include "app/ui/account/auth_token_response_mapper.h"
#include "app/ui/account/auth_session_navigation.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/features/settings/domain/settings_providers.h"
#include "sorvani/async/run.h"
#include "support/app_session.h"

namespace sorvani::app {
namespace {

using namespace testing;
using sorvani::async::runUntilDone;

// What a failure turned into: the class name and, for an AuthException, its key.
std::string describe(std::exception_ptr e) {
  // The exception is thrown again so that the handlers can sort it by type. The first matching
  // handler wins, so a type derived from a later handler's type has to stand above it;
  // std::exception comes last for that reason. The pointer must not be null, which
  // std::rethrow_exception requires, so callers pass std::current_exception() from inside a catch
  // block.
  try {
    std::rethrow_exception(e);
  } catch (const http::HttpError& t) {
    // Stays "none" when the transport error carries no inner exception; transport(nullptr) in the
    // conversion table expects exactly "HttpError(none)".
    std::string inner = "none";
    // An HttpError may come without an inner exception, and rethrowing a null pointer is undefined
    // behaviour.
    if (t.error) {
      try {
        std::rethrow_exception(t.error);
      } catch (const NetworkException& n) {
        inner = n.typeName();
      } catch (...) {
        inner = "other";
      }
    }
    return "HttpError(" + inner + ")";
  } catch (const AuthException& a) {
    // A missing key prints as "-", which keeps "AuthException:-" apart from "AuthException:", the
    // result for a key that is present but empty.
    return std::string("AuthException:") + a.messageKey().value_or("-");
  } catch (const NetworkException& n) {
    return n.typeName();
  } catch (const std::exception&) {
    return "std::exception";
  }
}

// ---- mapper --------------------------------------------------------------------------------

TEST(AuthTokenResponseMapper, BuildsTheStoredRecordInItsOrder) {
  // The payload holds both objects to show that "student" wins over "user": the id has to be "s1".
  // It also leaves fields out on purpose, so lastName, role, course and emailVerified must come
  // from the mapper's defaults, with course taking its value from level.
  nlohmann::json p = {{"accessToken", "a"},
                      {"refreshToken", "r"},
                      {"user", {{"id", "ignored"}}},
                      {"student", {{"id", "s1"}, {"email", "x@y.de"}, {"firstName", 42}, {"level", "B1"}}}};
  // Comparing the whole text rather than parsed JSON also pins the order of the keys. The number
  // 42 has to arrive as the text "42".
  EXPECT_EQ(AuthTokenResponseMapper::userDataJsonFromAuthPayload(p),
            R"({"id":"s1","email":"x@y.de","firstName":"42","lastName":"","role":"student",)"
            R"("course":"B1","level":"B1","emailVerified":false})");
  // The typed route over the same payload has to agree with the text above, defaults included.
  auto u = AuthTokenResponseMapper::userFromAuthPayload(p);
  EXPECT_EQ(u.id, "s1");
  EXPECT_EQ(u.role, "student");
  EXPECT_EQ(u.course, "B1");
  // Neither course nor level: both null.
  nlohmann::json bare = {{"user", {{"id", "u"}}}};
  // With no "student" object the mapper has to accept "user" instead. Searching for a fragment
  // leaves the other defaulted fields out of this check.
  EXPECT_NE(AuthTokenResponseMapper::userDataJsonFromAuthPayload(bare).find(R"("course":null,"level":null)"),
            std::string::npos);
}

// Two kinds of strictness meet here. A wrong type is refused wherever a field is read as text or
// flag, while a missing token is refused only by the function that starts a session.
TEST(AuthTokenResponseMapper, RefusesFieldsOfTheWrongTypeAndMissingTokens) {
  // A numeric id is refused although a numeric firstName is turned into text in the test above, so
  // the conversion must not be widened to the other fields. The last row replaces the whole object
  // by a string.
  const nlohmann::json bad[] = {
      {{"student", {{"id", 7}}}},
      {{"student", {{"emailVerified", "yes"}}}},
      {{"student", {{"role", nullptr}, {"course", 1}}}},
      {{"student", "not an object"}},
  };
  for (const auto& p : bad)
    EXPECT_THROW(AuthTokenResponseMapper::userDataJsonFromAuthPayload(p), AuthPayloadFormatError) << p;
  // An absent token is the empty text; only an answer that starts a session needs both.
  const nlohmann::json noSession[] = {nullptr, {{"accessToken", "a"}}, {{"accessToken", ""}, {"refreshToken", "r"}}};
  // The same payload goes through both functions: the lenient one must return, the strict one must
  // throw. The rows are a null payload, a missing refresh token, and an empty access token beside
  // a valid refresh token.
  for (const auto& p : noSession) {
    EXPECT_NO_THROW(AuthTokenResponseMapper::tokensFromAuthPayload(p)) << p;
    EXPECT_THROW(AuthTokenResponseMapper::sessionTokensFromAuthPayload(p), AuthPayloadWithoutSession) << p;
  }
  EXPECT_EQ(AuthTokenResponseMapper::tokensFromAuthPayload({{"accessToken", "a"}}).refreshToken, "");
  const nlohmann::json wrongType = {{"accessToken", 5}, {"refreshToken", "r"}};
  // One malformed payload gives two different errors. Asked for plain tokens, the mapper reports
  // the format; asked for a session, it reports that there is none, so a caller that signs in has
  // a single error to catch for both cases.
  EXPECT_THROW(AuthTokenResponseMapper::tokensFromAuthPayload(wrongType), AuthPayloadFormatError);
  EXPECT_THROW(AuthTokenResponseMapper::sessionTokensFromAuthPayload(wrongType), AuthPayloadWithoutSession);
}

// ---- service -------------------------------------------------------------------------------

struct ServiceFixture : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so nothing queued or logged here reaches the
  // next one. The fakes must stay declared above the service, because members are initialized in
  // declaration order and the service is built from them. Sharing the pointers lets a test change
  // the fakes after that.
  std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
  std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
  AuthService service{repo, device};
};

TEST_F(ServiceFixture, SignInWipesThenStoresTheSessionWithTheDeviceId) {
  auto user = runUntilDone(service.login("a@b.de", " pw with blanks "));
  EXPECT_EQ(user.id, "u9");
  // The device id goes first, then the identifier and the password. The blanks around the password
  // must survive, since they can be part of it.
  EXPECT_EQ(repo->calls[0].args, (std::vector<std::string>{"dev123", "a@b.de", " pw with blanks "}));
  // The order is the point: the wipe has to come before the save, or it would remove the session
  // just stored. Comparing the full log also rules out a second wipe or save.
  EXPECT_EQ(device->log, (std::vector<std::string>{"deviceId", "wipe", "save"}));
  EXPECT_EQ(device->secure["user_token"], "at1");
  EXPECT_EQ(device->secure["user_role"], "student");
  EXPECT_TRUE(runUntilDone(service.isLoggedIn()));
}

TEST_F(ServiceFixture, TheSignInCheckTakesWhatTheDeviceKnowsWithoutWaiting) {
  // The store says otherwise: only an unknown state sends the check to it.
  for (bool known : {true, false}) {
    // The store is set to contradict the device: with known = true the token is empty, with known
    // = false it is "stored". An answer taken from the wrong source therefore shows up in both
    // rounds.
    device->secure["auth_token"] = known ? "" : "stored";
    device->known = known;
    // The answer starts as the opposite of what is expected, so a result that was never written
    // cannot pass by chance.
    bool answered = false, answer = !known;
    // The lambda captures nothing and takes pointers as parameters, because a coroutine copies its
    // parameters into its frame, while captures would stay in this temporary closure and be gone
    // after a suspension.
    async::spawn([](AuthService* s, bool* answer, bool* answered) -> async::Task<void> {
      *answer = co_await s->isLoggedIn();
      *answered = true;
    }(&service, &answer, &answered));
    // No loop has been run since the spawn, so the flag can be set only if the check finished
    // without suspending.
    EXPECT_TRUE(answered) << "answered before the loop turns";
    EXPECT_EQ(answer, known);
    // With the state unknown the check must fall back to the store, which was set to the opposite.
    // For known = true the token is empty, so the expected answer turns to false.
    device->known.reset();
    EXPECT_EQ(runUntilDone(service.isLoggedIn()), !known);
  }
}

TEST_F(ServiceFixture, AnAnswerWithoutBothTokensIsAFailedSignInAndWipesNothing) {
  // The three answers are no payload at all, an empty refresh token and an empty access token, so
  // either token missing on its own is enough for a refusal.
  for (auto answer : {nlohmann::json(nullptr), payload("at", ""), payload("", "rt")}) {
    // The rounds share one fixture, and the comparison of the log below is meant for the current
    // attempt alone.
    device->log.clear();
    repo->answers["login"] = answer;
    try {
      runUntilDone(service.login("a@b.de", "pw"));
      // ADD_FAILURE records the failure without leaving the test, so the remaining answers are
      // still tried.
      ADD_FAILURE() << "accepted " << answer;
    } catch (...) {
      // The server's fault, not the learner's identifier or password.
      EXPECT_EQ(describe(std::current_exception()), "AuthException:authServerAnswerInvalid");
    }
    // Reading the device id is the only step allowed. The tokens have to be checked before the
    // wipe, otherwise a bad answer would cost the user a session that was still stored.
    EXPECT_EQ(device->log, std::vector<std::string>{"deviceId"});
    EXPECT_FALSE(runUntilDone(service.isLoggedIn()));
  }
}

// Verification and reset sign in as well: without both tokens they are refused. Profile
// and password answers are stored as they come, tokens or not.
TEST_F(ServiceFixture, WhichAnswersNeedBothTokens) {
  using Op = std::function<async::Task<void>()>;
  struct Case {
    const char* repoOp;
    // Each operation is a function that makes its task when called, so the row's answer can be put
    // in place first. The lambdas are coroutines with captures, so they must outlive their tasks;
    // the table keeps them until the loop ends.
    Op op;
    const char* refusedAs;  // nullptr: stored
  } cases[] = {
      {"verifyEmail", [&]() -> async::Task<void> { co_await service.verifyEmailWithToken("t"); },
       "AuthException:authServerAnswerInvalid"},
      {"reset", [&]() -> async::Task<void> { co_await service.resetPassword("t", "New1!pass"); },
       "AuthException:authServerAnswerInvalid"},
      {"changePassword", [&]() -> async::Task<void> { co_await service.changePassword("c", "New1!pass"); }, nullptr},
      {"updateProfile", [&]() -> async::Task<void> { co_await service.updateProfile("Ann", "Lee"); }, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.repoOp);
    // The rows run on one device, so values stored by an earlier row would spoil the check that a
    // refused answer leaves nothing behind.
    device->secure.clear();
    // The answer has a valid user but no tokens, which makes the missing tokens the one possible
    // ground for refusal.
    repo->answers[c.repoOp] = nlohmann::json{{"user", {{"id", "u9"}, {"firstName", "Ann"}}}};
    // This value survives only if the call returns normally; a failure replaces it with the
    // description of the exception.
    std::string outcome = "stored";
    try {
      runUntilDone(c.op());
    } catch (...) {
      outcome = describe(std::current_exception());
    }
    if (c.refusedAs) {
      EXPECT_EQ(outcome, c.refusedAs);
      EXPECT_TRUE(device->secure.empty());
    } else {
      EXPECT_EQ(outcome, "stored");
      // A profile or password answer without tokens is accepted, and the empty tokens are not an
      // error here. The user id below shows that the record itself was written.
      EXPECT_EQ(device->secure["auth_token"], "");
      EXPECT_EQ(device->secure["refresh_token"], "");
      EXPECT_EQ(device->secure["user_id"], "u9");
    }
  }
}

TEST_F(ServiceFixture, VerificationAndResetStoreWithoutAWipe) {
  runUntilDone(service.verifyEmailWithToken("  tok  "));
  // The verification token is trimmed before it is sent, unlike the reset code and new password
  // below, which must arrive with their blanks.
  EXPECT_EQ(repo->calls.back().args[1], "tok");
  runUntilDone(service.resetPassword(" code ", " New1!pass "));
  EXPECT_EQ(repo->calls.back().args, (std::vector<std::string>{"dev123", " code ", " New1!pass "}));
  // Both calls write to the same log, so this one pass covers verification and reset together.
  for (auto& l : device->log) EXPECT_NE(l, "wipe");
}

TEST_F(ServiceFixture, RegistrationTrimsNamesAndAddressAndSendsNoPhone) {
  runUntilDone(service.registerAccount(" a@b.de ", " Ann ", " Lee ", " Pass1! ", "+49 123 456"));
  // The vector comparison checks the length too, so a phone number passed on as a sixth value
  // would fail. The test never supplies "B1"; it has to be added on the way. The password keeps
  // its blanks while the names and address lose theirs.
  EXPECT_EQ(repo->calls[0].args, (std::vector<std::string>{"a@b.de", "Ann", "Lee", "B1", " Pass1! "}));
  // Registration does not sign in, so nothing may be written to the device.
  EXPECT_TRUE(device->secure.empty());
}

// The service only tells the server; the session ends on the device through the way out,
// which the sign-out runs after it (shell_rules_test).
TEST_F(ServiceFixture, SignOutTellsTheServerAndNeverFails) {
  runUntilDone(service.logout());  // no refresh token: no request
  EXPECT_EQ(repo->count("logout"), 0);

  device->secure["refresh_token"] = "rt";
  // The request is made and fails for lack of a connection. The plain runUntilDone below is the
  // check: a failure passed on by logout would end the test.
  repo->failures["logout"].push_back(transportOf(NoInternetException()));
  runUntilDone(service.logout());
  EXPECT_EQ(repo->calls.back().args[0], "rt");
  // Neither a wipe nor a save may be logged, and the refresh token has to be there still, because
  // clearing the device belongs to a later step.
  EXPECT_TRUE(device->log.empty());
  EXPECT_EQ(device->secure.at("refresh_token"), "rt");
}

TEST_F(ServiceFixture, ConvertsFailuresByItsTable) {
  using Op = std::function<async::Task<void>()>;
  // Queues one failure for the named repository call, runs the operation and returns what came out
  // as text. A call that does not fail gives "no failure", which matches no row, so a swallowed
  // error is caught as well.
  auto run = [&](const char* repoOp, std::exception_ptr failure, Op op) {
    repo->failures[repoOp].push_back(failure);
    try {
      runUntilDone(op());
      return std::string("no failure");
    } catch (...) {
      return describe(std::current_exception());
    }
  };
  auto login = [&]() -> async::Task<void> { co_await service.login("a", "b"); };
  auto verify = [&]() -> async::Task<void> { co_await service.verifyEmailWithToken("t"); };
  auto reset = [&]() -> async::Task<void> { co_await service.resetPassword("t", "p"); };
  auto reg = [&]() -> async::Task<void> { co_await service.registerAccount("e", "f", "l", "p", ""); };
  auto change = [&]() -> async::Task<void> { co_await service.changePassword("c", "n"); };
  auto profile = [&]() -> async::Task<void> { co_await service.updateProfile("f", "l"); };
  auto forgot = [&]() -> async::Task<void> { co_await service.requestPasswordReset("e"); };
  // Rows made with direct() throw the exception itself; transportOf() wraps it in an HttpError.
  // Sign-in unwraps a rate limit or server error, so transportOf(ServerException()) comes out as
  // "ServerException". The other operations unwrap an AuthException but pass on the rest still
  // wrapped, as in "HttpError(TimeoutException)". What is neither passed on nor unwrapped becomes
  // an AuthException with the key of its own operation.
  struct Case {
    const char* repoOp;
    Op op;
    std::exception_ptr failure;
    const char* expected;
  } cases[] = {
      {"login", login, direct(AuthException("", "x")), "AuthException:x"},
      {"login", login, direct(RateLimitException()), "RateLimitException"},
      {"login", login, transportOf(ServerException()), "ServerException"},
      {"login", login, transportOf(RateLimitException()), "RateLimitException"},
      {"login", login, transport(nullptr), "HttpError(none)"},
      {"login", login, direct(std::runtime_error("x")), "AuthException:authInvalidCredentials"},
      // A device write that failed is any other failure of its call.
      {"login", login, direct(std::system_error(EROFS, std::generic_category(), "write")),
       "AuthException:authInvalidCredentials"},
      {"updateProfile", profile, direct(std::system_error(EROFS, std::generic_category(), "write")),
       "AuthException:settingsProfileSaveFailed"},
      {"login", login, direct(NotFoundException()), "AuthException:authInvalidCredentials"},
      {"verifyEmail", verify, transportOf(RateLimitException()), "HttpError(RateLimitException)"},
      {"verifyEmail", verify, transportOf(AuthException("", "authInvalidToken")), "AuthException:authInvalidToken"},
      {"verifyEmail", verify, direct(std::runtime_error("x")), "AuthException:authInvalidToken"},
      {"reset", reset, direct(ServerException()), "AuthException:authPasswordUpdateFailed"},
      {"reset", reset, transportOf(NoInternetException()), "HttpError(NoInternetException)"},
      {"register", reg, direct(std::runtime_error("x")), "AuthException:authValidationError"},
      {"register", reg, transportOf(AuthException("", "authEmailAlreadyVerified")),
       "AuthException:authEmailAlreadyVerified"},
      {"changePassword", change, direct(std::runtime_error("x")), "AuthException:settingsPasswordChangeFailed"},
      {"changePassword", change, transportOf(AuthException("", "settingsInvalidCurrentPassword")),
       "AuthException:settingsInvalidCurrentPassword"},
      {"updateProfile", profile, direct(std::runtime_error("x")), "AuthException:settingsProfileSaveFailed"},
      {"updateProfile", profile, transportOf(TimeoutException()), "HttpError(TimeoutException)"},
      {"forgot", forgot, transportOf(RateLimitException()), "HttpError(RateLimitException)"},
  };
  for (auto& c : cases) EXPECT_EQ(run(c.repoOp, c.failure, c.op), c.expected) << c.repoOp << " -> " << c.expected;
}

// ---- sign-in state holders ----------------------------------------------------------------

TEST(AuthFormFailureTable, TextAndErrorMessageOfEveryRow) {
  const auto& de = lookupAppLocalizations("de");
  // These texts are looked up by key, so rewording them does not touch the rows. The text for bad
  // credentials is spelled out instead, which pins the wording reached through the key
  // authInvalidCredentials.
  const std::string signInRate = de.text("authFormSignInRate"), retryRate = de.text("authFormRetryRate"),
                    server = de.text("authFormServerError"), network = de.text("authFormNetworkError"),
                    loginFailed = de.text("authFormLoginFailed"), resetFailed = de.text("authFormResetFailed"),
                    badCreds = "Ungültiger Identifikator oder Passwort.";
  // An empty optional means that the decision names no error message. It differs from opt(""),
  // which the rows for a NetworkException without a message expect.
  const auto kept = std::optional<std::string>();
  auto opt = [](std::string s) { return std::optional<std::string>(std::move(s)); };
  struct Case {
    AuthForm form;
    std::exception_ptr failure;
    // The text for the user depends on the form as well as the failure: NotFoundException("gone")
    // shows the general sign-in text on the sign-in form but "gone" on the reset form. For an
    // AuthException a known key decides, then its message, as "Server says" beside an unknown key,
    // then the general text.
    std::string shown;
    // Can differ from the shown text. For "Exception: boom" the sign-in form shows the general
    // text, while the error message is "boom" with the prefix removed.
    std::optional<std::string> errorMessage;
    // True where the form has no rule for the failure: an unknown exception on the forgot and
    // reset forms, and a transport error without an inner exception on sign-in. An unknown
    // exception on sign-in is not passed on.
    bool passOn;
  } cases[] = {
      {AuthForm::signIn, direct(RateLimitException()), signInRate, opt(signInRate), false},
      {AuthForm::forgotPassword, direct(RateLimitException()), retryRate, kept, false},
      {AuthForm::resetPassword, transportOf(RateLimitException()), retryRate, kept, false},
      {AuthForm::signIn, direct(ServerUnavailableException()), server, kept, false},
      {AuthForm::resetPassword, direct(ServerException()), server, kept, false},
      {AuthForm::signIn, direct(TimeoutException()), network, kept, false},
      {AuthForm::forgotPassword, direct(NoInternetException()), network, kept, false},
      {AuthForm::signIn, direct(NotFoundException("gone")), loginFailed, kept, false},
      {AuthForm::resetPassword, direct(NotFoundException("gone")), "gone", opt("gone"), false},
      {AuthForm::forgotPassword, direct(ValidationException("bad mail")), "bad mail", opt("bad mail"), false},
      {AuthForm::signIn, direct(AuthException("", "authInvalidCredentials")), badCreds, opt(badCreds), false},
      {AuthForm::signIn, direct(AuthException("", std::nullopt)), loginFailed, opt(loginFailed), false},
      {AuthForm::resetPassword, transportOf(AuthException("Server says", "noSuchKey")), "Server says",
       opt("Server says"), false},
      // A transport error with another inner exception: sign-in as the inner one...
      {AuthForm::signIn, transportOf(ServerException()), server, kept, false},
      {AuthForm::signIn, transportOf(NetworkException("Bad request.")), "Bad request.", opt("Bad request."), false},
      {AuthForm::signIn, transportOf(NetworkException()), network, opt(network), false},
      // ...the others its message or the network text.
      {AuthForm::forgotPassword, transportOf(ServerException()), network, kept, false},
      {AuthForm::forgotPassword, transportOf(ValidationException("msg")), "msg", kept, false},
      {AuthForm::signIn, direct(NetworkException("plain")), "plain", opt("plain"), false},
      // Another NetworkException on its own: its message as it stands, an empty one too.
      {AuthForm::signIn, direct(NetworkException()), "", opt(""), false},
      {AuthForm::forgotPassword, direct(NetworkException()), "", opt(""), false},
      {AuthForm::signIn, direct(std::runtime_error("Exception: boom")), loginFailed, opt("boom"), false},
      {AuthForm::forgotPassword, direct(std::runtime_error("boom")), loginFailed, kept, true},
      {AuthForm::resetPassword, direct(std::runtime_error("boom")), resetFailed, kept, true},
      {AuthForm::signIn, transport(nullptr), loginFailed, kept, true},
  };
  // Counts from zero and serves as the row's name in the messages, since several rows share a form
  // and an expected text.
  int i = 0;
  for (const auto& c : cases) {
    // The exception is first sorted into a value, then the form decides on it, so the table
    // exercises both steps together without any holder or screen.
    auto out = decideAuthFormFailure(c.form, classifyAuthFailure(c.failure), de);
    EXPECT_EQ(out.shownText, c.shown) << "row " << i;
    EXPECT_EQ(out.errorMessage, c.errorMessage) << "row " << i;
    EXPECT_EQ(out.passOn, c.passOn) << "row " << i;
    ++i;
  }
}

struct HolderFixture : ::testing::Test {
  std::shared_ptr<FakeRepository> repo = std::make_shared<FakeRepository>();
  std::shared_ptr<FakeDevice> device = std::make_shared<FakeDevice>();
  // Both overrides get the same device, so what the service stores is what the holders see. The
  // fakes have to be declared above the container, which is built from them.
  container::Container c{{authServiceProvider.overrideWithValue(std::make_shared<AuthService>(repo, device)),
                          authDeviceSessionProvider.overrideWithValue(device)}};
  std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
  std::vector<std::string> hooks;
  // The session events reach the app's container, bound here.
  sorvani::testing::TestAppSession session;
  // Declared after the session and the hooks on purpose. Members are destroyed in reverse order,
  // so the subscription goes first and its callback, which uses this, cannot run on a hooks vector
  // that is already gone.
  async::Subscription established = session.events().subscribe([this](const SessionEvent& e) {
    if (e.kind == SessionEventKind::established) hooks.push_back("established");
  });
  AuthNotifier& login() { return c.read(loginStateProvider.notifier()); }
  // The provider's state has to be taken out as a LoginState, as the forgot and reset tests do
  // with their own types; std::get throws if a variant holds another one, which fails the test.
  LoginState loginState() { return std::get<LoginState>(c.read(loginStateProvider)); }
};

TEST_F(HolderFixture, SignInTrimsTheIdentifierAndKeepsThePasswordAsTyped) {
  login().updateIdentifier("  a@b.de  ");
  login().updatePasswordField("  secret  ");
  EXPECT_TRUE(runUntilDone(login().submitLogin(screen)));
  EXPECT_EQ(repo->calls[0].args[1], "a@b.de");
  EXPECT_EQ(repo->calls[0].args[2], "  secret  ");
  EXPECT_EQ(loginState(), LoginState{});  // reset after success
  // One event, not merely at least one: a second announcement of the same session would fail here.
  EXPECT_EQ(hooks, std::vector<std::string>{"established"});
  EXPECT_EQ(screen->routes, std::vector<std::string>{"home"});
}

TEST_F(HolderFixture, BlankIdentifierNeedsNoRequestAndNoSnackBar) {
  login().updateIdentifier("   ");
  // The password is filled in, so the blank identifier is the only thing left to object to. Three
  // blanks count as empty.
  login().updatePasswordField("pw");
  EXPECT_FALSE(runUntilDone(login().submitLogin(screen)));
  // The complaint belongs to the field, so it goes into the state and not to the screen's errors.
  EXPECT_EQ(loginState().errorMessage, "Dieses Feld ist erforderlich");
  EXPECT_FALSE(loginState().isLoading);
  EXPECT_TRUE(repo->calls.empty());
  EXPECT_TRUE(screen->errors.empty());
}

TEST_F(HolderFixture, RateLimitTextsDifferBetweenSignInAndForgotPassword) {
  // The same wrapped failure is queued for both forms. The service unwraps it for sign-in and
  // hands it on wrapped for the forgot form, yet each must end at its own rate limit text.
  repo->failures["login"].push_back(transportOf(RateLimitException()));
  login().updateIdentifier("a@b.de");
  login().updatePasswordField("pw");
  EXPECT_FALSE(runUntilDone(login().submitLogin(screen)));
  EXPECT_EQ(screen->errors.back(), lookupAppLocalizations("de").text("authFormSignInRate"));
  EXPECT_FALSE(loginState().isLoading);
  EXPECT_EQ(loginState().password, "pw");  // the typed values stay

  auto& forgot = c.read(forgotPasswordStateProvider.notifier());
  repo->failures["forgot"].push_back(transportOf(RateLimitException()));
  forgot.updateForgotPasswordIdentifier("a@b.de");
  runUntilDone(forgot.submitForgotPassword(screen));
  EXPECT_EQ(screen->errors.back(), "Du hast es zu oft versucht. Warte kurz und versuche es erneut.");
}

TEST_F(HolderFixture, LeavingTheSignInPageStillStoresTheSessionButNavigatesNowhere) {
  // The gate holds the repository call open, which gives the test a moment between the request and
  // its answer in which the page can go away.
  repo->gate = std::make_shared<async::Completer<void>>();
  auto gate = repo->gate;
  login().updateIdentifier("a@b.de");
  login().updatePasswordField("pw");
  // The optional tells "not finished" from "finished with false". It is shared with the coroutine,
  // so the late write has a valid target even if the test has already ended.
  auto done = std::make_shared<std::optional<bool>>();
  async::spawn([](AuthNotifier* n, std::shared_ptr<FakeScreen> s,
                  std::shared_ptr<std::optional<bool>> out) -> async::Task<void> {
    *out = co_await n->submitLogin(s);
  }(&login(), screen, done));
  // The loop has to turn until the request has gone out; leaving the page earlier would test a
  // different moment.
  async::runUntil([&] { return !repo->calls.empty(); });
  EXPECT_TRUE(loginState().isLoading);
  // The page must go while the answer is pending. Setting this after the gate is completed and the
  // loop has run would let the navigation happen.
  screen->isMounted = false;
  gate->complete();
  async::runUntil([&] { return done->has_value(); });
  // The result is still true, because the sign-in itself succeeded. The first star follows the
  // shared pointer, the second opens the optional.
  EXPECT_TRUE(**done);
  EXPECT_EQ(device->secure["auth_token"], "at1");
  EXPECT_EQ(loginState(), LoginState{});
  // The session is stored but not announced: without the page there is neither an established
  // event nor a route.
  EXPECT_TRUE(hooks.empty());
  EXPECT_TRUE(screen->routes.empty());
}

TEST_F(HolderFixture, ForgotPasswordCanBeSentAgainAndShowsTheMailTextEachTime) {
  auto& forgot = c.read(forgotPasswordStateProvider.notifier());
  forgot.updateForgotPasswordIdentifier(" a@b.de ");
  runUntilDone(forgot.submitForgotPassword(screen));
  runUntilDone(forgot.submitForgotPassword(screen));
  // The sent flag in the state must not block a second request, and each one brings its own
  // success text.
  EXPECT_EQ(repo->count("forgot"), 2);
  EXPECT_EQ(repo->calls[0].args[0], "a@b.de");
  EXPECT_EQ(screen->successes.size(), 2u);
  EXPECT_TRUE(std::get<ForgotPasswordState>(c.read(forgotPasswordStateProvider)).isEmailSent);
}

TEST_F(HolderFixture, ResetChecksItsFieldsThenSignsIn) {
  auto& reset = c.read(resetPasswordStateProvider.notifier());
  reset.updateResetCode("code");
  reset.updateNewPassword("Secret1!");
  reset.updateConfirmPassword("secret1!");  // differs in case only
  // The comparison is case-sensitive and runs before any request, so "Secret1!" against "secret1!"
  // never reaches the repository.
  EXPECT_FALSE(runUntilDone(reset.submitResetPassword(screen)));
  EXPECT_EQ(screen->errors.back(), "Passwörter stimmen nicht überein.");
  EXPECT_TRUE(repo->calls.empty());

  reset.updateConfirmPassword("Secret1!");
  // The code and new password are not typed again; a failed check must leave them in the state for
  // this second attempt.
  EXPECT_TRUE(runUntilDone(reset.submitResetPassword(screen)));
  EXPECT_EQ(repo->calls[0].args, (std::vector<std::string>{"dev123", "code", "Secret1!"}));
  EXPECT_EQ(std::get<ResetPasswordState>(c.read(resetPasswordStateProvider)), ResetPasswordState{});
  EXPECT_EQ(screen->successes.back(), "Passwort erfolgreich zurückgesetzt.");
  EXPECT_EQ(screen->routes, std::vector<std::string>{"home"});
}

TEST_F(HolderFixture, ARefusedResetCodeShowsTheKeysTextAndKeepsTheValues) {
  auto& reset = c.read(resetPasswordStateProvider.notifier());
  // This follows the whole path of a key: the service takes the AuthException out of the transport
  // error, and the form turns its key into the text expected below.
  repo->failures["reset"].push_back(transportOf(AuthException("", "authInvalidResetToken")));
  reset.updateResetCode("nope");
  reset.updateNewPassword("Secret1!");
  reset.updateConfirmPassword("Secret1!");
  EXPECT_FALSE(runUntilDone(reset.submitResetPassword(screen)));
  EXPECT_EQ(screen->errors.back(), "Ungültiges Token.");
  auto s = std::get<ResetPasswordState>(c.read(resetPasswordStateProvider));
  EXPECT_EQ(s.token, "nope");
  EXPECT_FALSE(s.isLoading);
}

TEST_F(HolderFixture, RegistrationFailureTexts) {
  auto& reg = c.read(registerStateProvider.notifier());
  reg.updateEmail("a@b.de");
  reg.updatePassword("Secret1!");
  repo->failures["register"].push_back(transportOf(AuthException("", "authEmailAlreadyVerified")));
  runUntilDone(reg.submit(screen));
  EXPECT_EQ(screen->errors.back(), "Diese E-Mail ist bereits bestätigt. Bitte melden Sie sich an.");
  // A lost connection ends in the general registration text here, whereas the forgot-password form
  // shows the network text for it.
  repo->failures["register"].push_back(transportOf(NoInternetException()));
  runUntilDone(reg.submit(screen));
  EXPECT_EQ(screen->errors.back(), "Datenvalidierungsfehler");
  EXPECT_FALSE(c.read(registerStateProvider).isLoading);
  // Each queued failure serves one call, so the third attempt succeeds with the fields still
  // filled from the start.
  runUntilDone(reg.submit(screen));
  EXPECT_TRUE(c.read(registerStateProvider).emailSent);
  EXPECT_TRUE(c.read(registerStateProvider).password.empty());  // not kept once sent
}

TEST_F(HolderFixture, ClearSecretsDropsTheTypedPasswords) {
  login().updateIdentifier("a@b.de");
  login().updatePasswordField("pw");
  login().clearSecrets();
  // The identifier must stay, so that clearing the secrets does not empty the whole form.
  EXPECT_EQ(loginState().identifier, "a@b.de");
  EXPECT_TRUE(loginState().password.empty());
}

// ---- settings holders ------------------------------------------------------------------------

TEST_F(HolderFixture, ProfileNamesAreCheckedTrimmedAndSent) {
  // The stored user record is the source from which loadInitial fills the form, so it has to be in
  // place before the load.
  device->secure["user_data"] = R"({"id":"u9","email":"a@b.de","firstName":"Ann","lastName":"Lee"})";
  auto& p = c.read(profileEditStateProvider.notifier());
  auto sub = c.listen(profileEditStateProvider, [](auto*, auto&) {});  // the page keeps it alive
  runUntilDone(p.loadInitial());
  EXPECT_TRUE(c.read(profileEditStateProvider).initialized);
  EXPECT_EQ(c.read(profileEditStateProvider).email, "a@b.de");

  // " J" has two characters as typed but one after trimming, so the minimum of two must be checked
  // on the trimmed name.
  p.updateFirstName(" J");
  p.updateLastName("K");
  EXPECT_FALSE(runUntilDone(p.submit(screen)));
  auto s = c.read(profileEditStateProvider);
  // Both fields have to report at once; stopping at the first error would leave the second empty.
  EXPECT_EQ(s.firstNameError, "Mindestens 2 Zeichen erforderlich");
  EXPECT_EQ(s.lastNameError, "Mindestens 2 Zeichen erforderlich");
  EXPECT_TRUE(repo->calls.empty());
  p.updateFirstName("Jo");
  // Editing a field clears its own error and leaves the other's standing until that field is
  // changed.
  EXPECT_FALSE(c.read(profileEditStateProvider).firstNameError);
  EXPECT_TRUE(c.read(profileEditStateProvider).lastNameError);

  p.updateFirstName(" Jo ");
  p.updateLastName(" Ki ");
  // The first save fails and the second goes through with the same values, so a failure must keep
  // what was typed and allow another attempt.
  repo->failures["updateProfile"].push_back(transportOf(NoInternetException()));
  EXPECT_FALSE(runUntilDone(p.submit(screen)));
  EXPECT_EQ(screen->errors.back(), "Profil konnte nicht aktualisiert werden. Bitte erneut versuchen.");
  EXPECT_TRUE(runUntilDone(p.submit(screen)));
  EXPECT_EQ(repo->calls.back().args, (std::vector<std::string>{"Jo", "Ki"}));
  EXPECT_EQ(screen->successes.back(), "Profil aktualisiert");
  EXPECT_EQ(screen->routes.back(), "reglages");
}

TEST_F(HolderFixture, PasswordChangeRulesAndServerRefusals) {
  auto& n = c.read(changePasswordStateProvider.notifier());
  auto fill = [&](std::string cur, std::string next, std::string confirm) {
    n.updateCurrentPassword(cur);
    n.updateNewPassword(next);
    n.updateConfirmPassword(confirm);
  };
  // The confirmation matches, which leaves the unchanged password as the reason for the refusal.
  // No request may be made for it.
  fill("Same1!pass", "Same1!pass", "Same1!pass");
  EXPECT_FALSE(runUntilDone(n.submit(screen)));
  EXPECT_EQ(screen->errors.back(), "Das neue Passwort muss sich vom alten Passwort unterscheiden.");
  EXPECT_TRUE(repo->calls.empty());

  fill(" Old1!pass ", " New1!pass ", " New1!pass ");
  repo->failures["changePassword"].push_back(transportOf(AuthException("", "settingsInvalidCurrentPassword")));
  EXPECT_FALSE(runUntilDone(n.submit(screen)));
  EXPECT_EQ(screen->errors.back(), "Aktuelles Passwort ist falsch");
  // All blanks are sent as typed, in contrast to the profile names, which are trimmed.
  EXPECT_EQ(repo->calls.back().args, (std::vector<std::string>{" Old1!pass ", " New1!pass "}));
  EXPECT_TRUE(device->log.empty());  // no sign-out, nothing stored

  // The fields are not filled again, so this attempt and the next also show that a refusal by the
  // server keeps them.
  repo->failures["changePassword"].push_back(transportOf(NoInternetException()));
  EXPECT_FALSE(runUntilDone(n.submit(screen)));
  EXPECT_EQ(screen->errors.back(), "Passwort konnte nicht geändert werden. Bitte erneut versuchen.");

  EXPECT_TRUE(runUntilDone(n.submit(screen)));
  // Success puts the state back to its defaults, so none of the three typed passwords stays in
  // memory through it.
  EXPECT_EQ(c.read(changePasswordStateProvider), ChangePasswordState{});
  EXPECT_EQ(screen->successes.back(), "Passwort erfolgreich geändert");
}

}  // namespace
}  // namespace sorvani::app
