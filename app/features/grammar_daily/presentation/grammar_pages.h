#pragma once
// The grammar road's pages: the enrichment hub, the choice page, two placeholders, the lesson
// of the day, the result, the levels, the level configuration and the exercise page.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/grammar_daily/domain/grammar_daily_service.h"
#include "app/models/correction_item.h"
#include "app/models/exercise_type.h"
#include "app/ui/widgets/zr_module_pages.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ZrPrimaryButton;
class GrammarAnswerFxCard;

void registerGrammarPages(container::Container& container);

class EnrichHubPage : public Gtk::Box {
 public:
  explicit EnrichHubPage(container::Container& c);
};

class GrammarDailyChoicePage : public Gtk::Box {
 public:
  explicit GrammarDailyChoicePage(container::Container& c);
};

// The two records of the grammar tracks in the current language.
std::vector<ExerciseType> grammarChoiceTypes();
std::vector<ExerciseType> enrichHubTypes();

class GrammarStubPage : public Gtk::Box {
 public:
  enum class Kind { grammarExam, vocab };
  explicit GrammarStubPage(Kind kind);
};

class GrammarDailyLessonPage : public Gtk::Box {
 public:
  explicit GrammarDailyLessonPage(container::Container& c);

 private:
  void show(const container::AsyncValue<GrammarDailyTopic>& v);
  void showTopic(const GrammarDailyTopic& topic);
  static async::Task<void> finish(container::Container* c, GrammarDailyLessonPage* self, async::LivenessToken alive,
                                  bool completed);
  container::Container& c_;
  Gtk::Box* body_ = nullptr;
  ZrPrimaryButton* button_ = nullptr;
  bool busy_ = false;
  std::optional<GrammarDailyTopic> topic_;
  async::Liveness liveness_;
};

class GrammarDailyResultPage : public Gtk::Box {
 public:
  GrammarDailyResultPage(container::Container& c, std::optional<GrammarDailyResultArgs> args,
                         std::optional<std::string> attemptId, std::optional<std::string> level);

 private:
  void showResult(const GrammarDailyResultArgs& r);
  void showUnavailable();
  void showLoading();
  void back(const std::optional<GrammarDailyResultArgs>& r) const;
  void clear();
  container::Container& c_;
  std::optional<std::string> attemptId_, level_;
};

// Labels of the result's correction rows.
std::vector<ReadingCorrectionItem> grammarCorrectionRows(const GrammarDailyResultArgs& r);
// The remark shown: the result's own, else by the score.
std::string grammarResultRemark(const GrammarDailyResultArgs& r);

struct GrammarLevelRow {
  ExerciseType type;
  bool locked = false;
  bool resume = false;
};

// The rows of the levels page from what the service gave.
std::vector<GrammarLevelRow> grammarLevelRows(const std::vector<GrammarPracticeLevel>& levels,
                                              const std::set<std::string>& completed,
                                              const std::vector<std::int64_t>& poolSizes,
                                              const std::vector<int>& storedProgress);

class GrammarQcmLevelsPage : public Gtk::Box {
 public:
  explicit GrammarQcmLevelsPage(container::Container& c);

 private:
  static async::Task<void> load(container::Container* c, GrammarQcmLevelsPage* self, async::LivenessToken alive);
  void showRows(const std::vector<GrammarLevelRow>& rows);
  void startLoad();
  void updateHeadline();
  container::Container& c_;
  Gtk::Box* body_ = nullptr;
  Gtk::Label* headline_ = nullptr;
  std::optional<std::string> topicTitle_;
  bool loading_ = false;
  async::Liveness liveness_;
};

class GrammarQcmConfigPage : public Gtk::Box {
 public:
  GrammarQcmConfigPage(container::Container& c, std::string level);

 private:
  struct Bundle {
    std::optional<GrammarPracticeLevel> level;
    std::int64_t nextIndex = 0;
    std::int64_t total = 0;
    int progress = 0;
    bool locked = false;
  };
  static async::Task<void> load(container::Container* c, GrammarQcmConfigPage* self, async::LivenessToken alive,
                                std::string level);
  void startLoad();
  void apply(const Bundle& b);
  void redirectLocked();
  container::Container& c_;
  std::string level_;
  ZrModuleConfigPage* page_ = nullptr;
  bool redirectScheduled_ = false;
  async::Liveness liveness_;
};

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
  void onKey(GdkEventKey* e, bool& handled);
  void tick();

  container::Container& c_;
  std::string level_;
  bool timed_;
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
  bool pendingCompleted_ = false;
  async::Timer countdown_;
  int remaining_ = 0;
  std::int64_t minutes_ = 5;
  Gtk::Box* body_ = nullptr;
  Gtk::Label* timerLabel_ = nullptr;
  Gtk::Entry* entry_ = nullptr;
  ZrPrimaryButton* button_ = nullptr;
  Gtk::Box* cardHolder_ = nullptr;
  GrammarAnswerFxCard* card_ = nullptr;
  Gtk::Label* headerLine_ = nullptr;
  Gtk::Label* scoreLabel_ = nullptr;
  Gtk::ProgressBar* progress_ = nullptr;
  std::vector<Gtk::Button*> optionButtons_;
  std::string savedAttemptId_;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
