#pragma once
// "/forgot-password" asks the back end to mail a reset code; "/reset-password" takes the
// code and the new password twice, and signs the learner in.

#include "app/ui/account/auth_form_page.h"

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
