// The root under X: two pages open in the navigator; changing the language and the theme
// mode re-texts and re-styles both while the navigation stack stays as it was.

#include <gtest/gtest.h>

#include <filesystem>

#include <gtkmm.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/locale_provider.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/foundation/theme/theme_mode.h"
#include "app/foundation/utils/first_paint_gate.h"
#include "app/entry.h"
#include "app/features/listening/listening_module.h"
#include "app/features/reading/reading_feature.h"
#include "app/features/sprachbausteine/sprachbausteine_feature.h"
#include "app/features/writing/writing_feature.h"
#include "app/ui/account/auth_providers.h"
#include "app/ui/account/auth_session_navigation.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/zarn_app.h"
#include "sample_page.h"
#include "support/process_globals.h"
#include "support/widget_finders.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"

using namespace sorvani::app;
namespace async = sorvani::async;
namespace container = sorvani::container;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

Gdk::RGBA colorOf(Gtk::Widget& w, const char* property) {
  GdkRGBA* c = nullptr;
  auto ctx = w.get_style_context();
  gtk_style_context_get(ctx->gobj(), gtk_style_context_get_state(ctx->gobj()), property, &c, nullptr);
  Gdk::RGBA out(c, true);
  return out;
}

bool same(const Gdk::RGBA& rgba, Color c) {
  auto near = [](double a, int b) { return std::abs(a * 255 - b) < 1.5; };
  return near(rgba.get_red(), c.red()) && near(rgba.get_green(), c.green()) && near(rgba.get_blue(), c.blue());
}

template <class W>
W* find(Gtk::Widget& root, const std::string& name) {
  return sorvani::testing::findAs<W>(&root, name);
}

void idle() {
  async::runUntil([] { return false; }, 60ms);
}

// A preference store of its own, installed as the process's, and the process-wide few reset.
class AppRootTest : public sorvani::testing::ProcessGlobalsTest {
 protected:
  static void SetUpTestSuite() { sorvani::testing::initGtkOnce(); }
};

}  // namespace

// Work held for the first frame runs once the widget has been painted (not when it is only
// shown or mapped), in order; a widget never painted opens the gate at its limit.
TEST_F(AppRootTest, TheFirstPaintGateOpensAfterThePaintOrAtItsLimit) {
  Gtk::Window window;
  window.set_default_size(320, 200);
  Gtk::Label label("Erster Frame");
  window.add(label);
  label.show();
  FirstPaintGate gate(GTK_WIDGET(label.gobj()), 10s);
  std::vector<int> ran;
  int drawsBeforeOpen = 0;
  label.signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>&) {
    if (!gate.isOpen()) ++drawsBeforeOpen;
    return false;
  });
  gate.whenOpen([&] { ran.push_back(1); });
  gate.whenOpen([&] {
    ran.push_back(2);
    gate.whenOpen([&] { ran.push_back(3); });  // already open: at once
  });
  idle();
  EXPECT_TRUE(ran.empty());  // a hidden window paints nothing
  window.show();
  ASSERT_TRUE(async::runUntil([&] { return gate.isOpen(); }, 5s));
  EXPECT_GE(drawsBeforeOpen, 1);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  Gtk::Label never("nie gezeigt");
  auto started = std::chrono::steady_clock::now();
  FirstPaintGate limited(GTK_WIDGET(never.gobj()), 150ms);
  bool opened = false;
  limited.whenOpen([&] { opened = true; });
  ASSERT_TRUE(async::runUntil([&] { return opened; }, 5s));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);

  FirstPaintGate none(nullptr, 10s);
  bool atOnce = false;
  none.whenOpen([&] { atOnce = true; });
  EXPECT_TRUE(atOnce);
}

TEST_F(AppRootTest, LanguageAndThemeChangesReachEveryOpenPageAndKeepTheStack) {
  container::Container c;
  // Two pages on the navigator's stack: the first one below, the second one shown.
  Gtk::Stack* stack = nullptr;
  Gtk::Widget *page1 = nullptr, *page2 = nullptr;
  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto* app = Gtk::manage(new ZarNApp(c, [&](container::Container&, container::Watcher&) -> Gtk::Widget* {
    stack = Gtk::manage(new Gtk::Stack());
    page1 = preview::buildSamplePage(1);
    page2 = preview::buildSamplePage(2);
    stack->add(*page1, "first");
    stack->add(*page2, "second");
    return stack;
  }));
  window.add(*app);
  window.show_all();
  stack->set_visible_child("second");
  idle();

  auto* title1 = find<Gtk::Label>(*page1, "title");
  auto* title2 = find<Gtk::Label>(*page2, "title");
  auto* button2 = find<Gtk::Button>(*page2, "primary");
  ASSERT_TRUE(title1 && title2 && button2);
  EXPECT_EQ(title1->get_text(), "Teil 1");
  EXPECT_EQ(title2->get_text(), "Teil 2");
  EXPECT_EQ(window.get_title(), "Sorvani");
  EXPECT_FALSE(app->isDark());
  EXPECT_TRUE(same(colorOf(*page1, "background-color"), AppTheme::light().scaffoldBackgroundColor));
  EXPECT_TRUE(same(colorOf(*button2, "background-color"), AppTheme::light().colorScheme.primary));
  auto* navigator = app->navigator();
  int builds = app->buildCount();

  // Language: both pages re-text, the hidden one included.
  c.read(localeProvider.notifier()).changeLocale({"fr"});
  ASSERT_TRUE(async::runUntil([&] { return title2->get_text() == "Partie 2"; }));
  EXPECT_EQ(title1->get_text(), "Partie 1");
  EXPECT_EQ(button2->get_label(), "Message");
  EXPECT_EQ(find<Gtk::Label>(*page1, "subtitle")->get_text(), "Ce champ est obligatoire");
  EXPECT_GT(app->buildCount(), builds);

  // Theme mode: both pages take the dark colours after the 200 ms blend.
  int frames = 0;
  auto counting = AppThemeController::instance().onChanged([&] { ++frames; });
  c.read(themeModeProvider.notifier()).setThemeMode(ThemeMode::dark);
  ASSERT_TRUE(async::runUntil([&] { return app->isDark(); }));
  ASSERT_TRUE(async::runUntil([&] { return !AppThemeController::instance().animating(); }));
  idle();
  EXPECT_GE(frames, 2);  // blended, not switched
  EXPECT_TRUE(AppThemeController::instance().current().sameLook(AppTheme::dark()));
  for (auto* page : {page1, page2}) {
    EXPECT_TRUE(same(colorOf(*page, "background-color"), AppTheme::dark().scaffoldBackgroundColor));
  }
  EXPECT_TRUE(same(colorOf(*title1, "color"), AppTheme::dark().colorScheme.onSurface));
  // Buttons of the default theme finish their own short CSS transition.
  EXPECT_TRUE(async::runUntil([&] { return same(colorOf(*button2, "background-color"), Color(0xFF8BB4CC)); }));

  // The navigator and its stack are the ones from before both changes.
  EXPECT_EQ(app->navigator(), navigator);
  EXPECT_EQ(stack->get_visible_child(), page2);
  auto children = stack->get_children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_EQ(children[0], page1);
  EXPECT_EQ(children[1], page2);

  // Back to the system mode: a light desktop gives the light theme again.
  c.read(themeModeProvider.notifier()).setThemeMode(ThemeMode::system);
  ASSERT_TRUE(async::runUntil([&] { return !app->isDark() && !AppThemeController::instance().animating(); }));
  EXPECT_TRUE(AppThemeController::instance().current().sameLook(AppTheme::light()));
}

TEST_F(AppRootTest, SystemModeFollowsTheDesktopPreference) {
  container::Container c;
  Gtk::Window window;
  auto* app = Gtk::manage(new ZarNApp(c, [](container::Container&, container::Watcher&) -> Gtk::Widget* {
    return Gtk::manage(new Gtk::Label("page"));
  }));
  window.add(*app);
  window.show_all();
  idle();
  ASSERT_EQ(app->themeMode(), ThemeMode::system);
  auto* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  ASSERT_TRUE(async::runUntil([&] { return app->isDark(); }));
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  ASSERT_TRUE(async::runUntil([&] { return !app->isDark(); }));
  // An explicit light choice ignores the desktop.
  c.read(themeModeProvider.notifier()).setThemeMode(ThemeMode::light);
  g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  idle();
  EXPECT_FALSE(app->isDark());
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

TEST_F(AppRootTest, SessionHooksInstalledByTheRootResetPerUserState) {
  container::Container c;
  Gtk::Window window;
  auto* app = Gtk::manage(new ZarNApp(c, [](container::Container&, container::Watcher&) -> Gtk::Widget* {
    return Gtk::manage(new Gtk::Label("page"));
  }));
  window.add(*app);
  // The signed-in user is per-user state: every session change reads it anew.
  int reloads = 0;
  auto sub = c.listen(userFromSecureStorageProvider, [&](const auto*, const auto& v) { reloads += v.isLoading(); });
  // So is the last writing correction shown: the next session may show that attempt again.
  auto handled = [&c](const std::string& id) { c.read(writingCorrectionHandledAttemptIdProvider.notifier()).set(id); };
  handled("a1");
  idle();
  AuthSessionNavigation::notifySessionEstablished();
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(c.read(writingCorrectionHandledAttemptIdProvider), "");
  handled("a2");
  idle();
  c.read(sessionEventsProvider)->ended(SessionEndReason::signedOut);  // as the way out publishes it
  EXPECT_EQ(reloads, 2);
  EXPECT_EQ(c.read(writingCorrectionHandledAttemptIdProvider), "");
}

TEST_F(AppRootTest, RunAppBuildsTheRootInTheEnginesContainer) {
  Gtk::Window window;
  window.set_default_size(1280, 720);
  auto* root = Gtk::manage(new Gtk::Box());
  window.add(*root);
  window.show_all();
  runApp({"--ignored"}, GTK_CONTAINER(root->gobj()), nullptr);
  ASSERT_NE(rootContainer(), nullptr);
  auto children = root->get_children();
  ASSERT_EQ(children.size(), 1u);
  auto* app = dynamic_cast<ZarNApp*>(children[0]);
  ASSERT_NE(app, nullptr);
  EXPECT_NE(app->navigator(), nullptr);
  EXPECT_EQ(window.get_title(), "Sorvani");
  // The practice context follows the router from the start.
  idle();
  EXPECT_EQ(rootContainer()->read(practiceContextProvider), PracticeContext::module);
}

// Every text the practice template looks up for a module, under the pattern of the module's
// name or under the key the module names instead, is there in every language.
TEST(PracticeModules, EveryTemplateTextIsThereInEveryLanguage) {
  const PracticeModuleDescriptor listening = listeningModuleDescriptor();
  const PracticeModuleDescriptor* modules[] = {&readingModule(), &sprachbausteineModule(), &listening,
                                               &writingModule()};
  for (const char* language : {"de", "en", "fr"}) {
    const auto& l10n = lookupAppLocalizations(language);
    for (const auto* m : modules) {
      for (int i = 0; i <= static_cast<int>(PracticeText::leave); ++i) {
        const auto text = static_cast<PracticeText>(i);
        if (text == PracticeText::startUnderExams && !m->viewOnlyUnderExams) continue;  // never shown
        EXPECT_TRUE(l10n.has(m->textKey(text))) << language << ": " << m->textKey(text);
      }
    }
  }
}
