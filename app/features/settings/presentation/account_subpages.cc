/*
 * Builds the profile and password pages from GTK widgets and links them to their notifiers. Input
 * goes to the notifier through its update methods, and the listener kept in state_ brings the
 * resulting state back to the widgets. Saving starts a page task that calls the notifier's submit
 * with context_, which is made from the page's liveness token, so submit can tell whether the page
 * is still there. After a successful save both pages lead to the route "reglages".
 */
#include "app/features/settings/presentation/account_subpages.h"

#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/ui/account/auth_providers.h"
#include "app/features/settings/domain/settings_providers.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

// --- profile ----------------------------------------------------------------------------

ProfileEditPage::ProfileEditPage() : context_(std::make_shared<PageScreenContext>(alive_.token())) {
  set_name("profile-edit-page");
  const auto& t = AccountsEnvironment::l10n();
  auto& c = AccountsEnvironment::c();
  c.invalidate(profileEditStateProvider);  // each opening starts afresh

  frame_ = Gtk::manage(new SettingsSubpageScaffold("profile-edit", t.text("profileEditTitle")));
  // Holds the spinner and the form; render switches to the form once the record has arrived.
  stack_ = Gtk::manage(new Gtk::Stack());
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->start();
  spinner->set_size_request(32, 32);
  spinner->set_halign(Gtk::ALIGN_CENTER);
  stack_->add(*spinner, "loading");

  auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  auto* emailLabel = Gtk::manage(new Gtk::Label(t.text("profileEditEmailLabel")));
  emailLabel->set_xalign(0);
  emailLabel->get_style_context()->add_class("settings-tile-subtitle");
  email_ = Gtk::manage(new Gtk::Label());
  email_->set_name("profile-email");
  email_->set_xalign(0);
  email_->set_margin_top(4);
  email_->set_margin_bottom(16);
  email_->set_selectable(false);
  first_ = Gtk::manage(new AuthTextField(
      {"profile-first-name", t.text("profileEditFirstName"), "", "", "", false, Gtk::INPUT_PURPOSE_NAME, {}, {}}));
  last_ = Gtk::manage(new AuthTextField(
      {"profile-last-name", t.text("profileEditLastName"), "", "", "", false, Gtk::INPUT_PURPOSE_NAME, {}, {}}));
  last_->set_margin_top(8);
  saveButton_ =
      Gtk::manage(new AuthButton("profile-save", t.text("profileEditSave"), AuthButtonKind::primary, {}, std::nullopt));
  saveButton_->set_margin_top(32);
  saveButton_->set_halign(Gtk::ALIGN_START);
  saveButton_->signal_clicked().connect([this] { save(); });
  form->pack_start(*emailLabel, Gtk::PACK_SHRINK);
  form->pack_start(*email_, Gtk::PACK_SHRINK);
  form->pack_start(*first_, Gtk::PACK_SHRINK);
  form->pack_start(*last_, Gtk::PACK_SHRINK);
  form->pack_start(*saveButton_, Gtk::PACK_SHRINK);
  form->get_style_context()->add_class("auth-form");
  stack_->add(*form, "form");
  frame_->body().pack_start(*stack_, Gtk::PACK_SHRINK);
  add(*frame_);
  show_all_children();
  // Comes after show_all_children, since a GtkStack switches only to a child that is itself
  // visible.
  stack_->set_visible_child("loading");

  // Each edit goes to the notifier at once, which also clears the field's error.
  first_->signalChanged().connect([](const std::string& v) {
    AccountsEnvironment::c().read(profileEditStateProvider.notifier()).updateFirstName(v);
  });
  last_->signalChanged().connect([](const std::string& v) {
    AccountsEnvironment::c().read(profileEditStateProvider.notifier()).updateLastName(v);
  });
  chainFieldsToSubmit({first_, last_}, [this] { save(); });

  // Registered once the widgets exist, as render uses the fields, the stack and the button.
  state_ = c.listen(
      profileEditStateProvider, [this](const ProfileEditState*, const ProfileEditState& s) { render(s); }, true);

  // After the first frame.
  signal_map().connect_notify([this] {
    // The page may be destroyed before the idle callback runs, so the callback holds the token and
    // not this. Mapping the page again starts another load, but filled_ keeps that from
    // overwriting the fields.
    Glib::signal_idle().connect_once([alive = alive_.token()] {
      if (!alive) return;
      spawnPageTask(AccountsEnvironment::c().read(profileEditStateProvider.notifier()).loadInitial(), "profile load");
    });
  });
}

ProfileEditPage::~ProfileEditPage() {
  // The token ends first, so a task that resumes later finds the page gone; then the listener
  // goes, because its callback holds this.
  alive_.kill();
  state_.cancel();
}

void ProfileEditPage::render(const ProfileEditState& s) {
  // The fields are filled once, as later states must not overwrite what is being typed. filled_ is
  // set before setText, so if that reports an edit and brings render back, this block does not run
  // twice.
  if (s.initialized && !filled_) {
    filled_ = true;
    email_->set_text(s.email);
    first_->setText(s.firstName);
    last_->setText(s.lastName);
    stack_->set_visible_child("form");
  }
  // Passed on with each state, empty optionals included, so a cleared error reaches its field.
  first_->setErrorText(s.firstNameError);
  last_->setErrorText(s.lastNameError);
  saveButton_->setLoading(s.isLoading);
}

void ProfileEditPage::save() {
  // The fields can call this as well as the button, so the checks stand here: nothing happens
  // during a running save or before the record has filled the form.
  if (saveButton_->loading() || !filled_) return;
  auto& n = AccountsEnvironment::c().read(profileEditStateProvider.notifier());
  // Sends the present text of both fields again, so submit checks what the page shows even if a
  // repeated load has replaced the names in the state.
  n.updateFirstName(first_->text());
  n.updateLastName(last_->text());
  spawnPageTask(runSave(alive_.token()), "profile save");
}

async::Task<void> ProfileEditPage::runSave(async::LivenessToken) {
  auto& n = AccountsEnvironment::c().read(profileEditStateProvider.notifier());
  // The result is not needed: submit itself shows the messages and navigates.
  co_await n.submit(context_);
}

// --- password ----------------------------------------------------------------------------

ChangePasswordPage::ChangePasswordPage() : context_(std::make_shared<PageScreenContext>(alive_.token())) {
  set_name("change-password-page");
  const auto& t = AccountsEnvironment::l10n();
  auto& c = AccountsEnvironment::c();
  // The holder outlives the page: a page never starts busy or with old passwords.
  c.read(changePasswordStateProvider.notifier()).reset();

  auto* frame = Gtk::manage(new SettingsSubpageScaffold("change-password", t.text("changePasswordTitle")));
  auto* intro = Gtk::manage(new Gtk::Label(t.text("changePasswordIntro")));
  intro->set_xalign(0);
  intro->set_line_wrap(true);
  intro->get_style_context()->add_class("settings-intro");
  auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  form->get_style_context()->add_class("auth-form");
  form->set_margin_top(32);
  // Holds what the three password fields share; name, label and validator differ. The label comes
  // in as a text key and is looked up here.
  auto field = [&](const char* name, const char* label, FieldValidator v) {
    return Gtk::manage(new AuthTextField({name,
                                          t.text(label),
                                          t.text("changePasswordHint"),
                                          "dialog-password-symbolic",
                                          t.text("changePasswordLockTooltip"),
                                          true,
                                          Gtk::INPUT_PURPOSE_PASSWORD,
                                          std::move(v),
                                          {}}));
  };
  current_ = field("change-password-current", "changePasswordCurrentLabel", FormValidators::required(t));
  next_ = field("change-password-new", "changePasswordNewLabel", FormValidators::strongPassword(t));
  // Reads the new password at each check, not once when the field is built, so a later edit of it
  // counts.
  confirm_ = field("change-password-confirm", "changePasswordConfirmLabel",
                   FormValidators::confirmPassword(t, [this] { return next_->text(); }));
  for (auto* f : {current_, next_, confirm_}) form->pack_start(*f, Gtk::PACK_SHRINK);
  saveButton_ = Gtk::manage(
      new AuthButton("change-password-save", t.text("changePasswordSave"), AuthButtonKind::primary, {}, std::nullopt));
  // The form box already puts 8 between its children, so a margin of 24 makes the gap 32.
  saveButton_->set_margin_top(32 - 8);
  saveButton_->set_halign(Gtk::ALIGN_START);
  saveButton_->signal_clicked().connect([this] { save(); });
  form->pack_start(*saveButton_, Gtk::PACK_SHRINK);
  frame->body().pack_start(*intro, Gtk::PACK_SHRINK);
  frame->body().pack_start(*form, Gtk::PACK_SHRINK);
  add(*frame);
  show_all_children();
  chainFieldsToSubmit({current_, next_, confirm_}, [this] { save(); });
  // Only the button follows the state here; submit reports its errors through context_, and the
  // fields show those of their validators.
  state_ = c.listen(
      changePasswordStateProvider,
      [this](const ChangePasswordState*, const ChangePasswordState& s) { saveButton_->setLoading(s.isLoading); }, true);
}

ChangePasswordPage::~ChangePasswordPage() {
  alive_.kill();
  state_.cancel();
  // An exception that leaves a destructor ends the process, so one from the lookup or the reset is
  // logged and goes no further.
  try {
    AccountsEnvironment::c().read(changePasswordStateProvider.notifier()).reset();
  } catch (...) {
    log::swallowed("settings", "clearing the password form");
  }
}

void ChangePasswordPage::save() {
  if (saveButton_->loading()) return;
  bool ok = true;
  // validate() stands before ok, so it runs for each field even after one has failed. With the
  // operands swapped, the first failure would skip the fields after it.
  for (auto* f : {current_, next_, confirm_}) ok = f->validate() && ok;
  if (!ok) return;
  auto& n = AccountsEnvironment::c().read(changePasswordStateProvider.notifier());
  // The typed passwords reach the notifier only here, after the fields have passed their checks;
  // the profile page sends each edit.
  n.updateCurrentPassword(current_->text());
  n.updateNewPassword(next_->text());
  n.updateConfirmPassword(confirm_->text());
  spawnPageTask(runSave(alive_.token()), "password change");
}

async::Task<void> ChangePasswordPage::runSave(async::LivenessToken alive) {
  auto& c = AccountsEnvironment::c();
  bool changed = co_await c.read(changePasswordStateProvider.notifier()).submit(context_);
  // submit also returns true when the page closed during the call, so the token is checked
  // separately before navigating.
  if (!changed || !alive) co_return;
  c.invalidate(userFromSecureStorageProvider);
  AccountsEnvironment::goNamed("reglages");
}

}  // namespace sorvani::app
