#pragma once
// The pages around the Sprachbausteine exercise: hub, configuration, result, and the
// loader that rebuilds a result from a stored attempt.

#include <string>

#include <gtkmm.h>

#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "app/ui/widgets/zr_module_pages.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class SprachbausteineResultView;

// A part picture the server named: a web picture over https, or http on the API's own
// origin; anything else (a local path included) gives the module's own picture.
std::string sprachbausteineSafeImagePath(const std::string& path, const std::string& apiBaseUrl);

class SprachbausteineExerciseTypePage : public Gtk::Box {
 public:
  explicit SprachbausteineExerciseTypePage(container::Container& c);

 private:
  ZrModuleExerciseTypePage* page_ = nullptr;
  async::Liveness liveness_;
};

class SprachbausteineConfigPage : public Gtk::Box {
 public:
  SprachbausteineConfigPage(container::Container& c, std::string type);

 private:
  static async::Task<void> openAttempt(container::Container* c, SprachbausteineConfigPage* self,
                                       async::LivenessToken alive, std::string type, std::string attemptId);
  ZrModuleConfigPage* page_ = nullptr;
  std::string type_;
  async::Liveness liveness_;
};

class SprachbausteineResultPage : public Gtk::ScrolledWindow {
 public:
  SprachbausteineResultPage(container::Container& c, SprachbausteineResultArgs args);
  SprachbausteineResultView& view() { return *view_; }

 private:
  SprachbausteineResultView* view_ = nullptr;
};

class SprachbausteineStoredResultLoader : public Gtk::Box {
 public:
  SprachbausteineStoredResultLoader(container::Container& c, std::string type, std::string attemptId,
                                    std::string backRoute);

 private:
  static async::Task<void> load(container::Container* c, SprachbausteineStoredResultLoader* self,
                                async::LivenessToken alive, std::string type, std::string attemptId);
  std::string backRoute_;
  async::Liveness liveness_;
};

SprachbausteineResultArgs sprachbausteineResultArgsFromDetail(const std::string& type,
                                                              const SprachbausteineAttemptDetail& detail,
                                                              const SprachbausteineExercisePayload* payload,
                                                              const AppLocalizations& l10n);

}  // namespace sorvani::app
