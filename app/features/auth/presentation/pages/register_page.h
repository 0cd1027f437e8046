/*
 * Declares a form page with two panels, a form and an inbox notice, and keeps the subscription
 * that drives them.
 */
#pragma once
// The registration screen at "/register": the form, then the inbox panel.

#include "app/ui/account/auth_form_page.h"
#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/auth_text_field.h"

namespace sorvani::app {

class RegisterPage : public AuthFormPage {
 public:
  RegisterPage();
  ~RegisterPage() override;
  void submit();

 private:
  void showPanel(bool emailSent);
  void layoutNames(bool wide);
  // The constructor creates these widgets as managed, so their GTK containers own them and the
  // page must not delete them.
  AuthTextField* first_ = nullptr;
  AuthTextField* last_ = nullptr;
  AuthTextField* email_ = nullptr;
  AuthTextField* phone_ = nullptr;
  AuthTextField* password_ = nullptr;
  AuthTextField* confirm_ = nullptr;
  AuthButton* create_ = nullptr;
  Gtk::Box* names_ = nullptr;
  Gtk::Stack* panels_ = nullptr;
  async::Subscription state_;
};

}  // namespace sorvani::app
