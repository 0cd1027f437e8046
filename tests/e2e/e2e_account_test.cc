// The accounts screens end to end through real input, in the built bundle against the dev
// back end with the real secure store on gnome-keyring: first start and the app-purpose
// slides, welcome, registration and the mailed verification link, sign-in by pointer and
// by keyboard alone, sign-out, a second start, a wrong password, a revoked session, the
// password reset and profile forms, and the language chosen in the settings across a
// restart. Screenshots go to $SORVANI_SHOTS when it is set.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

class AccountE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override { backend->reset(); }

  AppOptions options() { return {.apiBaseUrl = backend->baseUrl()}; }

  // First start: past the app-purpose slides to the welcome page, with the pointer.
  static void skipIntro(RealApp& app) {
    ASSERT_TRUE(app.waitRoute("/app-intro"));
    declineConsent(app);
    app.click("app-intro-skip");
    ASSERT_TRUE(app.waitRoute("/"));
  }

  // Everything by pointer, the sign-in button included.
  static void signInByPointer(RealApp& app, const std::string& email, const std::string& password) {
    app.click("onboarding-sign-in");
    ASSERT_TRUE(app.waitRoute("/login"));
    app.click("login-email");
    ASSERT_TRUE(app.waitFocus("login-email"));
    app.type(email);
    app.click("login-password");
    ASSERT_TRUE(app.waitFocus("login-password"));
    app.type(password);
    ASSERT_TRUE(app.waitFor([&](const AppState& s) {
      auto* e = s.find("login-email");
      return e && e->text == email;
    })) << "the typed address did not arrive";
    app.click("login-submit");
    ASSERT_TRUE(app.waitRoute("/home", 20s));
  }

  static void signOutByPointer(RealApp& app) {
    app.click("zr-sidebar-sign-out");
    ASSERT_TRUE(app.waitRoute("/", 20s));
  }

  // A German text of the app, from its l10n files.
  static std::string german(const std::string& key) {
    const char* src = std::getenv("SORVANI_SOURCE_DIR");
    std::ifstream in(std::string(src ? src : ".") + "/assets/l10n/de/accounts.json");
    auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() && j.contains(key) ? j[key].get<std::string>() : "";
  }
  static std::string textOf(const AppState& s, const std::string& id) {
    for (const auto& t : s.texts)
      if (t.id == id) return t.text;
    return "";
  }
  static std::string entryText(RealApp& app, const std::string& id) {
    auto c = app.waitControl(id);
    return c ? c->text : "(none)";
  }

  static inline DevBackend* backend = nullptr;
};

TEST_F(AccountE2eTest, FromFirstStartThroughRegistrationAndTheMailedLinkToHomeAndBack) {
  RealApp app(options());
  // First start: the app-purpose slides, once.
  ASSERT_TRUE(app.waitRoute("/app-intro"));
  declineConsent(app);
  app.shot("onboarding-1280x720");
  auto forward = app.waitControl("app-intro-forward");
  ASSERT_TRUE(forward);
  app.click("app-intro-dot-2");
  const std::string slide3 = german("appIntroSlide3Title");
  ASSERT_FALSE(slide3.empty());
  EXPECT_TRUE(app.waitFor([&](const AppState& s) {
    const Text* t = s.findText(slide3);
    return t && !t->visible.empty();
  })) << "the third dot did not show the third slide";
  app.click("app-intro-skip");
  ASSERT_TRUE(app.waitRoute("/"));
  app.restart();
  ASSERT_TRUE(app.waitRoute("/"));  // seen: straight to the welcome page

  // Welcome -> sign-in -> registration, the form filled with the keyboard.
  app.click("onboarding-sign-in");
  ASSERT_TRUE(app.waitRoute("/login"));
  app.click("login-create-account");
  ASSERT_TRUE(app.waitRoute("/register"));
  {
    // A wide window puts the two name fields side by side.
    // The page may still be settling (slide-in, font fallback), so wait for the layout.
    EXPECT_TRUE(app.waitFor([](const AppState& s) {
      const auto* first = s.find("register-first-name");
      const auto* last = s.find("register-last-name");
      return first && last && first->rect.y == last->rect.y && first->rect.x < last->rect.x;
    })) << "the name fields are not side by side";
  }
  app.shot("registration-1280x720");
  app.click("register-first-name");
  ASSERT_TRUE(app.waitFocus("register-first-name"));
  // Tab leads from each filled field to the next one, as a keyboard user fills a form.
  for (auto [value, next] : {std::pair{"Kira", "register-last-name"},
                             {"Keller", "register-email"},
                             {"kira@sorvani.test", "register-phone"},
                             {"+49 30 1234567", "register-password"}}) {
    app.type(value);
    app.tab();
    ASSERT_TRUE(app.waitFocus(next)) << "Tab after " << value << " went to "
                                     << (app.state().focus ? app.state().focus->id : "(none)");
  }
  for (const char* value : {"Kira2024!", "Kira2024!"}) {
    app.type(value);
    app.enter();  // on to the next field; the last one sends
  }
  ASSERT_TRUE(app.waitFor([](const AppState& s) { return s.find("register-back-to-login") != nullptr; }, 20s))
      << "no inbox view; snack: " << app.state().snack;
  app.shot("check-inbox-1280x720");

  // The learner opens the mailed link on this machine: the desktop starts the app with it.
  const auto token = backend->get("/__dev/auth/tokens?email=kira@sorvani.test")["verificationToken"].get<std::string>();
  app.restart({"zarn://verify-email?token=" + token});
  ASSERT_TRUE(app.waitRoute("/home", 20s));

  // Sign-out from the settings returns to "/", and the sign-in form is empty again.
  app.click("zr-sidebar-item-5");
  ASSERT_TRUE(app.waitRoute("/reglages"));
  app.click("reglages-sign-out");
  ASSERT_TRUE(app.waitRoute("/", 20s));
  app.click("onboarding-sign-in");
  ASSERT_TRUE(app.waitRoute("/login"));
  EXPECT_EQ(entryText(app, "login-email"), "");
  EXPECT_EQ(entryText(app, "login-password"), "");

  // The new account signs in; the server then revokes the session.
  app.click("login-email");
  app.type("kira@sorvani.test");
  app.enter();
  app.type("Kira2024!");
  app.enter();
  ASSERT_TRUE(app.waitRoute("/home", 20s));
  // The home page has its progress (its own request is answered) before the revoke.
  ASSERT_TRUE(app.waitFor([](const AppState& s) { return s.find("home-refresh") || s.find("home-retry"); }, 20s));
  app.waitStill();
  backend->post("/__dev/sessions/revoke", {{"email", "kira@sorvani.test"}});
  // The next request of the app meets the revoked session: a profile change is sent.
  app.click("zr-sidebar-item-5");
  ASSERT_TRUE(app.waitRoute("/reglages"));
  app.click("reglages-profile");
  ASSERT_TRUE(app.waitRoute("/reglages/profile"));
  app.click("profile-first-name");
  app.key("End");
  app.type("a");
  app.click("profile-save");
  ASSERT_TRUE(app.waitRoute("/", 20s));
  EXPECT_TRUE(app.waitFor([](const AppState& s) {
    return s.snack == "Sie haben sich auf einem anderen Gerät angemeldet. Bitte melden Sie sich hier erneut an.";
  })) << app.state().snack;
}

TEST_F(AccountE2eTest, ResetAndProfileFormsWorkWithTheKeyboardAlone) {
  auto app = startApp(*backend, Start::signedOut);
  // Forgotten password: the code is "mailed", the keyboard moves on to the have-a-code link.
  ASSERT_TRUE(app->tabTo("onboarding-sign-in"));
  app->enter();
  ASSERT_TRUE(app->waitRoute("/login"));
  ASSERT_TRUE(app->tabTo("login-forgot-password"));
  app->enter();
  ASSERT_TRUE(app->waitRoute("/forgot-password"));
  ASSERT_TRUE(app->tabTo("forgot-email"));
  app->type(kDemoEmail);
  app->enter();
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    return s.snack == "Passwort-Reset-E-Mail erfolgreich gesendet. Bitte überprüfen Sie Ihren Posteingang.";
  })) << app->state().snack;
  ASSERT_TRUE(app->waitFocus("forgot-have-code")) << "the focus did not move on to entering the code";
  app->enter();
  ASSERT_TRUE(app->waitRoute("/reset-password"));
  const auto code = backend->get("/__dev/auth/tokens?email=demo@sorvani.test")["resetToken"].get<std::string>();
  ASSERT_TRUE(app->tabTo("reset-code"));
  for (const std::string& v : {code, std::string("Neu2024!x"), std::string("Neu2024!x")}) {
    app->type(v);
    app->enter();
  }
  ASSERT_TRUE(app->waitRoute("/home", 20s));

  // Profile: the first name changed with the keyboard, shown on the settings page after.
  app->click("zr-sidebar-item-5");
  ASSERT_TRUE(app->waitRoute("/reglages"));
  app->click("reglages-profile");
  ASSERT_TRUE(app->waitRoute("/reglages/profile"));
  ASSERT_TRUE(app->waitFor([](const AppState& s) {
    auto* e = s.find("profile-first-name");
    return e && e->text == "Dana";
  }));
  ASSERT_TRUE(app->tabTo("profile-first-name"));
  app->key("ctrl+a");
  app->type("Doro");
  app->enter();
  app->enter();  // the last field saves
  ASSERT_TRUE(app->waitRoute("/reglages", 20s));
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return textOf(s, "reglages-profile-subtitle") == "Doro Demo"; }))
      << textOf(app->state(), "reglages-profile-subtitle");

  // Password change with the keyboard; a wrong current one is refused in German.
  app->click("reglages-password");
  ASSERT_TRUE(app->waitRoute("/reglages/change-password"));
  ASSERT_TRUE(app->tabTo("change-password-current"));
  for (const char* v : {"Falsch1!x", "Anders1!x", "Anders1!x"}) {
    app->type(v);
    app->enter();
  }
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return s.snack == "Aktuelles Passwort ist falsch"; }))
      << app->state().snack;
  EXPECT_EQ(app->state().route, "/reglages/change-password");
}

TEST_F(AccountE2eTest, TheLanguageChosenInTheSettingsSurvivesARestart) {
  auto app = startApp(*backend, Start::signedIn);
  app->click("zr-sidebar-item-5");
  ASSERT_TRUE(app->waitRoute("/reglages"));
  // Keyboard only from the page: to the language tile, open the sheet, pick English.
  ASSERT_TRUE(app->tabTo("reglages-language"));
  app->enter();
  ASSERT_TRUE(app->waitFocus("settings-language-sheet-0"));  // German, the current one
  app->tab();
  ASSERT_TRUE(app->waitFocus("settings-language-sheet-1"));
  app->enter();
  ASSERT_TRUE(app->waitFor([](const AppState& s) { return textOf(s, "reglages-language-trailing") == "English"; }));
  app->restart();
  ASSERT_TRUE(app->waitRoute("/home"));  // still signed in
  app->click("zr-sidebar-item-5");
  ASSERT_TRUE(app->waitRoute("/reglages"));
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return textOf(s, "reglages-language-trailing") == "English"; }));
}

// What a page says: every label shown on it (not the shell's), each once, in order.
std::set<std::string> pageTexts(const AppState& s) {
  std::set<std::string> out;
  for (const auto& t : s.texts) {
    if (t.area == "page" && !t.visible.empty() && !t.text.empty()) out.insert(t.text);
  }
  return out;
}

// The page's texts once they hold still (what the server sends has arrived).
std::set<std::string> settledTexts(RealApp& app) {
  app.waitStill();
  std::set<std::string> last = pageTexts(app.state());
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(150ms);
    auto now = pageTexts(app.state());
    if (now == last && !now.empty()) break;
    last = std::move(now);
  }
  return last;
}

std::string joined(const std::set<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += "\n  \"" + t + "\"";
  return out;
}

// A change of language reaches the pages already open, the shell and the sheet at once: each
// page then says exactly what it says when opened in that language after a restart, and back
// in German exactly what it said before.
TEST_F(AccountE2eTest, AChangeOfLanguageReachesEveryOpenPageAtOnce) {
  struct Language {
    const char* code;
    int sheetIndex;
    const char* trailing;  // the language tile's value
    const char* practice;  // the shell's practice entry
    const char* part;
    const char* start;
  };
  const Language de{"de", 0, "Deutsch", "Üben", "Teil 1", "Übung starten"};
  const Language fr{"fr", 2, "Français", "S'entraîner", "Partie 1", "Commencer l'exercice"};
  struct Pages {
    std::set<std::string> home, hub, exercise;
  };
  auto app = startApp(*backend, Start::signedIn);

  auto choose = [&](const Language& l) {
    app->click("zr-sidebar-item-5");
    ASSERT_TRUE(app->waitRoute("/reglages"));
    app->click("reglages-language");
    ASSERT_TRUE(app->waitControl("settings-language-sheet-" + std::to_string(l.sheetIndex)));
    app->click("settings-language-sheet-" + std::to_string(l.sheetIndex));
    ASSERT_TRUE(app->waitFor([&](const AppState& s) { return textOf(s, "reglages-language-trailing") == l.trailing; }));
    // The shell at once, by its own entries.
    EXPECT_TRUE(app->waitControl(l.practice)) << "the shell's practice entry in " << l.code;
  };
  auto readHome = [&] {
    app->click("zr-sidebar-item-0");
    EXPECT_TRUE(app->waitRoute("/home"));
    return settledTexts(*app);
  };
  auto readHub = [&] {
    app->click("zr-sidebar-item-1");
    EXPECT_TRUE(app->waitRoute("/ueben"));
    return settledTexts(*app);
  };
  // A reading exercise of the practice branch, reached by clicks.
  auto readExercise = [&](const Language& l) {
    for (const std::string& step : {std::string("ueben-card-lesen"), std::string(l.part),
                                    std::string("zr-mode-practice"), std::string(l.start)}) {
      EXPECT_TRUE(runStep(*app, step)) << step;
    }
    EXPECT_TRUE(app->waitFor([](const AppState& s) { return routeStarts(s, "/reading/exercise"); }))
        << app->state().route;
    return settledTexts(*app);
  };
  // Home and the hub are the pages kept open in their branches; the exercise is opened anew.
  auto walk = [&](const Language& l) {
    Pages p;
    p.home = readHome();
    p.hub = readHub();
    p.exercise = readExercise(l);
    return p;
  };

  const Pages german = walk(de);
  EXPECT_TRUE(german.hub.count("Üben")) << joined(german.hub);
  choose(fr);
  const Pages live = walk(fr);

  app->restart();
  ASSERT_TRUE(app->waitRoute("/home"));
  const Pages french = walk(fr);
  EXPECT_TRUE(french.hub.count("S'entraîner")) << joined(french.hub);
  for (const auto& [what, switched, opened] :
       {std::tuple{"home", live.home, french.home}, std::tuple{"hub", live.hub, french.hub},
        std::tuple{"exercise", live.exercise, french.exercise}}) {
    EXPECT_EQ(switched, opened) << what << " switched:" << joined(switched) << "\nopened in French:" << joined(opened);
  }

  // And back to German, from pages built in French: as they were before.
  choose(de);
  const Pages back = walk(de);
  for (const auto& [what, switched, before] :
       {std::tuple{"home", back.home, german.home}, std::tuple{"hub", back.hub, german.hub},
        std::tuple{"exercise", back.exercise, german.exercise}}) {
    EXPECT_EQ(switched, before) << what << " switched back:" << joined(switched) << "\nbefore:" << joined(before);
  }
}

TEST_F(AccountE2eTest, VerificationLinksWithoutOrWithAnExpiredToken) {
  for (const char* link : {"zarn://verify-email", "zarn://verify-email?token="}) {
    auto app = startApp(*backend, Start::signedOut, 1280, 720, {link});
    ASSERT_TRUE(app->waitRoute("/verify-email")) << link;
    EXPECT_TRUE(app->waitControl("verify-email-login-invalid")) << link;
  }
  EXPECT_TRUE(backend->requests("/api/auth/verify-email").empty());

  auto r = backend->request("POST", "/api/auth/register",
                            {{"firstName", "Ute"},
                             {"lastName", "Alt"},
                             {"email", "ute@sorvani.test"},
                             {"password", "Alt2024!x"},
                             {"level", "B1"}});
  ASSERT_EQ(r.status, 201);
  const auto token = backend->get("/__dev/auth/tokens?email=ute@sorvani.test")["verificationToken"].get<std::string>();
  backend->post("/__dev/accounts/expire-codes", {{"email", "ute@sorvani.test"}});
  auto app = startApp(*backend, Start::signedOut, 1280, 720, {"zarn://verify-email?token=" + token});
  ASSERT_TRUE(app->waitControl("verify-email-login-failed"));
  app->click("verify-email-login-failed");
  ASSERT_TRUE(app->waitRoute("/login"));
}

TEST_F(AccountE2eTest, SignInByPointerThenByKeyboardAloneThenAgainAfterSignOut) {
  RealApp app(options());
  skipIntro(app);
  app.shot("welcome-1280x720");

  // By pointer.
  signInByPointer(app, kDemoEmail, kDemoPassword);
  app.shot("home-1280x720");
  signOutByPointer(app);

  // By keyboard alone, from a new start: nothing clicked in this process.
  app.restart();
  ASSERT_TRUE(app.waitRoute("/"));
  ASSERT_TRUE(app.tabTo("onboarding-sign-in"));
  app.enter();
  ASSERT_TRUE(app.waitRoute("/login"));
  ASSERT_TRUE(app.tabTo("login-email"));
  app.type(kDemoEmail);
  app.enter();  // on to the password
  ASSERT_TRUE(app.waitFocus("login-password"));
  app.type(kDemoPassword);
  app.enter();  // sends
  ASSERT_TRUE(app.waitRoute("/home"));
  signOutByPointer(app);

  // Welcome again, and in again.
  signInByPointer(app, kDemoEmail, kDemoPassword);
}

TEST_F(AccountE2eTest, ASecondStartShowsTheWelcomePageThatStillWorks) {
  RealApp app(options());
  skipIntro(app);
  app.restart();
  ASSERT_TRUE(app.waitRoute("/"));  // the slides were seen
  signInByPointer(app, kDemoEmail, kDemoPassword);
  // Signed in across a restart.
  app.restart();
  ASSERT_TRUE(app.waitRoute("/home"));
}

TEST_F(AccountE2eTest, AWrongPasswordIsRefusedInGerman) {
  RealApp app(options());
  skipIntro(app);
  app.click("onboarding-sign-in");
  ASSERT_TRUE(app.waitRoute("/login"));
  app.click("login-email");
  app.type(kDemoEmail);
  app.key("Tab");
  app.type("Falsch123!");
  app.enter();
  ASSERT_TRUE(app.waitFor([](const AppState& s) { return !s.snack.empty(); }));
  EXPECT_EQ(app.state().snack, "Ungültiger Identifikator oder Passwort.");
  EXPECT_EQ(app.state().route, "/login");
}

TEST_F(AccountE2eTest, AVerificationLinkOnTheCommandLineSignsTheNewLearnerIn) {
  auto r = backend->request("POST", "/api/auth/register",
                            {{"firstName", "Kira"},
                             {"lastName", "Keller"},
                             {"email", "kira@sorvani.test"},
                             {"password", "Kira2024!"},
                             {"level", "B1"}});
  ASSERT_EQ(r.status, 201);
  const auto token = backend->get("/__dev/auth/tokens?email=kira@sorvani.test")["verificationToken"].get<std::string>();

  // As the desktop entry launches it for a "zarn:" link.
  AppOptions o = options();
  o.args = {"zarn://verify-email?token=" + token};
  RealApp app(o);
  ASSERT_TRUE(app.waitRoute("/home", 20s));
  EXPECT_EQ(backend->requests("/api/auth/verify-email").size(), 1u);

  // The back end's web page for the mailed link offers the same link to the app.
  auto page = backend->request("GET", "/verify-email?token=" + token);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.get<std::string>().find("href=\"zarn://verify-email?token=" + token + "\""), std::string::npos);
}

TEST_F(AccountE2eTest, AResetLinkOpensTheResetForm) {
  AppOptions o = options();
  o.args = {backend->baseUrl() + "/reset-password?token=abc"};
  RealApp app(o);
  ASSERT_TRUE(app.waitRoute("/reset-password", 20s));
  declineConsent(app);
  // Its first field takes the code from the keyboard at once.
  ASSERT_TRUE(app.tabTo("reset-code"));
  app.type("abc");
  ASSERT_TRUE(app.waitFor([](const AppState& s) {
    auto* c = s.find("reset-code");
    return c && c->text == "abc";
  }));
}

TEST_F(AccountE2eTest, TheEyeButtonIsReachedWithTabAndLeavesTypingToThePasswordField) {
  auto app = startApp(*backend, Start::signedOut);
  app->click("onboarding-sign-in");
  ASSERT_TRUE(app->waitRoute("/login"));
  app->click("login-email");
  app->type(kDemoEmail);
  app->click("login-password");
  ASSERT_TRUE(app->waitFocus("login-password"));
  app->type("Demo");
  auto shown = [](const AppState& s) {
    auto* e = s.find("login-password");
    return e && e->role == "text";  // "password text" while hidden
  };
  ASSERT_FALSE(shown(app->state()));
  // A click on the eye shows the password and leaves the typing in the field.
  app->click("zr-password-eye");
  EXPECT_TRUE(app->waitFor(shown)) << "the click did not show the password";
  EXPECT_TRUE(app->waitFocus("login-password")) << "the eye button took the focus";
  app->type("1234!");
  EXPECT_TRUE(app->waitFor([](const AppState& s) {
    auto* e = s.find("login-password");
    return e && e->text == "Demo1234!";
  })) << "typed characters were lost: "
      << entryText(*app, "login-password");
  // Tab reaches the eye, named for what it does; Space hides and shows the password.
  app->tab();
  ASSERT_TRUE(app->waitFocus("zr-password-eye"));
  EXPECT_EQ(app->state().focus->name, "Passwort verbergen");
  app->key("space");
  EXPECT_TRUE(app->waitFor([&](const AppState& s) { return !shown(s); })) << "Space on the eye did not hide it";
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return s.focus && s.focus->name == "Passwort anzeigen"; }));
  app->key("space");
  EXPECT_TRUE(app->waitFor(shown)) << "a second Space did not show it";
  // The next Tab leaves the field for the link below it; back in the field, Return sends.
  app->tab();
  EXPECT_TRUE(app->waitFocus("login-forgot-password"));
  app->shiftTab();
  ASSERT_TRUE(app->waitFocus("zr-password-eye"));
  app->shiftTab();
  ASSERT_TRUE(app->waitFocus("login-password"));
  app->enter();
  ASSERT_TRUE(app->waitRoute("/home", 20s));
}

}  // namespace
}  // namespace sorvani::testing

namespace sorvani::testing {
namespace {

// Sign-out ends the session's work: apart from its own request, nothing more goes out, not
// even the refetch of the pages it leaves (every branch of the shell was opened before).
TEST(SignOutE2eTest, NoRequestOfTheEndedSessionGoesOutAfterSignOut) {
  DevBackend backend;
  auto app = startApp(backend, Start::signedIn);
  for (const char* item : {"zr-sidebar-item-1", "zr-sidebar-item-2", "zr-sidebar-item-3", "zr-sidebar-item-4",
                           "zr-sidebar-item-5", "zr-sidebar-item-0"}) {
    app->click(item);
    app->waitStill();
  }
  app->waitFor([](const AppState&) { return false; }, 3s);
  const auto before = backend.requests().size();
  app->click("zr-sidebar-sign-out");
  ASSERT_TRUE(app->waitRoute("/", 20s));
  app->waitFor([](const AppState&) { return false; }, 5s);
  const auto all = backend.requests();
  std::string late;
  for (std::size_t i = before; i < all.size(); ++i) {
    const auto& r = all[i];
    // The sign-out's own request is the last one the session sends.
    if (r["path"] == "/api/auth/logout") continue;
    late += "\n  " + r["method"].get<std::string>() + " " + r["path"].get<std::string>();
  }
  EXPECT_TRUE(late.empty()) << "requests of the ended session after sign-out:" << late;
}

}  // namespace
}  // namespace sorvani::testing

namespace sorvani::testing {
namespace {

// At a first start the consent panel lies over the window's bottom until it is answered; the
// slides' own buttons stay above it and take the pointer: forward walks the slides, skip
// leaves them, and the panel, never touched, is still there and still unanswered. Its two
// answers lie wholly inside the window, also under the offline bar of a start without a
// connection (the bar moved the panel down by its own height), and a click declines.
// Light and dark (the theme chosen before the first start).
constexpr const char* kOfflineBanner =
    "Du bist offline – deine Antworten bleiben gespeichert und werden gesendet, sobald die Verbindung zurück ist.";

struct ConsentCase {
  WindowSize size;
  bool dark, offline;
};

void PrintTo(const ConsentCase& c, std::ostream* os) {
  *os << c.size.name << (c.dark ? " dark" : " light") << (c.offline ? " offline" : "");
}

class SlidesUnderConsentE2eTest : public ::testing::TestWithParam<ConsentCase> {};

TEST_P(SlidesUnderConsentE2eTest, ForwardAndSkipArePressableWhileThePanelShows) {
  const WindowSize size = GetParam().size;
  const bool dark = GetParam().dark;
  DevBackend backend;
  if (GetParam().offline) backend.stop();
  const auto home = std::filesystem::temp_directory_path() /
                    ("sorvani-slides-" + std::to_string(::getpid()) + "-" + size.name + (dark ? "-dark" : "-light"));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / ".local/share/sorvani");
  std::ofstream(home / ".local/share/sorvani/preferences.json")
      << (dark ? R"({"zarn_product_tour_auto_seen": true, "selected_theme_mode": "dark"})"
               : R"({"zarn_product_tour_auto_seen": true})");
  auto app = std::make_unique<RealApp>(
      AppOptions{.apiBaseUrl = backend.baseUrl(), .home = home, .width = size.width, .height = size.height});
  ASSERT_TRUE(app->waitRoute("/app-intro"));
  auto panel = [](const AppState& s) -> std::optional<Rect> {
    for (const auto& c : s.controls)
      if (c.area == "frame" && c.name == "Ablehnen") return c.rect;
    return std::nullopt;
  };
  ASSERT_TRUE(app->waitFor([&](const AppState& s) { return panel(s).has_value(); }, 10s)) << "no consent panel";
  if (GetParam().offline) {
    ASSERT_TRUE(app->waitFor([](const AppState& s) { return showsText(s, kOfflineBanner); }, 30s)) << "no offline bar";
  }
  app->waitStill();
  // Both answers inside the window's client area, whole.
  auto answersInside = [&](const AppState& s, const std::string& where) {
    for (const char* name : {"Statistiken akzeptieren", "Ablehnen"}) {
      const Control* b = nullptr;
      for (const auto& c : s.controls)
        if (c.area == "frame" && c.name == name) b = &c;
      ASSERT_TRUE(b) << name << " " << where;
      EXPECT_GE(b->rect.y, s.window.y) << name << " " << where;
      EXPECT_LE(b->rect.y + b->rect.h, s.window.y + s.window.h) << name << " reaches below the window " << where;
      EXPECT_GE(b->rect.x, s.window.x) << name << " " << where;
      EXPECT_LE(b->rect.x + b->rect.w, s.window.x + s.window.w) << name << " " << where;
    }
  };
  answersInside(app->state(), "on the slides");
  // The panel's first row is its title.
  const AppState first = app->state();
  const Text* title = first.findText("Helfen Sie uns, Sorvani zu verbessern");
  ASSERT_TRUE(title) << "no consent title";
  for (const char* id : {"app-intro-forward", "app-intro-skip"}) {
    const Control* b = first.find(id);
    ASSERT_TRUE(b) << id;
    EXPECT_LE(b->rect.y + b->rect.h, title->rect.y) << id << " lies under the consent panel";
  }
  app->shot(std::string("slides_consent_") + size.name + (dark ? "_dark" : "_light") +
            (GetParam().offline ? "_offline" : ""));

  const std::string titles[] = {"Die fünf Prüfungsteile", "Der echte Prüfungstimer", "Eine Korrektur, die erklärt",
                                "Mit einem Partner sprechen"};
  for (int i = 1; i < 4; ++i) {
    app->click("app-intro-forward");
    EXPECT_TRUE(app->waitFor(
        [&](const AppState& s) {
          // Shown. At the narrow width under the offline bar and the panel the slide has no
          // room left for its title (it lies below the slide's scrolled part): there it must
          // have slid in across the window's width.
          const Text* t = s.findText(titles[i]);
          if (!t) return false;
          if (!GetParam().offline) return !t->visible.empty();
          return t->rect.x >= s.window.x && t->rect.x + t->rect.w <= s.window.x + s.window.w;
        },
        5s))
        << "forward did not show slide " << i + 1;
    app->waitStill();
  }
  EXPECT_TRUE(panel(app->state())) << "a press meant for the slides answered the panel";
  app->click("app-intro-skip");
  ASSERT_TRUE(app->waitRoute("/"));
  EXPECT_TRUE(panel(app->state())) << "the panel went without an answer";
  app->waitStill();
  answersInside(app->state(), "on the welcome page");
  app->shot(std::string("welcome_consent_") + size.name + (dark ? "_dark" : "_light") +
            (GetParam().offline ? "_offline" : ""));
  // A real click at the decline button's centre answers, and the panel goes.
  if (auto p = panel(app->state())) app->clickAt(p->cx(), p->cy());
  EXPECT_TRUE(app->waitFor([&](const AppState& s) { return !panel(s); }, 5s)) << "the decline click did nothing";
  EXPECT_EQ(app->state().route, "/");
  app.reset();
  std::filesystem::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SlidesUnderConsentE2eTest,
    ::testing::Values(ConsentCase{kWindowSizes[0], false, false}, ConsentCase{kWindowSizes[0], true, false},
                      ConsentCase{kWindowSizes[1], false, false}, ConsentCase{kWindowSizes[1], true, false},
                      ConsentCase{kWindowSizes[0], true, true}, ConsentCase{kWindowSizes[1], false, true}),
    [](const auto& info) {
      std::string n = info.param.size.name;
      n.erase(std::remove(n.begin(), n.end(), 'x'), n.end());
      return n + (info.param.dark ? "_dark" : "_light") + (info.param.offline ? "_offline" : "");
    });

}  // namespace
}  // namespace sorvani::testing
