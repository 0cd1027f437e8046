#pragma once
// A part's configuration: practice or timed, its history, and the start of the exercise.

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_models.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ZrModuleConfigPage;

// The configuration page's first mode: the stored one when it belongs to this part, else timed.
bool speakingInitialTimed(const std::optional<SpeakingSessionConfig>& stored, const std::string& typeId);

class SpeakingConfigPage : public Gtk::Box {
 public:
  SpeakingConfigPage(container::Container& c, std::string typeId);

 private:
  container::Container& c_;
  std::string typeId_;
  bool viewOnly_ = false;
  bool placed_ = false;
  ZrModuleConfigPage* page_ = nullptr;
};

}  // namespace sorvani::app
