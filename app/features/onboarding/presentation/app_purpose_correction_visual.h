/*
 * Declares a custom-drawn widget that brings in three remark cards and then emphasises them in
 * turn while its slide is active. Its height depends on its width, since the remarks are laid out
 * to fit.
 */
#pragma once
// The third slide's picture: a corrected answer, its marks arriving one after another.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtkmm.h>

#include "app/features/onboarding/presentation/app_purpose_visual.h"

namespace sorvani::app {

class AppLocalizations;

class AppPurposeCorrectionVisual : public AppPurposeVisual {
 public:
  AppPurposeCorrectionVisual(const AppLocalizations& t, bool active);
  int focused() const { return focused_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void onFirstFrame() override;
  void syncActiveMotion() override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

 private:
  std::vector<std::pair<bool, std::string>> cards_;  // correct?, text
  FrameAnim stagger_;
  FrameAnim focus_;
  // Index into cards_ of the card drawn at full opacity; 0 until the cycle moves on.
  int focused_ = 0;
};

}  // namespace sorvani::app
