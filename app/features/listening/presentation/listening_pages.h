#pragma once
// The listening module's pages: the hub of its parts, the configuration of one part, the
// exercise, the result page with its result view, and the result rebuilt from a stored attempt.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/listening/presentation/listening_exercise_controller.h"
#include "app/ui/utils/exams_module_navigation.h"
#include "app/ui/widgets/zr_practice_result_view.h"
#include "sorvani/container/container.h"

namespace sorvani::router {
class Router;
}

namespace sorvani::app {

using ListeningResultTab = PracticeResultTab;

struct ListeningResultViewProps {
  int scorePercent = 0;
  int correctCount = 0;
  int totalCount = 0;
  int durationSeconds = 0;
  std::string remark;
  int passThreshold = 60;
  std::vector<ListeningQuestion> questions;
  ListeningAnswers answers;
  ListeningAnswers answerKey;
  std::vector<ExerciseAttempt> attempts;
  std::function<void()> onRetry, onCorrectionOpened, onLeave, onOpenTips;
  ListeningResultTab initialTab = ListeningResultTab::verdict;
};

// Whether a correction row counts as correct (its border is neutral).
bool listeningCorrectionRowCorrect(const ListeningQuestion& q, const ListeningAnswers& answers,
                                   const ListeningAnswers& answerKey);

class ListeningResultView : public PracticeResultView {
 public:
  explicit ListeningResultView(ListeningResultViewProps props);
};

class ListeningResultPage : public Gtk::ScrolledWindow {
 public:
  explicit ListeningResultPage(ListeningResultArgs args);
  ~ListeningResultPage() override;
  ListeningResultView* view() const { return view_; }

 private:
  ListeningResultArgs args_;
  ListeningResultView* view_ = nullptr;
  async::Liveness alive_;
  container::Watcher watcher_;
};

class ListeningExercisePage : public Gtk::Overlay {
 public:
  ListeningExercisePage(std::string teilId, bool timed);
  ~ListeningExercisePage() override;
  ListeningExerciseController& controller() { return *controller_; }

 private:
  void scheduleRender();
  void render();
  // What the body shows, apart from the playback's progress (updated in place).
  std::string bodyKey(const container::AsyncValue<ListeningExercisePayload>& payload);
  void rebuildBody(const container::AsyncValue<ListeningExercisePayload>& payload);
  Gtk::Widget* buildBody();
  Gtk::Widget* buildExerciseBody(const ListeningExercisePayload& payload);
  void onAction();

  std::string teilId_;
  bool timed_;
  container::Watcher watcher_;
  std::unique_ptr<ListeningExerciseController> controller_;
  Gtk::Box* column_ = nullptr;
  Gtk::Label* title_ = nullptr;
  Gtk::Label* clock_ = nullptr;
  Gtk::Bin* bodyHolder_ = nullptr;
  std::string bodyKey_;
  class ListeningExerciseAudioCard* card_ = nullptr;
  Gtk::Button* fab_ = nullptr;
  sigc::connection idle_;
  // The route the page was built for (under the exams catalogue or not).
  ExamsNavContext nav_ = ExamsNavContext::current();
  async::Liveness alive_;
};

class ListeningExerciseTypePage : public Gtk::Box {
 public:
  ListeningExerciseTypePage();
  ~ListeningExerciseTypePage() override;

 private:
  async::Liveness alive_;
  container::Watcher watcher_;
  class ZrModuleExerciseTypePage* template_ = nullptr;
};

class ListeningConfigPage : public Gtk::Box {
 public:
  explicit ListeningConfigPage(std::string teilId);
  ~ListeningConfigPage() override;

 private:
  void openAttempt(const ExerciseAttempt& attempt);
  std::string teilId_;
  ExamsNavContext nav_ = ExamsNavContext::current();
  async::Liveness alive_;
  container::Watcher watcher_;
  class ZrModuleConfigPage* template_ = nullptr;
};

// The result of a stored attempt (history rows, links): the result page when the attempt
// was stored with its answers and key, else a notice and a way back.
class ListeningStoredResultPage : public Gtk::Box {
 public:
  ListeningStoredResultPage(std::string teilId, std::string attemptId, std::string backRoute);

 private:
  async::Liveness alive_;
};

}  // namespace sorvani::app
