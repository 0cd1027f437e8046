#pragma once
// "/reset-password" takes the mailed code and the new password twice, and signs the
// learner in.

#include "app/ui/account/auth_form_page.h"
#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/auth_text_field.h"

namespace sorvani::app {

class ResetPasswordPage : public AuthFormPage {
 public:
  ResetPasswordPage();
  ~ResetPasswordPage() override;
  void submit();

 private:
  AuthTextField* code_ = nullptr;
  AuthTextField* password_ = nullptr;
  AuthTextField* confirm_ = nullptr;
  AuthButton* reset_ = nullptr;
  async::Subscription state_;
};

}  // namespace sorvani::app
