/*
 * Declares a pager page whose slides, dots and buttons are made in the constructor and owned by
 * their GTK containers; the raw pointers here only serve to update them later. shown_ follows the
 * pager at once, while dots and labels follow the notifier's state.
 */
#pragma once
// "/app-intro": four slides on what the app is for, shown once before the welcome page.

#include <array>
#include <gtkmm.h>

#include "app/features/onboarding/presentation/app_purpose_slide_layout.h"
#include "app/features/onboarding/presentation/app_purpose_grid_background.h"
#include "app/features/onboarding/presentation/app_purpose_visual.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"

namespace sorvani::app {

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
  // 1 for wide, 0 for narrow, -1 before the first allocation, so that the first one counts as a
  // change.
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
  async::Subscription cover_;  // the consent panel's height under the bottom block
  int shown_ = 0;
  // True while the completion is being saved, so a second press starts no second task.
  bool completing_ = false;
};

}  // namespace sorvani::app
