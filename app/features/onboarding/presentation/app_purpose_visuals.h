#pragma once
// The four pictures of the app-purpose slides and the page's animated grid background.
// Illustrations only: fixed sample content, no input, nothing loaded. Loops run only while
// their slide is the current one; with animations off, entrances show completed and nothing
// repeats.

#include <map>
#include <memory>
#include <tuple>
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
  // Text layouts of the picture, made once per text, size, weight and wrap width: pictures
  // with a loop are drawn many times a second.
  Glib::RefPtr<Pango::Layout> layout(const std::string& text, double px, int weight, int wrapWidth = -1) const;
  void on_style_updated() override;
  void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;
  bool started_ = false;
  async::Liveness alive_;

 private:
  bool active_;
  mutable std::map<std::tuple<std::string, double, int, int>, Glib::RefPtr<Pango::Layout>> layouts_;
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
  void onMotion();
  Gdk::Rectangle clockBox(const std::string& label) const;
  std::string part_, listen_, noBack_;
  double drawnFraction_ = 0;
  std::string drawnLabel_;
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
  // The glow's opacity at its centre in colour steps (0..255) for an eased value e.
  static int glowLevel(double e);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& a) override;
  void on_unrealize() override;

 private:
  void makeLayers(const Cairo::RefPtr<Cairo::Context>& target, int w, int h);
  void dropLayers();
  FrameAnim breathe_;
  // The still layers, painted once per size: colour and grid under the glow, grain over it.
  Cairo::RefPtr<Cairo::Surface> base_, grain_;
  // The glow at a quarter of the size, for the level it was made for.
  Cairo::RefPtr<Cairo::Surface> glow_;
  int glowLevel_ = -1;
  int drawnLevel_ = -1;
  double drawnEase_ = 0;
};

}  // namespace sorvani::app
