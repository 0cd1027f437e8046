#pragma once
// The result of a Sprachbausteine attempt: score, the gaps' correction rows and the part's
// history.

#include <string>

#include <gtkmm.h>

#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class SprachbausteineResultView;

class SprachbausteineResultPage : public Gtk::ScrolledWindow {
 public:
  SprachbausteineResultPage(container::Container& c, SprachbausteineResultArgs args);
  SprachbausteineResultView& view() { return *view_; }

 private:
  SprachbausteineResultView* view_ = nullptr;
};

// The arguments of a result rebuilt from a stored attempt; rows are rebuilt from the
// answers when the attempt holds none.
SprachbausteineResultArgs sprachbausteineResultArgsFromDetail(const std::string& type,
                                                              const SprachbausteineAttemptDetail& detail,
                                                              const SprachbausteineExercisePayload* payload,
                                                              const AppLocalizations& l10n);

}  // namespace sorvani::app
