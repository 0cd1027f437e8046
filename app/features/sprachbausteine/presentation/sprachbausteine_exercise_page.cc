/*
 * Runs one gap-fill exercise from loading to the saved result. The provider's values arrive in
 * onPayload(), which stores them and redraws the body; choices come back from the body through
 * chooseGap() into answers_. That map is the shared state: it fills a rebuilt body, the review
 * chips and the submission. showReview() and saveAttempt() are overrides for the base page, and
 * the latter starts a coroutine that may outlive this page, so it carries a liveness token.
 */
#include "app/features/sprachbausteine/presentation/sprachbausteine_exercise_page.h"

#include <algorithm>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/analytics/analytics_service.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/storage/session/session_end.h"
#include "app/storage/store_support.h"
#include "app/sync/attempt_id.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "app/foundation/utils/time_format.h"
#include "app/features/sprachbausteine/sprachbausteine_feature.h"
#include "app/ui/widgets/zr_focus_order.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/foundation/providers/home_providers.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

SprachbausteineExercisePage::SprachbausteineExercisePage(container::Container& c, std::string type, bool timed)
    : PracticeExercisePage(c, std::move(type), timed, "sprachbausteine", product_tour_keys::sprachbausteineExercise) {
  ensureLuckentextStyles();
  auto& bar = topBar();
  ZrIconProps back;
  back.icon = "zr-arrow-back-symbolic";
  back.size = 24;
  back.interactive = true;
  back.tooltip = currentL10n().text("sprachbausteineBack");
  back.onTap = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  auto* backIcon = Gtk::make_managed<ZrIcon>(back);
  backIcon->set_name("sprachbausteine-back");
  backIcon->set_margin_start(8);
  bar.pack_start(*backIcon, false, false);
  // Any type other than "2" is treated as part 1, here as in teil() and submit().
  auto* title = zrLabel(type_ == "2" ? "Teil 2" : "Teil 1", {"zr-title-large"});
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_xalign(0);
  bar.pack_start(*title, true, true);
  // countdown_ gets its label only in a timed exercise.
  if (timed_) {
    // At the bar's end, apart from the title (read together they looked like one name).
    countdown_ = zrLabel("", {"zr-title-large"});
    countdown_->set_xalign(1);
    countdown_->set_margin_end(16);
    bar.pack_start(*countdown_, false, false);
  }
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  holder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  scroller->add(*holder_);
  root_.pack_start(*scroller, true, true);

  container::gtk::listenWhileAlive(
      *this, c_, sprachbausteineExerciseProvider,
      [this](const container::AsyncValue<SprachbausteineExercisePayload>*,
             const container::AsyncValue<SprachbausteineExercisePayload>& v) { onPayload(v); },
      true);
  refreshChrome();
  show_all();
}

// Points into payload_, so the result is valid only until the next payload arrives or the page
// goes; null while nothing is loaded.
const LuckentextTeil* SprachbausteineExercisePage::teil() const {
  if (!payload_) return nullptr;
  return type_ == "2" ? &payload_->teil2 : &payload_->teil1;
}

void SprachbausteineExercisePage::onPayload(const container::AsyncValue<SprachbausteineExercisePayload>& value) {
  value_ = value;
  payload_ = shownContent(value);
  renderBody();
  refreshChrome();
  // The clock runs only for content the learner can see.
  if (timed_ && payload_ && !countdownStarted()) {
    // Deferred until the main loop is idle; the page may be closed by then, which is why the token
    // is checked before the page is used.
    Glib::signal_idle().connect_once([alive = liveness_.token(), this] {
      if (alive) startCountdown(kSprachbausteineCountdownSeconds);
    });
  }
}

// Rebuilds the content from value_, payload_ and answers_. A rebuild in the middle of an exercise
// keeps the choices, because the new body is given answers_.
void SprachbausteineExercisePage::renderBody() {
  // get_children() returns a separate list, so removing a child does not disturb the loop.
  for (auto* child : holder_->get_children()) {
    holder_->remove(*child);
    delete child;
  }
  // The old body was among the deleted children; showReview() would otherwise use a dangling
  // pointer.
  body_ = nullptr;
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  // The error is tested first, so a failed load shows the retry view even if payload_ holds
  // content.
  if (value_.hasError()) {
    auto* box = retryBody(value_.error(),
                          {.primary = true, .onRetry = [this] { c_.invalidate(sprachbausteineExerciseProvider); }});
    box->set_margin_top(48);
    box->set_margin_start(16);
    box->set_margin_end(16);
    holder_->pack_start(*Gtk::manage(box), true, true);
  } else if (!payload_) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_margin_top(64);
    spinner->start();
    holder_->pack_start(*spinner, true, true);
  } else {
    LuckentextChangeHandler handler;
    if (!reviewing()) {
      handler = [this](const std::string& gapId, const std::string& chosenId) { chooseGap(gapId, chosenId); };
    }
    body_ = Gtk::make_managed<LuckentextBody>(*teil(), answers_, reviewing(), handler);
    body_->set_margin_start(static_cast<int>(pad));
    body_->set_margin_end(static_cast<int>(pad));
    body_->set_margin_top(16);
    body_->set_margin_bottom(16 + 88);
    holder_->pack_start(*body_, false, false);
  }
  holder_->show_all();
}

void SprachbausteineExercisePage::chooseGap(const std::string& gapId, const std::string& chosenId) {
  // No choice is recorded during review or while saving, so the stored answers stay those being
  // checked or sent.
  if (reviewing() || saving() || chosenId.empty()) return;
  // One id per gap: choosing "b" after "a" replaces it.
  answers_[gapId] = chosenId;
}

void SprachbausteineExercisePage::showReview() {
  // In the tour nobody may have filled a gap, and the review would have no choices to show. A gap
  // with options "a", "b" and "c" is given "a", right or wrong; one without options gets its
  // correct answer, and one with neither stays open.
  if (c_.read(isProductTourForAnalyticsProvider) && answers_.empty() && teil()) {
    std::map<std::string, std::string> seeded;
    for (const auto& g : teil()->gaps) {
      if (g.id.empty()) continue;
      if (!g.options.empty()) seeded[g.id] = g.options.front().id;
      else if (!g.correctAnswerId().empty()) seeded[g.id] = g.correctAnswerId();
    }
    answers_ = std::move(seeded);
  }
  // An existing body changes in place; otherwise the content is drawn from scratch.
  if (body_) body_->showReview(answers_);
  else renderBody();
}

void SprachbausteineExercisePage::saveAttempt() {
  async::spawn(submit(this, liveness_.token()), "Sprachbausteine save");
}

// Static, with the page as a plain pointer, because the page can be destroyed while this is
// suspended. After each co_await, self may be used only once alive has been checked.
async::Task<void> SprachbausteineExercisePage::submit(SprachbausteineExercisePage* self, async::LivenessToken alive) {
  // The container outlives the page: a save that has started is submitted even when the
  // learner leaves meanwhile; only what follows the submission needs the page.
  container::Container* c = &self->c_;
  // The tour submits nothing, and a second call during a running save ends here. setSaving(true)
  // comes before the first suspension, so no other call can slip in between.
  if (c->read(isProductTourForAnalyticsProvider) || self->saving()) co_return;
  // Used only before the first co_await: the payload it points into belongs to the page.
  const LuckentextTeil* teil = self->teil();
  if (!teil) co_return;
  const int total = sprachbausteineGapCount(*teil);
  const int correct = sprachbausteineScoreForTeil(*teil, self->answers_);
  const std::string teilId = self->type_ == "2" ? "2" : "1";
  self->setSaving(true);
  const auto& t = currentL10n();
  const std::string type = self->type_;
  const bool timed = self->timed_;
  try {
    SprachbausteineSubmitPayload p;
    p.scorePercent = sprachbausteineScorePercent(correct, total);
    p.remark = sprachbausteineSyntheticScoreRemark(t, correct, total);
    p.testedAt = formatIsoUtc(nowMicros());
    p.attemptId = newAttemptId();
    p.durationSeconds = self->durationSeconds();
    // Copied into the payload, so the submission does not depend on the page's map.
    p.answers = self->answers_;
    p.corrections = buildSprachbausteineCorrections(p.answers, t, *teil);
    // The part's own revision takes precedence over the whole payload's; if both are empty, the
    // field is left unset.
    if (!teil->contentRevision.empty()) p.contentRevision = teil->contentRevision;
    else if (!self->payload_->contentRevision.empty()) p.contentRevision = self->payload_->contentRevision;
    p.exerciseTypeId = type;
    p.teilId = teilId;
    p.correctCount = correct;
    p.totalGaps = total;
    p.timed = timed;
    // The first suspension: everything needed from the page has been copied into p or a local by
    // now.
    p.modelltestNumber = co_await c->future(activeTrainingModelltestNumberProvider);
    auto result = co_await c->read(sprachbausteineServiceProvider)->submitAttempt(p);
    if (!alive) co_return;
    self->logCompleted(AnalyticsModule::sprachbausteine, p.scorePercent);
    // The new attempt makes this type's history, the exercise types and the home data out of date,
    // so they are dropped before the result opens.
    c->invalidate(sprachbausteineAttemptsProvider(type));
    c->invalidate(sprachbausteineExerciseTypesProvider);
    c->invalidate(homeDataProvider);
    SprachbausteineResultArgs args{type,     timed,        p.scorePercent, correct, total, p.durationSeconds,
                                   p.remark, p.corrections};
    openPracticeResultAfterSave(sprachbausteineModule(), type, result.attemptId, std::move(args));
  } catch (...) {
    auto error = std::current_exception();
    log::swallowed("sprachbausteine", "saving an attempt");  // the learner sees the error and may save again
    // The failure is logged in any case, but the message needs a page that still exists.
    if (alive) {
      ZrSnackBar::showError(self, networkErrorToL10n(error, t));
    }
  }
  if (alive) {
    // Reached after success and after failure alike; after a failure this is what lets the learner
    // save again.
    self->setSaving(false);
  }
}

}  // namespace sorvani::app
