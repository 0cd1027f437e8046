/*
 * Builds the panel of one tour step and reports its two buttons through callbacks.
 * buildProductTourStepTooltip() turns a step index into texts, numbers and callbacks, and the
 * constructor turns those props into widgets. The panel doesn't advance the tour itself: a click
 * just runs the callback it was given.
 */
#include "app/ui/widgets/product_tour_tooltip.h"

#include <utility>

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/product_tour_styles.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ProductTourTooltip::ProductTourTooltip(ProductTourTooltipProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), props_(std::move(props)) {
  // The parameter was moved into props_ in the initializer list, so the body has to read the
  // member from here on.
  ensureProductTourStyles();
  const auto& t = AppScope::instance().l10n();
  zrAddClasses(*this, {"zr-tour-tooltip"});
  set_name("tour-tooltip");
  auto* step = zrLabel(t.format("productTourStepLabel", {{"n", props_.stepNumber}, {"total", props_.totalSteps}}),
                       {"zr-tour-step"});
  step->set_name("tour-step-label");
  step->set_xalign(0);
  auto* title = shownLabel(props_.title, {"zr-tour-title"});
  title->set_name("tour-title");
  title->set_xalign(0);
  title->set_line_wrap(true);
  auto* description = shownLabel(props_.description, {"zr-tour-description"}, kShownParagraphMaxChars);
  description->set_xalign(0);
  description->set_line_wrap(true);
  // Bounds the natural width, so a long description wraps onto more lines instead of widening the
  // panel.
  description->set_max_width_chars(40);
  skip_ = Gtk::make_managed<Gtk::Button>(t.text("productTourSkip"));
  skip_->set_name("tour-skip");
  zrAddClasses(*skip_, {"zr-tour-skip"});
  skip_->set_halign(Gtk::ALIGN_START);
  skip_->signal_clicked().connect([this] {
    // An empty callback is allowed; calling an empty std::function would throw, hence the test
    // here and in the Next handler.
    if (props_.onSkip) props_.onSkip();
  });
  next_ = Gtk::make_managed<Gtk::Button>(t.text(props_.isLast ? "productTourGotIt" : "productTourNext"));
  next_->set_name("tour-next");
  zrAddClasses(*next_, {"zr-tour-next"});
  next_->set_halign(Gtk::ALIGN_END);
  next_->signal_clicked().connect([this] {
    if (props_.onNext) props_.onNext();
  });
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->pack_start(*skip_, Gtk::PACK_SHRINK);
  bar->pack_end(*next_, Gtk::PACK_SHRINK);
  bar->set_margin_top(8);
  pack_start(*step, Gtk::PACK_SHRINK);
  pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*description, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  show_all();
}

std::unique_ptr<ProductTourTooltip> buildProductTourStepTooltip(int stepIndex, std::function<void()> onNext,
                                                                std::function<void()> onSkip) {
  const auto& t = AppScope::instance().l10n();
  ProductTourTooltipProps p;
  const std::string base = "productTourStep" + std::to_string(stepIndex);
  p.title = t.text(base + "Title");
  p.description = t.text(base + "Description");
  // The text keys use the zero-based index while the label counts from one: index 0 reads
  // productTourStep0Title and shows as step 1.
  p.stepNumber = stepIndex + 1;
  p.totalSteps = kProductTourStepCount;
  p.isLast = stepIndex > 17;
  p.onNext = std::move(onNext);
  p.onSkip = std::move(onSkip);
  return std::make_unique<ProductTourTooltip>(std::move(p));
}

}  // namespace sorvani::app
