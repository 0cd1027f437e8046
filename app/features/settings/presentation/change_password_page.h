/*
 * Declares the password page, whose save() starts the coroutine runSave() guarded by a liveness
 * token.
 */
#pragma once
// The settings' password page: the current password and the new one twice.

#include <gtkmm.h>

#include "app/ui/account/accounts_environment.h"
#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/auth_text_field.h"
#include "app/features/settings/presentation/settings_subpage_scaffold.h"

namespace sorvani::app {

class ChangePasswordPage : public Gtk::Bin {
 public:
  ChangePasswordPage();
  ~ChangePasswordPage() override;
  void save();

 private:
  async::Task<void> runSave(async::LivenessToken alive);
  // Has to stay above context_: members are initialised in declaration order, and context_ is
  // built from this object's token.
  async::Liveness alive_;
  AuthScreenContextPtr context_;
  AuthTextField* current_ = nullptr;
  AuthTextField* next_ = nullptr;
  AuthTextField* confirm_ = nullptr;
  AuthButton* saveButton_ = nullptr;
  async::Subscription state_;
};

}  // namespace sorvani::app
