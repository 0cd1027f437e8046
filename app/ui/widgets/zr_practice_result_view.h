#pragma once
// The result view of a practised part: a leave button, three tabs (verdict, correction,
// progress), the score against the pass threshold, fact cards and a chart of the newest
// ten attempts with a dashed pass line. Modules hand it the numbers, the attempts and the
// actions; the correction tab is theirs (the point of variation). It keeps only the
// selected tab and the selected chart point.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/utils/exercise_progress_stats.h"

namespace sorvani::app {

enum class PracticeResultTab { verdict, correction, progress };

struct PracticeResultViewProps {
  int scorePercent = 0;
  int correctCount = 0;
  int totalCount = 0;
  int durationSeconds = 0;
  std::string remark;
  int passThreshold = 60;
  std::vector<ExerciseAttempt> attempts;
  std::function<void()> onRetry;
  std::function<void()> onCorrectionOpened;
  std::function<void()> onLeave;
  std::function<void()> onOpenTips;  // none hides the tips button
  PracticeResultTab initialTab = PracticeResultTab::verdict;
  // The module's correction tab, built each time the tab is shown.
  std::function<Gtk::Widget*()> buildCorrection;
  std::optional<std::string> retryLabel;  // default "Wiederholen"; no retry button without onRetry

  // The variations of the writing copy; the defaults give the listening design.
  std::optional<std::string> heading;    // between the leave button and the tab bar
  bool showCounts = true;                // the "<c> richtige Antworten von <t>" line
  bool seeCorrectionBeforeTips = false;  // the order of the two outlined buttons
  bool timeFactWhenZero = true;          // false: no "Zeit" card for 0 seconds
  // Fact cards after "Versuche": label (shown in upper case) and value.
  std::vector<std::pair<std::string, std::string>> extraFacts;
  // The verdict card without its actions and the fact cards, in a scrolled window of its
  // own: no leave button, heading, tab bar or attempt line.
  bool verdictOnly = false;
  std::string chartName = "listening_progress_sparkline";  // the chart's identifier
};

// The pure parts of the view.
namespace practice_result {
int shownScore(int scorePercent);  // clamped to 0..100
std::string thresholdSentence(const AppLocalizations& l10n, int scorePercent, int passThreshold);
bool reached(int scorePercent, int passThreshold);
// "45s", "2 min", "2 min 05 s"
std::string formatDuration(int seconds);
std::string attemptMeta(const AppLocalizations& l10n, int attemptCount, int seconds);
// floor(width / 160) clamped to 1..3
int gridColumns(double width);
// 8 + (H − 16 clamped to 1..H) × (1 − clamp(score) / 100)
double sparklineY(int score, double height);
double sparklineX(int index, int count, double width);
struct Progress {
  std::vector<ExerciseProgressPoint> points;  // all counted attempts, oldest first
  std::vector<ExerciseProgressPoint> chart;   // the newest ten of them
  int latest = 0;
  int best = 0;
  std::optional<int> change;
};
// Queued ("pending") attempts have no score yet and are left out.
Progress progressOf(const std::vector<ExerciseAttempt>& attempts);
std::string changeLine(const AppLocalizations& l10n, int change);
}  // namespace practice_result

class PracticeResultView : public Gtk::Box {
 public:
  explicit PracticeResultView(PracticeResultViewProps props);
  ~PracticeResultView() override;

  // A new attempts list (for example once it has loaded): counts and chart update, the
  // chart selection returns to the newest point.
  void setAttempts(std::vector<ExerciseAttempt> attempts);
  void select(PracticeResultTab tab);
  PracticeResultTab tab() const { return tab_; }
  int selectedIndex() const { return selectedIndex_; }
  // The chart, for pointer input (null unless the progress tab is shown).
  Gtk::Widget* chart() const { return chart_; }

 private:
  void render();
  Gtk::Widget* buildTabs();
  Gtk::Widget* buildVerdict();
  Gtk::Widget* buildActions(int attemptCount);
  Gtk::Widget* buildProgress();
  void selectAt(double x, double width);

  PracticeResultViewProps props_;
  PracticeResultTab tab_;
  int selectedIndex_ = 0;
  Gtk::Box* content_ = nullptr;
  Gtk::DrawingArea* chart_ = nullptr;
  Gtk::Label* pointValue_ = nullptr;
  Gtk::Label* pointDate_ = nullptr;
  sigc::connection idle_;
};

}  // namespace sorvani::app
