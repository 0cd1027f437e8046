/*
 * Shows one of three views in a stack while an e-mail token is checked. The first time the page is
 * mapped it schedules an idle callback, which either shows the invalid-link view or starts
 * verify(). Success leaves the page through the post-sign-in navigation, so there is no view for
 * it; an exception leads to the failed view. Liveness tokens guard the points where the page may
 * be gone by the time the code continues.
 */
#include "app/features/auth/presentation/pages/verify_email_page.h"

#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/auth_form_entrance.h"
#include "app/ui/widgets/auth_form_header.h"
#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "sorvani/router/router.h"
#include "app/ui/account/auth_providers.h"
#include "app/foundation/providers/account_actions.h"
#include "app/ui/account/auth_session_navigation.h"

namespace sorvani::app {

namespace {

// The button sits in a box so that it can be passed as the actions widget of a view. Its click
// does nothing when there is no router.
Gtk::Widget* signInButton(const AppLocalizations& t, const std::string& name) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* b = Gtk::make_managed<AuthButton>(name, t.text("authLoginButton"));
  b->signal_clicked().connect([] {
    if (auto* r = AccountsEnvironment::router()) r->replaceNamed("login");
  });
  box->pack_start(*b, Gtk::PACK_SHRINK);
  return box;
}

}  // namespace

VerifyEmailPage::VerifyEmailPage(std::optional<std::string> token)
    : AuthFormPage("verify-email-page"), token_(std::move(token)) {
  const auto& t = l10n();
  views_ = Gtk::make_managed<Gtk::Stack>();
  views_->set_homogeneous(false);
  std::vector<AuthFormHeader*> headers;

  // Adds a view under the name that setView() later looks up, and collects its header for the
  // width callback. It captures locals by reference, so it must not outlive the constructor.
  auto addView = [&](const char* name, const char* titleKey, Gtk::Widget* body, Gtk::Widget* actions) {
    auto* h = Gtk::make_managed<AuthFormHeader>(t.text(titleKey), std::nullopt, false);
    headers.push_back(h);
    auto* e = Gtk::make_managed<AuthFormEntrance>(*h, *body, *actions);
    e->set_name(std::string("verify-email-") + name);
    views_->add(*e, name);
  };
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_size_request(20, 20);
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->start();
  addView("verifying", "authVerifyVerifying", spinner, Gtk::make_managed<Gtk::Box>());
  addView("invalid", "authVerifyInvalidLink", Gtk::make_managed<Gtk::Box>(),
          signInButton(t, "verify-email-login-invalid"));
  addView("failed", "authVerifyFailed", Gtk::make_managed<Gtk::Box>(), signInButton(t, "verify-email-login-failed"));

  // The vector is copied into the callback here, so every addView() call has to come before this
  // line; a later header would not follow width changes.
  assembleContent(views_, [headers](bool wide) {
    for (auto* h : headers) h->setWide(wide);
  });
  setView(View::verifying);

  // Once, after the first frame.
  signal_map().connect([this] {
    // GTK emits map again whenever the page is hidden and shown, so this flag keeps the token from
    // being sent a second time.
    if (started_) return;
    started_ = true;
    // An idle callback is not tied to the widget's lifetime. The token is captured next to this
    // and checked before any member is touched.
    Glib::signal_idle().connect_once([this, alive = aliveToken()] {
      if (!alive) return;
      if (!token_ || token_->empty()) {
        setView(View::invalidLink);
        return;
      }
      spawnPageTask(verify(aliveToken(), *token_), "e-mail verification");
    });
  });
}

void VerifyEmailPage::setView(View v) {
  view_ = v;
  views_->set_visible_child(v == View::verifying ? "verifying" : v == View::invalidLink ? "invalid" : "failed");
}

// The token string is taken by value, so the coroutine frame keeps its own copy across the await
// even if the page and token_ are destroyed.
async::Task<void> VerifyEmailPage::verify(async::LivenessToken alive, std::string token) {
  auto ctx = context();
  try {
    auto service = AccountsEnvironment::c().read(authServiceProvider);
    auto user = co_await service->verifyEmailWithToken(token);
    // Runs before the liveness check on purpose of order: the verification has succeeded by now,
    // and its sign-in actions are due even if the page has been closed. Only the navigation
    // depends on the page.
    runSignedInActions(AccountsEnvironment::c());
    if (!alive) co_return;
    co_await AuthSessionNavigation::goPostAuthDestination(ctx, user.id);
    co_return;
  } catch (...) {
    log::swallowed("sign-in", "verifying the e-mail address from its link");
  }
  // Reached only after an exception, since the success path returns above. setView() touches
  // widgets, so the page must still exist.
  if (!alive) co_return;
  setView(View::failed);
}

}  // namespace sorvani::app
