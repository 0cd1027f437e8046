#pragma once
// The dashboard: a header with greeting and the way into the exams catalogue, then the
// primary group (session and goal) and the secondary group (skills and attempts), shown by a
// staggered entrance.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/models/home_data.h"
#include "app/ui/widgets/entrance_animation.h"
#include "app/ui/widgets/entrance_bin.h"

namespace sorvani::app {

struct HomeDashboardActions {
  std::function<void()> onStartSession;
  std::function<void()> onChooseOther;
  std::function<void()> onTakeExam;
  std::function<void()> onRefresh;
  std::function<void(const std::string& moduleId)> onOpenModule;
  std::function<void()> onEntranceCompleted;
};

class HomeDashboardView : public Gtk::Box {
 public:
  HomeDashboardView(std::string displayName, HomeData data, std::string language, HomeDashboardActions actions);
  ~HomeDashboardView() override;

  // New figures: the cards are rebuilt in place; the entrance is not replayed and the
  // expanded flags are kept.
  void setData(std::string displayName, HomeData data, std::string language);

  bool desktop() const { return desktop_; }
  bool skillsExpanded() const { return skillsExpanded_; }
  bool attemptsExpanded() const { return attemptsExpanded_; }
  bool entranceFinished() const { return entrance_ && entrance_->finished(); }

 private:
  void render();
  Gtk::Widget* buildHeader();

  std::string name_;
  HomeData data_;
  std::string language_;
  HomeDashboardActions actions_;
  bool desktop_ = false;
  bool skillsExpanded_ = false;
  bool attemptsExpanded_ = false;
  bool entranceReported_ = false;
  // The attempt rows built, grown by the card's "more": a rebuild (a toggle, the width, the
  // theme, new figures) keeps what the learner opened.
  std::size_t attemptRows_ = 0;  // 0: the first page
  EntranceBin* header_ = nullptr;
  EntranceBin* primary_ = nullptr;
  EntranceBin* secondary_ = nullptr;
  std::unique_ptr<EntranceAnimation> entrance_;
  std::optional<Color> shownPrimary_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for idle callbacks
};

}  // namespace sorvani::app
