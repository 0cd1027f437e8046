/*
 * Builds the settings page inside a Consumer, whose builder build() watches the language, the
 * stored user, the theme mode, the sounds and the notifications. The tiles navigate, open a choice
 * sheet or write to a provider; a changed value then leads to a whole new widget tree instead of
 * edits to the old one. What must survive a rebuild is kept in members: wide_, which
 * on_size_allocate() derives from the window width, and focusName_, which build() uses to find the
 * focused control again. Deferred callbacks check a token from alive_ before they touch the page.
 */
#include "app/features/settings/presentation/reglages_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/locale_provider.h"
#include "app/foundation/theme/theme_mode.h"
#include "app/ui/account/auth_providers.h"
#include "app/ui/account/accounts_environment.h"
#include "app/foundation/providers/account_actions.h"
#include "app/ui/shell/shell_services.h"
#include "app/ui/widgets/max_width_bin.h"
#include "app/features/settings/domain/settings_labels.h"
#include "app/features/settings/domain/settings_providers.h"
#include "app/features/settings/presentation/settings_controls.h"
#include "app/features/settings/presentation/settings_navigation_tile.h"
#include "app/features/settings/presentation/settings_switch_tile.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

// Searches depth first, the widget itself before its children, and returns the first match or
// null. GTK reports the type name for a widget that was given no name, so only controls with a
// unique name are found reliably.
Gtk::Widget* findByName(Gtk::Widget* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->get_name() == name) return root;
  if (auto* c = dynamic_cast<Gtk::Container*>(root)) {
    for (auto* child : c->get_children())
      if (auto* f = findByName(child, name)) return f;
  }
  return nullptr;
}

}  // namespace

ReglagesPage::ReglagesPage() : context_(std::make_shared<PageScreenContext>(alive_.token())) {
  set_name("reglages-page");
  markFollowsLanguageItself(*this);  // build() watches the language: the focus stays on its tile
  auto& c = AccountsEnvironment::c();
  consumer_ = Gtk::make_managed<container::gtk::Consumer>(c, [this](container::Watcher& w) { return build(w); });
  add(*consumer_);
  show_all_children();
}

// Pending idle callbacks and running tasks hold tokens from alive_ and see from them that the page
// is gone.
ReglagesPage::~ReglagesPage() { alive_.kill(); }

void ReglagesPage::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Bin::on_size_allocate(a);
  auto* top = get_toplevel();
  // The whole window's width decides the layout; the page's own width serves only when there is no
  // toplevel widget.
  int width = top ? top->get_allocated_width() : a.get_width();
  int wide = width >= ResponsiveBreakpoints::wideForm ? 1 : 0;
  // wideState_ starts at -1, so the first allocation differs from both 0 and 1 and schedules a
  // rebuild. After that only crossing the breakpoint does, not each pixel of a resize.
  if (wide == wideState_) return;
  wideState_ = wide;
  // A rebuild replaces child widgets, which must not happen in the middle of the layout pass that
  // is calling this method, so it waits for the idle loop.
  Glib::signal_idle().connect_once([this, wide, alive = alive_.token()] {
    if (!alive) return;
    wide_ = wide == 1;
    static_cast<container::gtk::Consumer*>(consumer_)->rebuild();
  });
}

Gtk::Widget* ReglagesPage::build(container::Watcher& w) {
  // Keep the keyboard focus on the same control across a rebuild.
  if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // Only the name is kept, because the focused widget itself goes away with the old tree. While
    // the page is in no window the cast above gives null and this step is skipped.
    if (auto* f = top->get_focus(); f && f->is_ancestor(*this)) focusName_ = f->get_name();
  }
  auto& c = w.container();
  const auto& locale = w.watch(localeProvider);
  // The texts come from the watched locale, so they match the language that this build was started
  // for.
  const auto& t = lookupAppLocalizations(locale.languageCode);
  const auto& userValue = w.watch(userFromSecureStorageProvider);
  const ThemeMode mode = w.watch(themeModeProvider);
  const bool sounds = settingsWatchSoundsEnabled(w);
  const bool notifications = w.watch(notificationsEnabledProvider);

  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  page->get_style_context()->add_class("settings-page");

  // The narrow title is packed outside the scrolled window and stays in place, while the wide
  // heading below goes into the column and scrolls with it.
  if (!wide_) {
    auto* bar = Gtk::make_managed<Gtk::Label>(t.text("settingsHeadline"));
    bar->set_name("reglages-app-bar");
    bar->get_style_context()->add_class("settings-tile-title");
    bar->set_margin_top(16);
    bar->set_margin_bottom(16);
    page->pack_start(*bar, Gtk::PACK_SHRINK);
  }

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  if (wide_) {
    auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    heading->set_name("reglages-heading");
    heading->set_margin_start(16);
    heading->set_margin_top(24);
    heading->set_margin_end(16);
    heading->set_margin_bottom(8);
    auto* upper = Gtk::make_managed<Gtk::Label>(t.text("settingsUpperLabel"));
    upper->set_xalign(0);
    upper->get_style_context()->add_class("settings-upper-label");
    auto* headline = Gtk::make_managed<Gtk::Label>(t.text("settingsHeadline"));
    headline->set_xalign(0);
    headline->get_style_context()->add_class("settings-headline");
    heading->pack_start(*upper, Gtk::PACK_SHRINK);
    heading->pack_start(*headline, Gtk::PACK_SHRINK);
    column->pack_start(*heading, Gtk::PACK_SHRINK);
  }

  // Account section: only once a stored user record has been read.
  if (const auto* user = userValue.valueOrNull(); user && *user) {
    auto name = settingsUserDisplayName((*user)->firstName, (*user)->lastName);
    // A record that yields no display name is shown by its e-mail, so the tile does not lose its
    // second line.
    if (name.empty()) name = (*user)->email;
    column->pack_start(*settingsSectionHeader(t.text("settingsAccountSection")), Gtk::PACK_SHRINK);
    auto* profile = Gtk::make_managed<SettingsNavigationTile>(
        "reglages-profile", "avatar-default-symbolic", t.text("settingsProfileTileTitle"), name,
        t.text("settingsProfileTileTrailing"), [] { AccountsEnvironment::pushNamed("settingsProfile"); });
    auto* password = Gtk::make_managed<SettingsNavigationTile>(
        "reglages-password", "dialog-password-symbolic", t.text("settingsPasswordTileTitle"),
        t.text("settingsPasswordTileSubtitle"), t.text("settingsPasswordTileTrailing"),
        [] { AccountsEnvironment::pushNamed("settingsChangePassword"); });
    column->pack_start(*settingsGroup({profile, password}), Gtk::PACK_SHRINK);
  }

  column->pack_start(*settingsSectionHeader(t.text("settingsApplicationSection")), Gtk::PACK_SHRINK);
  // Copied because the tile's callback runs long after build() has returned and must not depend on
  // the reference.
  auto languageCode = locale.languageCode;
  auto* language = Gtk::make_managed<SettingsNavigationTile>(
      "reglages-language", "preferences-desktop-locale-symbolic", t.text("settingsLanguageTitle"),
      t.text("settingsLanguageSubtitle"), localeDisplayLabel(t, languageCode), [this, languageCode] {
        const auto& l = AccountsEnvironment::l10n();
        // Static, so the pick callback can use it without a capture after this handler has
        // returned. Labels are made in the same order, which lets the sheet's index select the
        // code directly.
        static const std::vector<std::string> codes{"de", "en", "fr"};
        std::vector<std::string> labels;
        // For "fr" the loop leaves 2 here. A language outside the list leaves -1, and the sheet
        // then shows no check mark.
        int current = -1;
        for (int i = 0; i < 3; ++i) {
          labels.push_back(localeDisplayLabel(l, codes[i]));
          if (codes[i] == languageCode) current = i;
        }
        showSettingsChoiceSheet(*this, "settings-language-sheet", labels, current, [](int i) {
          AccountsEnvironment::c().read(localeProvider.notifier()).changeLocale(AppLocale{codes[i]});
        });
      });
  auto* notify = Gtk::make_managed<SettingsSwitchTile>(
      "reglages-notifications", "preferences-system-notifications-symbolic", t.text("settingsNotificationsTitle"),
      t.text("settingsNotificationsSubtitle"), notifications,
      [this](bool v) { spawnPageTask(setNotifications(alive_.token(), v), "notifications setting"); });
  // The reference capture is bound to the container and not to a local of build(), so it holds for
  // as long as the container lives.
  auto* soundTile = Gtk::make_managed<SettingsSwitchTile>(
      "reglages-sounds", "audio-volume-high-symbolic", t.text("settingsSoundsTitle"), t.text("settingsSoundsSubtitle"),
      sounds, [&c](bool v) { settingsSetSoundsEnabled(c, v); });
  auto* theme = Gtk::make_managed<SettingsNavigationTile>(
      "reglages-theme", "weather-clear-night-symbolic", t.text("settingsThemeTitle"), t.text("settingsThemeSubtitle"),
      themeModeDisplayLabel(t, themeModeName(mode)), [this, mode] {
        const auto& l = AccountsEnvironment::l10n();
        // The order of this array defines the sheet's indices: with dark active, current becomes
        // 1, and picking index 2 sets ThemeMode::system.
        static const ThemeMode modes[] = {ThemeMode::light, ThemeMode::dark, ThemeMode::system};
        std::vector<std::string> labels;
        int current = -1;
        for (int i = 0; i < 3; ++i) {
          labels.push_back(themeModeDisplayLabel(l, themeModeName(modes[i])));
          if (modes[i] == mode) current = i;
        }
        showSettingsChoiceSheet(*this, "settings-theme-sheet", labels, current, [](int i) {
          AccountsEnvironment::c().read(themeModeProvider.notifier()).setThemeMode(modes[i]);
        });
      });
  auto* tour =
      Gtk::make_managed<SettingsNavigationTile>("reglages-tour", "help-about-symbolic", t.text("settingsTourTitle"),
                                                t.text("settingsTourSubtitle"), t.text("settingsTourTrailing"), [] {
                                                  runTourReplay(AccountsEnvironment::c());
                                                  AccountsEnvironment::goNamed("home");
                                                });
  column->pack_start(*settingsGroup({language, notify, soundTile, theme, tour}), Gtk::PACK_SHRINK);

  auto* signOut = Gtk::make_managed<Gtk::Button>();
  signOut->set_name("reglages-sign-out");
  signOut->get_style_context()->add_class("settings-sign-out");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("system-log-out-symbolic", Gtk::ICON_SIZE_BUTTON);
  row->pack_start(*icon, Gtk::PACK_SHRINK);
  row->pack_start(*Gtk::make_managed<Gtk::Label>(t.text("settingsSignOut")), Gtk::PACK_SHRINK);
  signOut->add(*row);
  // The button's child is a box with an icon and a label, not a plain text label, so assistive
  // technology is given the name explicitly.
  if (auto a = signOut->get_accessible()) a->set_name(t.text("settingsSignOut"));
  signOut->set_halign(Gtk::ALIGN_CENTER);
  signOut->set_margin_start(16);
  signOut->set_margin_top(32);
  signOut->set_margin_end(16);
  signOut->set_margin_bottom(16);
  // The local button hides the method of the same name, hence this->signOut below. Disabling the
  // button first keeps a second click from starting another sign-out.
  signOut->signal_clicked().connect([this, signOut] {
    signOut->set_sensitive(false);
    spawnPageTask(this->signOut(alive_.token()), "sign-out");
  });
  column->pack_start(*signOut, Gtk::PACK_SHRINK);

  auto* version = Gtk::make_managed<Gtk::Label>("Version 1.0.0");
  version->set_name("reglages-version");
  version->get_style_context()->add_class("settings-version");
  version->set_margin_bottom(24);
  column->pack_start(*version, Gtk::PACK_SHRINK);

  auto* bin = Gtk::make_managed<MaxWidthBin>(600);
  bin->add(*column);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Without horizontal scrolling the column has to fit the available width; only the height may
  // overflow.
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_vexpand(true);
  scroll->add(*bin);
  page->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);

  page->show_all();  // the consumer shows only the top widget of a rebuild
  // The new tree joins the page only after build() has returned it. A search made right now would
  // miss it, so the focus is restored from the idle loop.
  if (!focusName_.empty()) {
    Glib::signal_idle().connect_once([this, alive = alive_.token()] {
      if (!alive) return;
      if (auto* f = findByName(this, focusName_)) f->grab_focus();
    });
  }
  return page;
}

async::Task<void> ReglagesPage::setNotifications(async::LivenessToken alive, bool enabled) {
  auto& c = AccountsEnvironment::c();
  // The coroutine holds its own shared pointer, so the context outlives the await even if the page
  // does not.
  auto ctx = context_;
  co_await c.read(notificationsEnabledProvider.notifier()).setEnabled(enabled);
  // The notice appears only after switching on, and only if the page still exists once the setting
  // has been stored.
  if (enabled && alive) ctx->showInfo(ctx->l10n().text("settingsNotificationsSoon"));
}

// Uses no member of the page, so it can run on after the page has been destroyed.
async::Task<void> ReglagesPage::signOut(async::LivenessToken) { co_await signOutSession(&AccountsEnvironment::c()); }

}  // namespace sorvani::app
