/*
 * Turns ids and answers into what the reading views display: letters for list positions, a
 * fallback for empty instructions, and the wrong mark of a right item in review. The letter
 * functions share one position lookup, and the wrong mark builds on the list of left ids linked to
 * an item.
 */
#include "app/features/reading/presentation/reading_labels.h"

#include <algorithm>

#include <gtkmm.h>

#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// The letter follows the position in the list, so the third item gets "C". An id that is not in
// the list comes back unchanged.
template <class Item, class Get>
std::string letterOf(const std::vector<Item>& items, const std::string& id, Get) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id == id) return readingLesenLetterLabel(static_cast<int>(i));
  }
  return id;
}

}  // namespace

void ensureReadingStyles() {
  static bool done = false;
  if (done) return;
  auto screen = Gdk::Screen::get_default();
  // Leaves done false while there is no screen, so a later call tries again.
  if (!screen) return;
  done = true;
  zrInstallStylesheet("reading.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 3);
}

std::string readingLesenLetterLabel(int index) {
  if (index >= 0 && index < 26) return std::string(1, static_cast<char>('A' + index));
  return std::to_string(index + 1);
}

std::string readingLesenTeil1TitleIdToLetter(const std::vector<ReadingTitleItem>& titles, const std::string& id) {
  return letterOf(titles, id, 0);
}
std::string readingLesenTeil1TitleRowLabel(const std::vector<ReadingTitleItem>& titles, const ReadingTitleItem& title) {
  return letterOf(titles, title.id, 0);
}
std::string readingLesenTeil3AnnouncementIdToLetter(const std::vector<ReadingAnnouncementItem>& notices,
                                                    const std::string& id) {
  return letterOf(notices, id, 0);
}
std::string readingLesenTeil3AnnouncementRowLabel(const std::vector<ReadingAnnouncementItem>& notices,
                                                  const ReadingAnnouncementItem& notice) {
  return letterOf(notices, notice.id, 0);
}

std::string readingLesenDisplayInstruction(const std::string& instruction, const std::string& label) {
  std::string t = readingTrim(instruction);
  return t.empty() ? readingTrim(label) : t;
}

std::vector<std::string> readingLinksOf(const ReadingAnswerMap& answers, const std::string& rightId) {
  std::vector<std::string> out;
  for (const auto& [left, right] : answers) {
    if (right == rightId) out.push_back(left);
  }
  return out;
}

bool readingRightItemWrong(const ReadingAnswerMap& answers, const std::map<std::string, std::string>& correctMatches,
                           const std::string& rightId, bool review) {
  if (!review) return false;
  for (const auto& left : readingLinksOf(answers, rightId)) {
    auto it = correctMatches.find(left);
    // A left id without a known match counts as wrong too. With answers t1=b and t2=b and matches
    // t1=b and t2=c, item b is wrong because of t2.
    if (it == correctMatches.end() || it->second != rightId) return true;
  }
  return false;
}

}  // namespace sorvani::app
