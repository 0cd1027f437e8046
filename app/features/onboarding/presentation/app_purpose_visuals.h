#pragma once
// The four pictures of the app-purpose slides and the page's animated grid background.
// Illustrations only: fixed sample content, no input, nothing loaded. Loops run only while
// their slide is the current one; with animations off, entrances show completed and nothing
// repeats.

#include <memory>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/onboarding/presentation/frame_anim.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app {

class AppLocalizations;

// Common motion rules: start after the first frame, follow `isActive`.
class AppPurposeVisual : public Gtk::DrawingArea {
 public:
  void setActive(bool active);
  bool active() const { return active_; }

 protected:
  AppPurposeVisual(bool active);
  virtual void onFirstFrame() = 0;
  virtual void syncActiveMotion() = 0;
  bool reducedMotion() const;
  bool started_ = false;
  async::Liveness alive_;

 private:
  bool active_;
};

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
  std::string part_, listen_, noBack_;
  FrameAnim intro_;
  FrameAnim loop_;
  FrameAnim clock_;
};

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
  int focused_ = 0;
};

class AppPurposeLiveSessionVisual : public AppPurposeVisual {
 public:
  AppPurposeLiveSessionVisual(const AppLocalizations& t, bool active);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void onFirstFrame() override;
  void syncActiveMotion() override;

 private:
  std::string you_, partner_, live_;
  FrameAnim pulse_;
};

// The page background: grid, breathing glow and a fixed grain.
class AppPurposeGridBackground : public Gtk::DrawingArea {
 public:
  AppPurposeGridBackground();
  // Dots the grain layer draws for a size.
  static int grainDotCount(double width, double height);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  FrameAnim breathe_;
};

}  // namespace sorvani::app
