#pragma once
// The learner's plan made during the preparation phase: the points in the planned order
// and the ticked checklist. Changed in place; watchers are told by publishing it again.

#include <set>
#include <string>
#include <vector>

namespace sorvani::app {

class WritingPrepSession {
 public:
  // The checklist names each item once: an item is ticked by its text.
  WritingPrepSession(std::vector<std::string> bulletPoints, int prepSeconds, std::vector<std::string> checklistItems,
                     std::string type);

  std::string type;
  std::vector<std::string> bulletOrder;
  std::vector<std::string> checklistItems;
  std::set<std::string> checkedItems;
  int prepSeconds;
  bool completed = false;

  // Drag-and-drop convention: `newIndex` counts the moved point in its old place.
  void reorder(int oldIndex, int newIndex);
  void toggleChecklist(const std::string& item);
  bool isChecked(const std::string& item) const { return checkedItems.count(item) > 0; }
  void complete() { completed = true; }
  bool appliesTo(const std::string& partId) const { return completed && type == partId; }
};

}  // namespace sorvani::app
