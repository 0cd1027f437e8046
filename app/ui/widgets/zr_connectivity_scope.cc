/*
 * Stacks a sliding banner above a page and drives it from the online state. Stream values pass
 * through known() into onOnlineChanged(), which picks a banner, and showBanner() rebuilds the row
 * and reveals or hides it. banner_ records the current choice, so a language change can redraw it
 * and checkOffline() can tell whether the slot is free.
 */
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_connectivity_scope.h"

#include <chrono>
#include <string>

#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {
std::optional<bool> known(const container::AsyncValue<bool>* v) {
  // A stream in error or still loading says nothing about being offline.
  if (!v || v->hasError() || !v->hasValue()) return std::nullopt;
  // The checks above guarantee a value, so the dereference is valid.
  return *v->valueOrNull();
}
}  // namespace

ZrConnectivityScope::ZrConnectivityScope(Gtk::Widget& child, container::Container* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), container_(container) {
  ensureZrStyles();
  set_name("zr-connectivity-scope");
  revealer_.set_name("zr-connectivity-banner");
  revealer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  revealer_.set_transition_duration(250);
  revealer_.set_reveal_child(false);
  // A box paints its own background and passes height-for-width on (a wrapped text).
  barRow_.get_accessible()->set_role(Atk::ROLE_ALERT);  // announced when it appears
  revealer_.add(barRow_);
  pack_start(revealer_, Gtk::PACK_SHRINK);
  pack_start(child, true, true);
  child.set_vexpand(true);
  show_all_children();
  // The container may be null; the scope then listens to nothing and checkOffline() has no effect.
  if (container_) {
    onlineSub_ = container_->listen(
        isOnlineProvider, [this](const container::AsyncValue<bool>* prev, const container::AsyncValue<bool>& next) {
          onOnlineChanged(known(prev), known(&next));
        });
  }
  // Showing the current banner again rebuilds its text in the new language. With no banner it only
  // clears and hides the row again.
  langSub_ = onZrLanguageChanged([this] { showBanner(banner_); });
  checkOffline();
}

// The pending timer callback uses this object, so it must not fire after destruction.
ZrConnectivityScope::~ZrConnectivityScope() { backOnlineTimer_.cancel(); }

void ZrConnectivityScope::checkOffline() {
  // Also offline when the app started without a connection, before any change.
  if (banner_ == Banner::none && container_ && container_->read(isOfflineProvider)) showBanner(Banner::offline);
}

// Offline shows at once; a change from offline to online shows the notice for 3000 ms. An unknown
// new value changes nothing by itself, and an online value after an unknown one starts no notice.
void ZrConnectivityScope::onOnlineChanged(std::optional<bool> previous, std::optional<bool> next) {
  if (next == false) {
    // Without this, a timer left from a recent "back online" notice would hide the offline banner
    // when it fires.
    backOnlineTimer_.cancel();
    showBanner(Banner::offline);
  } else if (next == true && previous == false) {
    showBanner(Banner::backOnline);
    backOnlineTimer_.once(std::chrono::milliseconds(kBackOnlineMs), [this] { showBanner(Banner::none); });
  }
  // Acts only while no banner is shown, so it cannot replace the notice just started.
  checkOffline();
}

void ZrConnectivityScope::showBanner(Banner b) {
  banner_ = b;
  clearBox(barRow_);
  auto ctx = barRow_.get_style_context();
  // Both classes go first, because a direct switch from offline to online would otherwise leave
  // the row with both styles.
  ctx->remove_class("zr-banner-offline");
  ctx->remove_class("zr-banner-online");
  if (b == Banner::none) {
    revealer_.set_reveal_child(false);
    return;
  }
  bool offline = b == Banner::offline;
  ctx->add_class(offline ? "zr-banner-offline" : "zr-banner-online");
  auto scheme = zrColorsOf(*this);
  // The icon is given its colour directly: the theme's for offline, and fixed white for the online
  // banner, whose green is the same in every theme.
  Color fg = offline ? scheme.onSecondary : Color::white();
  auto* icon = Gtk::make_managed<ZrIconGlyph>(offline ? "zr-cloud-off-symbolic" : "zr-cloud-done-symbolic", 20, fg);
  icon->set_valign(Gtk::ALIGN_CENTER);
  barRow_.pack_start(*icon, Gtk::PACK_SHRINK);
  std::string text = zrText(offline ? "connectivityOfflineBanner" : "connectivityBackOnlineBanner");
  auto* label = zrLabel(text, {"zr-banner-text"});
  label->set_xalign(0);
  label->set_line_wrap(true);
  label->set_name(offline ? "zr-banner-offline-text" : "zr-banner-online-text");
  barRow_.pack_start(*label, true, true);
  // The alert role sits on the row, so the row itself needs the text as its name.
  barRow_.get_accessible()->set_name(text);
  barRow_.show_all();
  revealer_.set_reveal_child(true);
}

}  // namespace sorvani::app
