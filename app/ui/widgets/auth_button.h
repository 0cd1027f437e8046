#pragma once
// The buttons of the account forms, with a busy state. Each carries a widget name and an
// accessible name.

#include <limits>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/ui/widgets/zr_button_base.h"
#include "app/ui/widgets/zr_primary_button.h"

namespace sorvani::app {

enum class AuthButtonKind { primary, tertiary };

// ZrPrimaryButton (as wide as the form) or ZrTertiaryButton; the inner Gtk::Button carries
// the name.
class AuthButton : public Gtk::Bin {
 public:
  AuthButton(std::string name, std::string label, AuthButtonKind kind = AuthButtonKind::primary,
             std::string leadingIcon = {}, std::optional<double> width = std::numeric_limits<double>::infinity());
  void setLoading(bool loading);
  bool loading() const { return loading_; }
  void setLabelText(const std::string& label);
  std::string labelText() const { return label_; }
  sigc::signal<void>& signal_clicked() { return clicked_; }
  Gtk::Button& button() { return base_->button(); }
  ZrButtonBase& zr() { return *base_; }

 private:
  ZrButtonBase* base_ = nullptr;
  ZrPrimaryButton* primary_ = nullptr;
  std::string label_;
  bool loading_ = false;
  sigc::signal<void> clicked_;
};

}  // namespace sorvani::app
