#include "app/l10n/locale_provider.h"

#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "sorvani/async/timer.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

async::Task<std::optional<AppLocale>> L10nService::getSavedLocale() const {
  auto code = prefs::PreferenceStore::instance().getString(kKey);
  if (!code) co_return std::nullopt;
  // A code the app does not offer (an older build's, a hand edit) reads as German.
  co_return AppLocale{resolveLanguageCode(*code)};
}

async::Task<void> L10nService::saveLocale(AppLocale locale) const {
  prefs::PreferenceStore::instance().setString(kKey, locale.languageCode);
  co_return;
}

AppLocale LocaleNotifier::build() {
  chosen_ = false;
  async::spawn(loadSaved(this, aliveToken()), "saved locale");
  return AppLocale{"de"};
}

async::Task<void> LocaleNotifier::loadSaved(LocaleNotifier* self, async::LivenessToken alive) {
  co_await async::yieldToLoop();  // German for the first frames, as on a fresh install
  if (!alive) co_return;
  std::optional<AppLocale> saved;
  try {
    saved = co_await L10nService().getSavedLocale();
  } catch (const std::exception& e) {
    log::warning("l10n", std::string("reading the saved language failed: ") + e.what());  // German stays
  }
  // A choice made meanwhile is newer than what was saved before.
  if (!alive || !saved || self->chosen_) co_return;
  self->setState(*saved);
}

void LocaleNotifier::changeLocale(AppLocale locale) {
  chosen_ = true;
  setState(locale);
  async::spawn(L10nService().saveLocale(std::move(locale)), "save locale");
}

const container::NotifierProvider<LocaleNotifier> localeProvider(container::Options{"localeProvider"});

}  // namespace sorvani::app
