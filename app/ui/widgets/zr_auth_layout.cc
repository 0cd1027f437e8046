/*
 * Holds one form widget and moves it between a split row and a scrolled column, so the same widget
 * outlives each change of layout. applyForm() builds the chosen tree around it. Every allocation
 * passes the form's rectangle to the spotlight and checks whether the other layout is due; the
 * swap itself runs later, from an idle callback.
 */
#include "app/ui/widgets/zr_auth_layout.h"

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/widgets/zr_brand_backdrop.h"
#include "app/ui/widgets/zr_brand_math.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_flex_row.h"
#include "app/ui/widgets/zr_stylesheets.h"
#include "app/ui/widgets/zr_wide_brand_left_panel.h"
#include "app/ui/widgets/zr_window_size.h"

namespace sorvani::app {

ZrAuthLayout::ZrAuthLayout(Gtk::Widget& child) : child_(child) {
  ensureZrStyles();
  set_name("zr-auth-layout");
  child_.reference();  // kept alive while it moves between the two forms
  add(overlay_);
  overlay_.add_overlay(spotlight_);
  overlay_.set_overlay_pass_through(spotlight_, true);
  overlay_.show();
  spotlight_.show();
  // A first choice from the window's size; on_size_allocate() corrects it once the real size is
  // known.
  applyForm(useAuthWideSplitLayout(zrWindowWidth(*this), zrWindowHeight(*this)));
}

ZrAuthLayout::~ZrAuthLayout() {
  // The idle callback captures this, so it must not outlive the layout.
  pending_.disconnect();
  if (auto* p = child_.get_parent()) {
    if (auto* c = dynamic_cast<Gtk::Container*>(p)) c->remove(child_);
  }
  child_.unreference();
}

void ZrAuthLayout::applyForm(bool wide) {
  wide_ = wide;
  applied_ = true;
  // The child leaves its old parent before that tree is deleted: it can have only one parent, and
  // must not go down with the tree.
  if (auto* p = child_.get_parent()) {
    if (auto* c = dynamic_cast<Gtk::Container*>(p)) c->remove(child_);
  }
  if (current_) {
    // Gtk::Bin's remove() without arguments hides the overload that takes a widget, hence the
    // qualified call.
    overlay_.Gtk::Container::remove(*current_);
    delete current_;
    current_ = nullptr;
    pane_ = nullptr;
  }
  if (wide) {
    auto* row = Gtk::make_managed<ZrFlexRow>();
    row->append(*Gtk::make_managed<ZrWideBrandLeftPanel>(), 5);
    pane_ = Gtk::make_managed<ZrAuthSplitRightPane>(&child_);
    row->append(*pane_, 6);
    current_ = row;
  } else {
    auto* stack = brandBackdrop();
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_valign(Gtk::ALIGN_START);
    auto* block = Gtk::make_managed<ZrConstrainedBox>(authBrandBlockWidth(zrWindowWidth(*this)));
    block->set_name("zr-auth-brand-block");
    auto* hero = Gtk::make_managed<ZrOrbitalBrandHero>(1.0, false);
    block->add(*hero);
    block->set_margin_top(8);
    block->set_halign(Gtk::ALIGN_CENTER);
    column->pack_start(*block, Gtk::PACK_SHRINK);
    int pad = static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(*this)));
    child_.set_margin_start(pad);
    child_.set_margin_end(pad);
    column->pack_start(child_, Gtk::PACK_SHRINK);
    scroll->add(*column);
    stack->add_overlay(*scroll);
    current_ = stack;
  }
  // Only the overlay's main child is swapped; the spotlight, added as an overlay child, stays
  // above it.
  overlay_.add(*current_);
  current_->show_all();
  child_.show();
}

void ZrAuthLayout::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Bin::on_size_allocate(a);
  double W = a.get_width(), H = a.get_height();
  spotlight_.setFormRect(wide_ ? authWideFormRect(W, H) : authNarrowFormRect(W, H));
  bool wanted = useAuthWideSplitLayout(W, H);
  // One waiting swap is enough, since the callback reads the size afresh.
  if ((wanted == wide_ && applied_) || pending_.connected()) return;
  // Reparenting here would change the tree while GTK is laying it out. If the window turns wide
  // and back before the callback runs, the second check finds nothing to do.
  pending_ = Glib::signal_idle().connect(
      [this] {
        bool now = useAuthWideSplitLayout(get_allocated_width(), get_allocated_height());
        if (now != wide_) applyForm(now);
        // Runs once; the connection then ends, so a later allocation can schedule another swap.
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

}  // namespace sorvani::app
