/*
 * Shows one listening exercise from loading through preparation and answering to review, with a
 * clock above it and an action button over it. The controller holds the exercise state, and the
 * page mirrors it: controller hooks, provider changes and width changes all queue one idle render.
 * That render sets the title and clock, hands a good payload to the controller, then picks the
 * body and the button's look from the controller's state. Input goes the other way, from the body
 * and the button into the controller. An action that yields a result opens the result page.
 */
#include "app/features/listening/presentation/pages/listening_exercise_page.h"

#include "app/ui/widgets/zr_child_helpers.h"

#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/domain/listening_scoring.h"
#include "app/features/listening/presentation/listening_styles.h"
#include "app/features/listening/presentation/widgets/listening_exercise_body.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_focus_order.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_numeric_countdown_display.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

// Order matters here: the controller comes first because the title is read from it, and the first
// render comes last because it uses the title, clock, body holder and button. A change reported in
// between only queues an idle render, which cannot run before the constructor returns to the main
// loop.
ListeningExercisePage::ListeningExercisePage(container::Container& container,
                                             std::shared_ptr<const PracticeModuleDescriptor> module, std::string teilId,
                                             bool timed)
    : container_(container),
      module_(std::move(module)),
      teilId_(std::move(teilId)),
      timed_(timed),
      watcher_(container, [this] { scheduleRender(); }) {
  ensureListeningStyles();
  set_name("listening-exercise-page");
  ListeningExerciseController::Hooks hooks;
  // The hooks that touch the page carry a liveness token, so a late call from the controller does
  // nothing once the page is being destroyed.
  auto token = alive_.token();
  hooks.changed = [this, token] {
    if (token) scheduleRender();
  };
  hooks.showError = [this, token](const std::string& t) {
    if (token) ZrSnackBar::showError(this, t);
  };
  hooks.showInfo = [this, token](const std::string& t) {
    if (token) ZrSnackBar::showInfo(this, t);
  };
  hooks.l10n = []() -> const AppLocalizations& { return zrL10n(); };
  controller_ = std::make_unique<ListeningExerciseController>(container_, teilId_, timed_, std::move(hooks));

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  zrAddClasses(*column, {"zr-page"});
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  zrAddClasses(*bar, {"zr-top-bar"});
  auto* leave = Gtk::make_managed<Gtk::Button>(zrL10n().text("listeningLeave"));
  leave->set_relief(Gtk::RELIEF_NONE);
  leave->set_name("listening-leave");
  leave->set_margin_start(8);
  leave->signal_clicked().connect([] {
    // Leaving waits for an idle step, so the button's click handler has returned before the pop
    // can take the page down. The callback uses nothing of the page and needs no token.
    Glib::signal_idle().connect_once([] {
      if (auto* r = rootRouter()) r->pop();
    });
  });
  bar->pack_start(*leave, Gtk::PACK_SHRINK);
  title_ = zrLabel(controller_->headerTitle(), {"zr-title-medium", "zr-bold"});
  // Narrow windows wrap the mode onto a second line rather than cutting it off.
  title_->set_line_wrap(true);
  // With wrapping on, the title takes at most two lines and anything longer ends in an ellipsis.
  title_->set_lines(2);
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  title_->set_justify(Gtk::JUSTIFY_CENTER);
  bar->pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
  clock_ = zrLabel("", {"zr-title-medium", "zr-bold"});
  clock_->set_name("listening-exam-clock");
  clock_->set_margin_end(16);
  bar->pack_end(*clock_, Gtk::PACK_SHRINK);
  bar->set_size_request(-1, 56);
  column->pack_start(*bar, Gtk::PACK_SHRINK);
  bodyHolder_ = Gtk::make_managed<Gtk::EventBox>();
  column->pack_start(*bodyHolder_, Gtk::PACK_EXPAND_WIDGET);
  add(*column);

  fab_ = Gtk::make_managed<Gtk::Button>();
  fab_->set_name("listening-action-button");
  productTourFabShowcaseTarget(*fab_, product_tour_keys::horenExercise);
  zrAddClasses(*fab_, {"zr-play-button"});
  fab_->set_halign(Gtk::ALIGN_END);
  fab_->set_valign(Gtk::ALIGN_END);
  fab_->set_margin_end(24);
  fab_->set_margin_bottom(24);
  fab_->set_size_request(56, 56);
  fab_->set_no_show_all(true);  // shown by render() once there is something to check
  fab_->signal_clicked().connect([this] {
    // Deferred like leaving, but this step calls into the page, so it checks the token first.
    Glib::signal_idle().connect_once([this, t = alive_.token()] {
      if (t) onAction();
    });
  });
  add_overlay(*fab_);
  zrTabThroughOverlayInOrder(*this);  // the action button right after the answers
  // The body's layout follows the width (one column when narrow).
  zrOnWindowWidthChanged(*this, [this](double) { scheduleRender(); });
  show_all();
  render();
}

// The queued render captures the page without a token, so it must be disconnected here. The
// controller goes last, and a hook it calls while being torn down finds the token already dead.
ListeningExercisePage::~ListeningExercisePage() {
  alive_.kill();
  idle_.disconnect();
  watcher_.clear();
  controller_.reset();
}

// Merges bursts: while a render is queued, further requests return at once, so three changes
// before the next idle step cost one render. Returning false removes the idle source after its
// single run.
void ListeningExercisePage::scheduleRender() {
  if (idle_.connected()) return;
  idle_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

// Runs the controller's current action as a coroutine. Page and token are parameters, so they stay
// in the coroutine's frame while it is suspended.
void ListeningExercisePage::onAction() {
  auto token = alive_.token();
  async::spawn(
      [](ListeningExercisePage* self, async::LivenessToken token) -> async::Task<void> {
        auto args = co_await self->controller_->onActionPressed();
        // The token must be read before self is used again. Without a result the page simply stays
        // as it is.
        if (!token || !args) co_return;
        // The result replaces the exercise.
        const std::string part = args->type, attemptId = args->attemptId;
        // The part and the id were copied beforehand because args is moved from in this same call,
        // and the evaluation order of arguments is not fixed.
        openPracticeResultAfterSave(*self->module_, part, attemptId, std::move(*args));
      }(this, token),
      "listening action");
}

void ListeningExercisePage::render() {
  // Drops a render still queued when this one was called directly. It also frees the slot: a
  // change reported during this render finds idle_ unconnected and queues another one instead of
  // being lost.
  idle_.disconnect();
  watcher_.beginBuild();
  const auto& payload = watcher_.watch(listeningExerciseSessionProvider(teilId_));
  watcher_.watch(listeningExerciseTypesProvider);
  watcher_.endBuild();
  auto& c = *controller_;
  setTextIfChanged(*title_, shownText(c.headerTitle()));
  // The clock stays blank until the exam timer has started. Zero seconds left is still shown,
  // while a negative value blanks the label.
  setTextIfChanged(*clock_, c.timed() && c.examTimerStarted() && c.remainingSeconds() >= 0
                                ? formatListeningCountdown(c.remainingSeconds())
                                : "");
  // The controller gets the payload before the body and button are drawn, since both read the
  // controller's state. A payload that carries an error is held back even if it also has a value.
  if (payload.valueOrNull() && !payload.hasError()) c.payloadShown(*payload.valueOrNull());
  showBody(payload);
  // On the tour's step the button is there from the start (the exercise starts at once).
  renderActionButton(payload.valueOrNull() && !payload.hasError() &&
                     (c.started() || (c.tourShowsThisStep() && !c.reviewing())));
}

// The exam clock ticks every second and the playback more often: the body is built anew
// only when it shows something else (a new state, another exercise), else it follows in
// place, so the learner's focus, scroll place and clicks stay with their widgets.
void ListeningExercisePage::showBody(const container::AsyncValue<ListeningExercisePayload>& payload) {
  auto& c = *controller_;
  payload.when(
      [&](const ListeningExercisePayload& p) {
        // Preparation shows until the exercise has started, except on the tour's step, which goes
        // straight to the exercise unless it is in review.
        if (!c.started() && !(c.tourShowsThisStep() && !c.reviewing())) {
          if (bodyKind_ != BodyKind::preparation) setBody(BodyKind::preparation, {}, buildPreparationBody());
          // ring_ is valid here: the preparation body sets it when built, and it is cleared only
          // when another kind of body replaces it.
          ring_->setSeconds(c.prepCount());
          return;
        }
        const auto& l = zrL10n();
        ListeningExerciseBodyState state;
        state.reviewing = c.reviewing();
        state.selectable = !c.busy();
        state.answers = c.answers();
        state.answerKey = c.answerKey();
        // The limit is exclusive: 599 is narrow, 600 is not.
        state.narrow = zrWindowWidth(*this) < 600;
        // In review the state carries no audio card, so the recording's controls are only offered
        // while answering.
        if (!c.reviewing()) {
          std::optional<std::string> prompt;
          // A plain read is enough, because render() already watches this provider and runs again
          // when the types arrive; until then the title falls back to a general text.
          if (const auto* types = container_.read(listeningExerciseTypesProvider).valueOrNull())
            prompt = listeningTeilPromptFor(*types, teilId_);
          ListeningExerciseAudioCardProps a;
          a.title = prompt.value_or(l.text("listeningQuestions"));
          a.isPlaying = c.playing();
          a.examMode = c.timed();
          // The tour's sample has no recording to play.
          a.showControl = c.playbackAllowed();
          a.showDisabledControl = true;
          a.progress = c.progress();
          a.positionLabel = c.positionLabel();
          a.durationLabel = c.durationLabel();
          // The first case wins whatever the number of plays left: a loaded recording that is not
          // playing gets the play-once text. While it plays with 1 left, the count 1 is shown;
          // with 0 left, the text says it has been played.
          if (c.hasSource() && !c.playing()) a.playsLabel = l.text("listeningPlayOnce");
          else if (c.playsLeft() >= 1)
            a.playsLabel = l.format("listeningPlaysLeft", {{"count", std::to_string(c.playsLeft())}});
          else a.playsLabel = l.text("listeningPlayed");
          if (c.timed()) a.notice = l.text("listeningExamNotice");
          if (auto action = c.playButtonAction()) a.onPlayPause = *action;
          state.card = std::move(a);
        }
        // The whole payload as JSON identifies the exercise. Answers, review and playback are not
        // part of it, so changes in them go through update(), and only different content builds a
        // new body.
        std::string identity = p.toJson().dump();
        if (bodyKind_ == BodyKind::exercise && identity == bodyIdentity_) return exercise_->update(state);
        auto* ctl = &c;
        auto* body = Gtk::make_managed<ListeningExerciseBody>(
            p.questions, [ctl](const std::string& q, const std::string& option) { ctl->setAnswer(q, option); }, state);
        setBody(BodyKind::exercise, std::move(identity), body);
        // Must follow setBody(), which clears exercise_.
        exercise_ = body;
      },
      [&] {
        if (bodyKind_ != BodyKind::loading) setBody(BodyKind::loading, {}, buildLoadingBody());
      },
      [&](std::exception_ptr e) {
        // The message is the identity, so repeated renders of one error keep the retry button in
        // place, while a different message rebuilds the body.
        std::string identity = payload.errorMessage();
        if (bodyKind_ != BodyKind::error || identity != bodyIdentity_)
          setBody(BodyKind::error, std::move(identity), buildErrorBody(e));
      });
}

// Replaces the shown body and records its kind and identity for the next comparison. The holder
// takes a single child, so the old one has to leave before the new one is added.
void ListeningExercisePage::setBody(BodyKind kind, std::string identity, Gtk::Widget* body) {
  if (auto* old = bodyHolder_->get_child()) {
    bodyHolder_->remove();
    delete old;
  }
  // The new preparation body is built before this call and has already set ring_, so clearing it
  // for that kind would lose the new ring. exercise_ is set after the call and can be cleared each
  // time.
  if (kind != BodyKind::preparation) ring_ = nullptr;
  exercise_ = nullptr;
  bodyKind_ = kind;
  bodyIdentity_ = std::move(identity);
  bodyHolder_->add(*body);
  body->show_all();
}

Gtk::Widget* ListeningExercisePage::buildLoadingBody() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_valign(Gtk::ALIGN_CENTER);
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  box->pack_start(*spinner, Gtk::PACK_SHRINK);
  box->pack_start(*zrLabel(zrL10n().text("listeningPreparingAudio"), {"zr-body-large"}), Gtk::PACK_SHRINK);
  return box;
}

Gtk::Widget* ListeningExercisePage::buildErrorBody(std::exception_ptr error) {
  const auto& l = zrL10n();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  // A missing connection gets the module's own text; other errors go through the shared mapping.
  std::string text = isNoInternetError(error) ? l.text("listeningLoadNeedsConnection") : networkErrorToL10n(error, l);
  auto* t = zrLabel(text, {"zr-body-large", "zr-error-text"});
  t->set_line_wrap(true);
  t->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*t, Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps rp;
  rp.label = l.text("listeningRetry");
  // Both the exercise and the session are invalidated, the session being what render() watches.
  // The callback holds the container and the part, not the page.
  rp.onPressed = [c = &container_, teil = teilId_] {
    c->invalidate(listeningExerciseProvider(teil));
    c->invalidate(listeningExerciseSessionProvider(teil));
  };
  rp.shrinkWrap = true;
  auto* retry = Gtk::make_managed<ZrPrimaryButton>(std::move(rp));
  retry->set_halign(Gtk::ALIGN_CENTER);
  box->pack_start(*retry, Gtk::PACK_SHRINK);
  return box;
}

// Besides returning the body, this sets ring_, through which later renders update the count
// without rebuilding.
Gtk::Widget* ListeningExercisePage::buildPreparationBody() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  ring_ = Gtk::make_managed<ZrNumericCountdownDisplay>(controller_->prepCount(), 3, 160, 6);
  ring_->set_halign(Gtk::ALIGN_CENTER);
  box->pack_start(*ring_, Gtk::PACK_SHRINK);
  auto* t = zrLabel(zrL10n().text("listeningGetReady"), {"zr-body-large"});
  t->set_line_wrap(true);
  t->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*t, Gtk::PACK_SHRINK);
  return box;
}

// Brings the button in line with the controller. It is insensitive while busy, so a second click
// cannot start another action during a check or save.
void ListeningExercisePage::renderActionButton(bool shown) {
  auto& c = *controller_;
  fab_->set_sensitive(!c.busy());
  // The spinner while the check or the save runs, else the tick.
  if (!fabBusy_ || *fabBusy_ != c.busy()) {
    // fabBusy_ starts empty, so the first call always puts in an icon. Later the child is swapped
    // only when the busy state flips, which keeps a running spinner from restarting on each
    // render.
    fabBusy_ = c.busy();
    if (auto* old = fab_->get_child()) {
      fab_->remove();
      delete old;
    }
    if (c.busy()) {
      auto* spinner = Gtk::make_managed<Gtk::Spinner>();
      spinner->start();
      fab_->add(*spinner);
    } else {
      fab_->add(*Gtk::make_managed<Gtk::Image>("object-select-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR));
    }
    // The button is excluded from show_all(), so its new child has to be shown by itself.
    fab_->get_child()->show();
  }
  const std::string tip = zrL10n().text(c.reviewing() ? "listeningSaveAnswers" : "listeningCheckAnswers");
  if (fab_->get_tooltip_text() != tip) {
    fab_->set_tooltip_text(tip);
    // The button holds only an icon or a spinner, so its accessible name follows the tooltip.
    fab_->get_accessible()->set_name(tip);
  }
  fab_->set_visible(shown);
}

}  // namespace sorvani::app
