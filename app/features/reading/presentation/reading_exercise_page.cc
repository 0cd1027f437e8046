/*
 * Shows one reading part to work through, in training or against a countdown, and submits the
 * result. A payload arrives in onPayload, and renderBody builds the panes for the slot whose id is
 * type_. Taps change the answers or a pending pick, and refreshPanes pushes the new state into the
 * panes already there. Saving scores the slot and runs as a coroutine that can outlive the page,
 * so code after a wait must test the liveness token before it touches the page.
 */
#include "app/features/reading/presentation/reading_exercise_page.h"

#include <algorithm>
#include <charconv>
#include <exception>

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
#include "app/features/reading/reading_feature.h"
#include "app/ui/widgets/zr_focus_order.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_tertiary_button.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/foundation/providers/home_providers.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

// The part's number in the title; 1 for an id that is not a number.
int partNumber(const std::string& type) {
  // The whole string must be a number: "2" gives 2, while "2a", an empty id or a value too large
  // for int gives 1.
  int n = 1;
  const auto [end, error] = std::from_chars(type.data(), type.data() + type.size(), n);
  return error == std::errc() && end == type.data() + type.size() ? n : 1;
}

// The failure as the console shows it.
std::string failureText(const std::exception_ptr& error) {
  // Needs a non-null pointer, since rethrowing a null one is undefined behaviour; the caller takes
  // it from std::current_exception() inside a catch block.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";  // not an exception type
  }
}

}  // namespace

ReadingExercisePage::ReadingExercisePage(container::Container& c, std::string type, bool timed)
    : PracticeExercisePage(c, std::move(type), timed, "reading", product_tour_keys::lesenExercise) {
  ensureReadingStyles();
  auto& bar = topBar();
  ZrTertiaryButtonProps leave;
  leave.label = currentL10n().text("readingLeave");
  leave.width = 110;
  leave.onPressed = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  auto* leaveButton = Gtk::make_managed<ZrTertiaryButton>(leave);
  leaveButton->set_name("reading-leave");
  leaveButton->set_valign(Gtk::ALIGN_CENTER);
  bar.pack_start(*leaveButton, false, false);
  title_ = zrLabel(currentL10n().format(timed_ ? "readingExerciseTitleTimed" : "readingExerciseTitleTraining",
                                        {{"n", partNumber(type_)}}),
                   {"zr-title-large"});
  title_->set_xalign(0);
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  bar.pack_start(*title_, true, true);
  // The countdown label exists only on a timed page, so code that uses it must allow for a
  // training page without one.
  if (timed_) {
    countdown_ = zrLabel("", {"reading-countdown"});
    countdown_->set_margin_end(16);
    bar.pack_start(*countdown_, false, false);
  }
  auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  root_.pack_start(*holder, true, true);
  holderBox_ = holder;

  // Listening starts after holderBox_ is set, because onPayload leads to renderBody, which empties
  // and fills that box.
  container::gtk::listenWhileAlive(
      *this, c_, readingExerciseProvider,
      [this](const container::AsyncValue<ReadingExercisePayload>*,
             const container::AsyncValue<ReadingExercisePayload>& v) { onPayload(v); },
      true);
  // The allowed minutes come with this list, which may arrive after the page is on screen, so its
  // arrival is a further chance to start the countdown.
  container::gtk::listenWhileAlive(
      *this, c_, readingExerciseTypesProvider,
      [this](const container::AsyncValue<ReadingExerciseTypesResult>*,
             const container::AsyncValue<ReadingExerciseTypesResult>&) {
        maybeStartCountdown();
        refreshChrome();
      },
      true);
  // Rebuilds only when the width crosses 1024: going from 1100 to 1000 switches to tabs, going on
  // to 900 changes nothing. Answers and pending picks live in the page, so they survive the
  // rebuild.
  zrOnWindowWidthChanged(*this, [this](double) {
    bool tabs = ContextExt::screenWidth(*this) < 1024;
    if (tabs != useTabs_ && payload_) {
      useTabs_ = tabs;
      renderBody();
    }
  });
  // The start is put off until the main loop is idle. The page may be destroyed before that, so
  // the token is tested before this is used.
  signal_map().connect([this] {
    Glib::signal_idle().connect_once([alive = liveness_.token(), this] {
      if (alive) maybeStartCountdown();
    });
  });
  refreshChrome();
  show_all();
}

// Looks up without inserting, so asking about an untouched part leaves the map unchanged. The
// empty map is static because a reference to it is returned.
const ReadingAnswerMap& ReadingExercisePage::answersOf(const std::string& teilId) const {
  static const ReadingAnswerMap empty;
  auto it = answersByPart_.find(teilId);
  return it == answersByPart_.end() ? empty : it->second;
}

// Keeps the full value for its error state and, separately, the content to show. useTabs_ is set
// before renderBody, which passes it to the layout.
void ReadingExercisePage::onPayload(const container::AsyncValue<ReadingExercisePayload>& value) {
  payloadValue_ = value;
  payload_ = shownContent(value);
  useTabs_ = ContextExt::screenWidth(*this) < 1024;
  renderBody();
  refreshChrome();
}

// Replaces the whole body. An error comes first, even if some content is held; then a spinner
// while there is no payload, then the part itself, and last a message when no slot has the id
// type_.
void ReadingExercisePage::renderBody() {
  for (auto* child : holderBox_->get_children()) {
    holderBox_->remove(*child);
    delete child;
  }
  // The panes went with the deleted body, so the pointers must be cleared before anything else
  // runs. refreshPanes and the tap handlers use them to tell which panes exist.
  t1Source_ = nullptr;
  t1Answers_ = nullptr;
  t2Answers_ = nullptr;
  t3Source_ = nullptr;
  t3Answers_ = nullptr;
  Gtk::Widget* body = nullptr;
  if (payloadValue_.hasError()) {
    // Retrying invalidates the provider, and the new value comes back through onPayload.
    auto* box = retryBody(payloadValue_.error(), {.messageClasses = {"zr-error-text", "reading-instruction"},
                                                  .onRetry = [this] { c_.invalidate(readingExerciseProvider); }});
    box->set_margin_start(24);
    box->set_margin_end(24);
    body = box;
  } else if (!payload_) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    body = spinner;
  } else if (const ReadingTeilSlot* slot = payload_->slotById(type_)) {
    // Packs its own layout into the holder, hence the early return past the packing below.
    buildPartView(*slot);
    return;
  } else {
    auto* msg = zrLabel(currentL10n().text("readingMissingPart"));
    msg->set_margin_start(24);
    msg->set_margin_end(24);
    msg->set_line_wrap(true);
    msg->set_halign(Gtk::ALIGN_CENTER);
    msg->set_valign(Gtk::ALIGN_CENTER);
    body = msg;
  }
  holderBox_->pack_start(*Gtk::manage(body), true, true);
  holderBox_->show_all();
}

// Creates the source and answer panes that fit the slot's kind and remembers those that later need
// updates. The slot belongs to payload_, so it must stay in place during the call.
void ReadingExercisePage::buildPartView(const ReadingTeilSlot& slot) {
  const auto& t = currentL10n();
  const std::string placeholder = "\u2014";
  Gtk::Widget* source = nullptr;
  Gtk::Widget* answersPane = nullptr;
  Gtk::Widget* header = nullptr;
  const std::string id = readingSlotId(slot);
  if (auto* s = std::get_if<ReadingTeilSlotTextTitle>(&slot)) {
    header = readingInstructionHeader(s->data.instruction, s->data.label);
    t1Source_ = Gtk::make_managed<ReadingTeil1SourcePane>(s->data,
                                                          ReadingMatchPaneState{answers(id), pendingText_, reviewing()},
                                                          placeholder, [this](const std::string& x) { tapLeft(x); });
    t1Answers_ = Gtk::make_managed<ReadingTeil1AnswerPane>(
        s->data, ReadingMatchPaneState{answers(id), pendingHeading_, reviewing()},
        [this](const std::string& x) { tapRight(x); });
    source = t1Source_;
    answersPane = t1Answers_;
  } else if (auto* s = std::get_if<ReadingTeilSlotEmailMcq>(&slot)) {
    header = readingInstructionHeader(s->data.instruction, s->data.label, s->data.cautionNote);
    // Not remembered in a field, because this pane shows just the e-mail and takes no answers or
    // review state.
    source = Gtk::make_managed<ReadingTeil2SourcePane>(s->data);
    t2Answers_ =
        Gtk::make_managed<ReadingTeil2AnswerPane>(s->data, answers(id), reviewing(), saving() || reviewing(),
                                                  [this](const std::string& q, const std::string& o) { choose(q, o); });
    answersPane = t2Answers_;
  } else {
    // Only the third kind is left here; std::get would throw for a kind added later without its
    // own branch.
    const auto& d = std::get<ReadingTeilSlotSituationAnnouncement>(slot).data;
    header = readingInstructionHeader(d.instruction, d.label);
    t3Source_ =
        Gtk::make_managed<ReadingTeil3SourcePane>(d, ReadingMatchPaneState{answers(id), pendingSituation_, reviewing()},
                                                  placeholder, [this](const std::string& x) { tapLeft(x); });
    t3Answers_ =
        Gtk::make_managed<ReadingTeil3AnswerPane>(d, ReadingMatchPaneState{answers(id), pendingNotice_, reviewing()},
                                                  [this](const std::string& x) { tapRight(x); });
    source = t3Source_;
    answersPane = t3Answers_;
  }
  auto* layout = Gtk::make_managed<ReadingTeilLayout>(useTabs_, t.text("readingTabSource"), t.text("readingTabAnswers"),
                                                      header, *source, *answersPane);
  layout->set_name("reading-teil-layout");
  holderBox_->pack_start(*layout, true, true);
  holderBox_->show_all();
}

// Updates the panes in place instead of calling renderBody, which would delete the very pane whose
// tap handler may be running. Pointers of the other kinds are null and are skipped.
void ReadingExercisePage::refreshPanes() {
  if (!payload_) return;
  const std::string id = type_;
  if (t1Source_) t1Source_->update({answers(id), pendingText_, reviewing()});
  if (t1Answers_) t1Answers_->update({answers(id), pendingHeading_, reviewing()});
  if (t2Answers_) t2Answers_->update(answers(id), reviewing(), saving() || reviewing());
  if (t3Source_) t3Source_->update({answers(id), pendingSituation_, reviewing()});
  if (t3Answers_) t3Answers_->update({answers(id), pendingNotice_, reviewing()});
}

// Finds this part's time in the part list: 20 minutes give 1200 seconds. It returns 0 while the
// list is missing, has failed or does not contain the part.
int ReadingExercisePage::allowedSeconds() {
  const auto& v = c_.read(readingExerciseTypesProvider);
  const auto* result = v.valueOrNull();
  if (!result || v.hasError()) return 0;
  for (const auto& type : result->types) {
    if (type.id == type_) return type.durationMinutes * 60;
  }
  return 0;
}

void ReadingExercisePage::maybeStartCountdown() {
  // Runs after the page is mapped and again when the part list changes, so whichever comes last
  // finds both conditions met. startCountdown can thus be called repeatedly, and with 0.
  if (!timed_ || !get_mapped()) return;
  startCountdown(allowedSeconds());
}

// The token goes along because the coroutine holds a plain pointer to the page and may resume
// after the page is gone.
void ReadingExercisePage::saveAttempt() { async::spawn(save(this, liveness_.token()), "reading save"); }

// Records a source-side pick and completes the pair if the answer side is already pending. Tapping
// text "1" and then "2" before a heading leaves "2" pending; heading "A" then stores "2" -> "A". A
// pair for an already matched item replaces its earlier answer.
void ReadingExercisePage::tapLeft(const std::string& id) {
  if (saving() || reviewing()) return;
  // The text source pane exists only in a text and title part, so its pointer decides which pair
  // of pending picks applies.
  bool part1 = t1Source_ != nullptr;
  auto& left = part1 ? pendingText_ : pendingSituation_;
  auto& right = part1 ? pendingHeading_ : pendingNotice_;
  left = id;
  if (right) {
    // Stored before the resets, which would empty both picks.
    answers(type_)[*left] = *right;
    left.reset();
    right.reset();
  }
  refreshPanes();
}

// The mirror of tapLeft: a heading or announcement tapped first waits until a source item is
// tapped.
void ReadingExercisePage::tapRight(const std::string& id) {
  if (saving() || reviewing()) return;
  bool part1 = t1Source_ != nullptr;
  auto& left = part1 ? pendingText_ : pendingSituation_;
  auto& right = part1 ? pendingHeading_ : pendingNotice_;
  right = id;
  if (left) {
    answers(type_)[*left] = *right;
    left.reset();
    right.reset();
  }
  refreshPanes();
}

// A question needs no pending pick, since one tap names both question and option; a later choice
// replaces the earlier one.
void ReadingExercisePage::choose(const std::string& questionId, const std::string& optionId) {
  if (saving() || reviewing()) return;
  answers(type_)[questionId] = optionId;
  refreshPanes();
}

async::Task<void> ReadingExercisePage::save(ReadingExercisePage* self, async::LivenessToken alive) {
  // The container outlives the page: a save that has started is submitted even when the
  // learner leaves meanwhile; only what follows the submission needs the page.
  container::Container* c = &self->c_;
  // During the product tour nothing is submitted, and the page stays as it is.
  if (c->read(isProductTourForAnalyticsProvider)) co_return;
  if (!self->payload_) co_return;
  const ReadingTeilSlot* slot = self->payload_->slotById(self->type_);
  if (!slot) co_return;
  // A half-made pair is not an answer, so it is dropped before scoring.
  self->pendingText_.reset();
  self->pendingHeading_.reset();
  self->pendingSituation_.reset();
  self->pendingNotice_.reset();
  // slot points into payload_, which a new payload may replace during a wait, so everything needed
  // from it is taken before the first co_await.
  const std::string teilId = readingSlotId(*slot);
  const ReadingScore score = scoreReadingSlot(*slot, self->answers(teilId));
  if (self->saving()) co_return;
  // There is no wait between the test above and this line, so a second save on the same thread
  // cannot slip in between. The refresh then shows the panes in their saving state.
  self->setSaving(true);
  self->refreshPanes();
  const auto& t = currentL10n();
  // Copied out of the page so they can be used after a wait without reading through self.
  const std::string type = self->type_;
  const bool timed = self->timed_;
  try {
    ReadingLesenSubmitPayload p;
    p.scorePercent = readingScorePercent(score.correct, score.total);
    p.remark = lesenSyntheticScoreRemark(t, score.correct, score.total);
    p.durationSeconds = self->durationSeconds();
    p.answers = self->answers(teilId);
    p.corrections = buildReadingCorrections(p.answers, t, *self->payload_, teilId);
    // Taken before the waits, so it marks the moment of saving and not the server's reply.
    p.testedAt = formatIsoUtc(nowMicros());
    p.id = newAttemptId();
    p.exerciseTypeId = type;
    p.teilId = teilId;
    p.correctCount = score.correct;
    p.totalQuestions = score.total;
    p.timed = timed;
    p.modelltestNumber = co_await c->future(activeTrainingModelltestNumberProvider);
    // p is copied into the call and not moved, because its fields are needed again for the result
    // arguments below.
    auto result = co_await c->read(readingServiceProvider)->submitLesenAttempt(p);
    if (!alive) co_return;
    self->logCompleted(AnalyticsModule::reading, p.scorePercent);
    // The new attempt makes this part's history, the part list with its progress and the home data
    // out of date, so they are dropped before the result opens.
    c->invalidate(readingAttemptsProvider(type));
    c->invalidate(readingExerciseTypesProvider);
    c->invalidate(homeDataProvider);
    if (!alive) co_return;
    ReadingResultArgs args{type,     timed,        p.scorePercent, p.correctCount, p.totalQuestions, p.durationSeconds,
                           p.remark, p.corrections};
    openPracticeResultAfterSave(readingModule(), type, result.attemptId, std::move(args));
  } catch (...) {
    auto error = std::current_exception();
    // The learner sees the error and may save again; the console keeps the failure.
    log::warning("reading", "Lesen submit failed: " + failureText(error));
    if (alive) {
      ZrSnackBar::showError(self, networkErrorToL10n(error, t), std::chrono::seconds(10));
    }
  }
  // Reached after success as well as failure, and tested afresh because opening the result may
  // have closed the page. After a failure this unlocks the panes with the answers still in place.
  if (alive) {
    self->setSaving(false);
    self->refreshPanes();
  }
}

}  // namespace sorvani::app
