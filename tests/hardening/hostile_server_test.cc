// The app's HTTP client and the sign-in against a server that answers in every hostile way
// (support/hostile_server.h): no crash, no hang past the deadline, the text of the failure's
// kind, nothing stored and no credentials sent anywhere else.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "accounts/account_fakes.h"
#include "app/l10n/app_localizations.h"
#include "app/network/api_client.h"
#include "app/network/network_error_l10n.h"
#include "app/storage/device_id_storage.h"
#include "app/ui/account/auth_repository_impl.h"
#include "app/ui/account/auth_failure.h"
#include "app/features/auth/presentation/auth_notifier.h"
#include "network/memory_token_store.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"
#include "app/storage/session/session_exit.h"
#include "app/storage/session/session_wipe.h"
#include "support/app_session.h"
#include "support/hostile_server.h"
#include "support/time_scale.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;
using sorvani::testing::HostileServer;
using sorvani::testing::Hostility;

namespace {

// Short deadlines so that the slow drip (a byte every 200 ms, for over a minute) is given up
// quickly; every other setting is the app's.
struct ShortDeadline : http::Interceptor {
  async::Task<void> onRequest(http::Request r, http::RequestHandler h) override {
    r.receiveTimeout = 3000ms * sorvani::testing::timeScale();
    r.totalTimeout = 5000ms * sorvani::testing::timeScale();
    h.next(std::move(r));
    co_return;
  }
};

struct Case {
  Hostility hostility;
  // The text of a call to an API path (empty: the call succeeds, the last four are valid
  // HTTP and JSON): a cut or malformed answer and a refused redirect are mapped by their
  // kind, a plain NetworkException with the generic text.
  const char* callText;
  // What the sign-in form shows: a key, or empty for the text of a NetworkException without
  // a message of its own (shown as it stands).
  const char* signInKey;
};

const Case kCases[] = {
    {Hostility::deepNesting, "errorGeneric", ""},
    {Hostility::deepInUser, "errorGeneric", ""},
    {Hostility::deepIn401, "errorGeneric", ""},
    {Hostility::slowDrip, "errorTimeout", "authFormNetworkError"},
    {Hostility::resetConnection, "errorNoInternet", "authFormNetworkError"},
    {Hostility::redirectAway307, "errorGeneric", ""},
    {Hostility::redirectAway302, "errorGeneric", ""},
    {Hostility::redirectLoop, "errorGeneric", ""},
    {Hostility::redirectToFile, "errorGeneric", ""},
    {Hostility::htmlAsJson, "errorGeneric", ""},
    {Hostility::truncatedJson, "errorGeneric", ""},
    {Hostility::invalidUtf8, "errorGeneric", ""},
    // Within the answer bound (64 MiB): a list, read as an answer without a session.
    {Hostility::gzipBomb, "", "authServerAnswerInvalid"},
    {Hostility::hugeJson, "", "authServerAnswerInvalid"},
    {Hostility::empty200, "", "authServerAnswerInvalid"},
    {Hostility::wrongTypes, "", "authServerAnswerInvalid"},
};

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    store = std::make_shared<sorvani::testing::MemoryTokenStore>();
    store->access = "a0";
    store->refresh = "r0";
    api = std::make_unique<ApiClient>(hostile.baseUrl(), store);
    api->client()->addInterceptor(std::make_shared<ShortDeadline>());
  }
  const AppLocalizations& de() { return lookupAppLocalizations("de"); }

  std::shared_ptr<sorvani::testing::MemoryTokenStore> store;
  // A session end here wipes no local stores and clears the client's tokens.
  sorvani::testing::TestAppSession session{{sessionLocalWipeProvider.overrideWithValue(SessionLocalWipe{}),
                                            sessionCredentialsClearProvider.overrideWithValue(
                                                SessionCredentialsClear([this] { return store->clearUserData(); }))}};
  HostileServer hostile;
  std::unique_ptr<ApiClient> api;
};

}  // namespace

TEST_F(Hostile, EveryHostileAnswerFailsTheCallClearly) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(nameOf(c.hostility));
    hostile.answerWith(c.hostility);
    hostile.clearCalls();
    std::optional<http::HttpError> error;
    try {
      // A hang would end here with a test failure, not a frozen suite.
      async::runUntilDone(api->client()->get("/api/progress/me"), 60s * sorvani::testing::timeScale());
    } catch (const http::HttpError& e) {
      error = e;
    }
    const std::string expected = c.callText;
    ASSERT_EQ(error.has_value(), !expected.empty());
    if (error) {
      ASSERT_TRUE(error->error) << "no typed error inside";
      EXPECT_EQ(networkErrorToL10n(*error, de()), de().text(expected)) << error->what();
    }
    // Nothing of this request reached the other origin, its bearer token least of all.
    EXPECT_TRUE(hostile.elsewhere().calls().empty());
    EXPECT_EQ(store->access, "a0");  // no answer ends the session
  }
}

TEST_F(Hostile, SignInShowsTheTextOfItsFailureAndStoresNothing) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(nameOf(c.hostility));
    hostile.answerWith(c.hostility);
    hostile.clearCalls();
    auto device = std::make_shared<app::testing::FakeDevice>();
    AuthService service(std::make_shared<AuthRepositoryImpl>(api->client()), device);
    std::exception_ptr failure;
    try {
      async::runUntilDone(service.login("lea@sorvani.test", "Geheim-123!"), 60s * sorvani::testing::timeScale());
    } catch (...) {
      failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "the sign-in succeeded";
    auto outcome = decideAuthFormFailure(AuthForm::signIn, classifyAuthFailure(failure), de());
    ASSERT_TRUE(outcome.shownText);
    const std::string key = c.signInKey;
    EXPECT_EQ(*outcome.shownText, key.empty() ? std::string() : de().text(key));
    EXPECT_NE(*outcome.shownText, de().text("authInvalidCredentials"));
    EXPECT_TRUE(device->secure.empty()) << "a session was stored";
    // The e-mail and password never went to the other origin.
    EXPECT_TRUE(hostile.elsewhere().calls().empty());
  }
}

// A device write that fails fails the sign-in like any other failure of it, before the
// password leaves the device.
TEST_F(Hostile, SignInWithAReadOnlyDataFolderFailsAndSendsNothing) {
  namespace fs = std::filesystem;
  // A folder of its own: a stored device id left by an earlier process would skip the write.
  std::string tmpl = (fs::temp_directory_path() / "hostile-ro-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  // A store whose name leaves no room for its temporary file's suffix: every write fails,
  // even as root, while the store itself can be read.
  const std::string name = std::string(240, 'p') + ".json";
  std::optional<prefs::PreferenceStore> prefs(std::in_place, dir / name);

  struct DiskDevice : app::testing::FakeDevice {
    prefs::PreferenceStore* prefs = nullptr;
    async::Task<std::string> deviceId() override { co_return co_await DeviceIdStorage(prefs).getOrCreate(); }
  };
  auto device = std::make_shared<DiskDevice>();
  device->prefs = &*prefs;
  AuthService service(std::make_shared<AuthRepositoryImpl>(api->client()), device);
  std::exception_ptr failure;
  try {
    async::runUntilDone(service.login("lea@sorvani.test", "Geheim-123!"), 20s);
  } catch (...) {
    failure = std::current_exception();
  }
  ASSERT_TRUE(failure);
  auto outcome = decideAuthFormFailure(AuthForm::signIn, classifyAuthFailure(failure), de());
  ASSERT_TRUE(outcome.shownText);
  EXPECT_EQ(*outcome.shownText, de().text("authInvalidCredentials"));
  EXPECT_TRUE(hostile.server().calls().empty());  // the password did not leave the device
  // The store writes what is pending when it goes: let it go before the folder does.
  prefs.reset();
  fs::remove_all(dir);
}
