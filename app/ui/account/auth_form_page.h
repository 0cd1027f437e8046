#pragma once
// The common frame of the signed-out form pages: the sign-in layout around a centred,
// entering form of header, body and actions, realigned when the window crosses the wide
// split size. Owns the page's liveness and its screen context.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/ui/account/accounts_environment.h"
#include "app/ui/widgets/auth_form_account_prompt.h"
#include "app/ui/widgets/auth_form_header.h"

namespace sorvani::app {

class AuthFormPage : public Gtk::Bin {
 public:
  ~AuthFormPage() override;

 protected:
  AuthFormPage(const std::string& name);
  // Builds the frame once the subclass has filled header, body and actions.
  void assemble(AuthFormHeader* header, Gtk::Widget* body, Gtk::Widget* actions,
                AuthFormAccountPrompt* prompt = nullptr);
  // Frames any content; `onWide` runs whenever the window crosses the wide split size.
  void assembleContent(Gtk::Widget* content, std::function<void(bool)> onWide);
  bool wide() const { return wide_; }
  AuthScreenContextPtr context() const { return context_; }
  async::LivenessToken aliveToken() const { return alive_.token(); }
  const AppLocalizations& l10n() const { return AccountsEnvironment::l10n(); }
  container::Container& c() const { return AccountsEnvironment::c(); }
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void updateWide();
  async::Liveness alive_;
  AuthScreenContextPtr context_;
  std::function<void(bool)> onWide_;
  bool wide_ = false;
};

bool windowIsWide(const Gtk::Widget& anyWidgetInWindow);

}  // namespace sorvani::app
