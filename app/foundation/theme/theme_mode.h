#pragma once
// The learner's choice of system, light or dark, kept in the preference store.

#include <string>

#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

enum class ThemeMode { system, light, dark };

std::string themeModeName(ThemeMode mode);  // "system", "light", "dark"

class ThemeModeStorage {
 public:
  static constexpr const char* kKey = "selected_theme_mode";
  // "light" and "dark" exactly; anything else, or nothing, is system.
  async::Task<ThemeMode> read() const;
  async::Task<void> write(ThemeMode mode) const;
};

// System until the stored mode has been read; a choice made before that read finishes wins.
class ThemeModeNotifier : public container::Notifier<ThemeMode> {
 public:
  void setThemeMode(ThemeMode mode);

 protected:
  ThemeMode build() override;

 private:
  static async::Task<void> loadStored(ThemeModeNotifier* self, async::LivenessToken alive);
  bool chosen_ = false;
};

extern const container::NotifierProvider<ThemeModeNotifier> themeModeProvider;

}  // namespace sorvani::app
