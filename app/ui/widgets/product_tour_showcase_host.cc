/*
 * Connects the tour coordinator's state to the overlay and the router. A state change reaches
 * onState(), which queues the navigation to the step's page and a frame tick; the tick calls
 * maybeStart() until the page is shown and the overlay can start. A completed step goes back to
 * the coordinator through next(), whose new state starts the cycle again. lastNavigated_,
 * completedThrough_ and forceNext_ keep a step from being navigated to twice, shown again after
 * completion, or skipped on a restart.
 */
#include "app/ui/widgets/product_tour_showcase_host.h"

#include <cstddef>
#include <string>

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/widgets/zr_snack_bar.h"

namespace sorvani::app {

ProductTourShowcaseHost::ProductTourShowcaseHost(router::StatefulNavigationShell& nav, Gtk::Widget& shell,
                                                 container::Container& c)
    : nav_(nav), c_(c), overlay_(*this) {
  set_name("tour-host");
  add(shell);
  // The view shows the widget the shell's builder returned; the shell inside is ours to show.
  shell.show();
  overlay_.registerCallbacks({[this](int, const std::string& key) {
                                auto& coordinator = c_.read(productTourCoordinatorProvider.notifier());
                                const auto step = productTourStepIndexOfKey(key);
                                // Only the step on screen advances: a stale completion changes nothing.
                                if (!coordinator.state().active || coordinator.state().stepIndex != step) return;
                                // Recorded before next() is spawned, so that a tick arriving while
                                // the coordinator still reports this step does not show it again.
                                completedThrough_ = step;
                                async::spawn(coordinator.next(), "tour next");
                              },
                              [this] {
                                auto* c = &c_;
                                async::spawn(
                                    [](container::Container* c) -> async::Task<void> {
                                      try {
                                        co_await c->read(productTourCoordinatorProvider.notifier()).skip();
                                      } catch (...) {
                                        log::swallowed("tour", "writing the tour flag on skip");
                                        ZrSnackBar::showError(
                                            nullptr, AppScope::instance().l10n().text("productTourFlagWriteFailed"));
                                      }
                                    }(c),
                                    "tour skip");
                              }});
  state_ = c_.listen(productTourCoordinatorProvider, [this](const ProductTourState* previous,
                                                            const ProductTourState& next) { onState(previous, next); });
  routes_ = nav_.router().listen([this] { tryStartSoon(); });
  shown_ = nav_.listen([this] { tryStartSoon(); });
  const auto& now = c_.read(productTourCoordinatorProvider);
  // A tour that was already active when the host is built is passed on with no previous state,
  // which onState() handles as a fresh start.
  if (now.active) onState(nullptr, now);
}

ProductTourShowcaseHost::~ProductTourShowcaseHost() {
  state_.cancel();
  routes_.cancel();
  shown_.cancel();
  navigate_.disconnect();
  overlay_.unregister();
  // The tick callback holds a bare pointer to this host, so a pending one must not outlive it.
  if (tickId_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tickId_);
}

void ProductTourShowcaseHost::onState(const ProductTourState* previous, const ProductTourState& next) {
  const bool wasActive = previous && previous->active;
  // A step index that goes backwards while the tour stays active, say from 5 to 0, counts as a
  // replay, just like a change from inactive to active.
  const bool restart = next.active && previous && (!previous->active || previous->stepIndex > next.stepIndex);
  if (next.active && next.stepIndex >= 0 && next.stepIndex < kProductTourStepCount) {
    if (restart || !previous) {
      overlay_.stop();
      completedThrough_.reset();
      forceNext_ = true;
    }
    // A state change that keeps the same step does not navigate again, unless it is a restart.
    if (restart || !lastNavigated_ || next.stepIndex != *lastNavigated_) {
      lastNavigated_ = next.stepIndex;
      navigateTo(next.stepIndex);
    }
    tryStartSoon();
    return;
  }
  if (wasActive) {
    lastNavigated_.reset();
    completedThrough_.reset();
    overlay_.stop();
    if (c_.read(productTourCoordinatorProvider.notifier()).resetShellOnEnd()) resetShell();
  }
}

void ProductTourShowcaseHost::navigateTo(int stepIndex) {
  navigate_.disconnect();
  // After the current frame: the tooltip's own click finishes before the page changes.
  navigate_ = Glib::signal_idle().connect([this, stepIndex] {
    const auto& step = productTourSteps()[static_cast<std::size_t>(stepIndex)];
    router::Params query(step.queryParameters.begin(), step.queryParameters.end());
    nav_.router().goNamed(step.routeName, {}, query);
    return false;
  });
}

void ProductTourShowcaseHost::resetShell() {
  navigate_.disconnect();
  const router::ShellEntry* shell = nullptr;
  for (const auto& e : nav_.router().rootStack()) {
    // No break here: with several shells on the stack the last one is used.
    if (const auto* s = e.shell()) shell = s;
  }
  for (int branch : productTourShellBranchesToReset()) {
    // A branch never visited is at its initial location already.
    if (shell && (branch >= static_cast<int>(shell->branches.size()) ||
                  shell->branches[static_cast<std::size_t>(branch)].empty())) {
      continue;
    }
    nav_.goBranch(branch, true);
  }
  // Comes last so that the first branch is the one left on screen.
  nav_.goBranch(0, true);
}

void ProductTourShowcaseHost::maybeStart(bool forceRestart) {
  auto& coordinator = c_.read(productTourCoordinatorProvider.notifier());
  const auto step = coordinator.currentStep();
  if (!step) return;
  const int index = coordinator.state().stepIndex;
  // The completed step's successor is not published yet (the flag is being written).
  if (completedThrough_ && index <= *completedThrough_) return;
  const auto& shown = nav_.state().name;
  // The page must be the one the router has settled on; starting during a navigation would look
  // for targets on a page about to be replaced.
  if (!shown || *shown != step->routeName || nav_.router().navigating()) return;
  if (overlay_.activeKey() && !forceRestart) return;
  overlay_.start(productTourKeysOnRouteFrom(index));
}

void ProductTourShowcaseHost::tryStartSoon() {
  // A non-zero tickId_ means a tick is already pending, so several changes within one frame share
  // it.
  if (tickId_ || !c_.read(productTourCoordinatorProvider).active) return;
  tickId_ = gtk_widget_add_tick_callback(
      GTK_WIDGET(gobj()),
      [](GtkWidget*, GdkFrameClock*, gpointer self) -> gboolean {
        return static_cast<ProductTourShowcaseHost*>(self)->tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      this, nullptr);
}

bool ProductTourShowcaseHost::waitingForPage() const {
  if (overlay_.activeKey() && !forceNext_) return false;
  return navigate_.connected() || nav_.router().navigating();
}

bool ProductTourShowcaseHost::tick() {
  if (c_.read(productTourCoordinatorProvider).active) {
    const bool force = forceNext_;
    if (!overlay_.activeKey() || force) {
      const auto before = overlay_.activeKey();
      maybeStart(force);
      // The force flag is spent only once a sequence is running. If the page was not ready, it
      // stays set for the next attempt.
      if (overlay_.activeKey() != before || (force && overlay_.activeKey())) forceNext_ = false;
    }
    // A page still on its way keeps the tick; a shown step, or a route the tour has no step
    // on, lets the frame clock sleep until the next change.
    if (waitingForPage()) return true;
  }
  // Returning false removes the callback, so the id is cleared first; otherwise tryStartSoon()
  // would refuse to add another and the destructor would remove a stale id.
  tickId_ = 0;
  return false;
}

}  // namespace sorvani::app
