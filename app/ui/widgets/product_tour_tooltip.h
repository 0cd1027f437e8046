#pragma once
// The panel of one tour step: step label, title, description, Skip and Next / "Got it".

#include <functional>
#include <memory>
#include <string>

#include <gtkmm.h>

#include "app/foundation/providers/product_tour.h"

namespace sorvani::app {

struct ProductTourTooltipProps {
  std::string title;
  std::string description;
  int stepNumber = 1;
  int totalSteps = kProductTourStepCount;
  std::function<void()> onNext;
  std::function<void()> onSkip;
  bool isLast = false;
};

// The panel: step label, title, description, Skip and Next / "Got it".
class ProductTourTooltip : public Gtk::Box {
 public:
  explicit ProductTourTooltip(ProductTourTooltipProps props);
  Gtk::Button& nextButton() { return *next_; }
  Gtk::Button& skipButton() { return *skip_; }

 private:
  ProductTourTooltipProps props_;
  Gtk::Button* next_ = nullptr;
  Gtk::Button* skip_ = nullptr;
};

// The tooltip of one step, with the step's own texts.
std::unique_ptr<ProductTourTooltip> buildProductTourStepTooltip(int stepIndex, std::function<void()> onNext,
                                                                std::function<void()> onSkip);

}  // namespace sorvani::app
