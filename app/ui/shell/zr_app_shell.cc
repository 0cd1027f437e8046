/*
 * Frames the router's branch content with navigation and moves the same widgets between three
 * layouts as the width changes. The constructor builds the bars, scrim and sidebar once, fills in
 * the items, subscribes to language, theme, route and back events, and applies a first form. Later
 * allocations schedule applyForm on an idle turn, which unparents the parts and packs those the
 * new form needs. Route changes reach both bars through updateHighlight, and a tap in the bottom
 * bar reaches the router through onNavTap. Positions in items_ and barItems_ must match, as one
 * index serves both.
 */
#include "app/ui/shell/zr_app_shell.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/models/logging/log.h"
#include "app/storage/session/app_container.h"
#include "app/storage/session/session_events.h"
#include "app/ui/shell/shell_services.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// Does nothing for a widget without a parent, so callers need not know which form is in place.
void detach(Gtk::Widget& w) {
  if (auto* p = w.get_parent()) {
    if (auto* c = dynamic_cast<Gtk::Container*>(p)) c->remove(w);
  }
}

}  // namespace

ZrAppShell::ZrAppShell(router::StatefulNavigationShell& nav, container::Container* container)
    : nav_(nav), container_(container) {
  ensureZrStyles();
  set_name("zr-app-shell");
  add(overlay_);
  overlay_.add(column_);
  column_.set_hexpand(true);
  column_.set_vexpand(true);

  // Top bar of the overlay form: only the menu button.
  zrAddClasses(topBar_, {"zr-top-bar"});
  topBar_.set_name("zr-shell-top-bar");
  menuButton_.set_name("zr-shell-menu-button");
  zrAddClasses(menuButton_, {"zr-flat", "zr-icon-button"});
  auto* menuGlyph = Gtk::make_managed<ZrIconGlyph>("zr-menu-symbolic", 24);
  menuGlyph->set_margin_start(8);
  menuGlyph->set_margin_end(8);
  menuGlyph->set_margin_top(8);
  menuGlyph->set_margin_bottom(8);
  menuButton_.add(*menuGlyph);
  menuButton_.set_margin_start(4);
  menuButton_.set_margin_top(4);
  menuButton_.set_margin_bottom(4);
  menuButton_.signal_clicked().connect([this] { setSidebarOpen(!open_); });
  topBar_.pack_start(menuButton_, Gtk::PACK_SHRINK);

  zrAddClasses(bottomBar_, {"zr-bottom-bar"});
  bottomBar_.set_name("zr-shell-bottom-bar");
  bottomBar_.set_size_request(-1, 60);
  bottomBar_.set_homogeneous(true);

  scrim_.set_name("zr-shell-scrim");
  zrAddClasses(scrim_, {"zr-scrim"});
  scrim_.set_visible_window(true);
  scrim_.add_events(Gdk::BUTTON_PRESS_MASK);
  scrim_.signal_button_press_event().connect([this](GdkEventButton*) {
    setSidebarOpen(false);
    return true;
  });
  // A show_all on a parent must not reveal the scrim; its visibility follows open_.
  scrim_.set_no_show_all(true);

  // Not a managed widget: it is without a parent in the bottom-bar form and has to survive that,
  // so sidebarOwner_ holds it.
  auto* sidebar = new ZrSidebar(nav_, container_);
  sidebarOwner_.reset(sidebar);
  sidebar_ = sidebar;
  sidebar_->show_all();

  // Needs sidebar_ in place, because it ends in updateHighlight, which hands the items to the
  // sidebar.
  rebuildItems();
  langSub_ = onZrLanguageChanged([this] { rebuildItems(); });
  themeSub_ = AppScope::instance().onThemeChanged([this] {
    zrForgetColors();
    // The glyph colours are set from code, so they must be set again even though the highlighted
    // index is unchanged; clearing the flag gets past the early return in updateHighlight.
    sidebarSynced_ = false;
    updateHighlight();
  });
  navSub_ = nav_.listen([this] { updateHighlight(); });
  // While the overlay sidebar is open the back action only closes it.
  backSub_ = nav_.router().addBackHandler([this] {
    if (form_ == ShellForm::overlaySidebar && open_) {
      setSidebarOpen(false);
      return true;
    }
    return false;
  });
  // The scrim is shown exactly while the overlay sidebar is open: Escape closes it then.
  zrOnCommand(scrim_, ZrCommand::closeSheet, [this] { setSidebarOpen(false); });

  // The shell has no allocation of its own yet, so the window's width stands in; on_size_allocate
  // corrects the form later if the shell's share differs.
  applyForm(shellFormForWidth(zrWindowWidth(*this), zrWindowWidth(*this)));
  overlay_.show();
  column_.show();
}

ZrAppShell::~ZrAppShell() {
  // The idle callback captures this, so it must not run after destruction. Killing the liveness
  // does the same for an onNavTap still waiting on its tab event.
  pendingForm_.disconnect();
  liveness_.kill();
  // The branch content belongs to the router view: hand it back untouched.
  detach(nav_.content());
  detach(*sidebar_);
}

void ZrAppShell::rebuildItems() {
  const auto& l10n = zrL10n();
  items_ = buildDesktopShellNavItems(l10n);
  menuButton_.set_tooltip_text(l10n.text("shellMenuTooltip"));
  menuButton_.get_accessible()->set_name(l10n.text("shellMenuTooltip"));
  for (auto* b : barItems_) {
    // gtkmm does not free a managed widget that is removed from its container, so the old button
    // is deleted by hand.
    bottomBar_.remove(*b);
    delete b;
  }
  barItems_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name("zr-shell-bar-item-" + std::to_string(i));
    zrAddClasses(*b, {"zr-flat"});
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    col->set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::make_managed<ZrIconGlyph>(item.icon, 20);
    col->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* label = zrLabel(item.label, {"zr-nav-item-label"});
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_max_width_chars(12);
    label->set_lines(1);
    // One line, scaled down when the item's share of a narrow bar is too small for it, so
    // that the label stays whole. The item lays out by its own allocated width: the scale is
    // set on an idle turn (never inside an allocation) and only when it changes.
    b->signal_size_allocate().connect([label](Gtk::Allocation& a) {
      const int room = a.get_width();
      // track_obj drops the callback if the label is destroyed before the idle turn, as happens
      // when a language change rebuilds the items.
      Glib::signal_idle().connect_once(sigc::track_obj(
          [label, room] {
            int w = 0, h = 0;
            // A fresh layout carries none of the label's attributes, so w is the unscaled width
            // and repeated runs do not compound the scale. With room 60 and w 80 the scale is 56 /
            // 80 = 0.7; it never drops below 0.5.
            label->create_pango_layout(label->get_text())->get_pixel_size(w, h);
            const double scale = w > room - 4 && w > 0 ? std::max(0.5, double(room - 4) / w) : 1.0;
            const double was =
                label->get_data("zr-nav-scale") ? *static_cast<double*>(label->get_data("zr-nav-scale")) : 1.0;
            // Setting attributes can cause another allocation and so another run; stopping at an
            // equal scale ends that cycle.
            if (std::abs(scale - was) < 0.01) return;
            auto* kept = new double(scale);
            // The destroy function frees the previous value when a new one replaces it, and the
            // last one with the label.
            label->set_data("zr-nav-scale", kept, [](void* p) { delete static_cast<double*>(p); });
            Pango::AttrList attrs;
            auto attr = Pango::Attribute::create_attr_scale(scale);
            attrs.insert(attr);
            label->set_attributes(attrs);
          },
          *label));
    });
    col->pack_start(*label, Gtk::PACK_SHRINK);
    b->add(*col);
    b->set_tooltip_text(item.label);
    b->get_accessible()->set_name(item.label);
    b->signal_clicked().connect([this, i] { async::spawn(onNavTap(static_cast<int>(i)), "shell tab"); });
    bottomBar_.pack_start(*b, true, true);
    barItems_.push_back(b);
  }
  bottomBar_.show_all();
  // The new buttons carry no highlight yet, so the pass must run even when the index is the same.
  sidebarSynced_ = false;
  updateHighlight();
}

// Route events that leave the index unchanged stop early, unless sidebarSynced_ was cleared
// because the items or colours are new.
void ZrAppShell::updateHighlight() {
  int now = shellHighlightedItemIndex(items_, nav_.state().path);
  bool same = now == highlighted_ && sidebarSynced_;
  highlighted_ = now;
  if (same) return;
  sidebarSynced_ = true;
  auto scheme = zrColorsOf(*this);
  for (std::size_t i = 0; i < barItems_.size(); ++i) {
    bool on = static_cast<int>(i) == highlighted_;
    auto* col = dynamic_cast<Gtk::Box*>(barItems_[i]->get_child());
    if (!col) continue;
    auto children = col->get_children();
    // Relies on the packing order in rebuildItems: glyph first, label second.
    if (children.size() >= 2) {
      if (auto* g = dynamic_cast<ZrIconGlyph*>(children[0])) g->setColor(on ? scheme.primary : scheme.onSurfaceVariant);
      auto ctx = children[1]->get_style_context();
      if (on) ctx->add_class("zr-selected");
      else ctx->remove_class("zr-selected");
    }
    // Passing false adds the flag to those already set, so hover or focus states are kept.
    if (on) barItems_[i]->set_state_flags(Gtk::STATE_FLAG_SELECTED, false);
    else barItems_[i]->unset_state_flags(Gtk::STATE_FLAG_SELECTED);
  }
  sidebar_->setItems(items_, highlighted_);
}

Gtk::Button* ZrAppShell::bottomBarItem(int index) {
  if (index < 0 || index >= static_cast<int>(barItems_.size())) return nullptr;
  return barItems_[index];
}

// Records the tab event, then switches the branch; a failed recording does not stop the switch.
// The item, callable and container are copied first because a language change during the wait may
// replace items_, and the shell itself may be gone.
async::Task<void> ZrAppShell::onNavTap(int itemIndex) {
  if (itemIndex < 0 || itemIndex >= static_cast<int>(items_.size())) co_return;
  auto alive = liveness_.token();
  ShellNavItem item = items_[itemIndex];
  auto logTab = shellServicesOf(container_).logTabSelected;
  container::Container* c = container_;
  try {
    if (logTab) {
      co_await logTab(c, item.label);
    } else if (c) {
      auto service = c->read(analyticsServiceProvider);
      if (service) co_await service->logTabSelected(item.label);
    }
  } catch (...) {
    log::swallowed("shell", "recording the tab event");
  }
  // Checked before nav_ is touched, as this may have been destroyed during the wait.
  if (!alive) co_return;
  nav_.goBranch(item.branch);
}

// Outside the overlay form this forces open_ to false and leaves visibility alone, since the fixed
// sidebar must stay shown. In the overlay form, focus moves to the highlighted item on opening and
// back to the menu button on closing.
void ZrAppShell::setSidebarOpen(bool open) {
  if (form_ != ShellForm::overlaySidebar) open = false;
  open_ = open;
  if (form_ != ShellForm::overlaySidebar) return;
  scrim_.set_visible(open_);
  sidebar_->set_visible(open_);
  if (open_) {
    if (auto* first = sidebar_->item(highlighted_)) first->grab_focus();
  } else if (menuButton_.get_realized()) {
    menuButton_.grab_focus();
  }
}

// GTK refuses to pack a widget that still has a parent, so every movable part is freed before
// applyForm packs again.
void ZrAppShell::detachAll() {
  detach(nav_.content());
  detach(*sidebar_);
  detach(topBar_);
  detach(bottomBar_);
  detach(row_);
  detach(scrim_);
}

void ZrAppShell::applyForm(ShellForm form) {
  // formApplied_ keeps the first call from taking the initial form_ for a layout that was really
  // in place. Leaving the overlay closes the sidebar, so a later return starts closed.
  bool leavingOverlay = formApplied_ && form_ == ShellForm::overlaySidebar && form != ShellForm::overlaySidebar;
  form_ = form;
  formApplied_ = true;
  if (leavingOverlay) open_ = false;
  // Moving the parts drops the keyboard focus; the control that had it gets it back.
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // The reference keeps the focused widget alive while its ancestors are moved; it is released at
  // the end.
  GtkWidget* focused = window && window->get_focus() ? GTK_WIDGET(g_object_ref(window->get_focus()->gobj())) : nullptr;
  detachAll();
  Gtk::Widget& content = nav_.content();
  content.set_hexpand(true);
  content.set_vexpand(true);
  sidebar_->setCloseAction(nullptr);
  switch (form) {
    case ShellForm::bottomBar:
      column_.pack_start(content, true, true);
      column_.pack_start(bottomBar_, Gtk::PACK_SHRINK);
      bottomBar_.show();
      break;
    case ShellForm::overlaySidebar:
      column_.pack_start(topBar_, Gtk::PACK_SHRINK);
      column_.pack_start(content, true, true);
      topBar_.show_all();
      // Overlays stack in the order they are added, so the scrim goes in first and the sidebar
      // lies above it.
      overlay_.add_overlay(scrim_);
      sidebar_->set_halign(Gtk::ALIGN_START);
      sidebar_->set_valign(Gtk::ALIGN_FILL);
      sidebar_->get_style_context()->add_class("zr-sidebar-overlay");
      overlay_.add_overlay(*sidebar_);
      sidebar_->setCloseAction([this] { setSidebarOpen(false); });
      scrim_.set_visible(open_);
      sidebar_->set_visible(open_);
      break;
    case ShellForm::fixedSidebar:
      sidebar_->get_style_context()->remove_class("zr-sidebar-overlay");
      sidebar_->set_halign(Gtk::ALIGN_FILL);
      row_.pack_start(*sidebar_, Gtk::PACK_SHRINK);
      row_.pack_start(content, true, true);
      column_.pack_start(row_, true, true);
      sidebar_->show();
      row_.show();
      break;
  }
  content.show();
  if (focused) {
    // A widget in a part the new form leaves out, such as a sidebar item after a switch to the
    // bottom bar, is no longer below the shell and gets no focus.
    if (gtk_widget_is_ancestor(focused, GTK_WIDGET(gobj())) && gtk_widget_is_visible(focused) &&
        gtk_widget_is_sensitive(focused))
      gtk_widget_grab_focus(focused);
    g_object_unref(focused);
  }
}

void ZrAppShell::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Bin::on_size_allocate(allocation);
  double width = allocation.get_width();
  double screen = zrWindowWidth(*this);
  ShellForm wanted = shellFormForWidth(width, screen);
  // One pending switch is enough for a run of allocations during a resize, because the callback
  // measures again instead of using the width seen here.
  if (wanted == form_ || pendingForm_.connected()) return;
  // The tree cannot change inside a layout pass: switch right after this frame.
  pendingForm_ = Glib::signal_idle().connect(
      [this] {
        ShellForm now = shellFormForWidth(get_allocated_width(), zrWindowWidth(*this));
        // The form may match again by now, for instance when the window was dragged back across
        // the limit.
        if (now != form_) applyForm(now);
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

}  // namespace sorvani::app
