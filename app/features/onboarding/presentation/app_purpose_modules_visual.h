#pragma once
// The first slide's picture: the exam modules as tiles, one highlighted after another.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtkmm.h>

#include "app/features/onboarding/presentation/app_purpose_visual.h"

namespace sorvani::app {

class AppLocalizations;

class AppPurposeModulesVisual : public AppPurposeVisual {
 public:
  AppPurposeModulesVisual(const AppLocalizations& t, bool active);
  int highlighted() const { return highlighted_; }
  // Tiles per row of the wrap at a width (at most 400 of it).
  static int tilesPerRow(double width);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = 80;
    natural = 392;
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void onFirstFrame() override;
  void syncActiveMotion() override;

 private:
  std::vector<std::pair<std::string, std::string>> tiles_;  // icon, label
  FrameAnim stagger_;
  FrameAnim cycle_;
  int highlighted_ = 0;
};

}  // namespace sorvani::app
