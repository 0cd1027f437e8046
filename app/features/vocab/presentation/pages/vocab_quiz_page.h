#pragma once
// Generated multiple-choice rounds on the words of the week: up to ten questions, one at a
// time with feedback, streak and segment bar, scored, stored locally, then the result page
// and the next round.

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/vocab/domain/vocab_service.h"
#include "app/features/vocab/presentation/pages/vocab_quiz_result_page.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class VocabScaffold;

class VocabQuizPage : public Gtk::Bin {
 public:
  VocabQuizPage(container::Container& c, std::optional<std::string> pos);
  ~VocabQuizPage() override;

  // score = round(correct / n * 100), halves away from zero.
  static int scoreOf(int correct, int total);
  static std::string remarkFor(int score);
  // Answers the shown question (ignored once it is answered).
  void answer(int option);
  void next();
  int round() const { return round_; }
  int questionIndex() const { return index_; }
  int streak() const { return streak_; }
  const std::optional<std::vector<VocabQuestion>>& questions() const { return questions_; }

 private:
  container::Container& c_;
  void onWeek(const container::AsyncValue<VocabOfTheWeek>& v);
  void render();
  Gtk::Widget* questionView();
  async::Task<void> finish(async::LivenessToken alive);
  void continueRound();

  std::optional<VocabPos> pos_;
  VocabScaffold* scaffold_ = nullptr;
  std::optional<VocabOfTheWeek> week_;
  std::optional<std::vector<VocabQuestion>> questions_;
  int index_ = 0;
  bool wideLayout_ = false;  // the question's options in two columns
  std::optional<int> selected_;
  int correct_ = 0;
  int streak_ = 0;
  std::vector<bool> results_;
  std::vector<VocabQuizCorrection> corrections_;
  std::chrono::steady_clock::time_point roundStart_;
  int round_ = 1;
  std::set<std::string> played_;
  bool finishing_ = false;
  std::optional<VocabQuizResultArgs> unsaved_;  // a round whose local save failed
  async::Subscription sub_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
