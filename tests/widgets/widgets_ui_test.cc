// The shared controls under X: snack bars, banners, buttons and fields, state bodies, the
// module pages, pictures over HTTP, the sign-in layout and the topic reveal.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <filesystem>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/network/network_exceptions.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/ui/widgets/speaking_theme_topic_card.h"
#include "app/ui/widgets/speaking_topic_reveal.h"
#include "app/ui/widgets/zr_app_image.h"
#include "app/ui/widgets/zr_module_thumbnail.h"
#include "app/ui/widgets/zr_auth_layout.h"
#include "app/ui/widgets/zr_avatar.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/analytics_consent_banner.h"
#include "app/ui/widgets/app_page_frame.h"
#include "app/ui/widgets/zr_connectivity_scope.h"
#include "app/ui/widgets/zr_exam_letter_document.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_flex_row.h"
#include "app/ui/practice_module/zr_module_config_page.h"
#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_snack_bar_card.h"
#include "app/ui/widgets/zr_async_state_body.h"
#include "app/ui/widgets/zr_empty_state_body.h"
#include "app/ui/widgets/zr_password_field.h"
#include "app/ui/widgets/zr_text_field.h"
#include "support/widget_finders.h"
#include "support/time_scale.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"
#include "sorvani/router/router_view.h"
#include "support/loopback_server.h"

using namespace sorvani;
using namespace sorvani::app;
using sorvani::testing::findAs;
using sorvani::testing::findByName;
using sorvani::testing::onScreen;
using sorvani::testing::resizeAndSettle;

namespace {

// Keeps the main loop turning for the given time instead of sleeping, so timers, animations and
// layout go on while the test waits. The one-shot timer sets `done` and `runUntil` polls it. The
// extra five seconds let a late timer on a busy machine still count, and the result is dropped, so
// a caller is not told if that limit ran out.
void waitFor(std::chrono::milliseconds ms) {
  bool done = false;
  async::Timer t;
  t.once(ms, [&] { done = true; });
  async::runUntil([&] { return done; }, ms + std::chrono::seconds(5));
}

// A window with a content area at a given size.
class Ui : public ::testing::Test {
 protected:
  // GTK has to be initialised before a widget is built. The derived fixtures inherit this, so it
  // runs again for each of their suites.
  static void SetUpTestSuite() { sorvani::testing::initGtkOnce(); }
  void SetUp() override { window_ = std::make_unique<Gtk::Window>(); }
  // The current card is static state of ZrSnackBar, not of the fixture. It is dismissed while the
  // window that carries it still exists, so that no card outlives its window or leaks into the
  // next test.
  void TearDown() override {
    ZrSnackBar::dismissCurrent();
    window_.reset();
  }
  // Puts the widget in the window and returns after the size has settled and pending work has run,
  // so most allocations can be read straight away. Callers pass managed widgets, which the window
  // then owns and destroys in TearDown. Tests whose layout changes later still poll with
  // `runUntil`.
  void show(Gtk::Widget& w, int width = 1280, int height = 720) {
    window_->set_default_size(width, height);
    window_->add(w);
    window_->show_all();
    resizeAndSettle(*window_, width, height);
    async::drainPending();
  }
  // Resizes a window that `show` has already put up. A test that leaves out the height gets 720,
  // whatever height it was shown at.
  void width(int w, int h = 720) {
    resizeAndSettle(*window_, w, h);
    async::drainPending();
  }
  std::unique_ptr<Gtk::Window> window_;
  // The request that the slow picture handler keeps open. It lives in the fixture so that the test
  // body can answer it after the handler has returned; null means that the request has not arrived
  // yet.
  std::shared_ptr<sorvani::testing::Exchange> held_;
};

// ---------------------------------------------------------------------------------------
// Snack bars

class SnackBars : public Ui {
 protected:
  // Prepares a router with the single route "/" and a view on it, but neither shows nor starts
  // them. `start` does that, so a test can pick its width first or do without the view.
  void SetUp() override {
    Ui::SetUp();
    router::RouterConfig c;
    router::GoRoute r;
    r.path = "/";
    r.name = "root";
    r.builder = router::plainPage([](const router::RouteState&) -> Gtk::Widget* {
      auto* b = Gtk::make_managed<Gtk::Box>();
      b->set_name("page");
      return b;
    });
    c.routes.push_back(r);
    router_ = std::make_unique<router::Router>(c);
    view_ = Gtk::make_managed<router::RouterView>(*router_);
  }
  // The base goes first: it destroys the window and with it the view, which was built on a
  // reference to the router. Resetting the router before that would leave the view with a dangling
  // reference.
  void TearDown() override {
    Ui::TearDown();
    router_.reset();
  }
  // The window is shown before the router starts, and the wait ends when the view has a visible
  // page. A test that needs a card on the view calls this before it shows one.
  void start(int width) {
    show(*view_, width, 700);
    router_->start();
    async::runUntil([&] { return view_->visiblePage() != nullptr; });
  }
  // Gives the rectangle of the visible card in the view's coordinates, with the shadow room taken
  // off. Call it only after a card has been shown, since it reads the current card once the waits
  // are over.
  Gtk::Allocation cardBox() {
    // A widget that has not been laid out yet is 1 px wide in GTK, so a width above 1 shows that
    // the card has been allocated.
    async::runUntil([] { return ZrSnackBar::current() && ZrSnackBar::current()->get_allocated_width() > 1; });
    // Let the slide finish so that the card is at its place.
    waitFor(std::chrono::milliseconds(400));
    // Overlay children sit in windows of their own: measure in the view's coordinates.
    // The widget has room for the card's shadow around it (14 at the sides, 6 above, 26 below).
    auto* card = ZrSnackBar::current();
    int x = 0, y = 0;
    card->translate_coordinates(*view_, 0, 0, x, y);
    // 28 is the 14 on both sides and 32 is the 6 above plus the 26 below. A widget 428 wide is
    // therefore measured as a card of 400.
    return Gtk::Allocation(x + 14, y + 6, card->get_allocated_width() - 28, card->get_allocated_height() - 32);
  }
  std::unique_ptr<router::Router> router_;
  router::RouterView* view_ = nullptr;
};

TEST_F(SnackBars, ASecondCardReplacesTheFirstAtOnce) {
  start(1280);
  ZrSnackBar::showSuccess(view_, "first", std::string("Title"));
  auto* first = ZrSnackBar::current();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(findByName(first, "zr-snack-bar-title"), nullptr);
  // The second call has no widget to start from, and the card still lands on the same view, as the
  // count of its children below shows. After this call `first` must not be dereferenced, because
  // its card has been replaced.
  ZrSnackBar::showError(nullptr, "second");
  auto* second = ZrSnackBar::current();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->props().message, "second");
  int cards = 0;
  // Cards are direct children of the view and are told apart by widget name. The comparison adds 1
  // or 0, so a first card that was still fading out would make the count 2.
  for (auto* w : view_->get_children()) cards += w->get_name() == "zr-snack-bar";
  EXPECT_EQ(cards, 1);
  EXPECT_EQ(findByName(second, "zr-snack-bar-title"), nullptr);  // no title: only the message
  EXPECT_EQ(second->props().type, ZrSnackBarType::error);
}

// On a wide window the card sits at the top right, 320 to 400 wide, with its right edge at 1280 -
// 24 = 1256. At 500 it spans the window with 16 free on both sides, which gives 468, and ends 70
// above the bottom, at 630, without an icon.
TEST_F(SnackBars, PlacementByWidth) {
  start(1280);
  ZrSnackBar::showInfo(view_, "A short note");
  auto wide = cardBox();
  EXPECT_GE(wide.get_width(), 320);
  EXPECT_LE(wide.get_width(), 400);
  EXPECT_EQ(wide.get_y(), 80);
  EXPECT_EQ(wide.get_x() + wide.get_width(), 1280 - 24);
  EXPECT_NE(findByName(ZrSnackBar::current(), "zr-snack-bar-icon"), nullptr);
  // The card is shown anew after the resize, so the test covers where a new card is placed at this
  // width, not how a visible one follows the window.
  width(500, 700);
  ZrSnackBar::showInfo(view_, "On a phone");
  auto narrow = cardBox();
  EXPECT_EQ(narrow.get_x(), 16);
  EXPECT_EQ(narrow.get_width(), 500 - 32);
  EXPECT_EQ(narrow.get_y() + narrow.get_height(), 700 - 70);
  EXPECT_EQ(findByName(ZrSnackBar::current(), "zr-snack-bar-icon"), nullptr);
}

TEST_F(SnackBars, DefaultCardLeavesPersistentStaysCloseFades) {
  start(1280);
  ZrSnackBar::showInfo(view_, "goes by itself");
  // The default card has to leave without any input. Ten seconds is a generous upper limit and not
  // its display time.
  ASSERT_TRUE(async::runUntil([] { return ZrSnackBar::current() == nullptr; }, std::chrono::seconds(10)));
  int taps = 0;
  ZrSnackBar::showSuccess(
      view_, "stays", std::nullopt, [&] { ++taps; }, /*persistent=*/true);
  auto* card = ZrSnackBar::current();
  // A persistent card must still be the very same widget after 3.5 seconds; comparing pointers
  // also catches a card that was taken away and shown again.
  waitFor(std::chrono::milliseconds(3500));
  ASSERT_EQ(ZrSnackBar::current(), card);
  // Tapping the body calls onTap and does not dismiss.
  GdkEventButton ev{};
  // The event is built by hand and zeroed, so only its type and button carry a value: there is no
  // window and no position. It is delivered synchronously, which is why `taps` can be checked on
  // the next line.
  ev.type = GDK_BUTTON_RELEASE;
  ev.button = 1;
  card->event(reinterpret_cast<GdkEvent*>(&ev));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(ZrSnackBar::current(), card);
  // Closing by the button fades the card out, so `current()` becomes null only after a while and
  // the test has to poll for it. `dismissCurrent` below clears it at once.
  card->closeButton().clicked();
  EXPECT_TRUE(card->fadingOut());
  ASSERT_TRUE(async::runUntil([] { return ZrSnackBar::current() == nullptr; }, std::chrono::seconds(5)));
  // Persistent again, so that the null afterwards can come only from `dismissCurrent` and not from
  // the card's own timer.
  ZrSnackBar::showSuccess(view_, "again", std::nullopt, {}, true);
  ZrSnackBar::dismissCurrent();
  EXPECT_EQ(ZrSnackBar::current(), nullptr);
}

TEST_F(SnackBars, NothingToShowOnWithoutARootOverlay) {
  // `start` has not been called, so no view is on screen that a card could fall back to. The label
  // has no parent either, and the request then leaves no current card. TearDown resets the router
  // a second time, which does nothing on a null pointer.
  view_ = nullptr;  // never shown
  router_.reset();
  Gtk::Label lonely("x");
  ZrSnackBar::showInfo(&lonely, "nowhere");
  EXPECT_EQ(ZrSnackBar::current(), nullptr);
}

// ---------------------------------------------------------------------------------------
// Connectivity and consent banners

struct OnlineState : container::Notifier<container::AsyncValue<bool>> {
  // Starts as loading, so that a test can look at the time before anything is known about the
  // connection. `set` then moves it to a known value, and the providers that watch it follow.
  container::AsyncValue<bool> build() override { return container::AsyncValue<bool>::loading(); }
  void set(bool online) { setState(container::AsyncValue<bool>::data(online)); }
};
// Only the declaration is global. The tests reach the notifier through their own container, which
// `makeContainer` builds anew, so each of them starts at loading.
const container::NotifierProvider<OnlineState> testOnline;

class Banners : public Ui {
 protected:
  // The process id in the directory name keeps test processes that run side by side apart. Tests
  // in one process share the path, so TearDown has to remove it for the next one to start without
  // stored values. The store is also installed as the global instance, for code that does not get
  // it passed in.
  void SetUp() override {
    Ui::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("zr-banners-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    prefs_ = std::make_unique<prefs::PreferenceStore>(dir_ / "preferences.json");
    prefs::PreferenceStore::setInstance(prefs_.get());
  }
  // The order matters. The widgets hold a raw pointer to the container, so the window goes first.
  // The global pointer to the store is cleared before the store itself is freed, and the directory
  // is removed last, when nothing is left that works on its file.
  void TearDown() override {
    Ui::TearDown();
    container_.reset();
    prefs::PreferenceStore::setInstance(nullptr);
    prefs_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Replaces both connectivity providers with ones that follow `testOnline`, so a single `set`
  // changes them together and the real network has no part in the test. Call it before building a
  // widget that takes the container.
  void makeContainer() {
    container_ = std::make_unique<container::Container>(std::vector<container::Override>{
        isOnlineProvider.overrideWith([](container::Ref& ref) { return ref.watch(testOnline); }),
        isOfflineProvider.overrideWith([](container::Ref& ref) {
          // Offline means known to be offline. Loading gives false, data(true) gives false and
          // data(false) gives true, so an unknown state does not count as offline.
          const auto& v = ref.watch(testOnline);
          return v.hasValue() && !v.isLoading() && !*v.valueOrNull();
        })});
  }
  std::filesystem::path dir_;
  // Declared before `container_`, and also installed as a raw global pointer, so it has to stay
  // alive until the container is gone.
  std::unique_ptr<prefs::PreferenceStore> prefs_;
  std::unique_ptr<container::Container> container_;
};

// Walks the banner through its states: none while loading, none on a first true, offline on false,
// back online on the next true, and none again once the notice has run out. The back-online notice
// therefore needs an offline phase before it.
TEST_F(Banners, OfflineThenBackOnlineForItsTime) {
  makeContainer();
  Gtk::Label page("page");
  auto* scope = Gtk::make_managed<ZrConnectivityScope>(page, container_.get());
  show(*scope);
  EXPECT_EQ(scope->banner(), ZrConnectivityScope::Banner::none);  // nothing known yet
  container_->read(testOnline.notifier()).set(true);
  EXPECT_EQ(scope->banner(), ZrConnectivityScope::Banner::none);  // the first value true changes nothing
  container_->read(testOnline.notifier()).set(false);
  EXPECT_EQ(scope->banner(), ZrConnectivityScope::Banner::offline);
  EXPECT_TRUE(scope->bannerSlot().get_reveal_child());
  auto* text = findAs<Gtk::Label>(scope, "zr-banner-offline-text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->get_text(),
            "Du bist offline \u2013 deine Antworten bleiben gespeichert und werden gesendet, sobald die Verbindung "
            "zurück ist.");
  // The banner text is part of the window's own widget tree, not of a popup with a toplevel of its
  // own.
  EXPECT_EQ(text->get_toplevel(), window_.get());
  container_->read(testOnline.notifier()).set(true);
  EXPECT_EQ(scope->banner(), ZrConnectivityScope::Banner::backOnline);
  EXPECT_NE(findByName(scope, "zr-banner-online-text"), nullptr);
  // Offline again within the notice's time: offline, and the notice's timer is gone.
  container_->read(testOnline.notifier()).set(false);
  EXPECT_EQ(scope->banner(), ZrConnectivityScope::Banner::offline);
  // A second return to online starts a fresh notice, which has to run out by itself. The ten
  // seconds are only the limit of the wait; when the banner is gone, its slot must be closed too.
  container_->read(testOnline.notifier()).set(true);
  ASSERT_EQ(scope->banner(), ZrConnectivityScope::Banner::backOnline);
  ASSERT_TRUE(
      async::runUntil([&] { return scope->banner() == ZrConnectivityScope::Banner::none; }, std::chrono::seconds(10)));
  EXPECT_FALSE(scope->bannerSlot().get_reveal_child());
}

TEST_F(Banners, ALongBannerTextIsNotCutOnAPhone) {
  makeContainer();
  auto* page = Gtk::make_managed<Gtk::Label>("page");
  // A page that insists on 700 of the window's 844 leaves at most 144 for the banner. The text
  // must get its full height even under that pressure.
  page->set_size_request(-1, 700);
  auto* frame = buildAppPageFrame(*page, container_.get());
  show(*frame, 390, 844);
  container_->read(testOnline.notifier()).set(false);
  auto* text = findAs<Gtk::Label>(frame, "zr-banner-offline-text");
  ASSERT_NE(text, nullptr);
  // The slot may still be sliding open, and a height read during the slide would be too small.
  waitFor(std::chrono::milliseconds(400));
  int minH, natH;
  // Asks the label how high it wants to be at the width it really got. An allocation of at least
  // that height means that no line is cut, whatever the font.
  text->get_preferred_height_for_width(text->get_allocated_width(), minH, natH);
  EXPECT_GE(text->get_allocated_height(), natH);
  EXPECT_GT(text->get_allocated_height(), 30);  // wraps on a phone
}

TEST_F(Banners, StartingOfflineShowsTheBannerAtOnce) {
  makeContainer();
  // The value is set before the scope exists, so no change will reach the scope later. It has to
  // read the current state while it is being built.
  container_->read(testOnline.notifier()).set(false);
  Gtk::Label page("page");
  auto* scope = Gtk::make_managed<ZrConnectivityScope>(page, container_.get());
  EXPECT_EQ(scope->banner(), ZrConnectivityScope::Banner::offline);
  // The scope was not put into a window, so no container owns it and the test deletes it itself.
  // This happens while `page`, a local label that the scope refers to, is still alive.
  delete scope;
}

TEST_F(Banners, ConsentPanelUntilTheLearnerDecides) {
  makeContainer();
  auto* banner = Gtk::make_managed<AnalyticsConsentBanner>(container_.get());
  show(*banner);
  // The panel does not have to be there right after `show`, so the test polls for it. After
  // accepting, it waits in the same way for the panel to go.
  ASSERT_TRUE(async::runUntil([&] { return banner->panelShown(); }));
  auto* accept = findAs<ZrPrimaryButton>(banner, "zr-consent-accept");
  ASSERT_NE(accept, nullptr);
  EXPECT_EQ(accept->button().get_accessible()->get_name(), "Statistiken akzeptieren");
  accept->activate();
  ASSERT_TRUE(async::runUntil([&] { return !banner->panelShown(); }));
  // The choice must be in the store by the time the panel has gone. The optional tells a stored
  // true from a key that has no value.
  EXPECT_EQ(prefs_->getBool("zarn_analytics_consent"), std::optional<bool>(true));
}

TEST_F(Banners, ADecidedLearnerNeverSeesThePanel) {
  // A refusal is a decision as much as a consent: the stored false, not only a true, has to keep
  // the panel away. It is written before the container is built, so the first read already finds
  // it.
  prefs_->setBool("zarn_analytics_consent", false);
  makeContainer();
  auto* banner = Gtk::make_managed<AnalyticsConsentBanner>(container_.get());
  show(*banner);
  // While consent is still loading, the panel is hidden for that reason alone and the check would
  // prove nothing. So the test waits for the loaded value and then drains pending work, to give
  // the banner its chance to react.
  ASSERT_TRUE(async::runUntil([&] { return !container_->read(analyticsConsentProvider).isLoading(); }));
  async::drainPending();
  EXPECT_FALSE(banner->panelShown());
}

// ---------------------------------------------------------------------------------------
// Buttons, fields, icons

TEST_F(Ui, ButtonWidthsFollowTheWindow) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  ZrPrimaryButtonProps p;
  p.label = "Start";
  p.onPressed = [] {};
  auto* primary = Gtk::make_managed<ZrPrimaryButton>(p);
  ZrSecondaryButtonProps s;
  s.label = "More";
  s.onPressed = [] {};
  auto* secondary = Gtk::make_managed<ZrSecondaryButton>(s);
  ZrPrimaryButtonProps fixed = p;
  // An explicit width takes the place of the share of the window. It is checked only at 1440,
  // because the windows of 500 and 300 are narrower than the 520 asked for.
  fixed.width = 520;
  auto* explicitWidth = Gtk::make_managed<ZrPrimaryButton>(fixed);
  box->pack_start(*primary, Gtk::PACK_SHRINK);
  box->pack_start(*secondary, Gtk::PACK_SHRINK);
  box->pack_start(*explicitWidth, Gtk::PACK_SHRINK);
  show(*box, 1440, 600);
  struct Case {
    int window, primary, secondary;
  };
  // The expected widths are shares of the window. At 1440 both buttons take a fifth, 288. At 500
  // the primary takes 80%, 400, and the secondary 70%, 350. At 300 they take 90%, 270, and again
  // 70%, 210.
  for (auto c : {Case{1440, 288, 288}, Case{500, 400, 350}, Case{300, 270, 210}}) {
    width(c.window, 600);
    // Polls on the primary button only; the other button is in the same box and must have its
    // width by then. The actual width goes into the message, because a timeout alone would not
    // tell how far off it was.
    ASSERT_TRUE(async::runUntil([&] { return primary->get_allocated_width() == c.primary; }, std::chrono::seconds(5)))
        << c.window << ": " << primary->get_allocated_width();
    EXPECT_EQ(secondary->get_allocated_width(), c.secondary) << c.window;
    EXPECT_GE(primary->get_allocated_height(), 48);
  }
  width(1440, 600);
  ASSERT_TRUE(async::runUntil([&] { return explicitWidth->get_allocated_width() == 520; }, std::chrono::seconds(5)));
}

TEST_F(Ui, PrimaryButtonLoadingAndDisabled) {
  int presses = 0;
  ZrPrimaryButtonProps p;
  p.label = "Senden";
  p.onPressed = [&] { ++presses; };
  auto* b = Gtk::make_managed<ZrPrimaryButton>(p);
  show(*b, 600, 300);
  b->activate();
  EXPECT_EQ(presses, 1);
  // The spinner takes the label's place for the eye, but the accessible name must stay "Senden",
  // so that a screen reader still says what the button is for.
  b->setLoading(true);
  EXPECT_NE(findByName(b, "zr-primary-button-spinner"), nullptr);
  b->button().clicked();  // even a forced click does nothing while loading
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(b->button().get_accessible()->get_name(), "Senden");
  // Without an `onPressed` the button is insensitive from its construction on; it does not have to
  // be shown first.
  ZrPrimaryButtonProps none;
  none.label = "Off";
  ZrPrimaryButton off(none);
  EXPECT_FALSE(off.button().is_sensitive());
}

TEST_F(Ui, TextFieldIsAtMost400WideAndCentred) {
  auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  ZrTextFieldProps t;
  t.label = "E-Mail";
  // A missing value and an empty string both count as not filled in, so the first `validate` below
  // fails on the untouched field.
  t.validator = [](const std::optional<std::string>& v) -> std::optional<std::string> {
    if (!v || v->empty()) return std::string("Pflichtfeld");
    return std::nullopt;
  };
  auto* field = Gtk::make_managed<ZrTextField>(t);
  form->pack_start(*field, Gtk::PACK_SHRINK);
  // Makes the form as wide as the window. The entry stops at 400 and is centred, so it starts at
  // (1000 - 400) / 2 = 300.
  form->set_size_request(1000, -1);
  show(*form, 1000, 400);
  auto& entry = field->entry();
  ASSERT_TRUE(async::runUntil([&] { return entry.get_allocated_width() > 1; }));
  EXPECT_EQ(entry.get_allocated_width(), 400);
  int x, y;
  entry.translate_coordinates(*window_, 0, 0, x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(entry.get_accessible()->get_name(), "E-Mail");
  EXPECT_FALSE(field->validate());
  EXPECT_EQ(field->shownError(), std::optional<std::string>("Pflichtfeld"));
  // Setting a text clears the shown error by itself, before `validate` is called again.
  field->setText("a@b.c");
  EXPECT_EQ(field->shownError(), std::nullopt);
  EXPECT_TRUE(field->validate());
}

TEST_F(Ui, PasswordFieldStartsHiddenAndTheEyeFlipsIt) {
  ZrPasswordFieldProps p;
  p.label = "Passwort";
  auto* field = Gtk::make_managed<ZrPasswordField>(p);
  show(*field, 600, 300);
  EXPECT_TRUE(field->obscured());
  EXPECT_FALSE(field->entry().get_visibility());
  EXPECT_NE(findByName(&field->eyeButton(), "eye-closed"), nullptr);
  // Tab moves from the entry to the eye and on, Shift+Tab the other way, at any field height.
  for (int height : {48, 49, 56, 57}) {
    SCOPED_TRACE(height);
    // GTK's default Tab order sorts children by their vertical centre before it looks at the
    // horizontal position. A rounding difference between odd and even heights could therefore swap
    // the entry and the eye, which is why neighbouring heights are tried.
    field->entry().set_size_request(-1, height);
    // The focus order depends on real allocations, so the new height has to have arrived before
    // the focus is moved.
    ASSERT_TRUE(async::runUntil([&] { return field->entry().get_allocated_height() >= height; }));
    field->entry().grab_focus();
    // Moves the focus as the Tab key would, without needing a key event.
    window_->child_focus(Gtk::DIR_TAB_FORWARD);
    EXPECT_TRUE(field->eyeButton().is_focus());
    window_->child_focus(Gtk::DIR_TAB_FORWARD);
    EXPECT_TRUE(field->entry().is_focus());  // the only field: round again
    window_->child_focus(Gtk::DIR_TAB_BACKWARD);
    EXPECT_TRUE(field->eyeButton().is_focus());
    window_->child_focus(Gtk::DIR_TAB_BACKWARD);
    EXPECT_TRUE(field->entry().is_focus());
  }
  EXPECT_FALSE(field->eyeButton().get_focus_on_click());  // a click leaves the typing in the entry
  // One click must change four things together: the field's state, the entry's visibility, the
  // eye's picture and its accessible name. The name tells what the next click will do, so for a
  // visible password it is "hide".
  field->eyeButton().clicked();
  EXPECT_FALSE(field->obscured());
  EXPECT_TRUE(field->entry().get_visibility());
  EXPECT_NE(findByName(&field->eyeButton(), "eye-open"), nullptr);
  EXPECT_EQ(field->eyeButton().get_accessible()->get_name(), "Passwort verbergen");
}

TEST_F(Ui, IconReactsOnlyWhenInteractive) {
  int taps = 0;
  ZrIconProps plain;
  plain.icon = "zr-close-symbolic";
  // A tap handler alone does not make the icon a button. `interactive` decides that, so `a` has no
  // button that could call the handler although it was given one.
  plain.onTap = [&] { ++taps; };
  ZrIcon a(plain);
  EXPECT_EQ(a.button(), nullptr);
  EXPECT_FALSE(a.get_has_tooltip());
  ZrIconProps tappable = plain;
  tappable.interactive = true;
  tappable.tooltip = "Schließen";
  ZrIcon b(tappable);
  ASSERT_NE(b.button(), nullptr);
  b.button()->clicked();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(b.get_tooltip_text(), "Schließen");
  // The button shows just a picture, so its accessible name is taken from the tooltip.
  EXPECT_EQ(b.button()->get_accessible()->get_name(), "Schließen");
  // Both one of the icons with this app's prefix and a standard name from the desktop icon set
  // must give a picture; a null pixbuf would fail the check.
  EXPECT_TRUE(zrIconPixbuf("zr-close-symbolic", 20, Color(0xFF000000)));
  EXPECT_TRUE(zrIconPixbuf("go-home-symbolic", 20, Color(0xFF000000)));
}

TEST_F(Ui, AvatarInitials) {
  // An empty name gives a question mark instead of an empty circle. A single word gives its first
  // two letters in capitals.
  EXPECT_EQ(ZrAvatar("").shown(), "?");
  EXPECT_EQ(ZrAvatar("ab").shown(), "AB");
}

// ---------------------------------------------------------------------------------------
// State bodies

TEST_F(Ui, EmptyStateBodyRetry) {
  // Without a callback there is nothing to retry, so no button is built at all, rather than a
  // disabled one.
  ZrEmptyStateBody without(EmptyStateReason::noData);
  EXPECT_EQ(without.retryButton(), nullptr);
  int retries = 0;
  ZrEmptyStateBody with(EmptyStateReason::noConnection, [&] { ++retries; });
  auto* b = dynamic_cast<ZrPrimaryButton*>(with.retryButton());
  ASSERT_NE(b, nullptr);
  b->activate();
  // Activated twice on purpose: a retry can fail as well, so the button has to go on working after
  // its first use.
  b->activate();
  EXPECT_EQ(retries, 2);
  auto* text = findAs<Gtk::Label>(&with, "zr-empty-state-text");
  EXPECT_EQ(text->get_text(), "Keine Verbindung. Prüfen Sie das Netzwerk und versuchen Sie es erneut.");
}

TEST_F(Ui, AsyncBodyPicksItsBuilder) {
  // Records which builder ran and in which order. The exact comparison at the end also shows that
  // building the body calls none of them and that each `setValue` calls exactly one.
  std::vector<std::string> seen;
  ZrAsyncStateBuilders<int> b;
  b.loading = [&] {
    seen.push_back("loading");
    return Gtk::make_managed<Gtk::Label>();
  };
  b.empty = [&](std::function<void()>) {
    seen.push_back("empty");
    return Gtk::make_managed<Gtk::Label>();
  };
  b.error = [&](std::exception_ptr, std::function<void()>) {
    seen.push_back("error");
    return Gtk::make_managed<Gtk::Label>();
  };
  b.data = [&](const std::vector<int>& v) {
    seen.push_back("data" + std::to_string(v.size()));
    return Gtk::make_managed<Gtk::Label>();
  };
  ZrAsyncStateBody<int> body(b);
  body.setValue(container::AsyncValue<std::vector<int>>::loading());
  // An empty list counts as data for the value but goes to the `empty` builder. Only a list with
  // at least one entry reaches `data`, hence "data1" for {7}.
  body.setValue(container::AsyncValue<std::vector<int>>::data({}));
  body.setValue(container::AsyncValue<std::vector<int>>::data({7}));
  body.setValue(container::AsyncValue<std::vector<int>>::error(std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_EQ(seen, (std::vector<std::string>{"loading", "empty", "data1", "error"}));
}

// ---------------------------------------------------------------------------------------
// Module pages

ExerciseType type(std::string id, int part, int progress = 0, std::string title = "Globalverstehen") {
  ExerciseType t;
  t.id = std::move(id);
  t.part = part;
  t.progress = progress;
  t.title = std::move(title);
  t.subtitle = "Kurze Texte";
  return t;
}

// The date is the same for every attempt, so the order of tiles in the tests can come only from
// the order of the list. Without `seconds` the attempt has no duration and its tile shows none.
ExerciseAttempt attemptOf(int score, std::string feedback, std::optional<int> seconds = std::nullopt) {
  ExerciseAttempt a;
  a.score = score;
  a.feedback = std::move(feedback);
  a.durationSeconds = seconds;
  a.date = "2024-03-01T10:00:00Z";
  return a;
}

// Every text here is supplied by the caller. The practice and exam notes differ so that a test can
// tell from the label which mode is being described.
ZrModuleConfigPageData configData() {
  ZrModuleConfigPageData d;
  d.underDevelopmentText = "In Arbeit";
  d.networkErrorText = "Netzwerkfehler";
  d.retryLabel = "Wiederholen";
  d.partLabelBuilder = [](int n) { return "Teil " + std::to_string(n); };
  d.configTitle = "Einstellungen";
  d.practiceLabel = "Übung";
  d.examLabel = "Prüfung";
  d.practiceDescription = "practice note";
  d.examDescription = "exam note";
  d.historyTitle = "Verlauf";
  d.noAttemptsTitle = "Noch keine Versuche";
  d.noAttemptsSubtitle = "Los geht's";
  d.startLabel = "Starten";
  d.durationLabel = "Dauer";
  d.moduleKey = "horen";
  return d;
}

TEST_F(Ui, ConfigPageStates) {
  ZrModuleConfigPageProps s;
  s.data = configData();
  s.selectedTypeId = "t1";
  ZrModuleConfigPage page(s);
  // No exercise types were given, so the page starts as loading. The calls below then replace the
  // value in place, and the view is correct as soon as each call returns.
  EXPECT_EQ(page.view(), ZrModuleConfigPage::View::loading);
  page.setExerciseTypes(ExerciseTypesValue::error(std::make_exception_ptr(std::runtime_error("down"))));
  EXPECT_EQ(page.view(), ZrModuleConfigPage::View::failed);
  page.setExerciseTypes(ExerciseTypesValue::data({}));
  EXPECT_EQ(page.view(), ZrModuleConfigPage::View::underDevelopment);
  // The list is not empty, but no entry has the selected id "t1". That is treated like an empty
  // list, not like an error.
  page.setExerciseTypes(ExerciseTypesValue::data({type("", 1)}));
  EXPECT_EQ(page.view(), ZrModuleConfigPage::View::underDevelopment);
  // A part number far out of range is limited to 99 before it gets to the label builder, which is
  // why the title reads "Teil 99" and not "Teil 150".
  page.setExerciseTypes(ExerciseTypesValue::data({type("t1", 150)}));
  EXPECT_EQ(page.view(), ZrModuleConfigPage::View::content);
  auto* title = findAs<Gtk::Label>(&page, "zr-config-title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->get_text(), "Teil 99 \u2013 Globalverstehen");
  // An empty selected id selects nothing, not even an entry whose own id is empty too. A plain
  // comparison of ids would find a match here.
  s.selectedTypeId = "";
  ZrModuleConfigPage emptyId(s);
  emptyId.setExerciseTypes(ExerciseTypesValue::data({type("", 1)}));
  EXPECT_EQ(emptyId.view(), ZrModuleConfigPage::View::underDevelopment);
}

TEST_F(Ui, ConfigPageModeSwitchAndStart) {
  std::vector<bool> started;
  ZrModuleConfigPageProps s;
  s.data = configData();
  s.selectedTypeId = "t1";
  s.exerciseTypes = ExerciseTypesValue::data({type("t1", 1)});
  s.attempts = AttemptsValue::data({});
  s.onStart = [&](bool exam) { started.push_back(exam); };
  auto* page = Gtk::make_managed<ZrModuleConfigPage>(s);
  show(*page, 900, 700);
  auto* note = findAs<Gtk::Label>(page, "zr-mode-note");
  EXPECT_EQ(note->get_text(), "practice note");
  // Setting the radio button fires its handler synchronously, so the mode, the note and the value
  // later passed to `onStart` have already changed on the next line.
  findAs<Gtk::RadioButton>(page, "zr-mode-exam")->set_active(true);
  EXPECT_TRUE(page->examMode());
  EXPECT_EQ(note->get_text(), "exam note");
  dynamic_cast<ZrPrimaryButton*>(page->startButton())->activate();
  EXPECT_EQ(started, std::vector<bool>{true});
  EXPECT_NE(findByName(page, "zr-history-empty"), nullptr);
  // Without the switch the initial mode is kept and the practice note shown.
  s.data.showModeToggle = false;
  // The label and the mode differ here: the note describes practice while `onStart` still gets
  // true. `started` is shared with the first page, so it ends with two entries.
  s.initialExamMode = true;
  ZrModuleConfigPage hidden(s);
  EXPECT_EQ(findByName(&hidden, "zr-mode-switch"), nullptr);
  EXPECT_EQ(findAs<Gtk::Label>(&hidden, "zr-mode-note")->get_text(), "practice note");
  dynamic_cast<ZrPrimaryButton*>(hidden.startButton())->activate();
  EXPECT_EQ(started, (std::vector<bool>{true, true}));
}

TEST_F(Ui, ConfigPageAttemptTiles) {
  // The tones change at 80 and at 50, with the limit belonging to the better side: 80 is primary,
  // 79 and 50 are tertiary, 49 is error.
  EXPECT_EQ(attemptTone(attemptOf(80, "ok")), AttemptTone::primary);
  EXPECT_EQ(attemptTone(attemptOf(79, "ok")), AttemptTone::tertiary);
  EXPECT_EQ(attemptTone(attemptOf(50, "ok")), AttemptTone::tertiary);
  EXPECT_EQ(attemptTone(attemptOf(49, "ok")), AttemptTone::error);
  // "pending" is looked at before the score. An attempt that waits has a score of 0, and by the
  // score alone it would get the error tone and a badge of "0%".
  EXPECT_EQ(attemptTone(attemptOf(0, "pending")), AttemptTone::muted);
  EXPECT_EQ(attemptBadgeText(attemptOf(0, "pending")), "\u2026");
  EXPECT_EQ(attemptBadgeText(attemptOf(72, "Gut")), "72%");
  std::vector<std::string> opened;
  ZrModuleConfigPageProps s;
  s.data = configData();
  s.selectedTypeId = "t1";
  s.exerciseTypes = ExerciseTypesValue::data({type("t1", 1)});
  // The first attempt is pending and has no duration. The second took 125 seconds, which is 2 * 60
  // + 5 and is shown as "2 min 5 s".
  s.attempts = AttemptsValue::data({attemptOf(0, "pending"), attemptOf(90, "Sehr gut", 125)});
  s.onOpenAttempt = [&](const ExerciseAttempt& a) { opened.push_back(a.feedback); };
  ZrModuleConfigPage page(s);
  auto* list = findAs<Gtk::Box>(&page, "zr-history-list");
  ASSERT_NE(list, nullptr);
  auto tiles = list->get_children();
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(findAs<Gtk::Label>(tiles[0], "zr-attempt-title")->get_text(), "Wartet auf Versand");
  EXPECT_EQ(findByName(tiles[0], "zr-attempt-duration"), nullptr);
  EXPECT_EQ(findAs<Gtk::Label>(tiles[1], "zr-attempt-duration")->get_text(), "Dauer: 2 min 5 s");
  // The tile itself is the button. The handler gets the attempt that the tile stands for, so the
  // feedback text shows which one was opened.
  dynamic_cast<Gtk::Button*>(tiles[1])->clicked();
  EXPECT_EQ(opened, std::vector<std::string>{"Sehr gut"});
  // A failed history only shows the no-attempts title; starting stays possible.
  page.setAttempts(AttemptsValue::error(std::make_exception_ptr(std::runtime_error("x"))));
  EXPECT_NE(findByName(&page, "zr-history-failed"), nullptr);
  EXPECT_NE(page.startButton(), nullptr);
}

// A history of thousands (a grown answer) builds a page of tiles in the answer's order, and
// a reload of it no more; "more" is there while attempts are left. Its press is walked
// through real input (e2e_listening_test).
TEST_F(Ui, ConfigPageBuildsAPageOfALongHistory) {
  std::vector<ExerciseAttempt> many;
  // The scores run from 0 to 99 and repeat, while the number in the feedback is unique. Titles
  // come from the feedback, so they show both which attempts were built and in which order.
  for (int i = 0; i < 5000; ++i) many.push_back(attemptOf(i % 100, "Versuch " + std::to_string(i)));
  ZrModuleConfigPageProps s;
  s.data = configData();
  s.selectedTypeId = "t1";
  s.exerciseTypes = ExerciseTypesValue::data({type("t1", 1)});
  s.attempts = AttemptsValue::data(many);
  s.onOpenAttempt = [](const ExerciseAttempt&) {};
  ZrModuleConfigPage page(s);
  auto titles = [&] {
    std::vector<std::string> out;
    // Looks the list up on every call, because `setAttempts` may have built a new one. Without a
    // list the result is empty, so a comparison fails instead of crashing.
    auto* list = findAs<Gtk::Box>(&page, "zr-history-list");
    if (list)
      for (auto* tile : list->get_children()) out.push_back(findAs<Gtk::Label>(tile, "zr-attempt-title")->get_text());
    return out;
  };
  std::vector<std::string> firstPage;
  for (std::size_t i = 0; i < ZrModuleConfigPage::kAttemptsPerPage; ++i)
    firstPage.push_back("Versuch " + std::to_string(i));
  EXPECT_EQ(titles(), firstPage);
  auto* more = findByName(&page, "zr-history-more");
  ASSERT_NE(more, nullptr);
  EXPECT_TRUE(more->get_visible());
  // The same history once more, as after a reload. Afterwards `more` is looked up again instead of
  // being used, since the old widget may be gone.
  page.setAttempts(AttemptsValue::data(many));
  EXPECT_EQ(titles(), firstPage) << "a reload builds no more than before";
  ASSERT_NE(findByName(&page, "zr-history-more"), nullptr);
  // A page or less: every tile and no "more".
  page.setAttempts(AttemptsValue::data({many.begin(), many.begin() + ZrModuleConfigPage::kAttemptsPerPage}));
  EXPECT_EQ(titles(), firstPage);
  EXPECT_EQ(findByName(&page, "zr-history-more"), nullptr);
}

// The second column comes in at exactly 1024: a window of 1023 still has one. Both sides of the
// limit are tested to catch an error by one.
TEST_F(Ui, ConfigPageColumnsByWidth) {
  ZrModuleConfigPageProps s;
  s.data = configData();
  s.selectedTypeId = "t1";
  s.exerciseTypes = ExerciseTypesValue::data({type("t1", 1)});
  s.attempts = AttemptsValue::data({});
  auto* page = Gtk::make_managed<ZrModuleConfigPage>(s);
  show(*page, 1023, 700);
  EXPECT_FALSE(page->twoColumns());
  width(1024);
  ASSERT_TRUE(async::runUntil([&] { return page->twoColumns(); }, std::chrono::seconds(5)));
  EXPECT_NE(findByName(page, "zr-config-two-columns"), nullptr);
}

TEST_F(Ui, HubPageStatesAndColumns) {
  ZrModuleExerciseTypePageProps s;
  s.data.title = "Hören";
  s.data.partLabelBuilder = [](int n) { return "Teil " + std::to_string(n); };
  s.data.moduleKey = "horen";
  s.data.progressLabel = "Fortschritt";
  std::vector<std::string> selected;
  s.onSelectType = [&](const std::string& id) { selected.push_back(id); };
  auto* page = Gtk::make_managed<ZrModuleExerciseTypePage>(s);
  show(*page, 599, 700);
  EXPECT_EQ(page->view(), ZrModuleExerciseTypePage::View::loading);
  page->setExerciseTypes(ExerciseTypesValue::data({}));
  EXPECT_EQ(page->view(), ZrModuleExerciseTypePage::View::empty);
  // The type of the exception picks the reason: NoInternetException gives `noConnection`, while
  // the plain runtime_error further down gives `loadFailed`. The body is looked up again after
  // that change, because the page may have built a new one.
  page->setExerciseTypes(ExerciseTypesValue::error(std::make_exception_ptr(NoInternetException("offline"))));
  EXPECT_EQ(page->view(), ZrModuleExerciseTypePage::View::failed);
  auto* body = findAs<ZrEmptyStateBody>(page, "zr-empty-state-body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->reason(), EmptyStateReason::noConnection);
  page->setExerciseTypes(ExerciseTypesValue::error(std::make_exception_ptr(std::runtime_error("boom"))));
  EXPECT_EQ(findAs<ZrEmptyStateBody>(page, "zr-empty-state-body")->reason(), EmptyStateReason::loadFailed);
  // The progress values lie around the limits. 100 and 120 count as done, 99 does not, and the
  // shown percentage stays between 0 and 100, so 120 reads "100%" and -5 reads "0%". The second
  // title already names its part and must not get the part label a second time.
  page->setExerciseTypes(ExerciseTypesValue::data(
      {type("a", 1, 100), type("b", 2, 120, "Teil 2: Lesen"), type("c", 3, 99), type("d", 0, -5)}));
  EXPECT_EQ(page->view(), ZrModuleExerciseTypePage::View::list);
  struct Step {
    int width, columns;
  };
  // 600 and 1024 are the first widths of the grid with two and with four columns; 0 columns means
  // the narrow list. The steps end at 599 because the tiles checked below exist only in that list.
  for (auto st : {Step{600, 2}, Step{1023, 2}, Step{1024, 4}, Step{599, 0}}) {
    width(st.width);
    ASSERT_TRUE(async::runUntil([&] { return page->gridColumns() == st.columns; }, std::chrono::seconds(5)))
        << st.width;
  }
  auto* list = findAs<Gtk::Box>(page, "zr-hub-list");
  ASSERT_NE(list, nullptr);
  auto tiles = list->get_children();
  ASSERT_EQ(tiles.size(), 4u);
  dynamic_cast<Gtk::Button*>(tiles[1])->clicked();
  EXPECT_EQ(selected, std::vector<std::string>{"b"});
  EXPECT_EQ(findAs<Gtk::Label>(tiles[1], "zr-tile-title")->get_text(), "Teil 2: Lesen");
  EXPECT_NE(findByName(tiles[0], "zr-done-mark"), nullptr);  // 100
  EXPECT_NE(findByName(tiles[1], "zr-done-mark"), nullptr);  // 120
  EXPECT_EQ(findByName(tiles[2], "zr-done-mark"), nullptr);  // 99
  EXPECT_EQ(findAs<Gtk::Label>(tiles[1], "zr-progress-percent")->get_text(), "100%");
  EXPECT_EQ(findAs<Gtk::Label>(tiles[3], "zr-progress-percent")->get_text(), "0%");
}

// A part list of thousands (as long as the body cap allows) shows its first cards at once and
// builds the others only as they come near the screen, in the grid and in the list; scrolling
// to the end again and again builds every card (the listening walk clicks the last one).
TEST_F(Ui, HubPageBuildsTheCardsNearTheScreen) {
  std::vector<ExerciseType> many;
  // The parts go round 1, 2, 3, so the 10000 entries differ in id and title and not by part
  // number.
  for (int i = 0; i < 10000; ++i)
    many.push_back(type("t" + std::to_string(i), 1 + i % 3, 0, "Teil " + std::to_string(i)));
  struct Case {
    int width;
    const char* holder;
  };
  for (const auto& c : {Case{1280, "zr-hub-grid"}, Case{599, "zr-hub-list"}}) {
    SCOPED_TRACE(c.holder);
    // Each case gets a window of its own. Replacing the old one destroys the page of the case
    // before, so its cards cannot be counted here.
    window_ = std::make_unique<Gtk::Window>();
    ZrModuleExerciseTypePageProps s;
    s.data.title = "Hören";
    s.data.moduleKey = "horen";
    auto* page = Gtk::make_managed<ZrModuleExerciseTypePage>(s);
    show(*page, c.width, 720);
    // Counts the cards built so far. The holder is looked up each time, as a new value may replace
    // it, and a missing holder counts as no cards.
    auto cards = [&] {
      auto* holder = dynamic_cast<Gtk::Container*>(findByName(page, c.holder));
      return holder ? holder->get_children().size() : 0u;
    };
    page->setExerciseTypes(ExerciseTypesValue::data(many));
    EXPECT_GT(cards(), 0u) << "the first screen at once";
    // Time for building to go on without any scrolling. The count must still be below 100 of the
    // 10000 afterwards, so cards are not simply all built a little later.
    waitFor(std::chrono::milliseconds(500));
    EXPECT_LT(cards(), 100u);

    // A shorter list, so that the end can be reached in a few rounds. Setting it also shows that a
    // page with a partly built list takes a new value.
    page->setExerciseTypes(ExerciseTypesValue::data({many.begin(), many.begin() + 150}));
    auto* scroll = findAs<Gtk::ScrolledWindow>(page, "zr-hub-scroll");
    ASSERT_NE(scroll, nullptr);
    // Each round jumps to the present end and waits for new cards. As cards are added the end
    // moves down, so the range is read again every time. The limit of 100 rounds ends the loop
    // even if building stops, and the count after it then fails.
    for (int round = 0; round < 100 && cards() < 150; ++round) {
      auto adj = scroll->get_vadjustment();
      // The greatest value a scroll adjustment can take is its upper end less one page, which is
      // the position with the last row in view.
      adj->set_value(adj->get_upper() - adj->get_page_size());
      const std::size_t before = cards();
      async::runUntil([&] { return cards() > before; }, std::chrono::seconds(2));
    }
    EXPECT_EQ(cards(), 150u);
  }
}

// A part's name longer than a line of its card goes on below instead of being cut: in the
// grid's cards (four and two columns) and in the narrow list's tiles.
TEST_F(Ui, HubTitlesWrapRatherThanBeingCut) {
  ZrModuleExerciseTypePageProps s;
  s.data.title = "Schreiben";
  s.data.partLabelBuilder = [](int n) { return "Teil " + std::to_string(n); };
  s.data.moduleKey = "schreiben";
  s.data.progressLabel = "Fortschritt";
  auto* page = Gtk::make_managed<ZrModuleExerciseTypePage>(s);
  show(*page, 1280, 720);
  page->setExerciseTypes(ExerciseTypesValue::data({type("1", 1, 0, "E-Mail an die Vermieterin")}));
  struct Step {
    int width, columns;
    const char* title;
  };
  // Covers both grids and the list. At 360 there are no grid columns and the title is a different
  // widget, so its name is part of the step.
  for (auto st : {Step{1280, 4, "zr-card-title"}, Step{700, 2, "zr-card-title"}, Step{360, 0, "zr-tile-title"}}) {
    width(st.width);
    ASSERT_TRUE(async::runUntil([&] { return page->gridColumns() == st.columns; }, std::chrono::seconds(5)))
        << st.width;
    auto* title = findAs<Gtk::Label>(page, st.title);
    ASSERT_NE(title, nullptr) << st.width;
    // After a change of layout the label may be new and not laid out yet, and whether it is cut
    // can be judged only at its real width.
    ASSERT_TRUE(async::runUntil([&] { return title->get_allocated_width() > 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(title->get_text(), "Teil 1 : E-Mail an die Vermieterin");
    // The label's text stays complete even when it is drawn with an ellipsis, so comparing the
    // text cannot show a cut title. The Pango layout knows what was really drawn.
    EXPECT_FALSE(pango_layout_is_ellipsized(title->get_layout()->gobj()))
        << st.width << ": the title is cut at " << title->get_allocated_width() << " px";
  }
}

TEST(HubEntries, TitlesPicturesAndKeys) {
  ZrModuleExerciseTypePageData d;
  d.partLabelBuilder = [](int n) { return "Teil " + std::to_string(n); };
  // Part 0 is raised to 1, both in the title and in the entry. No widget is involved, so this test
  // needs neither the fixture nor a window.
  auto e = zrModuleEntryOf(type("enrich-1", 0, 50, "Lesen"), d);
  EXPECT_EQ(e.title, "Teil 1 : Lesen");
  EXPECT_EQ(e.moduleKey, "enrich-1");  // no module key: the entry's id
  EXPECT_EQ(e.part, 1);
  auto own = type("x", 1);
  // Blanks around a picture path are trimmed before it is used; otherwise the file would not be
  // found.
  own.imagePath = " assets/images/enrich/grammar_daily_qcm.jpg ";
  EXPECT_EQ(zrModuleEntryOf(own, d).picture, std::optional<std::string>("assets/images/enrich/grammar_daily_qcm.jpg"));
}

// ---------------------------------------------------------------------------------------
// Pictures over HTTP

std::string pngBytes() {
  // Draws a picture of 4 by 4 pixels in memory and encodes it, so the test needs no picture file.
  auto pix = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 4, 4);
  pix->fill(0x336699ff);
  gchar* buf = nullptr;
  gsize len = 0;
  pix->save_to_buffer(buf, len, "png");
  // The length is passed along because PNG data contains zero bytes, at which a plain C string
  // would end. The buffer belongs to GLib and is freed once it has been copied.
  std::string out(buf, len);
  g_free(buf);
  return out;
}

TEST_F(Ui, NetworkPicturesLoadThroughTheHttpLayerAndFallBack) {
  // Declared before the pictures, so it is destroyed after them and still runs while they load.
  sorvani::testing::LoopbackServer server;
  std::string png = pngBytes();
  server.on("/ok.png", [&](sorvani::testing::Exchange& ex) { ex.replyRaw(200, "image/png", png); });
  // Keeps the request open instead of answering it, so the picture stays in its loading state for
  // as long as the test wants.
  server.on("/slow.png", [&](sorvani::testing::Exchange& ex) { held_ = ex.hold(); });
  ZrAppImageProps good;
  good.source = server.baseUrl() + "/ok.png";
  ZrAppImage ok(good);
  EXPECT_EQ(ok.state(), ZrAppImage::State::loading);
  ASSERT_TRUE(async::runUntil([&] { return ok.state() != ZrAppImage::State::loading; }));
  EXPECT_EQ(ok.state(), ZrAppImage::State::loaded);
  // A picture's address can point to any host, so the request must not carry the user's sign-in
  // header.
  EXPECT_FALSE(server.callsTo("/ok.png").front().headers.count("authorization"));
  ZrAppImageProps bad;
  // The server has no handler for this path, so the load ends as failed. A plain picture has
  // nothing to fall back to, unlike the thumbnail below.
  bad.source = server.baseUrl() + "/missing.png";
  ZrAppImage missing(bad);
  ASSERT_TRUE(async::runUntil([&] { return missing.state() != ZrAppImage::State::loading; }));
  EXPECT_EQ(missing.state(), ZrAppImage::State::failed);
  // A broken web picture in a thumbnail falls back to the app's own picture of the part.
  ZrModuleThumbnailProps t;
  t.imagePath = server.baseUrl() + "/missing2.png";
  t.moduleKey = "horen";
  t.teilNumber = 2;
  ZrModuleThumbnail thumb(t);
  ASSERT_TRUE(async::runUntil([&] { return thumb.image().state() != ZrAppImage::State::loading; }));
  EXPECT_EQ(thumb.image().state(), ZrAppImage::State::fallback);
  // Empty sources fail at once; a missing asset too; a page destroyed while loading is fine.
  EXPECT_EQ(ZrAppImage(ZrAppImageProps{}).state(), ZrAppImage::State::failed);
  ZrAppImageProps asset;
  asset.source = "assets/images/nope.jpg";
  EXPECT_EQ(ZrAppImage(asset).state(), ZrAppImage::State::failed);
  {
    ZrAppImageProps slow;
    slow.source = server.baseUrl() + "/slow.png";
    ZrAppImage gone(slow);
    // Waits until the server has the request, so that the picture is destroyed in the middle of a
    // load and not before it began. It goes away at the end of this block.
    async::runUntil([&] { return held_ != nullptr; });
  }
  // The answer comes when its picture no longer exists. The wait that follows has a condition that
  // is never true: it just runs the loop for 200 ms, so that a late callback into the destroyed
  // widget would happen inside this test.
  held_->replyRaw(200, "image/png", png);
  async::runUntil([] { return false; }, std::chrono::milliseconds(200));
}

// ---------------------------------------------------------------------------------------
// Sign-in layout, letter, topic reveal

TEST_F(Ui, AuthLayoutSplitsOnlyOnWideLandscapeWindows) {
  auto* form = Gtk::make_managed<Gtk::Label>("form");
  form->set_name("the-form");
  auto* layout = Gtk::make_managed<ZrAuthLayout>(*form);
  show(*layout, 1280, 720);
  ASSERT_TRUE(async::runUntil([&] { return layout->wide(); }, std::chrono::seconds(5)));
  auto* left = findByName(layout, "auth_wide_split_left");
  auto* right = findByName(layout, "auth_wide_split_right");
  ASSERT_TRUE(left && right);
  // The left side gets 5 of 11 parts, about 581.8 of 1280. The tolerance of one pixel allows for
  // rounding to whole pixels.
  EXPECT_NEAR(left->get_allocated_width(), 1280 * 5.0 / 11, 1.0);
  EXPECT_TRUE(onScreen(form));
  // Two ways to lose the split: 1000x720 is landscape but not wide enough, and 1100x1200 is higher
  // than it is wide.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1000, 720}, {1100, 1200}}) {
    width(w, h);
    ASSERT_TRUE(async::runUntil([&] { return !layout->wide(); }, std::chrono::seconds(5))) << w << "x" << h;
    // The one form widget has to move over to the narrow layout. It is looked up under the layout
    // and must be on screen, so a form left behind in the hidden split would fail here.
    ASSERT_TRUE(async::runUntil([&] { return onScreen(findByName(layout, "the-form")); }, std::chrono::seconds(5)));
  }
  width(1280, 720);
  ASSERT_TRUE(async::runUntil([&] { return layout->wide(); }, std::chrono::seconds(5)));
  // The spotlight runs on the frame clock while shown.
  EXPECT_TRUE(layout->spotlight().animation().ticking());
  // Hiding the window must stop the animation at once, so that it uses no frames while nobody can
  // see it.
  window_->hide();
  EXPECT_FALSE(layout->spotlight().animation().ticking());
}

TEST_F(Ui, ExamLetterSheetByWidth) {
  auto* body = Gtk::make_managed<Gtk::Label>("Sehr geehrte Damen und Herren");
  auto* letter = Gtk::make_managed<ZrExamLetterDocument>(*body);
  show(*letter, 599, 700);
  // 600 is the first width with the sheet layout; at 599 the letter uses the phone layout. The
  // body's side margin shows the difference, 20 against 28.
  EXPECT_TRUE(letter->mobileLayout());
  EXPECT_EQ(body->get_margin_start(), 20);
  width(600);
  ASSERT_TRUE(async::runUntil([&] { return !letter->mobileLayout(); }, std::chrono::seconds(5)));
  EXPECT_EQ(letter->sheetMaxWidth(), 720);
  EXPECT_EQ(body->get_margin_start(), 28);
  // At 600 the limit of 720 is wider than the window and has no effect. Only a larger window shows
  // that the sheet stops growing.
  width(1280);
  auto* sheet = findByName(letter, "zr-letter-sheet");
  ASSERT_TRUE(async::runUntil([&] { return sheet->get_allocated_width() == 720; }, std::chrono::seconds(5)));
}

TEST_F(Ui, TopicCardStarsAndTaps) {
  int taps = 0;
  SpeakingThemeTopicCardProps c;
  c.title = "Reisen";
  // Stars are limited to the range 0 to 5: 7 fills five, and the -1 further down fills none.
  c.stars = 7;
  c.onTap = [&] { ++taps; };
  SpeakingThemeTopicCard off(c);
  EXPECT_EQ(off.filledStars(), 5);
  off.tap();
  EXPECT_EQ(taps, 0);  // not tappable
  c.isTappable = true;
  c.stars = -1;
  SpeakingThemeTopicCard on(c);
  EXPECT_EQ(on.filledStars(), 0);
  on.tap();
  EXPECT_EQ(taps, 1);
  // 1 / 1.1 is about 0.909. The tiny tolerance only covers floating-point error, so any other
  // scale fails.
  EXPECT_NEAR(on.scale(), 1 / 1.1, 1e-12);
}

TEST_F(Ui, TopicRevealCompletesOncePerTopic) {
  int completed = 0;
  SpeakingTopicRevealProps s;
  s.title = "Reisen";
  s.topicId = "b1-t2-007";
  s.bulletPoints = {"Wohin?", "Mit wem?"};
  s.spinningCaption = "Thema wird gezogen";
  s.skipLabel = "Überspringen";
  // Windows widen under the sanitizers, where showing the window alone can take longer.
  const int scale = sorvani::testing::timeScale();
  // Long enough that a loaded machine still shows the window before the reveal.
  s.revealDelay = std::chrono::milliseconds(1500 * scale);
  // The fallback timer is set later than the normal reveal, at 3000 against 1500. The reveal comes
  // first, and the wait of 1700 after it reaches about 3200, when the fallback has passed and must
  // not have completed the topic a second time.
  s.maxWait = std::chrono::milliseconds(3000 * scale);
  s.onComplete = [&] { ++completed; };
  auto* reveal = Gtk::make_managed<SpeakingTopicReveal>(s);
  show(*reveal, 800, 900);
  EXPECT_FALSE(reveal->done());
  ASSERT_TRUE(async::runUntil([&] { return reveal->done(); }));
  waitFor(std::chrono::milliseconds(1700 * scale));  // past the fallback timer
  EXPECT_EQ(completed, 1);
  auto* caption = findAs<Gtk::Label>(reveal, "speaking-topic-caption");
  EXPECT_EQ(caption->get_text(), "Reisen");
  EXPECT_TRUE(onScreen(findByName(reveal, "speaking-topic-bullets")));
  // A new topic spins again from the start and completes again.
  s.title = "Arbeit";
  s.topicId = "b1-t2-008";
  // Both times are now far longer than the rest of the test, so only `skip` can end this spin.
  s.revealDelay = std::chrono::seconds(30);
  s.maxWait = std::chrono::seconds(30);
  // The new topic id makes the reveal start over in the same widget: it is no longer done, and its
  // index is back at 0.
  reveal->update(s);
  EXPECT_FALSE(reveal->done());
  EXPECT_EQ(reveal->spinIndex(), 0);
  reveal->skip();  // the skip button's action
  EXPECT_TRUE(reveal->done());
  EXPECT_EQ(completed, 2);
  // Skipping again after the end must do nothing, or the caller would be told twice about one
  // topic.
  reveal->skip();
  EXPECT_EQ(completed, 2);
}

// A flex row gives each child the width of its share; the height it asks for a width is the
// height its children need at those widths, not at their narrowest.
TEST(FlexRow, AsksTheHeightItsChildrenNeedAtTheirShareOfTheWidth) {
  // This test has no fixture, so it initialises GTK itself; it may be the first one to run.
  sorvani::testing::initGtkOnce();
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Wort ";
  auto make = [&] {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    // Wrapping makes the label's height depend on its width, which is what the row has to take
    // into account. The limit of 200 characters lets the label ask for long lines.
    label->set_line_wrap(true);
    label->set_max_width_chars(200);
    return label;
  };
  ZrFlexRow row;
  auto* wide = make();
  auto* narrow = make();
  // The shares are 3 and 1, so a width of 800 is split into 600 and 200.
  row.append(*wide, 3);
  row.append(*narrow, 1);
  row.show_all();

  for (int width : {400, 800, 1600}) {
    int min = 0, nat = 0, wideMin = 0, wideNat = 0, narrowMin = 0, narrowNat = 0;
    row.get_preferred_height_for_width(width, min, nat);
    wide->get_preferred_height_for_width(width * 3 / 4, wideMin, wideNat);
    // The last child gets what is left over, not a quarter worked out separately, so the two
    // widths add up to the whole.
    narrow->get_preferred_height_for_width(width - width * 3 / 4, narrowMin, narrowNat);
    // The row is as high as its highest child at these widths. Measuring the children at their
    // narrowest would give many more lines and a far larger height.
    EXPECT_EQ(nat, std::max(wideNat, narrowNat)) << width;
    EXPECT_EQ(min, std::max(wideMin, narrowMin)) << width;
  }
  // Wider, fewer lines: the height follows the width it is asked for.
  int at400 = 0, at1600 = 0, unused = 0;
  row.get_preferred_height_for_width(400, unused, at400);
  row.get_preferred_height_for_width(1600, unused, at1600);
  EXPECT_LT(at1600, at400);

  // Allocated as measured: the children get the same shares.
  Gtk::Allocation a(0, 0, 800, 300);
  // Allocates the row directly, without a window. 800 must be split just as it was for measuring,
  // or a child could get a width at which its text needs more height than the row asked for.
  row.size_allocate(a);
  EXPECT_EQ(wide->get_allocated_width(), 600);
  EXPECT_EQ(narrow->get_allocated_width(), 200);
}

}  // namespace
