// The accounts screens end to end, through the app's own widgets under Xvfb, against
// tools/dev-backend, with the real secure-storage plugin on gnome-keyring: first start,
// onboarding, welcome, registration, verification, sign-in, sign-out, a wrong password,
// a revoked session and the language choice across a restart. Every form is filled and sent
// with the keyboard alone. With ACCOUNTS_SHOTS=<dir>, screenshots of the screens are saved.

#include <gtest/gtest.h>

#include "support/key_events.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtkmm.h>

#include "app/l10n/locale_provider.h"
#include "app/network/api_client.h"
#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "app/storage/vx_secure_storage.h"
#include "app/entry.h"
#include "app/features/auth/accounts_feature.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/features/onboarding/domain/app_purpose_onboarding_providers.h"
#include "app/features/onboarding/presentation/app_purpose_correction_visual.h"
#include "app/features/onboarding/presentation/app_purpose_grid_background.h"
#include "app/features/onboarding/presentation/app_purpose_modules_visual.h"
#include "app/features/onboarding/presentation/app_purpose_timer_visual.h"
#include "app/l10n/app_localizations.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_snack_bar_card.h"
#include "app/zarn_app.h"
#include "sorvani/async/run.h"
#include "sorvani/channels/channels.h"
#include "sorvani/engine/plugin_registrar.h"
#include "sorvani/plugins/secure_storage.h"
#include "sorvani/prefs/preference_store.h"
#include "sorvani/router/router_view.h"
#include "support/dev_backend.h"
#include "support/widget_finders.h"

namespace sorvani::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sorvani::testing::DevBackend;

// ---- widgets ------------------------------------------------------------------------------

// The shown widget of that name on the visible page.
using sorvani::testing::findShown;

template <class W>
W* shown(const std::string& name) {
  return sorvani::testing::findShownAs<W>(name);
}

bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit = 15s) {
  return async::runUntil(pred, limit);
}

// Runs what is pending now, boundedly: the brand animations keep the loop busy for ever.
void settle() {
  for (int i = 0; i < 200 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

// ---- keyboard ----------------------------------------------------------------------------

void sendKey(Gtk::Window& window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
  sorvani::testing::deliverKey(GTK_WIDGET(window.gobj()), keyval, state);
  settle();
}

void typeText(Gtk::Window& window, const std::string& text) {
  for (const auto& ch : Glib::ustring(text)) sendKey(window, gdk_unicode_to_keyval(ch));
}

Gtk::Widget* focused(Gtk::Window& w) { return w.get_focus(); }

// Presses Tab until the named widget has the focus (at most `limit` times).
bool tabTo(Gtk::Window& window, const std::string& name, int limit = 40) {
  for (int i = 0; i < limit; ++i) {
    if (auto* f = focused(window); f && f->get_name() == name) return true;
    sendKey(window, GDK_KEY_Tab);
  }
  auto* f = focused(window);
  if (f && f->get_name() == name) return true;
  std::string trail;
  for (int i = 0; i < 12; ++i) {
    auto* g = focused(window);
    trail += std::string(g ? g->get_name() : "(none)") + (g && g->get_is_drawable() ? "[d] " : "[hidden] ");
    sendKey(window, GDK_KEY_Tab);
  }
  ADD_FAILURE() << "focus never reached " << name << ": " << trail;
  return false;
}

// ---- the app ------------------------------------------------------------------------------

class AccountsUiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gtk_init(nullptr, nullptr);
    Gtk::Main::init_gtkmm_internals();
    // Entrances jump to their end: what the tests look at is there at once.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    dir = fs::temp_directory_path() / ("acc-ui-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    backend = new DevBackend();
    ApiClient::setInstance(new ApiClient(backend->baseUrl()));
    messenger = std::make_shared<engine::PluginBus>();
    registrar =
        sorvani_plugin_registrar_new("secure_storage", messenger, std::make_shared<engine::TextureRegistry>(), nullptr);
    secure_storage_plugin_register_with_registrar(registrar);
    channels::setDefaultPluginBus(messenger.get());
    // One preference store for the process, as in the app: the session wipe keeps the
    // handle it got first. A restart below is a new container and root over it.
    prefs = new prefs::PreferenceStore(dir / "preferences.json");
    prefs::PreferenceStore::setInstance(prefs);
  }
  static void TearDownTestSuite() {
    channels::setDefaultPluginBus(nullptr);
    delete backend;
    fs::remove_all(dir);
  }

  void SetUp() override {
    backend->reset();
    async::runUntilDone(VXSecureStorage::instance().clearUserData());
    for (const auto& key : prefs->keys()) prefs->remove(key);
    // The guided tour would start at the first sign-in; its own tests walk it.
    prefs->setBool("zarn_product_tour_auto_seen", true);
    async::runUntilDone(prefs->flush());
    start();
  }
  void TearDown() override { stop(); }

  // One start of the app: a new preference store over the same file, a new container and root.
  void start(int width = 1280, int height = 720) {
    container = std::make_unique<container::Container>(rootOverrides());
    registerAppFeatures(*container);
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    window->resize(width, height);
    root = Gtk::manage(new ZarNApp(*container));
    window->add(*root);
    window->show_all();
    ASSERT_TRUE(waitFor([] { return router::RouterView::root() && router::RouterView::root()->visiblePage(); }));
  }
  void stop() {
    ZrSnackBar::dismissCurrent();
    async::runUntilDone(prefs->flush());
    window.reset();
    settle();
    container.reset();
  }
  // What is on disk under a key of the preference file.
  nlohmann::json onDisk(const std::string& key) {
    async::runUntilDone(prefs->flush());
    std::ifstream in(dir / "preferences.json");
    auto j = nlohmann::json::parse(in, nullptr, false);
    return j.is_object() && j.contains(key) ? j[key] : nlohmann::json();
  }
  void restart() {
    stop();
    start();
  }

  router::Router& router() { return router::RouterView::root()->router(); }
  std::string location() { return router().location(); }
  bool at(const std::string& loc) {
    bool ok = waitFor([&] {
      auto* view = router::RouterView::root();
      return view && view->router().location() == loc && view->visiblePage();
    });
    if (!ok) {
      auto* view = router::RouterView::root();
      ADD_FAILURE() << "wanted " << loc << ", at " << (view ? view->router().location() : "(no router)")
                    << (view && view->visiblePage() ? " page " + std::string(view->visiblePage()->get_name()) : "");
    }
    return ok;
  }
  void click(const std::string& name) {
    auto* b = shown<Gtk::Button>(name);
    ASSERT_NE(b, nullptr) << name << " on " << location();
    b->clicked();
    settle();
  }
  std::string snackText() {
    auto* card = ZrSnackBar::current();
    return card ? card->props().message : "";
  }
  void shot(const std::string& name) {
    const char* out = std::getenv("ACCOUNTS_SHOTS");
    if (!out) return;
    async::runUntil([] { return false; }, 900ms);  // entrances finish
    auto gdkWin = window->get_window();
    auto pix = Gdk::Pixbuf::create(gdkWin, 0, 0, gdkWin->get_width(), gdkWin->get_height());
    fs::create_directories(out);
    pix->save(std::string(out) + "/" + name + ".png", "png");
  }
  void resize(int w, int h) {
    window->resize(w, h);
    async::runUntil([&] { return window->get_allocated_width() == w && window->get_allocated_height() == h; }, 3s);
    async::runUntil([] { return false; }, 300ms);
  }

  // Registers through the form with the keyboard, then follows the mailed link.
  void registerAndVerify(const std::string& email, const std::string& password) {
    if (location() != "/register") router().go("/register");
    ASSERT_TRUE(at("/register"));
    ASSERT_TRUE(tabTo(*window, "register-first-name"));
    for (auto* value : {"Kira", "Keller", email.c_str(), "+49 30 1234567", password.c_str(), password.c_str()}) {
      typeText(*window, value);
      sendKey(*window, GDK_KEY_Return);  // next field; the last one sends
    }
    ASSERT_TRUE(waitFor([] { return findShown("register-back-to-login") != nullptr; })) << "snack: " << snackText() <<
        [] {
          std::string out;
          for (auto* n : {"register-first-name", "register-last-name", "register-email", "register-phone",
                          "register-password", "register-confirm-password"}) {
            auto* e = shown<Gtk::Entry>(n);
            out += std::string(" ") + n + "=" + (e ? std::string(e->get_text()) : "(none)");
          }
          return out;
        }() << " requests " << backend->requests("/api/auth/register").size();
    auto token = backend->get("/__dev/auth/tokens?email=" + email)["verificationToken"].get<std::string>();
    router().go("/verify-email?token=" + token);
    ASSERT_TRUE(at("/home")) << backend->requests("/api/auth/verify-email").size() << " requests; "
                             << (findShown("verify-email-failed")    ? "failed view"
                                 : findShown("verify-email-invalid") ? "invalid view"
                                                                     : "verifying view");
  }
  void signOutFromSettings() {
    router().go("/reglages");
    ASSERT_TRUE(at("/reglages"));
    ASSERT_TRUE(waitFor([] { return findShown("reglages-sign-out") != nullptr; }));
    click("reglages-sign-out");
    ASSERT_TRUE(at("/"));
  }
  void signInWithKeyboard(const std::string& email, const std::string& password) {
    if (location() == "/login") {  // a fresh sign-in page, not the one still holding the last try
      router().go("/");
      ASSERT_TRUE(at("/"));
    }
    router().go("/login");
    ASSERT_TRUE(at("/login"));
    ASSERT_TRUE(tabTo(*window, "login-email"));
    typeText(*window, email);
    sendKey(*window, GDK_KEY_Return);
    ASSERT_EQ(focused(*window)->get_name(), "login-password");
    typeText(*window, password);
    sendKey(*window, GDK_KEY_Return);
  }

  static inline fs::path dir;
  static inline DevBackend* backend = nullptr;
  static inline std::shared_ptr<engine::PluginBus> messenger;
  static inline SorvaniPluginRegistrar* registrar = nullptr;
  static inline prefs::PreferenceStore* prefs = nullptr;
  std::unique_ptr<container::Container> container;
  std::unique_ptr<Gtk::Window> window;
  ZarNApp* root = nullptr;
};

TEST_F(AccountsUiTest, FromFirstStartToHomeAndBack) {
  // First start: the app-purpose slides, once.
  ASSERT_TRUE(at("/app-intro"));
  shot("onboarding-1280x720");
  auto* forward = shown<Gtk::Button>("app-intro-forward");
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(forward->get_label(), "Weiter");
  click("app-intro-dot-2");
  EXPECT_EQ(container->read(appPurposeOnboardingNotifierProvider).pageIndex, 2);
  click("app-intro-skip");
  ASSERT_TRUE(at("/"));
  EXPECT_EQ(onDisk("start_seen"), true);
  restart();
  ASSERT_TRUE(at("/"));  // seen: straight to the welcome page
  shot("welcome-1280x720");

  // Welcome -> sign-in -> registration -> verification -> home.
  click("onboarding-sign-in");
  ASSERT_TRUE(at("/login"));
  shot("sign-in-1280x720");
  click("login-create-account");
  ASSERT_TRUE(at("/register"));
  // A wide window puts the two name fields side by side.
  ASSERT_TRUE(waitFor([] {
    auto* names = shown<Gtk::Box>("register-name-fields");
    return names && names->get_orientation() == Gtk::ORIENTATION_HORIZONTAL;
  }));
  shot("registration-1280x720");
  registerAndVerify("kira@sorvani.test", "Kira2024!");

  // Sign-out returns to "/", and the forms are empty again.
  signOutFromSettings();
  EXPECT_EQ(std::get<LoginState>(container->read(loginStateProvider)), LoginState{});
  router().go("/login");
  ASSERT_TRUE(at("/login"));
  EXPECT_EQ(shown<Gtk::Entry>("login-email")->get_text(), "");
  EXPECT_EQ(shown<Gtk::Entry>("login-password")->get_text(), "");

  // A wrong password: its text, in German.
  signInWithKeyboard("kira@sorvani.test", "Falsch123!");
  ASSERT_TRUE(waitFor([&] { return !snackText().empty(); }));
  EXPECT_EQ(snackText(), "Ungültiger Identifikator oder Passwort.");
  EXPECT_EQ(location(), "/login");

  // The right one lands on "/home".
  ZrSnackBar::dismissCurrent();
  signInWithKeyboard("kira@sorvani.test", "Kira2024!");
  ASSERT_TRUE(at("/home"));

  // The server revokes the session: back to "/" with the notice.
  backend->post("/__dev/sessions/revoke", {{"email", "kira@sorvani.test"}});
  EXPECT_ANY_THROW(async::runUntilDone(ApiClient::instance().client()->get("/__dev/whoami")));
  ASSERT_TRUE(at("/"));
  EXPECT_EQ(snackText(), "Sie haben sich auf einem anderen Gerät angemeldet. Bitte melden Sie sich hier erneut an.");
  EXPECT_FALSE(async::runUntilDone(VXSecureStorage::instance().getAuthToken()).has_value());
}

TEST_F(AccountsUiTest, LanguageChosenInSettingsSurvivesARestart) {
  container->read(appPurposeOnboardingNotifierProvider.notifier());
  prefs->setBool("start_seen", true);
  signInWithKeyboard("demo@sorvani.test", "Demo1234!");
  ASSERT_TRUE(at("/home"));
  router().go("/reglages");
  ASSERT_TRUE(at("/reglages"));
  // The account tiles come once the stored user record is read, after the page shows.
  ASSERT_TRUE(waitFor([] { return findShown("reglages-language") && shown<Gtk::Button>("reglages-profile"); }));
  shot("settings-1280x720");

  // Keyboard only from the page's first control (the shell's sidebar keeps Tab to itself;
  // see the report): to the language tile, open the sheet, pick English.
  shown<Gtk::Button>("reglages-profile")->grab_focus();
  ASSERT_TRUE(tabTo(*window, "reglages-language"));
  sendKey(*window, GDK_KEY_Return);
  ASSERT_TRUE(waitFor([&] { return findShown("settings-language-sheet") != nullptr; }));
  EXPECT_EQ(std::string(focused(*window)->get_name()), "settings-language-sheet-0");  // German, the current one
  sendKey(*window, GDK_KEY_Tab);
  EXPECT_EQ(std::string(focused(*window)->get_name()), "settings-language-sheet-1");
  sendKey(*window, GDK_KEY_Return);
  ASSERT_TRUE(waitFor([&] { return container->read(localeProvider).languageCode == "en"; }));
  ASSERT_TRUE(waitFor([] {
    auto* t = shown<Gtk::Label>("reglages-language-trailing");
    return t && t->get_text() == "English";
  }));

  EXPECT_EQ(onDisk("selected_locale"), "en");
  restart();
  ASSERT_TRUE(at("/home"));  // still signed in
  ASSERT_TRUE(waitFor([&] { return container->read(localeProvider).languageCode == "en"; }));
  router().go("/reglages");
  ASSERT_TRUE(at("/reglages"));
  ASSERT_TRUE(waitFor([] {
    auto* t = shown<Gtk::Label>("reglages-language-trailing");
    return t && t->get_text() == "English";
  }));
}

TEST_F(AccountsUiTest, ResetAndProfileFormsWorkWithTheKeyboard) {
  prefs->setBool("start_seen", true);
  // Forgotten password: the code is "mailed", then typed into the reset form.
  router().go("/forgot-password");
  ASSERT_TRUE(at("/forgot-password"));
  ASSERT_TRUE(tabTo(*window, "forgot-email"));
  typeText(*window, "demo@sorvani.test");
  sendKey(*window, GDK_KEY_Return);
  ASSERT_TRUE(waitFor([&] { return !snackText().empty(); }));
  EXPECT_EQ(snackText(), "Passwort-Reset-E-Mail erfolgreich gesendet. Bitte überprüfen Sie Ihren Posteingang.");
  auto code = backend->get("/__dev/auth/tokens?email=demo@sorvani.test")["resetToken"].get<std::string>();
  router().go("/reset-password");
  ASSERT_TRUE(at("/reset-password"));
  ASSERT_TRUE(tabTo(*window, "reset-code"));
  for (auto* v : {code.c_str(), "Neu2024!x", "Neu2024!x"}) {
    typeText(*window, v);
    sendKey(*window, GDK_KEY_Return);
  }
  ASSERT_TRUE(at("/home"));

  // Profile: names changed with the keyboard, shown on the settings page afterwards.
  router().go("/reglages/profile");
  ASSERT_TRUE(at("/reglages/profile"));
  ASSERT_TRUE(waitFor([] {
    auto* e = shown<Gtk::Entry>("profile-first-name");
    return e && e->get_text() == "Dana";
  }));
  ASSERT_TRUE(tabTo(*window, "profile-first-name"));
  shown<Gtk::Entry>("profile-first-name")->set_text("");
  typeText(*window, "Doro");
  sendKey(*window, GDK_KEY_Return);
  sendKey(*window, GDK_KEY_Return);  // the last field saves
  ASSERT_TRUE(at("/reglages"));
  ASSERT_TRUE(waitFor([] {
    auto* s = shown<Gtk::Label>("reglages-profile-subtitle");
    return s && s->get_text() == "Doro Demo";
  }));

  // Password change with the keyboard; the wrong current one is refused in German.
  router().go("/reglages/change-password");
  ASSERT_TRUE(at("/reglages/change-password"));
  ASSERT_TRUE(tabTo(*window, "change-password-current"));
  for (auto* v : {"Falsch1!x", "Anders1!x", "Anders1!x"}) {
    typeText(*window, v);
    // Tab past the eye button lands on the next field; Enter chains there directly.
    sendKey(*window, GDK_KEY_Return);
  }
  ASSERT_TRUE(waitFor([&] { return snackText() == "Aktuelles Passwort ist falsch"; })) << snackText();
  EXPECT_EQ(location(), "/reglages/change-password");
}

TEST_F(AccountsUiTest, VerificationLinksWithoutOrWithAnExpiredToken) {
  prefs->setBool("start_seen", true);
  for (auto* link : {"/verify-email", "/verify-email?token="}) {
    router().go(link);
    ASSERT_TRUE(waitFor([] { return findShown("verify-email-invalid") != nullptr; })) << link;
  }
  EXPECT_TRUE(backend->requests("/api/auth/verify-email").empty());

  auto r = backend->request("POST", "/api/auth/register",
                            {{"firstName", "Ute"},
                             {"lastName", "Alt"},
                             {"email", "ute@sorvani.test"},
                             {"password", "Alt2024!x"},
                             {"level", "B1"}});
  ASSERT_EQ(r.status, 201);
  auto token = backend->get("/__dev/auth/tokens?email=ute@sorvani.test")["verificationToken"].get<std::string>();
  backend->post("/__dev/accounts/expire-codes", {{"email", "ute@sorvani.test"}});
  router().go("/verify-email?token=" + token);
  ASSERT_TRUE(waitFor([] { return findShown("verify-email-failed") != nullptr; }));
  click("verify-email-login-failed");
  ASSERT_TRUE(at("/login"));
}

TEST(AppPurposeVisuals, WithoutMotionEverythingShowsAtOnceAndStill) {
  gtk_init(nullptr, nullptr);
  Gtk::Main::init_gtkmm_internals();
  Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
  const auto& de = lookupAppLocalizations("de");
  Gtk::Window w;
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 0);
  auto* modules = Gtk::make_managed<AppPurposeModulesVisual>(de, true);
  auto* timer = Gtk::make_managed<AppPurposeTimerVisual>(de, true);
  auto* correction = Gtk::make_managed<AppPurposeCorrectionVisual>(de, true);
  box.pack_start(*modules);
  box.pack_start(*timer);
  box.pack_start(*correction);
  w.add(box);
  w.show_all();
  async::runUntil([] { return false; }, 200ms);
  EXPECT_EQ(modules->highlighted(), 0);
  EXPECT_DOUBLE_EQ(timer->ringFraction(), 0.62);
  EXPECT_EQ(timer->clockLabel(), "02:41");
  EXPECT_EQ(correction->focused(), 0);
  EXPECT_EQ(AppPurposeGridBackground::grainDotCount(1000, 700), 220);
  EXPECT_EQ(AppPurposeGridBackground::grainDotCount(400, 400), 80);
  EXPECT_EQ(AppPurposeModulesVisual::tilesPerRow(390 - 48), 4);
  EXPECT_EQ(AppPurposeModulesVisual::tilesPerRow(1000), 5);
}

TEST_F(AccountsUiTest, ScreensAtPhoneAndDesktopSizes) {
  if (!std::getenv("ACCOUNTS_SHOTS")) GTEST_SKIP() << "set ACCOUNTS_SHOTS=<dir> to take the screenshots";
  ASSERT_TRUE(at("/app-intro"));
  resize(390, 844);
  shot("onboarding-390x844");
  click("app-intro-skip");
  ASSERT_TRUE(at("/"));
  shot("welcome-390x844");
  router().go("/login");
  ASSERT_TRUE(at("/login"));
  shot("sign-in-390x844");
  router().go("/register");
  ASSERT_TRUE(at("/register"));
  shot("registration-390x844");
  resize(1280, 720);
  shot("registration-wide-1280x720");
  signInWithKeyboard("demo@sorvani.test", "Demo1234!");
  ASSERT_TRUE(at("/home"));
  router().go("/reglages");
  ASSERT_TRUE(at("/reglages"));
  shot("settings-1280x720");
  resize(390, 844);
  shot("settings-390x844");
}

// Every named route of the app's table has a page that a feature registered: the route
// table's stand-in page never shows in the app.
TEST_F(AccountsUiTest, EveryNamedRouteHasItsFeaturesPage) {
  std::vector<std::string> missing;
  std::function<void(const std::vector<router::GoRoute>&)> walk = [&](const std::vector<router::GoRoute>& routes) {
    for (const auto& r : routes) {
      if (r.name && r.builder && !PageRegistry::instance().find(*r.name)) missing.push_back(*r.name);
      walk(r.routes);
    }
  };
  for (const auto& base : container->read(appRouterProvider)->routes()) {
    if (const auto* go = std::get_if<router::GoRoute>(&base)) walk({*go});
    if (const auto* shell = std::get_if<router::StatefulShellRoute>(&base))
      for (const auto& branch : shell->branches) walk(branch.routes);
  }
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

}  // namespace
}  // namespace sorvani::app
