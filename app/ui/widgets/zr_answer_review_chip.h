#pragma once
// The right-or-wrong chip that stands in place of an answer once a part has been checked
// (gap-fill review, listening review, exam day).

#include <string>
#include <vector>

#include <gtkmm.h>

namespace sorvani::app {

// What the chip shows, in order.
struct ReviewChipSegment {
  enum class Tone { primary, error };
  std::string text;
  Tone tone = Tone::primary;
  bool bold = false;      // the correct text
  bool semibold = false;  // a correct chosen text
  bool struck = false;    // a wrong chosen text
  bool operator==(const ReviewChipSegment&) const = default;
};

std::vector<ReviewChipSegment> reviewChipSegments(bool correct, const std::string& chosenText,
                                                  const std::string& correctText, const std::string& emptyLabel);

class LuckentextGapReviewChip : public Gtk::Box {
 public:
  LuckentextGapReviewChip(bool correct, std::string chosenText, std::string correctText, std::string emptyLabel = "—");
  bool correct() const { return correct_; }
  // The chip's text as shown (segments joined by a blank).
  std::string text() const;

 private:
  bool correct_;
  std::vector<ReviewChipSegment> segments_;
};

}  // namespace sorvani::app
