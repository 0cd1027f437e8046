#pragma once
// "/app-intro": four slides on what the app is for, shown once before the welcome page.

#include <array>

#include <gtkmm.h>

#include "app/ui/widgets/auth_form_parts.h"
#include "app/features/onboarding/presentation/app_purpose_visuals.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"

namespace sorvani::app {

// One slide: visual, kicker, title and body, entering over 640 ms when it becomes current.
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

class AppPurposeOnboardingPage : public Gtk::Overlay {
 public:
  static constexpr int kSlides = 4;
  AppPurposeOnboardingPage();
  ~AppPurposeOnboardingPage() override;

  void goToSlide(int index, int durationMs);
  void forward();
  void skip();
  int shownSlide() const { return shown_; }

 private:
  void onShown(int index);
  void on_size_allocate(Gtk::Allocation& a) override;
  int wide_ = -1;
  void render(int pageIndex);
  async::Liveness alive_;
  AppPurposeGridBackground background_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Stack pager_;
  Gtk::Box dots_{Gtk::ORIENTATION_HORIZONTAL, 0};
  std::array<Gtk::Button*, kSlides> dotButtons_{};
  std::array<AppPurposeSlideLayout*, kSlides> slides_{};
  std::array<AppPurposeVisual*, kSlides> visuals_{};
  Gtk::Button* skip_ = nullptr;
  Gtk::Button* forward_ = nullptr;
  Glib::RefPtr<Gtk::GestureSwipe> swipe_;
  async::Subscription state_;
  int shown_ = 0;
  bool completing_ = false;
};

}  // namespace sorvani::app
