#pragma once
// What the app-purpose pictures share: illustrations only (fixed sample content, no input,
// nothing loaded) whose loops run only while their slide is the current one; with animations
// off, entrances show completed and nothing repeats.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtkmm.h>

#include "app/features/onboarding/presentation/frame_anim.h"
#include "sorvani/async/liveness.h"

namespace sorvani::app {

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

}  // namespace sorvani::app
