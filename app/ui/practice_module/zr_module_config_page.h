#pragma once
// The configuration page template of a practice part: its mode switch, its start button
// and its attempt history.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/widgets/zr_module_parts.h"

namespace sorvani::app {

class ZrMoreButton;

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

class ZrModuleConfigPage : public Gtk::Box {
 public:
  enum class View { loading, failed, underDevelopment, content };
  // The history builds this many tiles at first; "more" adds as many again.
  static constexpr std::size_t kAttemptsPerPage = 12;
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
  void addAttemptTiles(std::size_t count);
  void refreshModeParts();

  ZrModuleConfigPageProps props_;
  View view_ = View::loading;
  bool examMode_;
  bool twoColumns_ = false;
  int pad_ = 0;
  Gtk::Widget* start_ = nullptr;
  Gtk::Box* historyHolder_ = nullptr;
  Gtk::Box* historyList_ = nullptr;
  ZrMoreButton* historyMore_ = nullptr;
  // Kept across reloads of the history, so that a reload shows as many tiles as before.
  std::size_t attemptsShown_ = kAttemptsPerPage;
  std::size_t attemptsBuilt_ = 0;
  Gtk::Box* modeHolder_ = nullptr;
  std::vector<Gtk::RadioButton*> segments_;
  Gtk::Label* note_ = nullptr;
  sigc::connection relayout_;
};

}  // namespace sorvani::app
