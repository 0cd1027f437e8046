// The shell under X: its form follows the window width, branches keep their stacks, the
// overlay sidebar closes on the back action and when the window widens, and the sidebar
// shows the learner and signs out.
#include <gtest/gtest.h>

#include "support/key_events.h"
#include <gtkmm.h>

#include "app/ui/router/app_router.h"
#include "app/ui/router/zr_router_guards.h"
#include "app/storage/session/session_events.h"
#include "app/storage/session/session_exit.h"
#include "app/storage/session/session_wipe.h"
#include "app/ui/shell/shell_services.h"
#include "app/ui/shell/zr_app_shell.h"
#include "app/models/user_model.h"
#include "app/ui/widgets/app_page_frame.h"
#include "support/widget_finders.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;
using sorvani::testing::findAs;
using sorvani::testing::findByName;
using sorvani::testing::onScreen;
using sorvani::testing::resizeAndSettle;

namespace {

std::optional<UserModel> g_user;
bool g_signedIn = true;
const container::FutureProvider<std::optional<UserModel>> testUserProvider(
    [](container::Ref&) -> async::Task<std::optional<UserModel>> { co_return g_user; });

struct Recorded {
  std::vector<std::string> tabs;
  int logouts = 0;
  int goToLogin = 0;
} g_rec;

class ShellUi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sorvani::testing::initGtkOnce(); }

  void SetUp() override {
    g_rec = {};
    g_user.reset();
    g_signedIn = true;
    ShellServices hooks;
    hooks.userProvider = &testUserProvider;
    hooks.logout = [](container::Container&) -> async::Task<void> {
      ++g_rec.logouts;
      g_signedIn = false;  // the session ends
      co_return;
    };
    hooks.logTabSelected = [](container::Container*, std::string label) -> async::Task<void> {
      g_rec.tabs.push_back(label);
      co_return;
    };
    container_ = std::make_unique<container::Container>(
        std::vector<container::Override>{routerSessionReadersProvider.overrideWithValue(
                                             {[](container::Container&) -> async::Task<bool> { co_return g_signedIn; },
                                              [](container::Container&) -> async::Task<bool> { co_return true; }}),
                                         shellServicesProvider.overrideWithValue(hooks),
                                         sessionCredentialsClearProvider.overrideWithValue(SessionCredentialsClear{}),
                                         sessionLocalWipeProvider.overrideWithValue(SessionLocalWipe{})});
    // What the root does on a session end: back to "/".
    sessionEnds_ = container_->read(sessionEventsProvider)->subscribe([](const SessionEvent& e) {
      if (e.kind != SessionEventKind::ended) return;
      ++g_rec.goToLogin;
      if (auto* r = rootRouter()) r->go("/");
    });
    router_ = std::make_unique<router::Router>(buildAppRouterConfig(container_.get()));
    window_ = std::make_unique<Gtk::Window>();
    view_ = Gtk::make_managed<router::RouterView>(*router_);
    window_->add(*view_);
    window_->set_default_size(1280, 720);
    window_->show_all();
    go("/home");
  }

  void TearDown() override {
    window_.reset();
    router_.reset();
    sessionEnds_.cancel();
    container_.reset();
  }

  void go(const std::string& location) {
    router_->go(location);
    ASSERT_TRUE(async::runUntil([&] { return !router_->navigating(); }));
    view_->syncNow();
    async::drainPending();
  }
  ZrAppShell* shell() { return findAs<ZrAppShell>(view_, "zr-app-shell"); }
  void width(int w) {
    resizeAndSettle(*window_, w, 720);
    ASSERT_TRUE(
        async::runUntil([&] { return shell() && shell()->get_allocated_width() == w; }, std::chrono::seconds(5)));
    async::drainPending();
  }
  const router::ShellEntry* shellEntry() { return router_->rootStack().back().shell(); }

  std::unique_ptr<container::Container> container_;
  async::Subscription sessionEnds_;
  std::unique_ptr<router::Router> router_;
  std::unique_ptr<Gtk::Window> window_;
  router::RouterView* view_ = nullptr;
};

TEST_F(ShellUi, FormFollowsTheWidthAcrossBothBreakpoints) {
  struct Step {
    int width;
    ShellForm form;
  };
  for (auto s :
       {Step{599, ShellForm::bottomBar}, Step{600, ShellForm::overlaySidebar}, Step{1023, ShellForm::overlaySidebar},
        Step{1024, ShellForm::fixedSidebar}, Step{1023, ShellForm::overlaySidebar}, Step{599, ShellForm::bottomBar},
        Step{1280, ShellForm::fixedSidebar}}) {
    width(s.width);
    ASSERT_TRUE(async::runUntil([&] { return shell()->form() == s.form; }, std::chrono::seconds(5))) << s.width;
    async::drainPending();
    auto* bar = findByName(shell(), "zr-shell-bottom-bar");
    auto* menu = findByName(shell(), "zr-shell-menu-button");
    auto* sidebar = findByName(shell(), "zr-sidebar");
    EXPECT_EQ(onScreen(bar), s.form == ShellForm::bottomBar) << s.width;
    EXPECT_EQ(onScreen(menu), s.form == ShellForm::overlaySidebar) << s.width;
    EXPECT_EQ(onScreen(sidebar), s.form == ShellForm::fixedSidebar) << s.width;
    // The page stays on screen in every form.
    EXPECT_TRUE(onScreen(view_->visiblePage())) << s.width;
  }
}

TEST_F(ShellUi, BranchesKeepTheirStacks) {
  width(599);
  go("/exams/horen/1/config");
  auto* configPage = view_->visiblePage();
  ASSERT_NE(configPage, nullptr);
  // The home item, then back by the exams item: the config page again, the catalogue beneath.
  shell()->bottomBarItem(0)->clicked();
  ASSERT_TRUE(async::runUntil([&] { return router_->location() == "/home"; }));
  view_->syncNow();
  EXPECT_FALSE(onScreen(configPage));
  shell()->bottomBarItem(3)->clicked();
  ASSERT_TRUE(async::runUntil([&] { return router_->location() == "/exams/horen/1/config"; }));
  view_->syncNow();
  async::drainPending();
  EXPECT_EQ(view_->visiblePage(), configPage);
  EXPECT_TRUE(onScreen(configPage));
  EXPECT_EQ(shellEntry()->branches[8].size(), 2u);
  EXPECT_EQ(g_rec.tabs, (std::vector<std::string>{"Startseite", "Exams"}));
  // The item of the branch already shown leaves its stack alone.
  shell()->bottomBarItem(3)->clicked();
  ASSERT_TRUE(async::runUntil([&] { return g_rec.tabs.size() == 3 && !router_->navigating(); }));
  view_->syncNow();
  EXPECT_EQ(view_->visiblePage(), configPage);
  EXPECT_EQ(shellEntry()->branches[8].size(), 2u);
}

// The end of a session drops the shell's pages before the router leaves them: a push that the
// navigation completes finds its page gone, and nothing is built again until the router moves.
TEST_F(ShellUi, DroppedPagesAreGoneBeforeTheNavigationCommits) {
  width(1280);
  go("/exams");
  bool completed = false;
  bool pageAlive = false;
  async::spawn([](router::Router* r, router::RouterView* view, bool* completed, bool* alive) -> async::Task<void> {
    auto* page = view->visiblePage();
    co_await r->push("/exams/horen/1/config");
    *alive = page && findByName(view, "zr-app-shell") != nullptr;
    *completed = true;
  }(router_.get(), view_, &completed, &pageAlive));
  ASSERT_TRUE(
      async::runUntil([&] { return !router_->navigating() && router_->location() == "/exams/horen/1/config"; }));
  view_->syncNow();
  ASSERT_NE(shell(), nullptr);

  view_->dropPages();
  EXPECT_EQ(shell(), nullptr);
  EXPECT_EQ(view_->visiblePage(), nullptr);
  view_->syncNow();  // the router has not moved: nothing is built again
  EXPECT_EQ(shell(), nullptr);

  g_signedIn = false;  // the session has ended: the welcome page, not the home page
  router_->go("/");
  ASSERT_TRUE(async::runUntil([&] { return completed && !router_->navigating(); }));
  EXPECT_FALSE(pageAlive) << "the pushing page saw the navigation commit";
  view_->syncNow();
  EXPECT_NE(view_->visiblePage(), nullptr);
  EXPECT_EQ(shell(), nullptr);
}

TEST_F(ShellUi, HighlightFollowsThePath) {
  width(1280);
  struct Case {
    const char* path;
    int item;
  };
  for (auto c :
       {Case{"/listening/config?type=1", 1}, Case{"/prep-tips", 1}, Case{"/vessa", 2}, Case{"/exams/horen/1/config", 3},
        Case{"/exam-day/notifications", 4}, Case{"/reglages/profile", 5}, Case{"/home", 0}}) {
    go(c.path);
    EXPECT_EQ(shell()->highlightedItem(), c.item) << c.path;
    auto* item = shell()->sidebar()->item(c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->get_style_context()->has_class("zr-selected")) << c.path;
  }
}

TEST_F(ShellUi, OverlaySidebarClosesOnBackAndWhenTheWindowWidens) {
  width(800);
  ASSERT_TRUE(async::runUntil([&] { return shell()->form() == ShellForm::overlaySidebar; }));
  go("/exams/horen/1/config");
  shell()->menuButton().clicked();
  async::drainPending();
  EXPECT_TRUE(shell()->sidebarOpen());
  EXPECT_TRUE(onScreen(findByName(shell(), "zr-sidebar")));
  EXPECT_TRUE(onScreen(findByName(shell(), "zr-shell-scrim")));
  // Back only closes the sidebar.
  EXPECT_TRUE(router_->handleBack());
  async::drainPending();
  EXPECT_FALSE(shell()->sidebarOpen());
  EXPECT_EQ(router_->location(), "/exams/horen/1/config");
  // Back again now leaves the page.
  EXPECT_TRUE(router_->handleBack());
  EXPECT_EQ(router_->location(), "/exams");
  // Open, widen to the fixed form, narrow again: closed.
  shell()->menuButton().clicked();
  ASSERT_TRUE(shell()->sidebarOpen());
  width(1024);
  ASSERT_TRUE(async::runUntil([&] { return shell()->form() == ShellForm::fixedSidebar; }));
  EXPECT_FALSE(shell()->sidebarOpen());
  width(800);
  ASSERT_TRUE(async::runUntil([&] { return shell()->form() == ShellForm::overlaySidebar; }));
  async::drainPending();
  EXPECT_FALSE(shell()->sidebarOpen());
  EXPECT_FALSE(onScreen(findByName(shell(), "zr-shell-scrim")));
  // Choosing an item in the overlay goes to its branch and closes the sidebar.
  shell()->menuButton().clicked();
  shell()->sidebar()->item(4)->clicked();
  ASSERT_TRUE(async::runUntil([&] { return router_->location() == "/exam-day"; }));
  EXPECT_FALSE(shell()->sidebarOpen());
  EXPECT_TRUE(g_rec.tabs.empty());  // the sidebar records no tab event
}

TEST_F(ShellUi, SidebarShowsTheLearnerAndSignsOut) {
  width(1280);
  auto* sb = shell()->sidebar();
  // No learner yet: the fallbacks of the language.
  ASSERT_TRUE(async::runUntil([&] { return sb->nameLine() == "Benutzer"; }));
  EXPECT_EQ(sb->initials(), "B");
  EXPECT_EQ(sb->levelLine(), "Niveau");
  g_user = UserModel{};
  g_user->firstName = " Ada ";
  g_user->lastName = "";
  g_user->course = "Abend";
  container_->invalidate(testUserProvider);
  ASSERT_TRUE(async::runUntil([&] { return sb->nameLine() == "Ada"; }));
  EXPECT_EQ(sb->initials(), "AD");
  EXPECT_EQ(sb->levelLine(), "Abend");
  EXPECT_EQ(sb->signOut().get_accessible()->get_name(), "Abmelden");
  sb->signOut().clicked();
  ASSERT_TRUE(async::runUntil([&] { return router_->location() == "/"; }));
  EXPECT_EQ(g_rec.logouts, 1);
  EXPECT_EQ(g_rec.goToLogin, 1);
  // Leaving for a stand-alone route discards the shell.
  view_->syncNow();
  EXPECT_EQ(findByName(view_, "zr-app-shell"), nullptr);
}

TEST_F(ShellUi, EveryNavigationControlHasAnAccessibleName) {
  width(599);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(shell()->bottomBarItem(i)->get_accessible()->get_name().empty());
  width(800);
  ASSERT_TRUE(async::runUntil([&] { return shell()->form() == ShellForm::overlaySidebar; }));
  EXPECT_EQ(shell()->menuButton().get_accessible()->get_name(), "Menü");
  EXPECT_TRUE(shell()->menuButton().get_can_focus());
}

}  // namespace

// ---- keyboard focus through the shell --------------------------------------------------

namespace {

void pressKey(Gtk::Window& window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
  sorvani::testing::deliverKey(GTK_WIDGET(window.gobj()), keyval, state);
  async::drainPending();
}

std::string focusName(Gtk::Window& w) {
  auto* f = w.get_focus();
  return f ? std::string(f->get_name()) : "(none)";
}

// The real shell around pages that hold an entry, inside the app's page frame.
class ShellFocusUi : public ShellUi {
 protected:
  void SetUp() override {
    ShellUi::SetUp();
    window_.reset();
    router::RouterConfig config;
    router::StatefulShellRoute shell;
    auto page = [](std::string name) {
      return router::plainPage([name](const router::RouteState&) -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        entry->set_name(name);
        box->pack_start(*entry, Gtk::PACK_SHRINK);
        return box;
      });
    };
    for (int b = 0; b < 2; ++b) {
      std::string path = b == 0 ? "/home" : "/vessa";
      shell.branches.push_back(
          {{router::GoRoute{path, std::nullopt, page("page-entry-" + std::to_string(b)), {}, {}}}, std::nullopt});
    }
    shell.builder = [this](router::StatefulNavigationShell& nav, const router::RouteState&) -> Gtk::Widget* {
      return Gtk::make_managed<ZrAppShell>(nav, container_.get());
    };
    config.routes.push_back(std::move(shell));
    config.initialLocation = "/home";
    router_ = std::make_unique<router::Router>(std::move(config));
    window_ = std::make_unique<Gtk::Window>();
    view_ = Gtk::make_managed<router::RouterView>(*router_);
    window_->add(*buildAppPageFrame(*view_, container_.get()));
    window_->set_default_size(1280, 720);
    window_->show_all();
    go("/home");
  }

  // Without a window manager nothing gives the window back its toplevel focus after a resize,
  // and a late focus-out from the X server can take it again; an inactive window's focus
  // widget does not count as focused, and Tab would only re-focus it.
  void giveToplevelFocus() {
    GdkEvent* focusIn = gdk_event_new(GDK_FOCUS_CHANGE);
    focusIn->focus_change.window = GDK_WINDOW(g_object_ref(window_->get_window()->gobj()));
    focusIn->focus_change.send_event = TRUE;
    focusIn->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(window_->gobj()), focusIn);
    gdk_event_free(focusIn);
  }

  // Presses the key until focus is on `name`; the trail of focused widgets on failure.
  bool reach(guint key, GdkModifierType mods, const std::string& name, std::string& trail) {
    for (int i = 0; i < 40; ++i) {
      async::drainPending();
      if (!window_->is_active()) giveToplevelFocus();
      pressKey(*window_, key, mods);
      trail += focusName(*window_) + " ";
      if (focusName(*window_) == name) return true;
    }
    return false;
  }
};

TEST_F(ShellFocusUi, TabLeavesTheNavigationForThePageAndComesBack) {
  struct Case {
    int width;
    ShellForm form;
    const char* start;
  };
  for (auto c : {Case{1280, ShellForm::fixedSidebar, "zr-sidebar-item-0"},
                 Case{599, ShellForm::bottomBar, "zr-shell-bar-item-0"}}) {
    width(c.width);
    ASSERT_TRUE(async::runUntil([&] { return shell()->form() == c.form; }, std::chrono::seconds(5))) << c.width;
    async::drainPending();
    auto* start = findByName(shell(), c.start);
    // Tab order follows the allocation: wait until the new form has been laid out.
    ASSERT_TRUE(async::runUntil(
        [&] { return view_->visiblePage()->get_allocated_width() > 1 && start->get_allocated_width() > 1; },
        std::chrono::seconds(5)));
    ASSERT_TRUE(onScreen(start)) << c.start;
    giveToplevelFocus();
    for (auto [key, mods] :
         {std::pair{guint(GDK_KEY_Tab), GdkModifierType(0)}, std::pair{guint(GDK_KEY_ISO_Left_Tab), GDK_SHIFT_MASK}}) {
      start->grab_focus();
      ASSERT_EQ(focusName(*window_), c.start);
      std::string trail;
      EXPECT_TRUE(reach(key, mods, "page-entry-0", trail)) << c.width << " key " << key << ": " << trail;
      trail.clear();
      EXPECT_TRUE(reach(key, mods, c.start, trail)) << c.width << " key " << key << ": " << trail;
    }
  }
}

}  // namespace
