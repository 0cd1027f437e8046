#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "app/ui/widgets/zr_tertiary_button.h"

namespace sorvani::app {

// The "show more" under a list that is built a page at a time, so that a grown answer never
// builds thousands of rows on the main loop: a press builds the next page, and the button goes
// for good once every row is built.
class ZrMoreButton : public ZrTertiaryButton {
 public:
  // `name` names the button that takes the press; `addPage` builds the next page.
  ZrMoreButton(const std::string& label, const std::string& name, std::function<void()> addPage);

  // After each page: once `built` reaches `total` the button hides and stays hidden.
  void follow(std::size_t built, std::size_t total);
};

}  // namespace sorvani::app
