#pragma once
// "/forgot-password" asks the back end to mail a reset code.

#include "app/ui/account/auth_form_page.h"
#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/auth_text_field.h"

namespace sorvani::app {

class ForgotPasswordPage : public AuthFormPage {
 public:
  ForgotPasswordPage();
  void submit();

 private:
  AuthTextField* email_ = nullptr;
  AuthButton* send_ = nullptr;
  async::Subscription state_;
};

}  // namespace sorvani::app
