/*
 * Declares the session page and the state its steps share. `pool_` and `index_` give the current
 * card; `selected_`, `checked_` and `explanation_` belong to that card alone and are reset on each
 * move, while the answers, corrections and correct count build up until the finish. The boolean
 * flags keep steps from overlapping.
 */
#pragma once
// A multiple-choice session: one card after another (a choice or a gap to fill), checked one
// by one, against the clock when timed.

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/grammar_daily/domain/grammar_daily_service.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// Names are enough here, since the class holds only pointers to these widgets.
class ZrPrimaryButton;
class GrammarClozeCard;
class GrammarMcqCard;

class GrammarQcmExercisePage : public Gtk::Box {
 public:
  GrammarQcmExercisePage(container::Container& c, std::string level, bool timed);
  ~GrammarQcmExercisePage() override;

 private:
  static async::Task<void> startUp(container::Container* c, GrammarQcmExercisePage* self, async::LivenessToken alive);
  static async::Task<void> next(container::Container* c, GrammarQcmExercisePage* self, async::LivenessToken alive);
  static async::Task<void> finish(container::Container* c, GrammarQcmExercisePage* self, async::LivenessToken alive,
                                  bool poolCompleted);
  void render();
  void renderCard();
  void updateButton();
  std::optional<std::string> currentAnswer() const;
  const GrammarDailyExercise* currentCard() const;
  void check();
  void onPrimary();
  // Reached from the page's own key signal and from the choice card's key callback; `handled`
  // tells either caller whether to stop the key.
  void onKey(GdkEventKey* e, bool& handled);
  void tick();

  container::Container& c_;
  std::string level_;
  bool timed_;
  // Taken when the page is made, so the reported duration includes the loading.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::vector<GrammarDailyExercise> pool_;
  std::size_t index_ = 0;
  std::optional<std::string> selected_;
  std::optional<bool> checked_;  // none: unchecked; else correct or wrong
  std::optional<std::string> explanation_;
  int correct_ = 0;
  GrammarAnswers answers_;
  std::vector<GrammarCorrectionItem> corrections_;
  bool loaded_ = false, busy_ = false, finishing_ = false, redirecting_ = false, finishFailed_ = false;
  std::exception_ptr loadError_;
  // Remembers how the last finish was called, for a retry.
  bool pendingCompleted_ = false;
  async::Timer countdown_;
  int remaining_ = 0;
  std::int64_t minutes_ = 5;
  Gtk::Box* body_ = nullptr;
  Gtk::Label* timerLabel_ = nullptr;
  // Belongs to `cloze_` and is null while a choice card is shown.
  Gtk::Entry* entry_ = nullptr;
  ZrPrimaryButton* button_ = nullptr;
  Gtk::Box* session_ = nullptr;  // the column of a session under way, built once
  Gtk::Box* cardHolder_ = nullptr;
  GrammarMcqCard* mcq_ = nullptr;
  GrammarClozeCard* cloze_ = nullptr;
  Gtk::Label* headerLine_ = nullptr;
  Gtk::Label* scoreLabel_ = nullptr;
  Gtk::ProgressBar* progress_ = nullptr;
  std::string savedAttemptId_;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
