/*
 * Adds the pages of the home area to the shared page registry. Each entry holds a factory that
 * makes a managed page when it is called, so registering builds no widgets.
 */
#include "app/features/home/home_feature.h"

#include <gtkmm.h>

#include "app/ui/router/page_registry.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/home/presentation/prep_tips_list_page.h"
#include "app/features/home/presentation/prep_tip_detail_page.h"
#include "app/features/home/presentation/ueben_hub_page.h"

namespace sorvani::app {

void registerHomeFeature(container::Container& container) {
  // The factories capture this raw pointer, so the container must outlive their last call.
  auto* c = &container;
  auto& reg = PageRegistry::instance();
  reg.add("home", {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<HomePage>(*c); }, {}, {}});
  reg.add("prepTipsList",
          {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<PrepTipsListPage>(*c); }, {}, {}});
  reg.add("prepTips", {[c](const PageArgs& a) -> Gtk::Widget* {
                         long long teil = a.number("teil");
                         // The range check comes before the narrowing cast and maps what falls
                         // outside to 0: 3 stays 3, while -1 and 1000001 both give 0.
                         int part = teil > 0 && teil <= 1000000 ? static_cast<int>(teil) : 0;
                         return Gtk::make_managed<PrepTipDetailPage>(*c, a.text("skill"), part);
                       },
                       {},
                       {}});
  reg.add("ueben", {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<UebenHubPage>(*c); }, {}, {}});
}

}  // namespace sorvani::app
