#pragma once
// The screen on which one reading part is solved: training or timed, checked into a
// review, then saved (submitted, stored) and handed to the result route.

#include <map>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_teil_layout.h"
#include "app/ui/practice_module/practice_exercise_page.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ReadingExercisePage : public PracticeExercisePage {
 public:
  ReadingExercisePage(container::Container& c, std::string type, bool timed);

  const ReadingAnswerMap& answersOf(const std::string& teilId) const;

  // What the panes report: a tap on a left item (text, situation), on a right item
  // (heading, notice), or a choice of an e-mail question.
  void tapLeft(const std::string& id);
  void tapRight(const std::string& id);
  void choose(const std::string& questionId, const std::string& optionId);

 private:
  void onPayload(const container::AsyncValue<ReadingExercisePayload>& value);
  void renderBody();
  void buildPartView(const ReadingTeilSlot& slot);
  void refreshPanes();
  bool loaded() const override { return payload_.has_value(); }
  int allowedSeconds() override;
  void showReview() override { refreshPanes(); }
  void saveAttempt() override;
  void maybeStartCountdown();
  static async::Task<void> save(ReadingExercisePage* self, async::LivenessToken alive);

  ReadingAnswerMap& answers(const std::string& teilId) { return answersByPart_[teilId]; }

  std::map<std::string, ReadingAnswerMap> answersByPart_;
  std::optional<std::string> pendingText_, pendingHeading_, pendingSituation_, pendingNotice_;

  std::optional<ReadingExercisePayload> payload_;
  container::AsyncValue<ReadingExercisePayload> payloadValue_ =
      container::AsyncValue<ReadingExercisePayload>::loading();
  bool useTabs_ = false;
  Gtk::Label* title_ = nullptr;
  Gtk::Box* holderBox_ = nullptr;
  ReadingTeil1SourcePane* t1Source_ = nullptr;
  ReadingTeil1AnswerPane* t1Answers_ = nullptr;
  ReadingTeil2AnswerPane* t2Answers_ = nullptr;
  ReadingTeil3SourcePane* t3Source_ = nullptr;
  ReadingTeil3AnswerPane* t3Answers_ = nullptr;
};

}  // namespace sorvani::app
