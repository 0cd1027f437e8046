/*
 * Builds the registration form and the inbox panel as two children of one stack, and connects them
 * to the registration state provider. A click on the button or the end of the field chain leads to
 * submit(), which validates, copies the field texts into the provider's notifier and starts its
 * task. The way back is the state listener: it sets the button's loading look and picks the panel,
 * so submit() never switches panels itself. The destructor stops the listener first and then
 * clears the secrets the notifier was given.
 */
#include "app/features/auth/presentation/pages/register_page.h"

#include "app/ui/widgets/auth_form_entrance.h"
#include "app/ui/widgets/auth_form_account_prompt.h"
#include "app/ui/widgets/auth_form_header.h"
#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/features/auth/presentation/auth_state_providers.h"
#include "app/ui/account/account_text.h"
#include "app/ui/widgets/zr_tab_order_box.h"

namespace sorvani::app {

namespace {

// A form page that is only the content of one of the register page's two panels.
Gtk::Widget* entrance(AuthFormHeader* header, Gtk::Widget* body, Gtk::Widget* actions) {
  auto* e = Gtk::make_managed<AuthFormEntrance>(*header, *body, *actions);
  // Without this the stack would stretch the child over its whole height; centring keeps a short
  // panel in the middle.
  e->set_valign(Gtk::ALIGN_CENTER);
  return e;
}

}  // namespace

RegisterPage::RegisterPage() : AuthFormPage("register-page") {
  const auto& t = l10n();
  // --- the form
  auto* header = Gtk::make_managed<AuthFormHeader>(t.text("authRegisterTitle"), t.text("authRegisterSubtitle"), false);
  // The spacing of 8 is the same as in the narrow name box, so stacked name fields line up evenly
  // with the fields below them.
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  first_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"register-first-name",
                                                           t.text("authRegisterFirstName"),
                                                           t.text("authRegisterFirstName"),
                                                           "avatar-default-symbolic",
                                                           t.text("authRegisterFirstName"),
                                                           false,
                                                           Gtk::INPUT_PURPOSE_NAME,
                                                           FormValidators::required(t),
                                                           {}});
  last_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"register-last-name",
                                                          t.text("authRegisterLastName"),
                                                          t.text("authRegisterLastName"),
                                                          "avatar-default-symbolic",
                                                          t.text("authRegisterLastName"),
                                                          false,
                                                          Gtk::INPUT_PURPOSE_NAME,
                                                          FormValidators::required(t),
                                                          {}});
  email_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"register-email",
                                                           t.text("authEmailLabel"),
                                                           t.text("authEmailHint"),
                                                           "zr-mail-symbolic",
                                                           t.text("authEmailLabel"),
                                                           false,
                                                           Gtk::INPUT_PURPOSE_EMAIL,
                                                           FormValidators::email(t),
                                                           {"email"}});
  phone_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"register-phone",
                                                           t.text("authRegisterPhoneLabel"),
                                                           t.text("authRegisterPhoneHint"),
                                                           "call-start-symbolic",
                                                           t.text("authRegisterPhoneLabel"),
                                                           false,
                                                           Gtk::INPUT_PURPOSE_PHONE,
                                                           FormValidators::phone(t),
                                                           {"telephoneNumber"}});
  password_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{"register-password",
                                                              t.text("authPasswordLabel"),
                                                              t.text("authPasswordHint"),
                                                              "dialog-password-symbolic",
                                                              t.text("authPasswordLabel"),
                                                              true,
                                                              Gtk::INPUT_PURPOSE_PASSWORD,
                                                              FormValidators::strongPassword(t),
                                                              {"newPassword"}});
  // The validator gets a lambda rather than a string, so it reads the password field at the moment
  // of validation. A password edited after the confirmation was typed is therefore compared in its
  // current form. The lambda holds this, and password_ must be set before it first runs.
  confirm_ = Gtk::make_managed<AuthTextField>(
      AuthFieldProps{"register-confirm-password",
                     t.text("authConfirmPasswordLabel"),
                     t.text("authConfirmPasswordHint"),
                     "dialog-password-symbolic",
                     t.text("authPasswordLabel"),
                     true,
                     Gtk::INPUT_PURPOSE_PASSWORD,
                     FormValidators::confirmPassword(t, [this] { return password_->text(); }),
                     {"newPassword"}});
  // The two name fields get a box of their own because layoutNames() turns only this pair between
  // a column and a row; the other fields stay stacked in the body.
  names_ = Gtk::make_managed<ZrTabOrderBox>(Gtk::ORIENTATION_VERTICAL, 8);
  names_->set_name("register-name-fields");
  names_->set_homogeneous(false);
  names_->pack_start(*first_, Gtk::PACK_EXPAND_WIDGET);
  names_->pack_start(*last_, Gtk::PACK_EXPAND_WIDGET);
  body->pack_start(*names_, Gtk::PACK_SHRINK);
  // Packing order is the order on screen, and it matches the order of the field chain and of the
  // validation loop. Keep the three lists in step when a field is added.
  for (auto* f : {email_, phone_, password_, confirm_}) body->pack_start(*f, Gtk::PACK_SHRINK);

  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  create_ = Gtk::make_managed<AuthButton>("register-submit", t.text("authRegisterButton"));
  create_->signal_clicked().connect([this] { submit(); });
  auto* prompt = Gtk::make_managed<AuthFormAccountPrompt>(
      t.text("authRegisterHaveAccount"), "register-login-link", t.text("authLoginButton"),
      [] { AccountsEnvironment::goNamed("login"); }, false);
  actions->pack_start(*create_, Gtk::PACK_SHRINK);
  actions->pack_start(*prompt, Gtk::PACK_SHRINK);
  // The chain ends in the same submit() as the button, so the loading check and the validation
  // there cover both ways in.
  chainFieldsToSubmit({first_, last_, email_, phone_, password_, confirm_}, [this] { submit(); });

  // --- the inbox panel
  auto* inboxHeader =
      Gtk::make_managed<AuthFormHeader>(t.text("authRegisterInboxTitle"), t.text("authRegisterInboxSubtitle"), false);
  // The inbox panel has no fields: this icon stands in the place where the form panel has its
  // body.
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("mail-unread-symbolic", Gtk::ICON_SIZE_DIALOG);
  icon->set_pixel_size(40);
  icon->set_tooltip_text(t.text("authEmailLabel"));
  icon->get_style_context()->add_class("auth-inbox-icon");
  auto* back = Gtk::make_managed<AuthButton>("register-back-to-login", t.text("authRegisterBackToLogin"));
  back->signal_clicked().connect([] { AccountsEnvironment::goNamed("login"); });
  auto* inboxActions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  inboxActions->pack_start(*back, Gtk::PACK_SHRINK);

  panels_ = Gtk::make_managed<Gtk::Stack>();
  // A homogeneous stack would take the size of its largest child, leaving the small inbox panel
  // with the height of the whole form.
  panels_->set_homogeneous(false);
  // The child names "form" and "inbox" are the keys that showPanel() looks up, so a rename has to
  // happen in both places.
  panels_->add(*entrance(header, body, actions), "form");
  panels_->add(*entrance(inboxHeader, icon, inboxActions), "inbox");
  panels_->set_valign(Gtk::ALIGN_CENTER);

  // The inbox header is updated even while its panel is hidden, so it already has the right layout
  // when the panel appears. The captured pointers belong to managed widgets inside panels_.
  assembleContent(panels_, [this, header, prompt, inboxHeader](bool wide) {
    header->setWide(wide);
    prompt->setWide(wide);
    inboxHeader->setWide(wide);
    layoutNames(wide);
  });

  // The this-> is needed: the new local is already in scope in its own initializer, so a plain c()
  // would name the local and not the method.
  auto& c = this->c();
  // The subscription is kept in a member because the callback uses this; the destructor cancels it
  // before the page goes away.
  state_ = c.listen(
      registerStateProvider,
      [this](const RegisterState*, const RegisterState& s) {
        create_->setLoading(s.isLoading);
        showPanel(s.emailSent);
      },
      true);
}

RegisterPage::~RegisterPage() {
  // Cancel comes first, so that a state change caused by clearSecrets() cannot call back into a
  // page that is being destroyed.
  state_.cancel();
  // Destructors are noexcept by default, so an exception leaving this one would end the program.
  // It is logged instead.
  try {
    // submit() copied both passwords into the notifier, which the page does not own, so destroying
    // the text fields alone would leave those copies behind.
    AccountsEnvironment::c().read(registerStateProvider.notifier()).clearSecrets();
  } catch (...) {
    log::swallowed("accounts", "clearing the registration form's secrets");
  }
}

void RegisterPage::showPanel(bool emailSent) { panels_->set_visible_child(emailSent ? "inbox" : "form"); }

// Wide puts the names side by side with equal widths and a gap of 16; narrow stacks them with a
// gap of 8 and lets each keep its own height.
void RegisterPage::layoutNames(bool wide) {
  names_->set_orientation(wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
  names_->set_spacing(wide ? 16 : 8);
  names_->set_homogeneous(wide);
  // In a row, a box stretches its children to the height of the tallest one. Aligning to the start
  // keeps each field at its natural height and both at the same top edge.
  for (auto* f : {first_, last_}) f->set_valign(Gtk::ALIGN_START);
}

void RegisterPage::submit() {
  // Ignores a second click or Enter while a registration is running. The flag comes from the state
  // listener, not from this method.
  if (create_->loading()) return;
  bool ok = true;
  // validate() stands on the left of && so that it runs for every field. With ok first, a failure
  // in the first name would skip the other five, and their errors would show up only one attempt
  // at a time.
  for (auto* f : {first_, last_, email_, phone_, password_, confirm_}) ok = f->validate() && ok;
  if (!ok) return;
  // The notifier's submit() is handed only the context, so all the form values have to be stored
  // in the notifier before it is called.
  auto& n = c().read(registerStateProvider.notifier());
  n.updateFirstName(trimBlanks(first_->text()));
  n.updateLastName(trimBlanks(last_->text()));
  n.updateEmail(trimBlanks(email_->text()));
  n.updatePhone(trimBlanks(phone_->text()));
  // Passwords are passed on exactly as typed, unlike the four fields above: a blank at either end
  // can be part of a password, and trimming would change it.
  n.updatePassword(password_->text());
  n.updateConfirmPassword(confirm_->text());
  spawnPageTask(n.submit(context()), "registration");
}

}  // namespace sorvani::app
