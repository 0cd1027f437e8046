#pragma once
// The fourth slide's picture: a live speaking session with a partner.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtkmm.h>

#include "app/features/onboarding/presentation/app_purpose_visual.h"

namespace sorvani::app {

class AppLocalizations;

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

}  // namespace sorvani::app
