/*
 * Shows the home data as a skeleton, an error or a dashboard, and keeps the dashboard in step with
 * its providers. The constructor picks the first state from the provider or the cached answer;
 * later changes go through onData(), which turns a settled error or value into showError() or
 * showDashboard(). New content enters holder_ through setContent(), but a dashboard already on
 * screen gets its data in place. The copy in shown_ allows a redraw for a new language or user
 * without another request. The dashboard's buttons call back into this page, which navigates or
 * invalidates the providers.
 */
#include "app/features/home/presentation/home_page.h"

#include "app/models/trimmed_text.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/analytics/analytics_service.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/models/logging/log.h"
#include "app/ui/router/app_router.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/features/home/domain/home_dashboard_labels.h"
#include "app/features/home/presentation/home_dashboard_cards.h"
#include "app/features/home/presentation/home_dashboard_skeleton.h"
#include "app/features/home/presentation/home_dashboard_view.h"
#include "app/ui/account/auth_providers.h"
#include "app/foundation/providers/home_providers.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

// The match is exact. For another id navigateToModule() skips the analytics event but still opens
// the module if it has a route.
std::optional<AnalyticsModule> analyticsModuleOf(const std::string& moduleId) {
  if (moduleId == "horen") return AnalyticsModule::listening;
  if (moduleId == "lesen") return AnalyticsModule::reading;
  if (moduleId == "schreiben") return AnalyticsModule::writing;
  if (moduleId == "sprachbausteine") return AnalyticsModule::sprachbausteine;
  return std::nullopt;
}

// Without a root router the call does nothing.
void goNamed(const std::string& name) {
  if (auto* r = rootRouter()) r->goNamed(name);
}

}  // namespace

HomePage::HomePage(container::Container& c) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), c_(c) {
  ensureHomeStyles();
  set_name("home-page");
  zrAddClasses(*this, {"zr-page"});
  language_ = zrLanguageCode();
  markFollowsLanguageItself(*this);  // the dashboard is drawn again below, without a reload

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_name("home-scroll");
  // With no horizontal scrolling, the content's minimum width counts towards the window's own
  // minimum.
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  scroll->set_overlay_scrolling(true);
  scroll->set_vexpand(true);
  auto* constrained = Gtk::make_managed<ZrConstrainedBox>(1200, Gtk::ALIGN_CENTER);
  constrained->set_valign(Gtk::ALIGN_START);
  holder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  int pad = static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)));
  holder_->set_margin_start(pad);
  holder_->set_margin_end(pad);
  holder_->set_margin_top(16);
  holder_->set_margin_bottom(16);
  constrained->add(*holder_);
  scroll->add(*constrained);
  pack_start(*scroll, true, true);
  zrOnWindowWidthChanged(*this, [this](double width) {
    int p = static_cast<int>(responsiveHorizontalPaddingFor(width));
    holder_->set_margin_start(p);
    holder_->set_margin_end(p);
    // The skeleton is built for one layout, so it is replaced at a new width. The dashboard
    // follows the width by itself, and the error text wraps.
    if (view_ == View::skeleton) showSkeleton();
  });
  // The padding set above was worked out before the page was in a window; it is computed again
  // once there is one.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    auto* top = get_toplevel();
    if (!top || !top->get_is_toplevel()) return;
    int p = static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)));
    holder_->set_margin_start(p);
    holder_->set_margin_end(p);
  });

  // The first paint: a cached answer at once, the skeleton only without one. A value kept
  // through a reload may be an earlier session's (the provider is invalidated at sign-in):
  // only a settled value is shown as it is.
  const auto& initial = c_.read(homeDataProvider);
  // A settled error is tested before the value, in the same order as in onData().
  if (!initial.isLoading() && initial.hasError()) {
    showError();
  } else if (const auto* data = initial.valueOrNull(); data && !initial.isLoading()) {
    showDashboard(*data);
  } else if (auto cached = c_.read(homeServiceProvider)->cachedHomeData()) {
    showDashboard(*cached);
  } else {
    showSkeleton();
  }
  container::gtk::listenWhileAlive(
      *this, c_, homeDataProvider,
      [this](const container::AsyncValue<HomeData>*, const container::AsyncValue<HomeData>& v) { onData(v); }, true);
  // The greeting takes its name from this provider, so a change there redraws the figures already
  // shown. Without a dashboard there is nothing to update.
  container::gtk::listenWhileAlive(
      *this, c_, userFromSecureStorageProvider,
      [this](const auto*, const auto&) {
        if (view_ == View::dashboard && shown_) showDashboard(*shown_);
      },
      false);
  // language_ has to change before the redraw, because showDashboard() passes it on to the view.
  // The token stops the callback once the page is gone.
  languageSub_ = onZrLanguageChanged([this, alive = liveness_.token()] {
    if (!alive) return;
    language_ = zrLanguageCode();
    if (view_ == View::dashboard && shown_) showDashboard(*shown_);
    else if (view_ == View::error) showError();
  });
  // F5 refreshes wherever the focus is in the window, while this page is shown.
  zrOnCommand(*this, ZrCommand::refresh, [this] { refresh(); });
  show_all_children();
}

HomePage::~HomePage() { languageSub_.cancel(); }

// Nothing is drawn here: the listener first reports the load, which onData() skips, and later the
// new answer.
void HomePage::refresh() {
  c_.invalidate(userFromSecureStorageProvider);
  c_.invalidate(homeDataProvider);
}

void HomePage::onData(const container::AsyncValue<HomeData>& v) {
  // While a load runs, whatever is on screen stays (the skeleton only before anything).
  if (v.isLoading()) return;
  // An error replaces even a dashboard that is on screen, and showError() drops its data too.
  if (v.hasError()) {
    log::warning("home", "the progress could not be loaded: " + v.errorMessage());
    showError();
    return;
  }
  if (const auto* data = v.valueOrNull()) showDashboard(*data);
}

void HomePage::setContent(Gtk::Widget* w) {
  // get_children() returns a list of its own, so removing from the box while looping is fine.
  for (auto* child : holder_->get_children()) holder_->remove(*child);
  // The removed view is destroyed with its last owner, so the pointer must not outlive it here.
  dashboard_ = nullptr;
  holder_->pack_start(*w, Gtk::PACK_SHRINK);
  holder_->show_all_children();
}

void HomePage::showSkeleton() {
  entranceDone_ = false;
  view_ = View::skeleton;
  setContent(Gtk::make_managed<HomeDashboardSkeleton>(isDesktopWidth(zrWindowWidth(*this))));
}

void HomePage::showError() {
  entranceDone_ = false;
  view_ = View::error;
  shown_.reset();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_name("home-error");
  // Filled, not centred: a centred box would size the wrapped text for a width it does not
  // get at the narrowest window, and clip the button under it.
  box->set_margin_top(48);
  box->set_margin_start(16);
  box->set_margin_end(16);
  auto* text = zrLabel(zrText("homeError"), {"zr-body-large", "zr-error-text"});
  text->set_justify(Gtk::JUSTIFY_CENTER);
  text->set_xalign(0.5);
  text->set_line_wrap(true);
  box->pack_start(*text, Gtk::PACK_SHRINK);
  auto* retry = Gtk::make_managed<Gtk::Button>(zrText("homeRetry"));
  retry->set_name("home-retry");
  retry->set_relief(Gtk::RELIEF_NONE);
  retry->set_halign(Gtk::ALIGN_CENTER);
  // Only the progress is requested again, not the user. The error stays visible until the new load
  // settles, since onData() ignores the loading state.
  retry->signal_clicked().connect([this] { c_.invalidate(homeDataProvider); });
  box->pack_start(*retry, Gtk::PACK_SHRINK);
  setContent(box);
}

// The fallback text is used while the user is loading, after an error, without a user and for a
// blank first name: " Anna " gives "Anna", but "   " gives the fallback.
std::string HomePage::displayName() const {
  const auto& user = c_.read(userFromSecureStorageProvider);
  if (!user.isLoading() && !user.hasError()) {
    // The first test asks whether the provider holds a value, the second whether that value holds
    // a user; signed out, the second can fail alone.
    if (const auto* u = user.valueOrNull(); u && *u) {
      auto name = trimmed((*u)->firstName);
      if (!name.empty()) return name;
    }
  }
  return zrText("homeUserFallback");
}

void HomePage::showDashboard(const HomeData& data) {
  // The argument may be *shown_ itself, as in the language and user callbacks, so shown_ must not
  // be reset before this copy.
  shown_ = data;
  // The reused view keeps the callbacks it was first given. They go through this page when
  // pressed, so they need no renewal.
  if (view_ == View::dashboard && dashboard_) {
    dashboard_->setData(displayName(), data, language_);
    return;
  }
  view_ = View::dashboard;
  HomeDashboardActions actions;
  // Looks the module up at the press and not when the view is built, so the session of the latest
  // data is opened.
  actions.onStartSession = [this] {
    if (shown_) navigateToModule(shown_->sessionOfDay.moduleId);
  };
  actions.onChooseOther = [] { goNamed("ueben"); };
  actions.onTakeExam = [] { goNamed("exams"); };
  actions.onRefresh = [this] { refresh(); };
  actions.onOpenModule = [this](const std::string& moduleId) { navigateToModule(moduleId); };
  actions.onEntranceCompleted = [this, alive = liveness_.token()] {
    if (alive && get_mapped()) entranceDone_ = true;
  };
  auto* view = Gtk::make_managed<HomeDashboardView>(displayName(), data, language_, std::move(actions));
  setContent(view);
  // Set only after setContent(), which clears dashboard_.
  dashboard_ = view;
}

// Logging and navigation are separate steps: a module without an analytics value still opens, and
// one without a route name goes nowhere.
void HomePage::navigateToModule(const std::string& moduleId) {
  auto route = homeModuleRouteName(moduleId);
  if (auto module = analyticsModuleOf(moduleId)) {
    // Reading the providers or starting the log task may throw; the exception is noted and the
    // navigation below still happens.
    try {
      auto analytics = c_.read(analyticsServiceProvider);
      async::spawn(analytics->logModuleOpened(c_.read(isProductTourForAnalyticsProvider), *module,
                                              c_.read(analyticsSessionTypeProvider)),
                   "home module opened");
    } catch (const std::exception&) {
      log::swallowed("home", "logging the opened module");
    }
  }
  if (route) goNamed(*route);
}

}  // namespace sorvani::app
