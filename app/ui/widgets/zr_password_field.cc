#include "app/ui/widgets/zr_password_field.h"

#include <utility>

#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ZrPasswordField::ZrPasswordField(ZrPasswordFieldProps props)
    : ZrFieldBase(props.label, props.hint, props.prefixIcon, props.validator), props_(std::move(props)) {
  set_name("zr-password-field");
  if (props_.showLabel.empty()) props_.showLabel = zrText("zrShowPassword");
  if (props_.hideLabel.empty()) props_.hideLabel = zrText("zrHidePassword");
  entry_.set_visibility(false);
  entry_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
  entry_.set_input_hints(zrAutofillInputHints(props_.autofillHints));
  entry_.set_activates_default(props_.activatesDefault);
  entry_.property_margin_end() = 0;
  zrAddClasses(eye_, {"zr-flat", "zr-icon-button"});
  eye_.set_name("zr-password-eye");
  // Tab reaches the eye after the entry, and Space or Return on it shows the text. A click
  // leaves the focus where it was: typing goes on in the entry.
  eye_.set_can_focus(true);
  eye_.set_focus_on_click(false);
  eye_.set_halign(Gtk::ALIGN_END);
  eye_.set_valign(Gtk::ALIGN_CENTER);
  eye_.set_margin_end(6);
  eye_.signal_clicked().connect([this] { toggleObscured(); });
  entryOverlay_.add_overlay(eye_);
  // The entry, then the eye: the overlay would order them by their centres, which differ by a
  // pixel with the field's height.
  entryOverlay_.signal_focus().connect(
      [this](Gtk::DirectionType direction) {
        if (direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) return false;
        const bool forward = direction == Gtk::DIR_TAB_FORWARD;
        Gtk::Widget* order[] = {forward ? static_cast<Gtk::Widget*>(&entry_) : &eye_,
                                forward ? static_cast<Gtk::Widget*>(&eye_) : &entry_};
        Gtk::Widget* from = entryOverlay_.get_focus_child();
        if (!from && (order[0]->child_focus(direction) || order[1]->child_focus(direction))) return true;
        if (from == order[0] && order[1]->child_focus(direction)) return true;
        // On to the next field: the overlay's own handler would go back by its centres.
        g_signal_stop_emission_by_name(entryOverlay_.gobj(), "focus");
        return false;
      },
      false);
  // Keep the text clear of the eye button.
  entry_.get_style_context()->add_provider(zrStylesheet("text-field.css"), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 5);
  syncEye();
  show_all_children();
}

void ZrPasswordField::toggleObscured() {
  obscured_ = !obscured_;
  entry_.set_visibility(!obscured_);
  syncEye();
}

void ZrPasswordField::syncEye() {
  if (auto* old = eye_.get_child()) {
    eye_.remove();
    delete old;
  }
  auto* glyph = Gtk::make_managed<ZrIconGlyph>(obscured_ ? "zr-eye-off-symbolic" : "zr-eye-symbolic", 20);
  glyph->set_name(obscured_ ? "eye-closed" : "eye-open");
  eye_.add(*glyph);
  glyph->show();
  const std::string& name = obscured_ ? props_.showLabel : props_.hideLabel;
  eye_.get_accessible()->set_name(name);
  eye_.set_tooltip_text(name);
}

}  // namespace sorvani::app
