#pragma once
// The current language of the app: German at start, then the saved choice once it has been
// read; changed by the settings' language choice, which also saves it.

#include <optional>
#include <string>

#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

struct AppLocale {
  std::string languageCode = "de";
  bool operator==(const AppLocale&) const = default;
};

class L10nService {
 public:
  static constexpr const char* kKey = "selected_locale";
  // The saved locale ("de" for a code the app does not offer), or nullopt when nothing
  // was saved.
  async::Task<std::optional<AppLocale>> getSavedLocale() const;
  async::Task<void> saveLocale(AppLocale locale) const;
};

class LocaleNotifier : public container::Notifier<AppLocale> {
 public:
  // Sets the locale at once and starts saving it; does not wait for the save.
  void changeLocale(AppLocale locale);

 protected:
  AppLocale build() override;

 private:
  static async::Task<void> loadSaved(LocaleNotifier* self, async::LivenessToken alive);
  bool chosen_ = false;
};

extern const container::NotifierProvider<LocaleNotifier> localeProvider;

}  // namespace sorvani::app
