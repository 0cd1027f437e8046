/*
 * Sets up a tertiary button whose press asks the owner for the next page; the owner then reports
 * its progress through follow().
 */
#include "app/ui/widgets/zr_more_button.h"

#include <utility>

#include "app/ui/widgets/zr_colors.h"

namespace sorvani::app {

namespace {

// The base class needs its props complete before the constructor body runs, so they are put
// together here.
ZrTertiaryButtonProps moreProps(const std::string& label, std::function<void()> addPage) {
  ZrTertiaryButtonProps p;
  p.label = label;
  p.color = zrDefaultColors().primary;
  p.onPressed = std::move(addPage);
  return p;
}

}  // namespace

ZrMoreButton::ZrMoreButton(const std::string& label, const std::string& name, std::function<void()> addPage)
    : ZrTertiaryButton(moreProps(label, std::move(addPage))) {
  button().set_name(name);
}

// With 50 of 120 built the button stays; at 120 of 120 it goes, and an empty list hides it at the
// first call.
void ZrMoreButton::follow(std::size_t built, std::size_t total) {
  if (built < total) return;
  hide();
  // A show_all of the page must not bring it back.
  set_no_show_all(true);
}

}  // namespace sorvani::app
