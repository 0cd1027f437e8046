/*
 * Declares the profile page, whose render() follows the provider's state and whose save() submits
 * the edited names.
 */
#pragma once
// The settings' profile page: the learner's e-mail, and first and last name to edit.

#include <gtkmm.h>

#include "app/ui/account/accounts_environment.h"
#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/auth_text_field.h"
#include "app/features/settings/presentation/settings_subpage_scaffold.h"

namespace sorvani::app {

class ProfileEditPage : public Gtk::Bin {
 public:
  ProfileEditPage();
  ~ProfileEditPage() override;
  void save();

 private:
  void render(const struct ProfileEditState& s);
  async::Task<void> runSave(async::LivenessToken alive);
  // Declared ahead of context_, which takes a token from it during construction.
  async::Liveness alive_;
  AuthScreenContextPtr context_;
  SettingsSubpageScaffold* frame_ = nullptr;
  Gtk::Stack* stack_ = nullptr;
  Gtk::Label* email_ = nullptr;
  AuthTextField* first_ = nullptr;
  AuthTextField* last_ = nullptr;
  AuthButton* saveButton_ = nullptr;
  // Turns true at the first initialized state and stays so; until then save() does nothing.
  bool filled_ = false;
  async::Subscription state_;
};

}  // namespace sorvani::app
