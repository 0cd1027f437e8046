#pragma once
// One corrected writing attempt in three tabs: the verdict, the correction (corrected text
// with copy, track changes, errors in detail) and the progress of the part's attempts.
// It is the shared practice result view (which the speaking evaluation also shows, with a
// correction tab of its own) with the writing variations: the feedback, "Points covered",
// its correction tab and the verdict-only mode.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/features/writing/domain/writing_correction.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/widgets/zr_practice_result_view.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app {

enum class WritingResultTab { verdict, correction, progress };
std::string writingResultTabName(WritingResultTab t);  // "WritingResultTab.verdict"

struct WritingResultViewProps {
  WritingCorrectionResult result;
  std::vector<ExerciseAttempt> attempts;
  int passMark = 60;
  std::function<void()> onLeave;
  std::function<void()> onRetry;  // none: no "Retry" button
  std::function<void()> onOpenTips;
  bool verdictOnly = false;
  WritingResultTab initialTab = WritingResultTab::verdict;
};

// The view's rules, free of widgets.
namespace writing_result {
int clampedScore(const std::optional<int>& score);
// The "Points covered" card's value: the points addressed over the five of the brief's
// rule; none without a count.
std::optional<std::string> pointsCovered(const WritingCorrectionResult& r);
// Pango markup of the track changes; colours as "#rrggbb".
std::string trackChangesMarkup(const std::vector<WritingCorrectionDiffPart>& diff, const std::string& primary,
                               const std::string& error, const std::string& errorContainer);
}  // namespace writing_result

class WritingResultView : public Gtk::Box {
 public:
  explicit WritingResultView(WritingResultViewProps props);
  ~WritingResultView() override;

  void select(WritingResultTab tab);
  WritingResultTab selectedTab() const;
  void setAttempts(std::vector<ExerciseAttempt> attempts);
  // The copy button's action (the clipboard, then the notice while the view is shown).
  void copyCorrectedText();

 private:
  Gtk::Widget* buildCorrection();

  WritingResultViewProps props_;
  PracticeResultView* view_ = nullptr;
  async::Liveness alive_;
};

}  // namespace sorvani::app
