/*
 * Declares a form page holding raw pointers to two text fields and a button, with a coroutine for
 * the submission that takes a liveness token by value.
 */
#pragma once
// The sign-in screen at "/login".

#include "app/ui/account/auth_form_page.h"
#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/auth_text_field.h"

namespace sorvani::app {

class LoginPage : public AuthFormPage {
 public:
  LoginPage();
  ~LoginPage() override;
  void submit();

 private:
  async::Task<void> runSubmit(async::LivenessToken alive);
  AuthTextField* email_ = nullptr;
  AuthTextField* password_ = nullptr;
  AuthButton* signIn_ = nullptr;
  async::Subscription state_;
};

}  // namespace sorvani::app
