#include "app/ui/widgets/app_page_frame.h"

#include <algorithm>

#include "app/ui/widgets/analytics_consent_banner.h"
#include "app/ui/widgets/zr_connectivity_scope.h"
#include "app/ui/widgets/zr_focus_order.h"

namespace sorvani::app {

namespace {
// Tab goes through the page first and then the banner over it, and Shift+Tab the other way.
// Left to GTK's own order, which sorts an overlay's children by where they lie, the round
// missed controls of the page under the banner.
class PageFrameOverlay : public Gtk::Overlay {
 public:
  void setOrder(Gtk::Widget& page, Gtk::Widget& banner) {
    page_ = &page;
    banner_ = &banner;
    signal_get_child_position().connect(sigc::mem_fun(*this, &PageFrameOverlay::placeBanner), false);
  }

 protected:
  bool on_focus(Gtk::DirectionType direction) override {
    if ((direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) || !page_ || !banner_)
      return Gtk::Overlay::on_focus(direction);
    return zrMoveFocusInOrder(*this, {page_, banner_}, direction);
  }

 private:
  // The banner takes the height it needs at the page's full width, at the bottom. Left to
  // the overlay, it is measured at its natural width, where the wrapped explanation is
  // narrower and taller than drawn: the panel's input area then reached up over the page's
  // own bottom controls.
  bool placeBanner(Gtk::Widget* child, Gdk::Rectangle& where) {
    if (child != banner_ || !page_) return false;
    const auto page = page_->get_allocation();
    int minimum = 0, natural = 0;
    banner_->get_preferred_height_for_width(page.get_width(), minimum, natural);
    const int height = std::min(std::max(minimum, natural), page.get_height());
    // The overlay places its children in its own coordinates, the page's allocation is the
    // window's: below the connectivity bar the two differ by the bar's height.
    const auto self = get_allocation();
    where = Gdk::Rectangle(page.get_x() - self.get_x(), page.get_y() - self.get_y() + page.get_height() - height,
                           page.get_width(), height);
    return true;
  }

  Gtk::Widget* page_ = nullptr;
  Gtk::Widget* banner_ = nullptr;
};
}  // namespace

Gtk::Widget* buildAppPageFrame(Gtk::Widget& page, container::Container* container) {
  auto* stack = Gtk::make_managed<PageFrameOverlay>();
  stack->add(page);
  auto* consent = Gtk::make_managed<AnalyticsConsentBanner>(container);
  stack->add_overlay(*consent);
  stack->set_overlay_pass_through(*consent, false);
  stack->setOrder(page, *consent);
  stack->show();
  page.show();
  auto* scope = Gtk::make_managed<ZrConnectivityScope>(*stack, container);
  scope->show();
  return scope;
}

}  // namespace sorvani::app
