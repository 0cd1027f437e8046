/*
 * Builds a pager of four introduction slides and keeps its dots, forward button and stored page
 * index in step. Every move goes through goToSlide, which changes the pager and writes the index
 * to the notifier; the notifier's listener then calls render. Leaving takes the same route: skip
 * asks the notifier to complete, and the listener navigates when the state says so. The idle
 * callback and the completion task can outlive the page, so both check a liveness token.
 */
#include "app/features/onboarding/presentation/app_purpose_onboarding_page.h"

#include "app/ui/widgets/entrance_animation.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/foundation/theme/app_theme.h"
#include "app/features/onboarding/domain/app_purpose_onboarding_providers.h"
#include "app/features/onboarding/presentation/app_purpose_correction_visual.h"
#include "app/features/onboarding/presentation/app_purpose_live_session_visual.h"
#include "app/features/onboarding/presentation/app_purpose_modules_visual.h"
#include "app/features/onboarding/presentation/app_purpose_timer_visual.h"
#include "app/ui/account/accounts_environment.h"
#include "app/ui/widgets/analytics_consent_banner.h"
#include "app/ui/widgets/max_width_bin.h"
#include "app/ui/widgets/zr_app_logo.h"
#include "app/ui/widgets/zr_flex_row.h"

namespace sorvani::app {

namespace {
// The start theme for this page only: its stylesheet scoped to the page's name.
void applyStartTheme() {
  // Without a screen the flag stays false, so a later page tries again. With one it is set before
  // parsing, so a failed load is logged once and not repeated for each new page.
  static bool done = false;
  auto screen = Gdk::Screen::get_default();
  if (done || !screen) return;
  done = true;
  auto provider = Gtk::CssProvider::create();
  try {
    // The provider is added to the whole screen and outlives the page. Only the name selector
    // limits it, so it must match the set_name call in the constructor.
    provider->load_from_data(buildThemeCss(AppTheme::demarrage(AppTheme::light()), "#app-purpose-onboarding-page"));
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  } catch (const Glib::Error&) {
    // The slides keep the app's own colours.
    log::swallowed("onboarding", "loading the slides' colours");
  }
}
}  // namespace

AppPurposeOnboardingPage::AppPurposeOnboardingPage() {
  set_name("app-purpose-onboarding-page");
  applyStartTheme();
  const auto& t = AccountsEnvironment::l10n();
  auto& c = AccountsEnvironment::c();
  add(background_);

  // Top row: the product logo.
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  top->set_margin_start(16);
  top->set_margin_end(16);
  top->set_margin_top(8);
  top->set_margin_bottom(8);
  auto* logo = Gtk::make_managed<ZrAppLogo>();
  logo->get_style_context()->add_class("app-intro-logo");
  top->pack_start(*logo, Gtk::PACK_SHRINK);
  content_.pack_start(*top, Gtk::PACK_SHRINK);

  // The pager.
  const int index = c.read(appPurposeOnboardingNotifierProvider).pageIndex;
  shown_ = 0;
  visuals_[0] = Gtk::make_managed<AppPurposeModulesVisual>(t, true);
  visuals_[1] = Gtk::make_managed<AppPurposeTimerVisual>(t, false);
  visuals_[2] = Gtk::make_managed<AppPurposeCorrectionVisual>(t, false);
  visuals_[3] = Gtk::make_managed<AppPurposeLiveSessionVisual>(t, false);
  // Text keys count from 1 and widget names from 0: the first slide reads appIntroSlide1Title but
  // is named app-intro-slide-0.
  for (int i = 0; i < kSlides; ++i) {
    auto n = std::to_string(i + 1);
    slides_[i] = Gtk::make_managed<AppPurposeSlideLayout>(t.text("appIntroSlide" + n + "Kicker"),
                                                          t.text("appIntroSlide" + n + "Title"),
                                                          t.text("appIntroSlide" + n + "Body"), visuals_[i], i == 0);
    slides_[i]->set_name("app-intro-slide-" + std::to_string(i));
    pager_.add(*slides_[i], "slide" + std::to_string(i));
  }
  pager_.set_vexpand(true);
  pager_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
  content_.pack_start(pager_, Gtk::PACK_EXPAND_WIDGET);
  swipe_ = Gtk::GestureSwipe::create(pager_);
  // Velocities are in pixels per second, negative to the left: -500 goes forward, 200 does
  // nothing.
  swipe_->signal_swipe().connect([this](double vx, double) {
    if (vx < -300) goToSlide(shown_ + 1, 380);
    if (vx > 300) goToSlide(shown_ - 1, 380);
  });

  // Bottom block: dots, then skip and forward.
  auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  bottom->set_margin_start(16);
  bottom->set_margin_end(16);
  bottom->set_margin_top(4);
  bottom->set_margin_bottom(16);
  dots_.set_halign(Gtk::ALIGN_CENTER);
  for (int i = 0; i < kSlides; ++i) {
    auto* d = Gtk::make_managed<Gtk::Button>();
    d->set_name("app-intro-dot-" + std::to_string(i));
    d->get_style_context()->add_class("app-intro-dot");
    d->set_margin_start(4);
    d->set_margin_end(4);
    d->set_valign(Gtk::ALIGN_CENTER);
    if (auto a = d->get_accessible()) a->set_name(std::to_string(i + 1) + " / " + std::to_string(kSlides));
    d->signal_clicked().connect([this, i] { goToSlide(i, 320); });
    dotButtons_[i] = d;
    dots_.pack_start(*d, Gtk::PACK_SHRINK);
  }
  bottom->pack_start(dots_, Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<ZrFlexRow>();
  skip_ = Gtk::make_managed<Gtk::Button>(t.text("appIntroSkip"));
  skip_->set_name("app-intro-skip");
  skip_->get_style_context()->add_class("app-intro-skip");
  skip_->set_size_request(-1, 44);
  skip_->signal_clicked().connect([this] { skip(); });
  forward_ = Gtk::make_managed<Gtk::Button>(t.text("appIntroNext"));
  forward_->set_name("app-intro-forward");
  forward_->get_style_context()->add_class("app-intro-forward");
  forward_->set_size_request(-1, 48);
  forward_->signal_clicked().connect([this] { forward(); });
  // 2 parts skip, 3 parts forward, 8 between.
  skip_->set_margin_end(8);
  row->append(*skip_, 2);
  row->append(*forward_, 3);
  auto* rowBin = Gtk::make_managed<MaxWidthBin>(400);
  rowBin->add(*row);
  bottom->pack_start(*rowBin, Gtk::PACK_SHRINK);
  content_.pack_start(*bottom, Gtk::PACK_SHRINK);
  // The consent panel lies over the window's bottom until it is answered: skip and forward
  // stay above it, pressable.
  cover_ = c.listen(
      consentBannerCoverProvider, [bottom](const int*, const int& height) { bottom->set_margin_bottom(16 + height); },
      true);
  add_overlay(content_);
  show_all_children();

  // Arrow keys move between slides too.
  signal_key_press_event().connect(
      [this](GdkEventKey* e) {
        // This runs before the default key handler, so the arrows are taken before they can move
        // the focus. An arrow at either end is consumed too, although goToSlide then changes
        // nothing.
        auto* focus = dynamic_cast<Gtk::Window*>(get_toplevel())
                          ? dynamic_cast<Gtk::Window*>(get_toplevel())->get_focus()
                          : nullptr;
        if (dynamic_cast<Gtk::Entry*>(focus)) return false;
        if (e->state & (GDK_MOD1_MASK | GDK_CONTROL_MASK | GDK_SUPER_MASK)) return false;
        if (e->keyval == GDK_KEY_Right) {
          goToSlide(shown_ + 1, 380);
          return true;
        }
        if (e->keyval == GDK_KEY_Left) {
          goToSlide(shown_ - 1, 380);
          return true;
        }
        return false;
      },
      false);

  // Navigation needs the flag to turn from false to true, or a first state with no predecessor.
  // Later updates with the flag still set only render again.
  state_ = c.listen(appPurposeOnboardingNotifierProvider,
                    [this](const AppPurposeOnboardingUiState* prev, const AppPurposeOnboardingUiState& next) {
                      render(next.pageIndex);
                      if (next.shouldNavigateToAuthOnboarding && (!prev || !prev->shouldNavigateToAuthOnboarding)) {
                        AccountsEnvironment::goNamed("onboarding");
                      }
                    });
  // The notifier can still hold the index of an earlier visit, while this page starts at slide 0,
  // so the stored index is set to match. The direct render does not depend on that write reaching
  // the listener.
  c.read(appPurposeOnboardingNotifierProvider.notifier()).setPageIndex(0, kSlides);
  (void)index;
  render(0);
  forward_->grab_focus();
}

// A killed token turns a waiting idle callback into a no-op and keeps a running completion off
// this object. The subscriptions are cancelled because their callbacks use the page and its
// widgets.
AppPurposeOnboardingPage::~AppPurposeOnboardingPage() {
  alive_.kill();
  state_.cancel();
  cover_.cancel();
}

// Acts only when the breakpoint is crossed. The style class is changed from an idle callback
// because it can ask for a new resize, which does not belong inside a running allocation. Quick
// crossings run in the order they were queued, so the last one wins.
void AppPurposeOnboardingPage::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Overlay::on_size_allocate(a);
  int wide = a.get_width() >= ResponsiveBreakpoints::wideForm ? 1 : 0;
  if (wide == wide_) return;
  wide_ = wide;
  Glib::signal_idle().connect_once([this, wide, alive = alive_.token()] {
    if (!alive) return;
    for (auto* s : slides_) s->setWide(wide == 1);
  });
}

// Indexes past the ends are clamped: 4 becomes 3, which returns early if slide 3 is already shown.
// Duration and direction come before the change of visible child, because the stack uses them for
// that change.
void AppPurposeOnboardingPage::goToSlide(int index, int durationMs) {
  index = std::clamp(index, 0, kSlides - 1);
  if (index == shown_) return;
  pager_.set_transition_duration(animationsEnabled() ? durationMs : 0);
  pager_.set_transition_type(index > shown_ ? Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT
                                            : Gtk::STACK_TRANSITION_TYPE_SLIDE_RIGHT);
  pager_.set_visible_child(*slides_[index]);
  onShown(index);
}

void AppPurposeOnboardingPage::onShown(int index) {
  shown_ = index;
  AccountsEnvironment::c().read(appPurposeOnboardingNotifierProvider.notifier()).setPageIndex(index, kSlides);
}

// Can be repeated with the same index: a slide that was already active does not restart its
// entrance. Index 2 still reads appIntroNext, index 3 reads appIntroContinue.
void AppPurposeOnboardingPage::render(int pageIndex) {
  const auto& t = AccountsEnvironment::l10n();
  for (int i = 0; i < kSlides; ++i) {
    slides_[i]->setActive(i == pageIndex);
    auto ctx = dotButtons_[i]->get_style_context();
    if (i == pageIndex) {
      ctx->add_class("current");
      dotButtons_[i]->set_size_request(22, 8);
    } else {
      ctx->remove_class("current");
      dotButtons_[i]->set_size_request(8, 8);
    }
  }
  forward_->set_label(t.text(pageIndex < kSlides - 1 ? "appIntroNext" : "appIntroContinue"));
}

void AppPurposeOnboardingPage::forward() {
  if (shown_ < kSlides - 1) {
    goToSlide(shown_ + 1, 380);
    return;
  }
  skip();
}

void AppPurposeOnboardingPage::skip() {
  // Drops further presses while a save is running. The flag is cleared after success and failure
  // alike, which is what lets a retry through.
  if (completing_) return;
  completing_ = true;
  // The lambda takes parameters, not captures: parameters are copied into the coroutine frame,
  // while captures would die with the temporary lambda. After the await, self is touched only if
  // the token is alive, since the page may be gone by then.
  spawnPageTask(
      [](AppPurposeOnboardingPage* self, async::LivenessToken alive) -> async::Task<void> {
        try {
          co_await AccountsEnvironment::c().read(appPurposeOnboardingNotifierProvider.notifier()).complete();
        } catch (...) {
          // The flag was not written: stay on the slides; pressing again retries.
          log::swallowed("onboarding", "saving that the slides were seen");
        }
        if (alive) self->completing_ = false;
      }(this, alive_.token()),
      "onboarding completion");
}

}  // namespace sorvani::app
