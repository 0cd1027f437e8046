/*
 * Drives an exercise page through its stages: answering, then review, then saving, with a
 * countdown that can force the step from answering to review. A module's subclass supplies the
 * content through loaded(), allowedSeconds(), showReview() and saveAttempt(), which are called
 * from here. The stage is held in reviewing_, saving_, countdownStarted_ and remaining_, and the
 * methods that change these end in refreshChrome(), which redraws the clock and the check button
 * from them.
 */
#include "app/ui/practice_module/practice_exercise_page.h"

#include <algorithm>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/foundation/utils/time_format.h"
#include "app/network/network_error_l10n.h"
#include "app/storage/session/session_end.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/ui/widgets/zr_focus_order.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

int practiceDurationSeconds(bool timed, bool countdownStarted, int remaining, int allowed, double secondsSinceOpen) {
  // With 600 seconds allowed and 540 remaining this gives 60, and with 0 remaining the full 600.
  // The clamp matters when the countdown was started from more than `allowed`: the difference
  // would be negative and becomes 0.
  if (timed && countdownStarted && remaining >= 0 && allowed > 0) return std::clamp(allowed - remaining, 0, allowed);
  return static_cast<int>(std::clamp(secondsSinceOpen, 0.0, 86400.0));
}

PracticeExercisePage::PracticeExercisePage(container::Container& c, std::string type, bool timed, std::string module,
                                           const std::string& tourTarget)
    : c_(c), type_(std::move(type)), timed_(timed), module_(std::move(module)) {
  // The page may outlive the session, so the end of the session stops the clock at once instead of
  // waiting for the destructor. Both steps are repeated there.
  sessionEnd_ = onSessionEnded(c_, [this] {
    timer_.cancel();
    liveness_.kill();
  });
  set_name(module_ + "-exercise-page");
  zrAddClasses(*this, {"zr-page"});
  // The overlay has a window of its own but paints no background: the box under it does.
  zrAddClasses(root_, {"zr-page"});
  add(root_);
  bar_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  zrAddClasses(*bar_, {"zr-top-bar"});
  bar_->set_size_request(-1, 56);
  root_.pack_start(*bar_, false, false);

  fab_ = Gtk::make_managed<Gtk::Button>();
  const std::string fabName = module_ + "-fab";
  fab_->set_name(fabName);
  productTourFabShowcaseTarget(*fab_, tourTarget);
  zrAddClasses(*fab_, {fabName.c_str()});
  fab_->set_halign(Gtk::ALIGN_END);
  fab_->set_valign(Gtk::ALIGN_END);
  fab_->set_margin_end(16);
  fab_->set_margin_bottom(16);
  fab_->signal_clicked().connect([this] { onFabPressed(); });
  // The module's constructor ends with show_all(), which would show the button before the content
  // is loaded. With this flag set, only refreshChrome() decides whether it shows.
  fab_->set_no_show_all(true);
  // The check mark, or a spinner while the attempt is being saved.
  auto* fabFace = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  fabCheck_ = Gtk::make_managed<ZrIconGlyph>("object-select-symbolic", 24, zrColorsOf(*fab_).onPrimary);
  fabSpinner_ = Gtk::make_managed<Gtk::Spinner>();
  fabSpinner_->set_size_request(20, 20);
  fabSpinner_->set_no_show_all(true);
  fabFace->pack_start(*fabCheck_, true, true);
  fabFace->pack_start(*fabSpinner_, true, true);
  fab_->add(*fabFace);
  // show_all() does not descend into a button marked no_show_all, so its contents have to be shown
  // by hand.
  fabFace->show();
  fabCheck_->show();
  add_overlay(*fab_);
  zrTabThroughOverlayInOrder(*this);  // the check button right after the answers
}

PracticeExercisePage::~PracticeExercisePage() {
  liveness_.kill();
  timer_.cancel();
}

std::string PracticeExercisePage::countdownText() const {
  return countdown_ ? std::string(countdown_->get_text()) : "";
}

// Calls the pure virtual loaded() and perhaps allowedSeconds(), so it must not run from this
// class's own constructor, where the subclass does not exist yet.
void PracticeExercisePage::refreshChrome() {
  if (countdown_) {
    // Before the start the clock shows the whole allowance. Afterwards it shows remaining_, which
    // stands still once the timer is cancelled.
    countdown_->set_text(formatTimerDisplay(countdownStarted_ ? remaining_ : allowedSeconds()));
  }
  fab_->set_visible(loaded());
  fabCheck_->set_visible(!saving_);
  fabSpinner_->set_visible(saving_);
  if (saving_) fabSpinner_->start();
  else fabSpinner_->stop();
  const std::string tip = currentL10n().text(module_ + (reviewing_ ? "SaveAndFinish" : "CheckAnswers"));
  fab_->set_tooltip_text(tip);
  zrAccessible(fab_, tip);
  // onFabPressed() does not look at saving_ itself; the greyed-out button is what stops a second
  // click from saving again.
  fab_->set_sensitive(!saving_);
}

Gtk::Box* PracticeExercisePage::retryBody(const std::exception_ptr& error, const PracticeRetryBody& r) const {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  auto* msg = zrLabel(networkErrorToL10n(error, currentL10n()));
  for (const auto& c : r.messageClasses) msg->get_style_context()->add_class(c);
  msg->set_line_wrap(true);
  msg->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*msg, false, false);
  Gtk::Widget* button = nullptr;
  if (r.primary) {
    button = Gtk::make_managed<ZrPrimaryButton>(ZrPrimaryButtonProps{
        .label = currentL10n().text(module_ + "Retry"), .onPressed = r.onRetry, .shrinkWrap = true});
  } else {
    button = Gtk::make_managed<ZrSecondaryButton>(ZrSecondaryButtonProps{
        .label = currentL10n().text(module_ + "Retry"), .onPressed = r.onRetry, .shrinkWrap = true});
  }
  button->set_name(module_ + "-retry");
  button->set_halign(Gtk::ALIGN_CENTER);
  box->pack_start(*button, false, false);
  return box;
}

void PracticeExercisePage::startCountdown(int seconds) {
  // countdownStarted_ is not reset, so a later call, for instance after a reload, cannot give the
  // learner fresh time. timed_ is not looked at here: that choice is the caller's.
  if (countdownStarted_ || seconds <= 0 || reviewing_) return;
  countdownStarted_ = true;
  remaining_ = seconds;
  timer_.periodic(std::chrono::seconds(1), [this] { tick(); });
  refreshChrome();
}

// From startCountdown(3) remaining_ goes 2, 1, 0, and the third tick ends the attempt.
void PracticeExercisePage::tick() {
  remaining_ -= 1;
  if (remaining_ < 1) {
    // Cancelled before the check so that remaining_ rests at 0, which practiceDurationSeconds()
    // counts as the full time. Without content there is nothing to review, so the clock just
    // stops.
    timer_.cancel();
    if (loaded()) checkAnswers();
  }
  refreshChrome();
}

int PracticeExercisePage::durationSeconds() {
  // The steady clock is used because a change of the system time must not alter the duration. This
  // value grows until the call, review included, while a countdown's result is fixed once the
  // answers are checked.
  const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - openedAt_).count();
  return practiceDurationSeconds(timed_, countdownStarted_, remaining_, allowedSeconds(), since);
}

void PracticeExercisePage::setSaving(bool saving) {
  saving_ = saving;
  refreshChrome();
}

void PracticeExercisePage::logCompleted(AnalyticsModule module, int scorePercent) {
  async::spawn(c_.read(analyticsServiceProvider)
                   ->logExerciseCompleted(c_.read(isProductTourForAnalyticsProvider), module,
                                          c_.read(analyticsSessionTypeProvider), timed_, scorePercent),
               "analytics");
}

void PracticeExercisePage::checkAnswers() {
  if (reviewing_ || saving_) return;
  timer_.cancel();
  // Set before showReview() so that the module already sees reviewing() as true, and a nested call
  // returns at the guard above.
  reviewing_ = true;
  showReview();
  refreshChrome();
}

void PracticeExercisePage::onFabPressed() {
  if (reviewing_) saveAttempt();
  else checkAnswers();
}

}  // namespace sorvani::app
