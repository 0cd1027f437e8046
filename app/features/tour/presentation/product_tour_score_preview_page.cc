/*
 * Shows what a result looks like at the end of the tour, with a back bar above fixed sample scores
 * and an embedded writing correction. The correction is created through the page registry, so its
 * page has to be registered before this constructor runs. A showcase starter wraps the whole body
 * and is given the correction's key while the tour is active.
 */
#include "app/features/tour/presentation/product_tour_score_preview_page.h"

#include <utility>

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/ui/widgets/product_tour_showcase_starter.h"
#include "app/ui/widgets/zr_module_parts.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// Does its work for the first page built and returns at once for later ones. The sheet is
// installed two steps above the application priority, so its rules win over sheets at that
// priority.
void ensureScoreStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("tour-score.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

// Takes the value as finished text, since the figures are samples and nothing is calculated from
// them. The label expands and so pushes the value to the right edge.
Gtk::Widget* scoreCard(const std::string& label, const std::string& value) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  zrAddClasses(*row, {"zr-tour-score-card"});
  auto* l = zrLabel(label, {"zr-body-large"});
  l->set_xalign(0);
  auto* v = zrLabel(value, {"zr-tour-score-value"});
  row->pack_start(*l, true, true);
  row->pack_end(*v, Gtk::PACK_SHRINK);
  return row;
}

}  // namespace

ProductTourScorePreviewPage::ProductTourScorePreviewPage(container::Container& c)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  ensureScoreStyles();
  set_name("product-tour-score-page");
  zrAddClasses(*this, {"zr-page"});
  const auto& t = AppScope::instance().l10n();
  pack_start(*buildZrBackTopBar(
                 [] {
                   // With no earlier page to return to, for example when this page is the first on
                   // the stack, the back button leads home.
                   if (auto* r = rootRouter()) {
                     if (r->canPop()) r->pop();
                     else r->goNamed("home");
                   }
                 },
                 t.text("productTourScoreTitle")),
             Gtk::PACK_SHRINK);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  body->set_margin_start(24);
  body->set_margin_end(24);
  body->set_margin_top(24);
  body->set_margin_bottom(24);
  auto* preview = zrLabel(t.text("productTourScorePreview"), {"zr-tour-score-heading"});
  preview->set_xalign(0);
  body->pack_start(*preview, Gtk::PACK_SHRINK);
  body->pack_start(*scoreCard(t.text("productTourScoreHoeren"), "15 / 25"), Gtk::PACK_SHRINK);
  body->pack_start(*scoreCard(t.text("productTourScoreLesen"), "18 / 25"), Gtk::PACK_SHRINK);
  body->pack_start(*scoreCard(t.text("productTourScoreSprachbausteine"), "7 / 10"), Gtk::PACK_SHRINK);
  auto* writing = zrLabel(t.text("productTourScoreSchreiben"), {"zr-tour-score-heading"});
  writing->set_xalign(0);
  writing->set_margin_top(12);
  body->pack_start(*writing, Gtk::PACK_SHRINK);
  // The writing module's own correction view; its provider hands out the sample correction
  // for this attempt and part, never a stored one.
  PageArgs args;
  args.texts["partId"] = "1";
  args.texts["attemptId"] = "product-tour-writing";
  args.flags["embedded"] = true;
  auto* result = buildRegisteredPage("writingCorrectionResult", args);
  result->set_name("product-tour-writing-result");
  // Marks the correction under the same key that the starter below receives; the two have to agree
  // for the tour to find its target.
  productTourShowcaseTarget(*result, product_tour_keys::score);
  // The correction view scrolls by itself and takes the rest of the height.
  result->set_vexpand(true);
  body->pack_start(*result, true, true);
  // The tour state is read once, while the page is being built, so a later change does not alter
  // the list. Outside the tour the list is empty and the page appears without a highlighted
  // target.
  auto* starter = Gtk::make_managed<ProductTourShowcaseStarter>(c, "productTourScore",
                                                                c.read(isProductTourActiveProvider)
                                                                    ? std::vector<std::string>{product_tour_keys::score}
                                                                    : std::vector<std::string>{},
                                                                *body);
  // The starter is packed in place of body, which it already contains.
  pack_start(*starter, true, true);
  show_all();
}

}  // namespace sorvani::app
