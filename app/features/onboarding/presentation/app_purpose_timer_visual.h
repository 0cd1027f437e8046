/*
 * Declares a picture with three animations: an intro for the ring, then a ring loop and a clock
 * loop that run while the slide is active.
 */
#pragma once
// The second slide's picture: an exam part against the clock, its ring running down.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtkmm.h>

#include "app/features/onboarding/presentation/app_purpose_visual.h"

namespace sorvani::app {

class AppLocalizations;

class AppPurposeTimerVisual : public AppPurposeVisual {
 public:
  AppPurposeTimerVisual(const AppLocalizations& t, bool active);
  double ringFraction() const;
  std::string clockLabel() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void onFirstFrame() override;
  void syncActiveMotion() override;

 private:
  void onMotion();
  Gdk::Rectangle clockBox(const std::string& label) const;
  std::string part_, listen_, noBack_;
  // The ring end and text that on_draw paints. onMotion moves them on only together with a queued
  // repaint, or freely before the widget is realized.
  double drawnFraction_ = 0;
  std::string drawnLabel_;
  FrameAnim intro_;
  FrameAnim loop_;
  FrameAnim clock_;
};

}  // namespace sorvani::app
