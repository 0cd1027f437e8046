#pragma once
// The hub page template of a practice module: the list (or grid) of its parts.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/widgets/zr_module_parts.h"

namespace sorvani::app {

class ZrLazyRows;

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
  // Shows the entries as they come near the screen.
  std::unique_ptr<ZrLazyRows> lazy_;
  sigc::connection relayout_;
};

}  // namespace sorvani::app
