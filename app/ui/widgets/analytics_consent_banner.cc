/*
 * Shows a consent panel at the bottom of the window while the stored answer is known to be absent.
 * Consent and language changes both lead to render, which rebuilds the panel from scratch or hides
 * the widget. Each size allocation passes the height to publishCover, which writes it to
 * consentBannerCoverProvider from an idle callback so that pages can make room. The buttons only
 * start the notifier's task; the panel goes when the provider's new state arrives through the
 * listener.
 */
#include "app/ui/widgets/analytics_consent_banner.h"

#include "app/foundation/analytics/analytics_providers.h"
#include "app/ui/widgets/zr_focus_order.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/zr_tertiary_button.h"

namespace sorvani::app {

const container::StateProvider<int> consentBannerCoverProvider([](const container::Ref&) { return 0; },
                                                               container::Options{"consentBannerCoverProvider"});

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
  // Draws the state that already holds, without waiting for either subscription to fire.
  render();
}

AnalyticsConsentBanner::~AnalyticsConsentBanner() = default;

void AnalyticsConsentBanner::render() {
  bool show = false;
  // Without a container show stays false, so the panel never appears and its buttons have nothing
  // to record.
  if (container_) {
    const auto& state = container_->read(analyticsConsentProvider);
    // Shown only once the stored consent is known to be absent.
    show = !state.isLoading() && state.hasValue() && !state.valueOrNull()->has_value();
  }
  // A Gtk::Bin holds one child, so the old panel goes before a new one is added. Building anew
  // also picks up the texts of the current language.
  if (auto* old = get_child()) {
    remove();
    delete old;
  }
  // Set before hide or show, because on_size_allocate reads it to choose between the real height
  // and 0.
  shown_ = show;
  if (!show) {
    hide();
    // A hidden widget gets no new allocation, so the 0 has to be published from here.
    publishCover(0);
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
  // show_all does nothing on a widget with no_show_all set, so the panel is shown with its
  // children and the banner by a plain show.
  panel->show_all();
  Gtk::Widget::show();
}

void AnalyticsConsentBanner::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Bin::on_size_allocate(allocation);
  publishCover(shown_ ? allocation.get_height() : 0);
}

// An unchanged height stops here and queues nothing. The callback reads cover_ when it runs, not
// the height it was queued for: after 120 and then 140 in one pass, both callbacks see 140.
void AnalyticsConsentBanner::publishCover(int height) {
  if (!container_ || height == cover_) return;
  cover_ = height;
  // Told after this layout pass: the page that makes room lays itself out anew. Before the next
  // frame's layout and paint: at the default idle priority a window that animates on a busy
  // machine (the slides) paints frame after frame and the page kept its buttons under the panel.
  Glib::signal_idle().connect_once(
      [this, alive = alive_.token()] {
        // The idle callback can outlive the banner, so the token is tested before any member is
        // touched.
        if (!alive) return;
        auto& state = container_->read(consentBannerCoverProvider.notifier());
        if (state.state() != cover_) state.set(cover_);
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void AnalyticsConsentBanner::accept() {
  if (!container_) return;
  async::spawn(container_->read(analyticsConsentProvider.notifier()).accept(), "analytics consent");
}

void AnalyticsConsentBanner::decline() {
  if (!container_) return;
  async::spawn(container_->read(analyticsConsentProvider.notifier()).decline(), "analytics consent");
}

}  // namespace sorvani::app
