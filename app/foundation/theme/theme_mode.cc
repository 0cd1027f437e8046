/*
 * Stores the theme mode as a short text in the preferences and serves it as state. The notifier
 * answers system at first and publishes the stored mode from a spawned task; a choice through
 * setThemeMode shows at once and is saved by a second task.
 */
#include "app/foundation/theme/theme_mode.h"

#include "app/storage/process_stores.h"
#include "sorvani/async/timer.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

std::string themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light: return "light";
    case ThemeMode::dark: return "dark";
    case ThemeMode::system: break;
  }
  return "system";
}

async::Task<ThemeMode> ThemeModeStorage::read() const {
  auto v = appPreferences().getString(kKey);
  if (v == "light") co_return ThemeMode::light;
  if (v == "dark") co_return ThemeMode::dark;
  co_return ThemeMode::system;
}

async::Task<void> ThemeModeStorage::write(ThemeMode mode) const {
  appPreferences().setString(kKey, themeModeName(mode));
  co_return;
}

ThemeMode ThemeModeNotifier::build() {
  chosen_ = false;
  async::spawn(loadStored(this, aliveToken()), "theme mode load");
  return ThemeMode::system;
}

async::Task<void> ThemeModeNotifier::loadStored(ThemeModeNotifier* self, async::LivenessToken alive) {
  co_await async::yieldToLoop();  // the first frames use the default
  // The notifier may be gone after any suspension, so the token is tested after each co_await,
  // before self is touched.
  if (!alive) co_return;
  auto stored = co_await ThemeModeStorage().read();
  if (!alive || self->chosen_) co_return;
  self->setState(stored);
}

void ThemeModeNotifier::setThemeMode(ThemeMode mode) {
  // Makes a load that is still pending drop its older value instead of overwriting this choice.
  chosen_ = true;
  setState(mode);
  async::spawn(ThemeModeStorage().write(mode), "theme mode save");
}

const container::NotifierProvider<ThemeModeNotifier> themeModeProvider(container::Options{"themeModeProvider"});

}  // namespace sorvani::app
