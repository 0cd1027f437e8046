/*
 * Keeps the planned order of points and the ticks of a preparation, ignoring moves that fall
 * outside the list.
 */
#include "app/features/writing/domain/writing_prep_session.h"

#include <unordered_set>

namespace sorvani::app {

WritingPrepSession::WritingPrepSession(std::vector<std::string> bulletPoints, int prepSeconds,
                                       std::vector<std::string> checklist, std::string type)
    : type(std::move(type)), bulletOrder(std::move(bulletPoints)), prepSeconds(prepSeconds) {
  std::unordered_set<std::string> seen;
  for (auto& item : checklist)
    if (seen.insert(item).second) checklistItems.push_back(std::move(item));
}

void WritingPrepSession::reorder(int oldIndex, int newIndex) {
  const int n = static_cast<int>(bulletOrder.size());
  if (oldIndex < 0 || oldIndex >= n) return;
  // Removing the point shifts later ones left: moving 0 to 3 in A B C D inserts at 2, giving B C A
  // D.
  if (oldIndex < newIndex) newIndex -= 1;
  if (newIndex < 0 || newIndex >= n) return;
  auto item = bulletOrder[oldIndex];
  bulletOrder.erase(bulletOrder.begin() + oldIndex);
  bulletOrder.insert(bulletOrder.begin() + newIndex, std::move(item));
}

void WritingPrepSession::toggleChecklist(const std::string& item) {
  // erase returns 0 when the item was not ticked.
  if (!checkedItems.erase(item)) checkedItems.insert(item);
}

}  // namespace sorvani::app
