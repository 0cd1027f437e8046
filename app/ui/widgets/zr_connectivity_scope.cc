#include "app/ui/widgets/zr_connectivity_scope.h"

#include <cmath>
#include <utility>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/connectivity/connectivity_providers.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_tertiary_button.h"
#include "app/ui/widgets/zr_focus_order.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {
std::optional<bool> known(const container::AsyncValue<bool>* v) {
  // A stream in error or still loading says nothing about being offline.
  if (!v || v->hasError() || !v->hasValue()) return std::nullopt;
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
  if (container_) {
    onlineSub_ = container_->listen(
        isOnlineProvider, [this](const container::AsyncValue<bool>* prev, const container::AsyncValue<bool>& next) {
          onOnlineChanged(known(prev), known(&next));
        });
  }
  langSub_ = onZrLanguageChanged([this] { showBanner(banner_); });
  checkOffline();
}

ZrConnectivityScope::~ZrConnectivityScope() { backOnlineTimer_.cancel(); }

void ZrConnectivityScope::checkOffline() {
  // Also offline when the app started without a connection, before any change.
  if (banner_ == Banner::none && container_ && container_->read(isOfflineProvider)) showBanner(Banner::offline);
}

void ZrConnectivityScope::onOnlineChanged(std::optional<bool> previous, std::optional<bool> next) {
  if (next == false) {
    backOnlineTimer_.cancel();
    showBanner(Banner::offline);
  } else if (next == true && previous == false) {
    showBanner(Banner::backOnline);
    backOnlineTimer_.once(std::chrono::milliseconds(kBackOnlineMs), [this] { showBanner(Banner::none); });
  }
  checkOffline();
}

void ZrConnectivityScope::showBanner(Banner b) {
  banner_ = b;
  for (auto* w : barRow_.get_children()) {
    barRow_.remove(*w);
    delete w;
  }
  auto ctx = barRow_.get_style_context();
  ctx->remove_class("zr-banner-offline");
  ctx->remove_class("zr-banner-online");
  if (b == Banner::none) {
    revealer_.set_reveal_child(false);
    return;
  }
  bool offline = b == Banner::offline;
  ctx->add_class(offline ? "zr-banner-offline" : "zr-banner-online");
  auto scheme = zrColorsOf(*this);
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
  barRow_.get_accessible()->set_name(text);
  barRow_.show_all();
  revealer_.set_reveal_child(true);
}

// ---------------------------------------------------------------------------------------

AnalyticsConsentBanner::AnalyticsConsentBanner(container::Container* container) : container_(container) {
  ensureZrStyles();
  set_name("zr-consent-banner");
  set_no_show_all(true);  // visible only while it has a panel
  set_valign(Gtk::ALIGN_END);
  set_halign(Gtk::ALIGN_FILL);
  if (container_) {
    consentSub_ = container_->listen(analyticsConsentProvider,
                                     [this](const container::AsyncValue<std::optional<bool>>*,
                                            const container::AsyncValue<std::optional<bool>>&) { render(); });
  }
  langSub_ = onZrLanguageChanged([this] { render(); });
  render();
}

AnalyticsConsentBanner::~AnalyticsConsentBanner() = default;

void AnalyticsConsentBanner::render() {
  bool show = false;
  if (container_) {
    const auto& state = container_->read(analyticsConsentProvider);
    // Shown only once the stored consent is known to be absent.
    show = !state.isLoading() && state.hasValue() && !state.valueOrNull()->has_value();
  }
  if (auto* old = get_child()) {
    remove();
    delete old;
  }
  shown_ = show;
  if (!show) {
    hide();
    return;
  }
  const auto& l10n = zrL10n();
  auto* panel = Gtk::make_managed<Gtk::EventBox>();
  panel->set_name("zr-consent-panel");
  zrAddClasses(*panel, {"zr-consent-panel"});
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  col->set_margin_start(8);
  col->set_margin_end(8);
  col->set_margin_top(8);
  col->set_margin_bottom(8);
  auto* title = zrLabel(l10n.text("consentTitle"), {"zr-title-medium"});
  title->set_xalign(0);
  title->set_line_wrap(true);
  col->pack_start(*title, Gtk::PACK_SHRINK);
  auto* body = zrLabel(l10n.text("consentExplanation"), {"zr-body-medium"});
  body->set_xalign(0);
  body->set_line_wrap(true);
  body->set_margin_top(4);
  col->pack_start(*body, Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps acceptProps;
  acceptProps.label = l10n.text("consentAccept");
  acceptProps.onPressed = [this] { accept(); };
  acceptProps.width = INFINITY;
  auto* acceptButton = Gtk::make_managed<ZrPrimaryButton>(acceptProps);
  acceptButton->set_name("zr-consent-accept");
  acceptButton->set_margin_top(8);
  col->pack_start(*acceptButton, Gtk::PACK_SHRINK);
  ZrTertiaryButtonProps declineProps;
  declineProps.label = l10n.text("consentDecline");
  declineProps.onPressed = [this] { decline(); };
  auto* declineButton = Gtk::make_managed<ZrTertiaryButton>(declineProps);
  declineButton->set_name("zr-consent-decline");
  declineButton->set_margin_top(4);
  col->pack_start(*declineButton, Gtk::PACK_SHRINK);
  panel->add(*col);
  panel->get_accessible()->set_name(l10n.text("consentTitle"));
  add(*panel);
  panel->show_all();
  Gtk::Widget::show();
}

void AnalyticsConsentBanner::accept() {
  if (!container_) return;
  async::spawn(container_->read(analyticsConsentProvider.notifier()).accept(), "analytics consent");
}

void AnalyticsConsentBanner::decline() {
  if (!container_) return;
  async::spawn(container_->read(analyticsConsentProvider.notifier()).decline(), "analytics consent");
}

namespace {
// Tab goes through the page first and then the banner over it, and Shift+Tab the other way.
// Left to GTK's own order, which sorts an overlay's children by where they lie, the round
// missed controls of the page under the banner.
class PageFrameOverlay : public Gtk::Overlay {
 public:
  void setOrder(Gtk::Widget& page, Gtk::Widget& banner) {
    page_ = &page;
    banner_ = &banner;
  }

 protected:
  bool on_focus(Gtk::DirectionType direction) override {
    if ((direction != Gtk::DIR_TAB_FORWARD && direction != Gtk::DIR_TAB_BACKWARD) || !page_ || !banner_)
      return Gtk::Overlay::on_focus(direction);
    return zrMoveFocusInOrder(*this, {page_, banner_}, direction);
  }

 private:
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
