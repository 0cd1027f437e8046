#pragma once
// The two page templates of the practice modules: the hub that lists a module's parts, and
// the configuration page of one part with its mode switch and attempt history.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/foundation/theme/color_scheme.h"
#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

using ExerciseTypesValue = container::AsyncValue<std::vector<ExerciseType>>;
using AttemptsValue = container::AsyncValue<std::vector<ExerciseAttempt>>;

// A top bar with a back arrow and an optional title.
Gtk::Widget* buildZrBackTopBar(std::function<void()> onBack, const std::string& title = {});

struct ZrModuleConfigPageData {
  std::string underDevelopmentText;
  std::string networkErrorText;
  std::string retryLabel;
  std::function<std::string(int)> partLabelBuilder;
  std::string configTitle;
  std::string practiceLabel, examLabel;
  std::string practiceDescription, examDescription;
  std::string historyTitle;
  std::string noAttemptsTitle, noAttemptsSubtitle;
  std::string startLabel;
  std::string durationLabel;
  bool showModeToggle = true;
  std::optional<std::string> moduleKey;
};

struct ZrModuleConfigPageProps {
  ExerciseTypesValue exerciseTypes = ExerciseTypesValue::loading();
  std::string selectedTypeId;
  AttemptsValue attempts = AttemptsValue::loading();
  ZrModuleConfigPageData data;
  std::function<void()> onBack;
  std::function<void()> onRetry;
  std::function<void(bool examMode)> onStart;
  std::function<void(const ExerciseAttempt&)> onOpenAttempt;  // none: attempts are not tappable
  bool initialExamMode = false;
};

enum class AttemptTone { muted, primary, tertiary, error };
bool isPendingAttempt(const ExerciseAttempt& a);
AttemptTone attemptTone(const ExerciseAttempt& a);
std::string attemptBadgeText(const ExerciseAttempt& a);
Color attemptToneColor(AttemptTone tone, const ColorScheme& scheme);

class ZrModuleConfigPage : public Gtk::Box {
 public:
  enum class View { loading, failed, underDevelopment, content };
  explicit ZrModuleConfigPage(ZrModuleConfigPageProps props);
  ~ZrModuleConfigPage() override;
  // New values from the module's providers; the exam-mode flag is kept.
  void setExerciseTypes(ExerciseTypesValue value);
  void setAttempts(AttemptsValue value);

  View view() const { return view_; }
  bool examMode() const { return examMode_; }
  void setExamMode(bool exam);
  bool twoColumns() const { return twoColumns_; }
  Gtk::Widget* startButton() { return start_; }

 private:
  void render();
  Gtk::Widget* buildContent(const ExerciseType& type);
  Gtk::Widget* buildHeader(const ExerciseType& type);
  Gtk::Widget* buildConfigCard();
  Gtk::Widget* buildHistory();
  Gtk::Widget* buildAttemptTile(const ExerciseAttempt& a);
  void refreshModeParts();

  ZrModuleConfigPageProps props_;
  View view_ = View::loading;
  bool examMode_;
  bool twoColumns_ = false;
  int pad_ = 0;
  Gtk::Widget* start_ = nullptr;
  Gtk::Box* historyHolder_ = nullptr;
  Gtk::Box* modeHolder_ = nullptr;
  std::vector<Gtk::RadioButton*> segments_;
  Gtk::Label* note_ = nullptr;
  sigc::connection relayout_;
};

struct ZrModuleExerciseTypePageData {
  std::string eyebrow;
  std::string title;
  std::string subtitle;
  std::optional<std::string> moduleKey;
  std::function<std::string(int)> partLabelBuilder;
  std::string progressLabel;
  std::string icon = "zr-book-open-symbolic";
  std::string stateTitle;
  bool showProgress = true;
};

struct ZrModuleExerciseTypePageProps {
  ExerciseTypesValue exerciseTypes = ExerciseTypesValue::loading();
  ZrModuleExerciseTypePageData data;
  std::function<void()> onBack;
  std::function<void()> onRetry;
  std::function<void(const std::string& typeId)> onSelectType;
};

// What one entry shows, from one exercise type.
struct ZrModuleEntry {
  std::string id;
  std::string title;
  std::string subtitle;
  int progress = 0;  // clamped 0..100
  bool done = false;
  int part = 1;  // clamped 1..99
  std::string moduleKey;
  std::optional<std::string> picture;
};
ZrModuleEntry zrModuleEntryOf(const ExerciseType& type, const ZrModuleExerciseTypePageData& data);

class ZrModuleExerciseTypePage : public Gtk::Box {
 public:
  enum class View { loading, failed, empty, list, grid };
  explicit ZrModuleExerciseTypePage(ZrModuleExerciseTypePageProps props);
  ~ZrModuleExerciseTypePage() override;
  void setExerciseTypes(ExerciseTypesValue value);
  View view() const { return view_; }
  int gridColumns() const { return columns_; }

 private:
  void render();
  ZrModuleExerciseTypePageProps props_;
  View view_ = View::loading;
  int columns_ = 0;
  sigc::connection relayout_;
};

}  // namespace sorvani::app
