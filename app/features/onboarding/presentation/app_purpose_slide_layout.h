#pragma once
// One slide of "/app-intro": visual, kicker, title and body, entering over 640 ms when it
// becomes current.

#include <array>
#include <gtkmm.h>

#include "app/features/onboarding/presentation/app_purpose_visual.h"
#include "app/ui/widgets/entrance_bin.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"

namespace sorvani::app {

class AppPurposeSlideLayout : public Gtk::ScrolledWindow {
 public:
  AppPurposeSlideLayout(const std::string& kicker, const std::string& title, const std::string& body,
                        AppPurposeVisual* visual, bool active);
  void setActive(bool active);
  void setWide(bool wide);

 private:
  void apply(double t);
  AppPurposeVisual* visual_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label kicker_, title_, body_;
  std::array<EntranceBin*, 4> parts_{};
  FrameAnim entrance_;
  bool active_;
};

}  // namespace sorvani::app
