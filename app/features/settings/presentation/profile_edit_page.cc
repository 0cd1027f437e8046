/*
 * Shows a spinner until the profile is loaded, then a form with the e-mail and two editable names.
 * The constructor invalidates the old state, builds both stack pages and subscribes render() to
 * profileEditStateProvider; loading starts from an idle callback once the page is mapped. render()
 * fills the fields a single time and afterwards passes on only errors and the loading flag. Edits
 * flow to the notifier as they are typed, and save() hands over both texts again before runSave()
 * submits them.
 */
#include "app/features/settings/presentation/profile_edit_page.h"

#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/ui/account/auth_providers.h"
#include "app/features/settings/domain/settings_providers.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

ProfileEditPage::ProfileEditPage() : context_(std::make_shared<PageScreenContext>(alive_.token())) {
  set_name("profile-edit-page");
  const auto& t = AccountsEnvironment::l10n();
  auto& c = AccountsEnvironment::c();
  c.invalidate(profileEditStateProvider);  // each opening starts afresh

  frame_ = Gtk::make_managed<SettingsSubpageScaffold>("profile-edit", t.text("profileEditTitle"));
  stack_ = Gtk::make_managed<Gtk::Stack>();
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  spinner->set_size_request(32, 32);
  spinner->set_halign(Gtk::ALIGN_CENTER);
  stack_->add(*spinner, "loading");

  auto* form = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* emailLabel = Gtk::make_managed<Gtk::Label>(t.text("profileEditEmailLabel"));
  emailLabel->set_xalign(0);
  emailLabel->get_style_context()->add_class("settings-tile-subtitle");
  email_ = Gtk::make_managed<Gtk::Label>();
  email_->set_name("profile-email");
  email_->set_xalign(0);
  email_->set_margin_top(4);
  email_->set_margin_bottom(16);
  email_->set_selectable(false);
  first_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{
      "profile-first-name", t.text("profileEditFirstName"), "", "", "", false, Gtk::INPUT_PURPOSE_NAME, {}, {}});
  last_ = Gtk::make_managed<AuthTextField>(AuthFieldProps{
      "profile-last-name", t.text("profileEditLastName"), "", "", "", false, Gtk::INPUT_PURPOSE_NAME, {}, {}});
  last_->set_margin_top(8);
  saveButton_ = Gtk::make_managed<AuthButton>("profile-save", t.text("profileEditSave"), AuthButtonKind::primary,
                                              std::string(), std::nullopt);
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
  // Gtk::Stack switches only to a child that is itself visible, so this has to follow
  // show_all_children().
  stack_->set_visible_child("loading");

  first_->signalChanged().connect([](const std::string& v) {
    AccountsEnvironment::c().read(profileEditStateProvider.notifier()).updateFirstName(v);
  });
  last_->signalChanged().connect([](const std::string& v) {
    AccountsEnvironment::c().read(profileEditStateProvider.notifier()).updateLastName(v);
  });
  chainFieldsToSubmit({first_, last_}, [this] { save(); });

  state_ = c.listen(
      profileEditStateProvider, [this](const ProfileEditState*, const ProfileEditState& s) { render(s); }, true);

  // After the first frame.
  signal_map().connect_notify([this] {
    // The page may be gone when the idle callback runs, so it captures a token and not the page.
    Glib::signal_idle().connect_once([alive = alive_.token()] {
      if (!alive) return;
      spawnPageTask(AccountsEnvironment::c().read(profileEditStateProvider.notifier()).loadInitial(), "profile load");
    });
  });
}

ProfileEditPage::~ProfileEditPage() {
  alive_.kill();
  state_.cancel();
}

void ProfileEditPage::render(const ProfileEditState& s) {
  // filled_ is set first, so that a nested render(), caused by a state change while setText()
  // runs, skips this block. Later states skip it too, which leaves the learner's typing alone.
  if (s.initialized && !filled_) {
    filled_ = true;
    email_->set_text(s.email);
    first_->setText(s.firstName);
    last_->setText(s.lastName);
    stack_->set_visible_child("form");
  }
  first_->setErrorText(s.firstNameError);
  last_->setErrorText(s.lastNameError);
  saveButton_->setLoading(s.isLoading);
}

void ProfileEditPage::save() {
  // Before the first fill the fields are empty, and going on would write blank names into the
  // notifier.
  if (saveButton_->loading() || !filled_) return;
  auto& n = AccountsEnvironment::c().read(profileEditStateProvider.notifier());
  n.updateFirstName(first_->text());
  n.updateLastName(last_->text());
  spawnPageTask(runSave(alive_.token()), "profile save");
}

// The token needs no name because nothing of the page is used after the await.
async::Task<void> ProfileEditPage::runSave(async::LivenessToken) {
  auto& n = AccountsEnvironment::c().read(profileEditStateProvider.notifier());
  co_await n.submit(context_);
}

}  // namespace sorvani::app
