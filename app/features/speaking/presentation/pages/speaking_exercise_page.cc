/*
 * Takes a learner through one speaking part: an optional timed reading, a 3-2-1 countdown, a live
 * spoken call, then evaluation of the transcript. One timer drives the reading clock, the
 * countdown and the elapsed time in turn, so each stage cancels it before starting its own. State
 * changes go through render(), which queues a single renderNow(); that rebuilds the body when the
 * step changes or the data is stale, and otherwise updates the call in place. Work that outlives a
 * call holds a liveness token and checks it before touching the page again.
 */
#include "app/features/speaking/presentation/pages/speaking_exercise_page.h"

#include <cmath>

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/storage/session/session_events.h"
#include "app/sync/attempt_id.h"
#include "app/sync/offline_submit_providers.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/features/speaking/domain/speaking_topics.h"
#include "app/features/speaking/presentation/speaking_page_support.h"
#include "app/features/speaking/presentation/speaking_style.h"
#include "app/features/speaking/presentation/widgets/speaking_standard_call_shell.h"
#include "app/features/speaking/presentation/widgets/speaking_waveform.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/ui/widgets/zr_focus_order.h"
#include "app/ui/widgets/zr_app_image.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_module_parts.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

using namespace std::chrono_literals;

namespace {

// The kinds of body the page shows, in the order of a run.
enum BodyKind { kLoading, kError, kMissing, kPrep, kSpeaking };

}  // namespace

// The 3-2-1 figure inside a ring filled to value / 3.
class SpeakingExercisePage::CountdownGauge : public Gtk::DrawingArea {
 public:
  // The figure is not range-checked here; drawing clamps the ring instead. At 180 by 180 the ring
  // has radius 180 / 2 - 10 = 80, so its 10-wide stroke reaches 85 and stays inside the area.
  explicit CountdownGauge(int value) : value_(value) {
    set_name("speaking-countdown");
    set_size_request(180, 180);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
  }

  // Redraws just when the figure changes. The page calls this on a tick so that the body around
  // the gauge need not be rebuilt.
  void setValue(int value) {
    if (value_ == value) return;
    value_ = value;
    queue_draw();
  }

 protected:
  // Draws the faint full ring first and the coloured arc over it, then the figure in the middle.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const auto& s = AppThemeController::instance().current().colorScheme;
    auto rgb = [&](Color c, double a) {
      // Green and blue are cut out of the packed argb value: for 0xFF336699 green is 0x66 = 102,
      // which gives 0.4. The alpha comes from the argument, not from the colour.
      cr->set_source_rgba(c.red() / 255.0, ((c.argb >> 8) & 0xFF) / 255.0, (c.argb & 0xFF) / 255.0, a);
    };
    double w = get_allocated_width(), h = get_allocated_height();
    double r = std::min(w, h) / 2 - 10;
    cr->set_line_width(10);
    rgb(s.outline, 0.35);
    cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
    // Stroking also clears the path; otherwise the next arc would be joined to this one by a line.
    cr->stroke();
    rgb(s.primary, 1);
    // The arc starts at twelve o'clock (-pi/2) and runs clockwise. A value of 2 fills 2/3 of the
    // turn, or 240 degrees; the clamp keeps values above 3 at one full ring and negative ones at
    // none.
    cr->arc(w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + 2 * M_PI * std::clamp(value_ / 3.0, 0.0, 1.0));
    cr->stroke();
    auto layout = create_pango_layout(std::to_string(value_));
    Pango::FontDescription f;
    f.set_family("Sans");
    f.set_weight(Pango::WEIGHT_BOLD);
    // An absolute size is given in Pango units, hence the scale factor, and does not follow the
    // screen's font resolution, so the figure keeps its proportion to the fixed-size ring.
    f.set_absolute_size(72 * PANGO_SCALE);
    layout->set_font_description(f);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    // Pango draws from the top left corner of the layout, so half of the space left over on each
    // axis centres the figure.
    cr->move_to((w - tw) / 2, (h - th) / 2);
    layout->show_in_cairo_context(cr);
    return true;
  }

 private:
  int value_;
};

// No stored configuration, or one for another part, gives false, so the page then runs untimed.
bool speakingExerciseTimed(const std::optional<SpeakingSessionConfig>& stored, const std::string& typeId) {
  // Kept per part: another part's stored mode does not make this one timed.
  return stored && stored->typeId == typeId && stored->timed;
}

// Rethrows the stored exception to sort it by type. The two speaking errors carry a message key,
// one in messageKey and one in what(); a key with no text of its own falls back to the network
// error. Any other exception gives the general start failure text. The pointer must not be null,
// as rethrowing a null one is undefined.
std::string speakingLiveStartErrorText(const AppLocalizations& l10n, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const SpeakingException& e) {
    return speakingVessaErrorText(l10n, e.messageKey).value_or(l10n.text("speakingNetworkError"));
  } catch (const SpeakingStateError& e) {
    return speakingVessaErrorText(l10n, e.what()).value_or(l10n.text("speakingNetworkError"));
  } catch (...) {
    return l10n.text("speakingErrStartFailed");
  }
}

async::Task<void> speakingOpenCamera() {
  // No camera service is registered on this desktop.
  throw SpeakingSpeechUnavailable("no camera on this device");
  // Not reached, but its presence makes this function a coroutine, so the failure belongs to the
  // task and the caller meets it at co_await.
  co_return;
}

// The order matters: timed_ and body_ must be set before the first render and before reading can
// start. The mode is read once, so a configuration stored later does not change a page that is
// already open. The first render is direct rather than queued, so the body is filled before
// show_all().
SpeakingExercisePage::SpeakingExercisePage(container::Container& c, std::string typeId, bool previewOnly)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), typeId_(std::move(typeId)), previewOnly_(previewOnly) {
  ensureSpeakingStyles();
  set_name("speaking-exercise-page");
  zrAddClasses(*this, {"zr-page", "zr-speaking-page"});
  timed_ = speakingExerciseTimed(c_.read(speakingSessionConfigProvider), typeId_);
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
  container::gtk::listenWhileAlive(*this, c_, speakingExerciseTypesProvider, [this](const auto*, const auto&) {
    // The step can be equal although the part's data changed, for example a new title during
    // preparation. Without this mark renderNow() would keep the old body.
    stale_ = true;
    render();
    maybeStartReading();
  });
  // The end of the session stops the clock and the call but leaves the page where it is.
  sessionSub_ = c_.read(sessionEventsProvider)->subscribe([this](const SessionEvent& e) {
    if (e.kind == SessionEventKind::ended) stopEverything();
  });
  renderNow();
  maybeStartReading();
  show_all();
}

// The subscription and the timer go first because their callbacks use the page without a liveness
// check. The call is stopped by a detached task, since a destructor cannot wait for one.
SpeakingExercisePage::~SpeakingExercisePage() {
  sessionSub_.cancel();
  timer_.cancel();
  cameraDialog_.reset();
  if (controller_) {
    if (threadListener_) controller_->thread().removeListener(threadListener_);
    // The controller is passed as a parameter, which the coroutine keeps in its own frame. A
    // capture would live in the temporary lambda, which is gone once this statement ends while
    // stop() may still be running.
    async::spawn([](std::shared_ptr<SpeakingVessaLiveController> ctl) -> async::Task<void> { co_await ctl->stop(); }(
                                                                          controller_),
                 "speaking exercise closed");
  }
}

// Like the destructor, but the page lives on: the dialog is hidden rather than destroyed, and the
// listener id is set back to 0, meaning none, so that it is not removed twice.
void SpeakingExercisePage::stopEverything() {
  timer_.cancel();
  if (cameraDialog_) cameraDialog_->hide();
  if (controller_) {
    if (threadListener_) controller_->thread().removeListener(threadListener_);
    threadListener_ = 0;
    async::spawn([](std::shared_ptr<SpeakingVessaLiveController> ctl) -> async::Task<void> { co_await ctl->stop(); }(
                                                                          controller_),
                 "speaking session ended");
  }
  live_ = false;
}

// Null while the list is not loaded, when the id is empty or when no part has it; with duplicate
// ids the first wins. The pointer leads into the provider's own list, so callers fetch it anew for
// each use and do not keep it across a reload.
const SpeakingExerciseType* SpeakingExercisePage::part() const {
  const auto& v = c_.read(speakingExerciseTypesProvider);
  const auto* list = v.valueOrNull();
  if (!list || typeId_.empty()) return nullptr;
  for (const auto& t : *list)
    if (t.id == typeId_) return &t;
  return nullptr;
}

// Called at construction and on every change of the part list, because the part may arrive late.
// readingStarted_ lets just the first call that finds a timed part in preparation through, so a
// reload does not restart the clock.
void SpeakingExercisePage::maybeStartReading() {
  const auto* t = part();
  if (!t || previewOnly_ || !timed_ || phase_ != Phase::prep || readingStarted_) return;
  readingStarted_ = true;
  int secs = speakingPrepSeconds(t->prepDurationSeconds);
  auto alive = alive_.token();
  // After the first frame that shows the part.
  Glib::signal_idle().connect_once([this, alive, secs] {
    // The learner may press Ready before this idle callback runs. Going on would put the stage
    // back to reading and cancel the countdown already under way.
    if (!alive || ready_) return;
    stage_ = Stage::reading;
    counter_ = secs;
    timer_.cancel();
    // With 30 seconds the clock shows 30 at once, 1 after 29 ticks, and the 30th tick moves on to
    // the countdown, so 0 is not shown.
    timer_.periodic(1s, [this] {
      if (counter_ > 1) {
        --counter_;
        // Only the clock moves: the part stays where the learner has scrolled it.
        if (readingClock_) {
          readingClock_->set_text(speakingMmSs(counter_));
        } else {
          // The counter is not part of the step, so without the mark the render would find nothing
          // to change.
          stale_ = true;
          render();
        }
        return;
      }
      timer_.cancel();
      ready_ = true;
      startCountdown();
    });
    render();
  });
}

// Ends the reading early, or starts an untimed run, which has no reading stage. Pressing again
// during the countdown is ignored, as it would otherwise start again from 3.
void SpeakingExercisePage::pressReady() {
  if (previewOnly_ || phase_ != Phase::prep || stage_ == Stage::countdown) return;
  timer_.cancel();
  ready_ = true;
  startCountdown();
}

// Shows 3, then 2 and 1 after one and two seconds; the third tick opens the speaking phase.
// Setting the stage changes the step, so the render swaps the preparation text for the gauge.
void SpeakingExercisePage::startCountdown() {
  stage_ = Stage::countdown;
  counter_ = 3;
  timer_.cancel();
  timer_.periodic(1s, [this] {
    if (counter_ > 1) {
      --counter_;
      if (gauge_) {
        gauge_->setValue(counter_);
      } else {
        stale_ = true;
        render();
      }
      return;
    }
    timer_.cancel();
    // The phase and the cleared counters are set before the clock and the call start, so their
    // updates find a fresh state. startElapsed() takes over the timer that was just cancelled.
    phase_ = Phase::speaking;
    elapsed_ = 0;
    messages_.clear();
    startElapsed();
    startLive();
    render();
  });
  render();
}

// Counts seconds in both modes, since the total is sent with the evaluation; the limit and the
// moving label apply to timed runs. With a limit of 120 the tick that brings elapsed_ to 120
// finishes the answer.
void SpeakingExercisePage::startElapsed() {
  timer_.cancel();
  timer_.periodic(1s, [this] {
    ++elapsed_;
    // The limit stays 0 until the call body is first built, and 0 or less means no automatic
    // finish.
    if (timed_ && speakingLimit_ > 0 && elapsed_ >= speakingLimit_) {
      timer_.cancel();
      finish();
      return;
    }
    if (shell_) {
      if (timed_) shell_->setTimerLabel(speakingElapsedLabel(elapsed_));
    } else {
      stale_ = true;
      render();
    }
  });
}

// liveStarted_ is not reset anywhere, so a page starts its call at most once, even after that call
// has ended.
void SpeakingExercisePage::startLive() {
  if (starting_ || live_ || liveStarted_) return;
  liveStarted_ = true;
  async::spawn(runLive(this, alive_.token()), "speaking live start");
}

// Static, with the page passed as a plain pointer: after the wait the token must be checked before
// self is used. The local controller keeps the call object alive even if the page closes
// meanwhile.
async::Task<void> SpeakingExercisePage::runLive(SpeakingExercisePage* self, async::LivenessToken alive) {
  self->starting_ = true;
  auto controller = self->c_.read(speakingVessaLiveControllerProvider);
  // Drops a listener left on a previous controller before the id is overwritten, after which it
  // could no longer be removed.
  if (self->controller_ && self->threadListener_) self->controller_->thread().removeListener(self->threadListener_);
  self->controller_ = controller;
  // Each change of the thread replaces the page's copy and asks for a render. The step stays the
  // same, so the shell takes the new messages without being rebuilt.
  self->threadListener_ = controller->thread().addListener([self, alive](const auto& thread) {
    if (!alive) return;
    self->messages_ = thread;
    self->render();
  });
  std::exception_ptr failure;
  try {
    (void)co_await controller->start(speakingTeilNumber(self->typeId_), std::nullopt);
  } catch (...) {
    // Kept for later so that success and failure pass through the same liveness check below.
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (!failure) {
    // The microphone shows as on once live_ is set and starting_ is cleared, so both change before
    // the render. On failure starting_ stays set until leaveWith() has stopped the call.
    self->live_ = true;
    self->micOn_ = true;
    self->messages_ = controller->thread().value();
    self->starting_ = false;
    self->render();
    co_return;
  }
  self->leaveWith(speakingLiveStartErrorText(currentL10n(), failure));
}

// Closes the page with an error. The thread listener goes first, so that changes during the stop
// do not render a page on its way out, and the page closes after the stop has ended.
void SpeakingExercisePage::leaveWith(const std::string& text) {
  timer_.cancel();
  auto alive = alive_.token();
  auto controller = controller_;
  if (controller && threadListener_) controller->thread().removeListener(threadListener_);
  threadListener_ = 0;
  async::spawn(
      [](SpeakingExercisePage* self, async::LivenessToken alive, std::shared_ptr<SpeakingVessaLiveController> ctl,
         std::string text) -> async::Task<void> {
        if (ctl) co_await ctl->stop();
        if (!alive) co_return;
        self->live_ = false;
        self->starting_ = false;
        // The message needs the page as its anchor, so it is shown before the page is closed.
        ZrSnackBar::showError(self, text);
        speakingClosePage();
      }(this, alive, controller, text),
      "speaking leave");
}

// Stops the clock at once, so that the time limit cannot trigger an evaluation while the call
// winds down. Before the speaking phase there is no controller and the page closes without that
// wait.
void SpeakingExercisePage::quit() {
  timer_.cancel();
  auto controller = controller_;
  auto alive = alive_.token();
  async::spawn(
      [](async::LivenessToken alive, std::shared_ptr<SpeakingVessaLiveController> ctl) -> async::Task<void> {
        if (ctl) co_await ctl->stop();
        if (alive) speakingClosePage();
      }(alive, controller),
      "speaking quit");
}

// Does nothing without an active call or once finishing has begun.
void SpeakingExercisePage::toggleMic() {
  if (!controller_ || !controller_->active() || finishing_) return;
  auto alive = alive_.token();
  async::spawn(
      [](SpeakingExercisePage* self, async::LivenessToken alive,
         std::shared_ptr<SpeakingVessaLiveController> ctl) -> async::Task<void> {
        try {
          co_await ctl->setMicEnabled(!ctl->micEnabled());
        } catch (...) {
          log::swallowed("speaking", "switching the microphone");
        }
        if (!alive) co_return;
        // The state is read back from the controller rather than flipped here, so after a failed
        // switch the button shows what the microphone really does.
        self->micOn_ = ctl->active() && ctl->micEnabled();
        self->render();
      }(this, alive, controller_),
      "speaking mic");
}

// Switching off takes effect at once and reports true. Switching on waits for the camera and
// reports whether it opened. A caller that passes done shows the failure itself; without it a
// snack bar does. If the page is gone by then, done is not called.
void SpeakingExercisePage::toggleCamera(std::function<void(bool)> done) {
  if (cameraOn_) {
    cameraOn_ = false;
    render();
    if (done) done(true);
    return;
  }
  auto alive = alive_.token();
  async::spawn(
      [](SpeakingExercisePage* self, async::LivenessToken alive, std::function<void(bool)> done) -> async::Task<void> {
        bool ok = true;
        try {
          co_await speakingOpenCamera();
        } catch (...) {
          ok = false;
        }
        if (!alive) co_return;
        if (ok) {
          self->cameraOn_ = true;
          self->render();
        } else if (!done) {
          ZrSnackBar::showError(self, currentL10n().text("speakingCameraDenied"));
        }
        if (done) done(ok);
      }(this, alive, std::move(done)),
      "speaking camera");
}

// Called after each build or update of the call body, yet offers the camera just once per page,
// and not in training or preview.
void SpeakingExercisePage::maybeShowCameraDialog() {
  if (!timed_ || previewOnly_ || phase_ != Phase::speaking || cameraOn_ || cameraDialogShown_ || cameraDialogDismissed_)
    return;
  // Set before the idle callback runs, so further renders in between do not queue a second dialog.
  cameraDialogShown_ = true;
  auto alive = alive_.token();
  Glib::signal_idle().connect_once([this, alive] {
    // For a widget not placed in a window, get_toplevel() returns its topmost ancestor, which need
    // not be a window; hence the second test.
    if (!alive || !get_toplevel() || !get_toplevel()->get_is_toplevel()) return;
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    // The page owns the dialog and the handlers below hide it rather than destroy it, as they run
    // inside the dialog's own signal.
    cameraDialog_ = std::make_unique<Gtk::Dialog>(currentL10n().text("speakingCameraRequired"), true);
    auto* d = cameraDialog_.get();
    d->set_name("speaking-camera-dialog");
    if (top) d->set_transient_for(*top);
    d->set_deletable(false);
    auto* area = d->get_content_area();
    area->set_spacing(8);
    area->set_margin_start(16);
    area->set_margin_end(16);
    area->set_margin_top(12);
    area->pack_start(*speakingWrapLabel(currentL10n().text("speakingCameraRequired"), {"zr-title-medium", "zr-bold"}),
                     Gtk::PACK_SHRINK);
    area->pack_start(*speakingWrapLabel(currentL10n().text("speakingActivateCameraText")), Gtk::PACK_SHRINK);
    auto* error = speakingWrapLabel("", {"zr-speaking-error"});
    error->set_name("speaking-camera-dialog-error");
    area->pack_start(*error, Gtk::PACK_SHRINK);
    auto* cancel = d->add_button(currentL10n().text("speakingCancel"), Gtk::RESPONSE_CANCEL);
    auto* activate = d->add_button(currentL10n().text("speakingActivateCamera"), Gtk::RESPONSE_OK);
    cancel->set_name("speaking-camera-cancel");
    activate->set_name("speaking-camera-activate");
    d->signal_delete_event().connect([](GdkEventAny*) { return true; });  // a tap outside does not close it
    d->signal_response().connect([this, alive, error, activate](int r) {
      if (!alive) return;
      if (r == Gtk::RESPONSE_OK) {
        error->set_text("");
        // Blocks a second press while the camera is being opened; the callback enables the button
        // again. A failure leaves the dialog open with its error, so the learner can retry or
        // cancel.
        activate->set_sensitive(false);
        toggleCamera([this, alive, error, activate](bool ok) {
          if (!alive || !cameraDialog_) return;
          activate->set_sensitive(true);
          if (ok) cameraDialog_->hide();
          else error->set_text(currentL10n().text("speakingCameraDenied"));
        });
        return;
      }
      // Any response other than OK counts as a refusal, and the answer goes on without the camera.
      cameraDialogDismissed_ = true;
      cameraDialog_->hide();
    });
    d->show_all();
  });
}

// Reached from the finish button and from the time limit; finishing_ makes the second of the two
// do nothing. The transcript is taken before the call is stopped, so the stop cannot alter what is
// sent. Without a controller it is put together from the page's own messages.
void SpeakingExercisePage::finish() {
  if (finishing_) return;
  timer_.cancel();
  std::string transcript = controller_ ? controller_->userTranscriptForEvaluate()
                                       : SpeakingVessaThreadAccumulator::userTranscriptFromMessages(messages_);
  finishing_ = true;
  render();
  async::spawn(
      [](SpeakingExercisePage* self, async::LivenessToken alive, std::string transcript) -> async::Task<void> {
        int seconds = self->elapsed_;
        auto ctl = self->controller_;
        if (ctl) co_await ctl->stop();
        if (!alive) co_return;
        self->live_ = false;
        // Nothing was said: no request is made, and clearing finishing_ makes the button usable
        // again.
        if (transcript.empty()) {
          self->finishing_ = false;
          ZrSnackBar::showInfo(self, currentL10n().text("speakingNothingToEvaluate"));
          self->render();
          co_return;
        }
        // If an earlier try was counted as sent, the same words are not sent again; a transcript
        // that differs at all is. The attempt id cannot serve for this check, as each try asks for
        // a new one.
        if (self->sentTranscript_ && *self->sentTranscript_ == transcript) {
          self->finishing_ = false;
          ZrSnackBar::showInfo(self, currentL10n().text("speakingAlreadySubmitted"));
          self->render();
          co_return;
        }
        std::string typeId = self->typeId_;
        auto service = self->c_.read(speakingServiceProvider);
        std::exception_ptr failure;
        EvaluationResult result;
        try {
          result = co_await service->evaluate(newAttemptId(), seconds, speakingTeilNumber(typeId), transcript);
        } catch (...) {
          failure = std::current_exception();
        }
        if (!alive) co_return;
        self->finishing_ = false;
        if (failure) {
          // Sent already when it is queued for later or the server kept it: not sent twice.
          bool sent = false;
          try {
            std::rethrow_exception(failure);
          } catch (const http::HttpError& e) {
            // Both conditions must hold: a network failure with remote sync off, or an HTTP error
            // of another kind, leaves the text free to be sent again.
            sent = isNetworkFailure(e) && self->c_.read(accountRemoteSyncEnabledProvider);
          } catch (const SpeakingFormatError&) {
            sent = true;
          } catch (...) {
            // Any other failure: the server did not keep it, so the same text may be sent again.
            log::debug("speaking", "evaluation not sent; the learner may send it again");
          }
          if (sent) self->sentTranscript_ = transcript;
          ZrSnackBar::showError(self, networkErrorToL10n(failure, currentL10n()));
          self->render();
          co_return;
        }
        SpeakingPendingEvaluation pending{typeId, result, seconds};
        // The result is stored and the attempt list invalidated before the page closes. The snack
        // bar comes last and works from the local pending value, because self may be gone by then.
        self->c_.read(speakingPendingEvaluationProvider.notifier()).set(pending);
        self->c_.invalidate(speakingAttemptsProvider(typeId));
        speakingClosePage();
        SpeakingEvaluationCoordinator::showReadySnackBar(pending);
      }(this, alive_.token(), transcript),
      "speaking finish");
}

// The title is the training label when untimed, the running clock while reading, and otherwise the
// full preparation time. A preview has just the back button.
Gtk::Widget* SpeakingExercisePage::buildHeader(const SpeakingExerciseType& t) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_margin_start(8);
  bar->set_margin_end(16);
  bar->set_margin_top(8);
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name("speaking-exercise-back");
  back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back->set_relief(Gtk::RELIEF_NONE);
  back->set_tooltip_text(currentL10n().text("speakingBack"));
  back->signal_clicked().connect([this] { quit(); });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  if (!previewOnly_) {
    std::string title;
    if (!timed_) title = currentL10n().text("speakingTraining");
    else if (stage_ == Stage::reading) title = speakingMmSs(counter_);
    else title = speakingMmSs(t.prepDurationSeconds);
    auto* l = zrLabel(title, {"zr-title-large", "zr-bold", timed_ ? "zr-speaking-clock" : ""});
    l->set_name("speaking-exercise-title");
    // Remembered so that ticks can change the text in place; the other titles do not move and
    // leave it null.
    if (timed_ && stage_ == Stage::reading) readingClock_ = l;
    bar->pack_start(*l, Gtk::PACK_SHRINK);
  }
  return bar;
}

// Countdown and waiting states return early with a body of their own; the rest builds the
// scrollable task. A preview goes straight to the task and gets neither the Ready button nor the
// notice that the subject disappears.
Gtk::Widget* SpeakingExercisePage::buildPrep(const SpeakingExerciseType& t) {
  if (!previewOnly_ && stage_ == Stage::countdown) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    gauge_ = Gtk::make_managed<CountdownGauge>(counter_);
    box->pack_start(*gauge_, Gtk::PACK_EXPAND_WIDGET);
    return box;
  }
  if (!previewOnly_ && ready_) {
    auto* sp = Gtk::make_managed<Gtk::Spinner>();
    sp->start();
    return sp;
  }
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  int pad = static_cast<int>(WindowResponsiveExt::responsiveHorizontalPadding(*this));
  // Falls back to 24 when the responsive padding comes out as zero or less.
  if (pad <= 0) pad = 24;
  col->set_margin_start(pad);
  col->set_margin_end(pad);
  col->set_margin_top(8);
  col->set_margin_bottom(24);
  if (!speakingTrimView(t.topicTitle.value_or("")).empty()) {
    auto* h = speakingWrapLabel(shownText(*t.topicTitle), {"zr-headline-small", "zr-bold"});
    h->set_name("speaking-topic-title");
    col->pack_start(*h, Gtk::PACK_SHRINK);
  }
  if (!speakingTrimView(t.topicDescription.value_or("")).empty())
    col->pack_start(*speakingWrapLabel(shownText(*t.topicDescription, kShownParagraphMaxChars), {"zr-body-large"}),
                    Gtk::PACK_SHRINK);
  // value_or() returns a temporary, so the trimmed text is copied into a string within the same
  // statement. The exam image is preferred, a blank path counts as none, and with both blank no
  // picture is added.
  std::string image = std::string(speakingTrimView(t.examImagePath.value_or("")));
  if (image.empty()) image = std::string(speakingTrimView(t.imagePath));
  if (!image.empty()) {
    ZrAppImageProps ip;
    ip.source = image;
    ip.radius = 16;
    auto* img = Gtk::make_managed<ZrAppImage>(ip);
    img->set_size_request(-1, 220);
    img->set_name("speaking-task-image");
    col->pack_start(*img, Gtk::PACK_SHRINK);
  }
  if (t.topicPoints && !t.topicPoints->empty()) {
    col->pack_start(*speakingWrapLabel(currentL10n().text("speakingPointsToCover"), {"zr-title-small", "zr-bold"}),
                    Gtk::PACK_SHRINK);
    int n = 1;
    for (const auto& p : *t.topicPoints)
      col->pack_start(
          *speakingWrapLabel(std::to_string(n++) + ". " + shownText(p, kShownParagraphMaxChars), {"zr-body-medium"}),
          Gtk::PACK_SHRINK);
  }
  col->pack_start(*speakingWrapLabel(currentL10n().text("speakingNoteKeywords"), {"zr-body-medium", "zr-muted"}),
                  Gtk::PACK_SHRINK);
  if (timed_ && !previewOnly_)
    col->pack_start(*speakingWrapLabel(currentL10n().text("speakingSubjectDisappears"), {"zr-body-medium", "zr-muted"}),
                    Gtk::PACK_SHRINK);
  if (!previewOnly_) {
    ZrPrimaryButtonProps bp;
    bp.label = currentL10n().text("speakingImReady");
    bp.onPressed = [this] { pressReady(); };
    auto* b = Gtk::make_managed<ZrPrimaryButton>(bp);
    b->set_name("speaking-ready");
    b->set_margin_top(8);
    col->pack_start(*b, Gtk::PACK_SHRINK);
  }
  scroller->add(*col);
  return scroller;
}

// The one place that turns page state into shell properties, used for both a new shell and an
// update, so the two cannot drift apart.
SpeakingStandardCallShellProps SpeakingExercisePage::callProps(const SpeakingExerciseType& t) {
  SpeakingStandardCallShellProps p;
  p.thread = messages_;
  p.timerLabel = timed_ ? speakingElapsedLabel(elapsed_) : currentL10n().text("speakingTraining");
  // micOn_ starts as true, so the other two conditions keep the microphone shown as off until the
  // call is connected.
  p.micOn = live_ && micOn_ && !starting_;
  p.cameraOn = cameraOn_;
  p.liveConnected = live_;
  p.controlsEnabled = !finishing_;
  p.topicTitle = t.topicTitle;
  p.topicDescription = t.topicDescription;
  p.onBack = [this] { quit(); };
  p.onToggleMic = [this] { toggleMic(); };
  p.onToggleCamera = [this] { toggleCamera(); };
  return p;
}

Gtk::Widget* SpeakingExercisePage::buildSpeaking(const SpeakingExerciseType& t) {
  // The limit is taken at the first build. A reload of the parts may rebuild this body, but it
  // does not change the time allowed in the middle of an answer.
  if (!sessionCaptured_) {
    sessionCaptured_ = true;
    speakingLimit_ = t.prepDurationSeconds;
  }
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  auto* shell = Gtk::make_managed<SpeakingStandardCallShell>(callProps(t));
  shell_ = shell;
  int pad = static_cast<int>(WindowResponsiveExt::responsiveHorizontalPadding(*this));
  if (pad <= 0) pad = 24;
  shell->set_margin_start(pad);
  shell->set_margin_end(pad);
  shell->set_margin_top(12);
  shell->set_margin_bottom(12);
  overlay->add(*shell);
  fab_ = Gtk::make_managed<Gtk::Button>();
  fab_->set_name("speaking-finish");
  fab_->set_tooltip_text(currentL10n().text("speakingFinish"));
  zrAddClasses(*fab_, {"zr-speaking-fab"});
  fab_->set_image_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  fab_->signal_clicked().connect([this] { finish(); });
  // The new button carries the normal icon, so the flag must say so. If a rebuild happened while
  // finishing and the flag were still true, setFinishing() would return early and leave the button
  // pressable.
  fabFinishing_ = false;
  setFinishing(finishing_);
  // Beside the self panel (192 wide, 12 in from the thread's corner), not over its buttons.
  fab_->set_halign(Gtk::ALIGN_END);
  fab_->set_valign(Gtk::ALIGN_END);
  // With a padding of 24 this comes to 24 + 12 + 192 + 12 = 240.
  fab_->set_margin_end(pad + 12 + 192 + 12);
  fab_->set_margin_bottom(96);
  overlay->add_overlay(*fab_);
  zrTabThroughOverlayInOrder(*overlay);  // the page's action right after its controls
  return overlay;
}

// Called on every update of the call, so it returns when nothing changed; otherwise each message
// would replace the spinner with a new one. While finishing, the button is also insensitive.
void SpeakingExercisePage::setFinishing(bool finishing) {
  if (!fab_ || finishing == fabFinishing_) return;
  fabFinishing_ = finishing;
  if (finishing) {
    auto* sp = Gtk::make_managed<Gtk::Spinner>();
    sp->start();
    fab_->set_image(*sp);
    // Shown as a plain child would be: the button keeps its padding while it waits.
    fab_->get_style_context()->remove_class("image-button");
  } else {
    fab_->set_image_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  }
  fab_->set_sensitive(!finishing);
  fab_->show_all();
}

// Passes the current state to the widgets already shown. It must not run on a body of another
// kind, where shell_ is null and it returns at once.
void SpeakingExercisePage::updateSpeaking() {
  const auto* t = part();
  if (!t || !shell_) return;
  shell_->update(callProps(*t));
  setFinishing(finishing_);
  maybeShowCameraDialog();
}

// The tests follow the same order as the branches in renderNow() and must stay in line with them.
// A failed reload that still has a value counts as loaded, so the exercise stays on screen. The
// speaking step leaves out stage and readiness, which therefore cannot cause a rebuild of the
// call.
SpeakingExercisePage::Step SpeakingExercisePage::currentStep() const {
  const auto& v = c_.read(speakingExerciseTypesProvider);
  if (!v.hasValue() && !v.hasError()) return {kLoading};
  if (v.hasError() && !v.hasValue()) return {kError};
  if (!part()) return {kMissing};
  if (phase_ == Phase::prep || previewOnly_) return {kPrep, stage_, ready_};
  return {kSpeaking};
}

void SpeakingExercisePage::render() {
  // After the handler that asked for it has returned (it may belong to a widget a rebuild
  // removes); a burst of requests is one render.
  if (renderQueued_) return;
  renderQueued_ = true;
  auto alive = alive_.token();
  Glib::signal_idle().connect_once([this, alive] {
    if (!alive) return;
    renderQueued_ = false;
    renderNow();
  });
}

void SpeakingExercisePage::renderNow() {
  const Step step = currentStep();
  // On the first call stale_ is true and built_ holds kind -1, so the body does get built.
  if (!stale_ && step == built_) {
    // The same step: its controls take the new state, the body stays.
    if (step.kind == kSpeaking) updateSpeaking();
    return;
  }
  stale_ = false;
  built_ = step;
  // These point into the body about to be deleted. Timer ticks test them for null, so they are
  // cleared before the widgets go.
  readingClock_ = nullptr;
  gauge_ = nullptr;
  shell_ = nullptr;
  fab_ = nullptr;
  // get_children() returns a copy of the list, so children can be removed while looping over it.
  for (auto* ch : body_->get_children()) body_->remove(*ch), delete ch;
  const auto& v = c_.read(speakingExerciseTypesProvider);
  auto backBar = [] {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_name("speaking-exercise-back");
    back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    back->set_relief(Gtk::RELIEF_NONE);
    // Closes the page directly instead of through quit(); if a call had begun, the destructor
    // stops it.
    back->signal_clicked().connect([] { speakingClosePage(); });
    bar->pack_start(*back, Gtk::PACK_SHRINK);
    bar->set_margin_start(8);
    bar->set_margin_top(8);
    return bar;
  };
  auto centred = [this](const std::string& text, const char* name) {
    auto* l = zrLabel(text, {"zr-body-large"});
    l->set_name(name);
    l->set_vexpand(true);
    body_->pack_start(*l, Gtk::PACK_EXPAND_WIDGET);
  };
  if (!v.hasValue() && !v.hasError()) {
    auto* sp = Gtk::make_managed<Gtk::Spinner>();
    sp->start();
    body_->pack_start(*sp, Gtk::PACK_EXPAND_WIDGET);
  } else if (v.hasError() && !v.hasValue()) {
    body_->pack_start(*backBar(), Gtk::PACK_SHRINK);
    centred(currentL10n().text("speakingNetworkError"), "speaking-exercise-error");
  } else if (const auto* t = part(); !t) {
    body_->pack_start(*backBar(), Gtk::PACK_SHRINK);
    centred(currentL10n().text("speakingUnderDevelopment"), "speaking-exercise-missing");
  } else if (phase_ == Phase::prep || previewOnly_) {
    body_->pack_start(*buildHeader(*t), Gtk::PACK_SHRINK);
    body_->pack_start(*buildPrep(*t), Gtk::PACK_EXPAND_WIDGET);
  } else {
    body_->pack_start(*buildSpeaking(*t), Gtk::PACK_EXPAND_WIDGET);
    // Needed here as well as in updateSpeaking(), since a fresh build does not pass through that
    // method.
    maybeShowCameraDialog();
  }
  // New GTK 3 widgets start hidden, so each rebuilt body has to be shown again.
  body_->show_all();
}

}  // namespace sorvani::app
