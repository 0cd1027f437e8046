/*
 * Runs one multiple-choice session, from loading its cards to opening the result. `startUp`
 * fetches the pool and the saved position, `render` picks between spinner, empty state and session
 * column, and each card then goes through `check` and `next` until the last card or the clock
 * leads to `finish`. The button and the Enter key share `onPrimary`, which chooses the step from
 * `finishFailed_` and `checked_`. The coroutines hold a raw `self` that is valid only while the
 * liveness token holds, so the token is tested after an await before the page is used again.
 */
#include "app/features/grammar_daily/presentation/grammar_qcm_exercise_page.h"

#include <algorithm>

#include "app/models/logging/log.h"
#include "app/foundation/feedback_sound/feedback_sound_providers.h"
#include "app/sync/attempt_id.h"
#include "app/foundation/feedback_sound/feedback_sound_service.h"
#include "app/foundation/utils/time_format.h"
#include "app/features/grammar_daily/presentation/grammar_cloze_card.h"
#include "app/features/grammar_daily/presentation/grammar_mcq_card.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_empty_state_body.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

GrammarQcmExercisePage::GrammarQcmExercisePage(container::Container& c, std::string level, bool timed)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), c_(c), level_(std::move(level)), timed_(timed) {
  ensureGrammarStyles();
  set_name("grammar-qcm-exercise");
  zrAddClasses(*this, {"zr-page"});
  timerLabel_ = zrLabel("", {"zr-title-medium", "grammar-timer"});
  timerLabel_->set_name("grammar-timer");
  pack_start(*grammarTopBar(
                 [this] {
                   grammarGo("grammarQcmConfig", {{"level", level_}});
                 },
                 grammarLevelTitle(level_), "grammar-exercise-bar", timerLabel_),
             false, false);
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pack_start(*body_, true, true);
  // The `false` connects this ahead of the widget's default handler, so a key the card has used
  // goes no further.
  signal_key_press_event().connect(
      [this](GdkEventKey* e) {
        bool handled = false;
        onKey(e, handled);
        return handled;
      },
      false);
  render();
  show_all();
  // Has to follow `show_all`, which would bring the label back in an untimed session.
  timerLabel_->set_visible(timed_);
  async::spawn(startUp(&c_, this, liveness_.token()), "grammar exercise start");
}

// Stops the ticks before the members they use are destroyed.
GrammarQcmExercisePage::~GrammarQcmExercisePage() { countdown_.cancel(); }

const GrammarDailyExercise* GrammarQcmExercisePage::currentCard() const {
  if (!loaded_ || index_ >= pool_.size()) return nullptr;
  return &pool_[index_];
}

// The answer ready to be checked, or nullopt. A gap fill counts only if something is left after
// trimming, so spaces alone are no answer; for a choice it is the text of the selected option.
std::optional<std::string> GrammarQcmExercisePage::currentAnswer() const {
  const auto* card = currentCard();
  if (!card) return std::nullopt;
  if (card->kind == GrammarExerciseKind::cloze) {
    if (!entry_) return std::nullopt;
    auto t = grammar_text::trim(std::string(entry_->get_text()));
    if (t.empty()) return std::nullopt;
    return t;
  }
  return selected_;
}

async::Task<void> GrammarQcmExercisePage::startUp(container::Container* c, GrammarQcmExercisePage* self,
                                                  async::LivenessToken alive) {
  const std::string level = self->level_;
  auto service = c->read(grammarDailyServiceProvider);
  std::exception_ptr failure;
  std::vector<GrammarDailyExercise> pool;
  std::int64_t saved = 0;
  std::int64_t minutes = 5;
  bool locked = false;
  try {
    if (!co_await service->isQcmLevelUnlocked(level)) {
      locked = true;
    } else {
      const std::string difficulty = grammarDifficultyForLevel(level);
      auto levels = co_await service->getPracticeLevels();
      for (const auto& l : levels) {
        if (l.id == level || l.difficulty == difficulty) {
          minutes = l.durationMinutes;
          break;
        }
      }
      pool = co_await service->getPlayableQcmExercises(level);
      saved = std::max<std::int64_t>(0, co_await service->qcmNextIndex(level));
      // `next` stores the pool size after the last card, so an index of 20 with 20 cards lands
      // here. The test for an empty pool is needed because 0 >= 0 would match as well.
      if (!pool.empty() && saved >= static_cast<std::int64_t>(pool.size())) {
        // Played to its end before: starts again from the first card.
        saved = 0;
        co_await service->setQcmNextIndex(level, 0);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (locked) {
    self->redirecting_ = true;
    self->render();
    Glib::signal_idle().connect_once([alive, self] {
      if (!alive) return;
      ZrSnackBar::dismissCurrent();
      ZrSnackBar::showInfo(self, grammarText("grammarLockedNotice"));
      grammarGo("grammarQcmLevels");
    });
    co_return;
  }
  // Set on failure too: being loaded with an error is what makes `render` offer a retry in place
  // of the spinner.
  self->loaded_ = true;
  self->loadError_ = failure;
  if (!failure) {
    self->minutes_ = minutes;
    self->pool_ = std::move(pool);
    self->index_ =
        self->pool_.empty() ? 0 : static_cast<std::size_t>(std::clamp<std::int64_t>(saved, 0, self->pool_.size() - 1));
  }
  self->render();
  if (!failure && self->timed_) {
    // The minutes are clamped before they are multiplied: 5 gives 300 seconds, a negative value
    // gives 0 and a huge one stops at 60000.
    self->remaining_ = static_cast<int>(std::clamp<std::int64_t>(self->minutes_, 0, 1000) * 60);
    self->timerLabel_->set_text(formatTimerDisplay(self->remaining_));
    self->countdown_.periodic(std::chrono::seconds(1), [alive, self] {
      if (alive) self->tick();
    });
  }
}

void GrammarQcmExercisePage::tick() {
  // Zero stays on screen for one tick: at 1 a tick paints 0, and the following one cancels the
  // timer and finishes. The `false` passed on means the pool was not played through, so the level
  // is not marked completed.
  if (remaining_ > 0) {
    --remaining_;
    timerLabel_->set_text(formatTimerDisplay(remaining_));
    return;
  }
  countdown_.cancel();
  async::spawn(finish(&c_, this, liveness_.token(), false), "grammar finish");
}

void GrammarQcmExercisePage::render() {
  const bool playing = !redirecting_ && loaded_ && !loadError_ && currentCard();
  if (playing && session_) {
    // The session's column stays; only the card and the button follow.
    renderCard();
    updateButton();
    return;
  }
  for (auto* w : body_->get_children()) {
    body_->remove(*w);
    delete w;
  }
  // These pointed into the widgets just removed. Later code tests them for null to learn what
  // exists.
  session_ = nullptr;
  mcq_ = nullptr;
  cloze_ = nullptr;
  entry_ = nullptr;
  button_ = nullptr;
  if (redirecting_ || !loaded_) {
    body_->pack_start(*grammarSpinner(), true, true);
    body_->show_all();
    return;
  }
  // Loaded, but with an error or without a current card, which covers an empty pool.
  if (!playing) {
    auto retry = [this] {
      loaded_ = false;
      loadError_ = nullptr;
      render();
      async::spawn(startUp(&c_, this, liveness_.token()), "grammar exercise start");
    };
    body_->pack_start(*Gtk::make_managed<ZrEmptyStateBody>(
                          loadError_ ? EmptyStateReason::loadFailed : EmptyStateReason::noData, retry),
                      true, true);
    body_->show_all();
    return;
  }
  session_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  grammarPagePadding(*session_, 12, 16);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  headerLine_ = zrLabel("", {"zr-label-large", "zr-muted"});
  headerLine_->set_name("grammar-card-line");
  headerLine_->set_xalign(0);
  header->pack_start(*headerLine_, true, true);
  scoreLabel_ = zrLabel("", {"zr-label-large", "grammar-score"});
  scoreLabel_->set_name("grammar-score");
  header->pack_end(*scoreLabel_, false, false);
  session_->pack_start(*header, false, false);
  progress_ = Gtk::make_managed<Gtk::ProgressBar>();
  progress_->set_name("grammar-progress");
  session_->pack_start(*progress_, false, false);
  cardHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_name("grammar-card-scroll");
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*cardHolder_);
  session_->pack_start(*scroller, true, true);
  ZrPrimaryButtonProps p;
  p.label = grammarText("grammarCheck");
  p.width = std::numeric_limits<double>::infinity();
  p.onPressed = [this] { onPrimary(); };
  button_ = Gtk::make_managed<ZrPrimaryButton>(p);
  button_->set_name("grammar-primary");
  session_->pack_start(*button_, false, false);
  body_->pack_start(*session_, true, true);
  body_->show_all();
  renderCard();
  updateButton();
}

void GrammarQcmExercisePage::renderCard() {
  const auto* card = currentCard();
  if (!card || !cardHolder_) return;
  const std::size_t n = pool_.size();
  headerLine_->set_text(
      grammarFormat("grammarCardLine", {{"i", std::to_string(index_ + 1)}, {"n", std::to_string(n)}}));
  scoreLabel_->set_text(grammarFormat("grammarScore", {{"c", std::to_string(correct_)}}));
  // Counts the card on screen, so the first of 20 already shows 1/20 = 0.05 and the last one fills
  // the bar.
  progress_->set_fraction(n ? static_cast<double>(index_ + 1) / n : 0);
  // One card of each kind, made when first needed and then given each next question; the
  // other kind's card is hidden.
  if (card->kind == GrammarExerciseKind::cloze) {
    if (!cloze_) {
      GrammarClozeCardProps p;
      p.prompt = card->prompt;
      p.title = grammarText("grammarClozeTitle");
      p.hint = grammarText("grammarClozeHint");
      p.onChanged = [this](const std::string&) { updateButton(); };
      cloze_ = Gtk::make_managed<GrammarClozeCard>(p);
      // Keeps a `show_all` on a parent from revealing this card while the other kind is in use.
      cloze_->set_no_show_all(true);
      cardHolder_->pack_start(*cloze_, true, true);
    } else {
      cloze_->setPrompt(card->prompt);
    }
    if (mcq_) mcq_->hide();
    cloze_->show();
    entry_ = &cloze_->entry();
    entry_->grab_focus();
  } else {
    const auto options = card->options.value_or(std::vector<std::string>{});
    if (!mcq_) {
      GrammarMcqCardProps p;
      p.prompt = card->prompt;
      p.options = options;
      p.selected = selected_;
      p.onSelect = [this](const std::string& option) {
        // The choice is frozen from the check until the next card resets `checked_`.
        if (checked_ || busy_) return;
        selected_ = option;
        mcq_->update(selected_, checked_, "", explanation_);
        updateButton();
      };
      p.title = grammarText("grammarMcqTitle");
      // The tiles take the keys first (a focused button would use Enter itself).
      p.onKey = [this](GdkEventKey* e) {
        bool handled = false;
        onKey(e, handled);
        return handled;
      };
      mcq_ = Gtk::make_managed<GrammarMcqCard>(p);
      mcq_->set_no_show_all(true);
      cardHolder_->pack_start(*mcq_, true, true);
    } else {
      mcq_->setQuestion(card->prompt, options);
    }
    if (cloze_) cloze_->hide();
    mcq_->show();
    // A choice card has no answer field, and `onKey` takes a non-null entry as the sign of a gap
    // fill.
    entry_ = nullptr;
    if (!mcq_->tiles().empty()) mcq_->tiles().front()->grab_focus();
  }
}

void GrammarQcmExercisePage::updateButton() {
  if (!button_) return;
  const bool lastCard = !pool_.empty() && index_ == pool_.size() - 1;
  // This asks whether `checked_` holds a value, not what the verdict is: a wrong answer also moves
  // the button on to the next card or the finish.
  if (!checked_) {
    button_->setLabel(grammarText("grammarCheck"));
    button_->setLoading(busy_);
    button_->setOnPressed(currentAnswer() && !busy_ ? std::function<void()>([this] { onPrimary(); })
                                                    : std::function<void()>());
  } else {
    button_->setLabel(lastCard ? grammarText("grammarFinish") : grammarText("grammarNextCard"));
    button_->setLoading(false);
    button_->setOnPressed(busy_ || finishing_ ? std::function<void()>()
                                              : std::function<void()>([this] { onPrimary(); }));
  }
  // `finishing_` is still true after a failed finish, so the branch for a checked card has just
  // taken the handler away. This gives it back for the retry.
  if (finishFailed_) button_->setOnPressed([this] { onPrimary(); });
}

void GrammarQcmExercisePage::onPrimary() {
  if (finishFailed_) {
    // The local save failed before: the learner tries the finish again.
    finishFailed_ = false;
    // `finish` returns at once while this flag is set, so it has to be cleared before the retry.
    // `pendingCompleted_` repeats whether the pool had been played through.
    finishing_ = false;
    async::spawn(finish(&c_, this, liveness_.token(), pendingCompleted_), "grammar finish");
    return;
  }
  if (!checked_) return check();
  async::spawn(next(&c_, this, liveness_.token()), "grammar next");
}

void GrammarQcmExercisePage::check() {
  const auto* card = currentCard();
  auto answer = currentAnswer();
  if (!card || !answer || busy_ || checked_) return;
  busy_ = true;
  updateButton();
  try {
    auto service = c_.read(grammarDailyServiceProvider);
    auto graded = service->gradeQcmAnswer(*answer, *card);
    bool replaced = false;
    // An id answered before has its answer overwritten, so `answers_` holds one entry per card id,
    // while `corrections_` gets a row for each check.
    for (auto& [id, a] : answers_) {
      if (id == card->id) {
        a = *answer;
        replaced = true;
      }
    }
    if (!replaced) answers_.emplace_back(card->id, *answer);
    corrections_.push_back({card->prompt, *answer, card->answer, graded.isCorrect});
    // Has its own try so that a failing sound does not reach the outer catch, which would leave a
    // graded card unchecked.
    try {
      c_.read(feedbackSoundServiceProvider)->answer(graded.isCorrect);
    } catch (const std::exception&) {
      log::swallowed("grammar", "playing the answer sound");
    }
    checked_ = graded.isCorrect;
    explanation_ = graded.explanation.empty() ? card->explanationFr : graded.explanation;
    if (graded.isCorrect) ++correct_;
  } catch (const std::exception&) {
    log::swallowed("grammar", "checking an answer");
    // The card stays unchecked and the button works again, so the learner can repeat the check.
    busy_ = false;
    updateButton();
    return;
  }
  busy_ = false;
  scoreLabel_->set_text(grammarFormat("grammarScore", {{"c", std::to_string(correct_)}}));
  if (card->kind == GrammarExerciseKind::cloze) {
    if (cloze_) cloze_->update(false, checked_, card->answer, explanation_);
  } else if (mcq_) {
    mcq_->update(selected_, checked_, card->answer, explanation_);
  }
  updateButton();
  // Enter goes on from here.
  if (button_) button_->button().grab_focus();
}

async::Task<void> GrammarQcmExercisePage::next(container::Container* c, GrammarQcmExercisePage* self,
                                               async::LivenessToken alive) {
  if (!self->checked_ || self->finishing_) co_return;
  const std::size_t next = self->index_ + 1;
  auto service = c->read(grammarDailyServiceProvider);
  // The new position is stored before the page moves on, so a learner who leaves now resumes at
  // the following card. After the last card the stored value equals the pool size.
  co_await service->setQcmNextIndex(self->level_, static_cast<std::int64_t>(next));
  if (!alive) co_return;
  if (next >= self->pool_.size()) {
    co_await finish(c, self, alive, true);
    co_return;
  }
  self->index_ = next;
  // These three describe one card only. They are cleared before `renderCard`, which reads
  // `selected_`, and before `updateButton`, which reads `checked_`.
  self->selected_.reset();
  self->checked_.reset();
  self->explanation_.reset();
  self->renderCard();
  self->updateButton();
}

async::Task<void> GrammarQcmExercisePage::finish(container::Container* c, GrammarQcmExercisePage* self,
                                                 async::LivenessToken alive, bool poolCompleted) {
  // The clock and the last card can both lead here; the first call sets the flag and a later one
  // stops.
  if (self->finishing_) co_return;
  self->finishing_ = true;
  self->pendingCompleted_ = poolCompleted;
  self->countdown_.cancel();
  self->updateButton();
  const std::string level = self->level_;
  const int duration = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - self->start_).count());
  // The whole pool counts, so cards the clock cut off are still part of the total. An empty pool
  // gives 1, which keeps the total above zero.
  const int total = self->pool_.empty() ? 1 : static_cast<int>(self->pool_.size());
  const int score = grammarScorePercent(self->correct_, total);
  // Made once and kept in the page, so a retry after a failed save goes on with the same id.
  if (self->savedAttemptId_.empty()) self->savedAttemptId_ = newAttemptId();
  const std::string attemptId = self->savedAttemptId_;
  auto service = c->read(grammarDailyServiceProvider);
  const std::string remark = score < 60 ? grammarText("grammarRemarkLow") : grammarText("grammarRemarkGood");
  GrammarDailyResultArgs result;
  result.scorePercent = score;
  result.correctCount = self->correct_;
  result.totalQuestions = total;
  result.durationSeconds = duration;
  result.remark = remark;
  result.corrections = self->corrections_;
  result.track = GrammarDailyResultTrack::qcm;
  result.qcmLevelId = level;
  const auto answers = self->answers_;
  bool failed = false;
  try {
    // Both writes come before the first liveness test, so closing the page between them does not
    // keep the second from being made.
    if (poolCompleted) {
      co_await service->markQcmLevelCompleted(level);
      co_await service->setQcmNextIndex(level, total);
    }
    if (!alive) co_return;
    co_await service->saveSessionAttempt(duration, remark, score);
    if (!alive) co_return;
    if (score >= 60) {
      // A failing sound is caught here, since the outer catch would report the whole finish as
      // failed and skip saving the result.
      try {
        c->read(feedbackSoundServiceProvider)->play(FeedbackSound::complete);
      } catch (const std::exception&) {
        log::swallowed("grammar", "playing the complete sound");
      }
    }
    co_await service->saveQcmResult(attemptId, result);
  } catch (const std::exception&) {
    failed = true;
  }
  if (!alive) co_return;
  if (failed) {
    // Told, and the button tries the finish again; the page is never left dead.
    self->finishFailed_ = true;
    ZrSnackBar::showError(self, grammarText("grammarFinishFailed"));
    self->updateButton();
    co_return;
  }
  if (!answers.empty()) {
    // The submission runs on by itself and the result page does not wait for it; a failure is only
    // logged. All it needs comes in as by-value parameters, which live in the coroutine frame,
    // whereas captures would die with the temporary lambda.
    async::spawn(
        [](std::shared_ptr<GrammarDailyService> s, GrammarAnswers a, std::string id, int d, std::string l,
           int n) -> async::Task<void> {
          try {
            co_await s->finishQcmSession(std::move(a), std::move(id), d, std::move(l), n);
          } catch (const std::exception&) {
            log::swallowed("grammar", "sending a finished session");
          }
        }(service, answers, attemptId, duration, level, total),
        "grammar submit");
  }
  // Both lists predate this attempt, so they are invalidated before the result opens; the config
  // page listens to the second one.
  c->invalidate(grammarDailyAttemptsProvider);
  c->invalidate(grammarPracticeSessionsProvider);
  grammarGo("grammarDailyResult", {{"attemptId", attemptId}, {"level", level}}, std::any(result));
}

void GrammarQcmExercisePage::onKey(GdkEventKey* e, bool& handled) {
  const auto* card = currentCard();
  if (!card) return;
  // With a modifier the key is the app's (Alt+Left goes back), not the card's.
  if (e->state & (GDK_MOD1_MASK | GDK_CONTROL_MASK | GDK_SUPER_MASK)) return;
  const guint key = gdk_keyval_to_lower(e->keyval);
  if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) {
    // Enter in the answer field submits nothing: only the button checks a gap fill.
    if (entry_ && entry_->has_focus() && !checked_) {
      handled = true;
      return;
    }
    // Enter does no more than a click could: with the button insensitive, the key is left
    // unhandled.
    if (button_ && button_->button().is_sensitive()) {
      onPrimary();
      handled = true;
    }
    return;
  }
  if (card->kind != GrammarExerciseKind::mcq || checked_ || busy_) return;
  const auto options = card->options.value_or(std::vector<std::string>{});
  if (options.empty()) return;
  std::optional<std::size_t> pick;
  if (key >= GDK_KEY_a && key <= GDK_KEY_z) {
    std::size_t i = key - GDK_KEY_a;
    // Letters reach at most the first four options, in either case: c or C picks index 2, e picks
    // nothing, and neither does d when there are three options.
    if (i < options.size() && i < 4) pick = i;
  } else if (key == GDK_KEY_Down || key == GDK_KEY_Right || key == GDK_KEY_Up || key == GDK_KEY_Left) {
    // The arrows step from the focused tile (the first one has the focus before any choice),
    // else from the choice.
    std::size_t current = 0;
    bool found = false;
    if (mcq_) {
      const auto& tiles = mcq_->tiles();
      for (std::size_t i = 0; i < tiles.size() && i < options.size(); ++i) {
        if (tiles[i]->has_focus()) {
          current = i;
          found = true;
          break;
        }
      }
    }
    for (std::size_t i = 0; !found && i < options.size(); ++i) {
      if (selected_ && options[i] == *selected_) {
        current = i;
        found = true;
      }
    }
    const bool forward = key == GDK_KEY_Down || key == GDK_KEY_Right;
    // With no tile focused and no choice made, forward takes the first option and back the last.
    // Otherwise the steps wrap: with 4 options, forward from 3 gives (3 + 1) % 4 = 0 and back from
    // 0 gives (0 + 4 - 1) % 4 = 3.
    if (!found) pick = forward ? 0 : options.size() - 1;
    else pick = forward ? (current + 1) % options.size() : (current + options.size() - 1) % options.size();
  }
  if (!pick) return;
  selected_ = options[*pick];
  if (mcq_) {
    mcq_->update(selected_, checked_, "", explanation_);
    // The focus goes with the choice, so the ring and the reader follow the arrows.
    if (*pick < mcq_->tiles().size()) mcq_->tiles()[*pick]->grab_focus();
  }
  updateButton();
  handled = true;
}

}  // namespace sorvani::app
