#include "app/features/writing/domain/writing_prep_session.h"

namespace sorvani::app {

void WritingPrepSession::reorder(int oldIndex, int newIndex) {
  const int n = static_cast<int>(bulletOrder.size());
  if (oldIndex < 0 || oldIndex >= n) return;
  if (oldIndex < newIndex) newIndex -= 1;
  if (newIndex < 0 || newIndex >= n) return;
  auto item = bulletOrder[oldIndex];
  bulletOrder.erase(bulletOrder.begin() + oldIndex);
  bulletOrder.insert(bulletOrder.begin() + newIndex, std::move(item));
}

void WritingPrepSession::toggleChecklist(const std::string& item) {
  if (!checkedItems.erase(item)) checkedItems.insert(item);
}

}  // namespace sorvani::app
