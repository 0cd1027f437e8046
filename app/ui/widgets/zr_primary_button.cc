/*
 * Builds a button whose content is a label with optional icons or, while loading, a spinner. The
 * props hold the state: the setters change them and then bring the button in line, with a rebuild
 * where the content may differ. The click handler reads the props at the time of the press, so it
 * needs no reconnecting when the action or the loading state changes.
 */
#include "app/ui/widgets/zr_primary_button.h"

#include <cmath>
#include <utility>

#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

double zrPrimaryButtonWidth(double windowWidth, std::optional<double> explicitWidth) {
  return zrButtonBaseWidth(windowWidth, 0.9, explicitWidth);
}

ZrPrimaryButton::ZrPrimaryButton(ZrPrimaryButtonProps props) : props_(std::move(props)) {
  set_name("zr-primary-button");
  zrAddClasses(button_, {"zr-kit-primary"});
  applyColors(props_.backgroundColor, props_.foregroundColor, std::nullopt);
  bool infinite = props_.width && std::isinf(*props_.width);
  auto width = props_.width;
  setWidthRule([this, width] { return zrPrimaryButtonWidth(zrWindowWidth(*this), width); }, props_.shrinkWrap,
               infinite);
  button_.signal_clicked().connect([this] {
    if (!props_.isLoading && props_.onPressed) props_.onPressed();
  });
  rebuildContent();
  show_all_children();
}

void ZrPrimaryButton::rebuildContent() {
  if (auto* old = button_.get_child()) {
    button_.remove();
    delete old;
  }
  // Comes from the label in both states, since the spinner has no text to be read out.
  button_.get_accessible()->set_name(props_.label);
  button_.set_sensitive(props_.onPressed && !props_.isLoading);
  auto ctx = button_.get_style_context();
  if (props_.isLoading) ctx->add_class("zr-loading");
  else ctx->remove_class("zr-loading");
  std::optional<Color> fg = props_.foregroundColor;
  if (props_.isLoading) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(24, 24);
    spinner->start();
    spinner->set_name("zr-primary-button-spinner");
    button_.add(*spinner);
  } else {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    if (!props_.leadingIcon.empty())
      row->pack_start(*Gtk::make_managed<ZrIconGlyph>(props_.leadingIcon, 20, fg), Gtk::PACK_SHRINK);
    auto* label = zrLabel(props_.label);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    if (!props_.trailingIcon.empty())
      row->pack_start(*Gtk::make_managed<ZrIconGlyph>(props_.trailingIcon, 20, fg), Gtk::PACK_SHRINK);
    button_.add(*row);
  }
  paintContent();
  button_.show_all();
}

void ZrPrimaryButton::setLoading(bool loading) {
  // An equal value returns early, so a running spinner is not replaced by a new one.
  if (loading == props_.isLoading) return;
  props_.isLoading = loading;
  rebuildContent();
}

// While loading, a new label reaches only the accessible name; it becomes visible when loading
// ends and the row is built.
void ZrPrimaryButton::setLabel(const std::string& label) {
  props_.label = label;
  rebuildContent();
}

void ZrPrimaryButton::setOnPressed(std::function<void()> onPressed) {
  props_.onPressed = std::move(onPressed);
  // No rebuild is needed, since the action only decides whether the button can be pressed.
  button_.set_sensitive(props_.onPressed && !props_.isLoading);
}

}  // namespace sorvani::app
