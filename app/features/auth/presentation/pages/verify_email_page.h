#pragma once
// "/verify-email?token=...": sends the token once; a valid one signs the learner in.

#include <optional>
#include <string>

#include "app/ui/account/auth_form_page.h"

namespace sorvani::app {

class VerifyEmailPage : public AuthFormPage {
 public:
  explicit VerifyEmailPage(std::optional<std::string> token);

  enum class View { verifying, invalidLink, failed };
  View view() const { return view_; }

 private:
  void setView(View v);
  async::Task<void> verify(async::LivenessToken alive, std::string token);
  std::optional<std::string> token_;
  View view_ = View::verifying;
  Gtk::Stack* views_ = nullptr;
  bool started_ = false;
};

}  // namespace sorvani::app
