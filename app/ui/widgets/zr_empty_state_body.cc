/*
 * Builds a centred column of icon, message and optional retry button for a page with nothing to
 * show. The constructor does all the work: the reason selects icon, text and colour once, and
 * nothing here updates them later.
 */
#include "app/ui/widgets/zr_empty_state_body.h"

#include <string>
#include <utility>

#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ZrEmptyStateBody::ZrEmptyStateBody(EmptyStateReason reason, std::function<void()> onRetry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), reason_(reason) {
  ensureZrStyles();
  set_name("zr-empty-state-body");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  set_margin_start(24);
  set_margin_end(24);
  auto scheme = zrColorsOf(*this);
  // These defaults serve noData; the two failure reasons below replace all three values together.
  const char* icon = "zr-inbox-symbolic";
  const char* key = "emptyStateNoData";
  Color color = scheme.onSurfaceVariant;
  if (reason == EmptyStateReason::noConnection) {
    icon = "zr-wifi-off-symbolic";
    key = "emptyStateNoConnection";
    color = scheme.error;
  } else if (reason == EmptyStateReason::loadFailed) {
    icon = "zr-error-outline-symbolic";
    key = "emptyStateLoadFailed";
    color = scheme.error;
  }
  pack_start(*Gtk::make_managed<ZrIconGlyph>(icon, 60, color), Gtk::PACK_SHRINK);
  std::string text = zrText(key);
  auto* label = zrLabel(text, {"zr-body-large", reason == EmptyStateReason::noData ? "zr-muted" : "zr-error-text"});
  label->set_name("zr-empty-state-text");
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_line_wrap(true);
  label->set_max_width_chars(40);
  label->set_margin_top(16);
  pack_start(*label, Gtk::PACK_SHRINK);
  // Screen readers get the same words as the label, as the name of the whole box.
  get_accessible()->set_name(text);
  // With an empty function no button is built and retry_ stays null, so callers of retryButton()
  // must expect null.
  if (onRetry) {
    ZrPrimaryButtonProps props;
    props.label = zrText("emptyStateRetry");
    props.onPressed = std::move(onRetry);
    auto* b = Gtk::make_managed<ZrPrimaryButton>(props);
    b->set_name("zr-empty-state-retry");
    b->set_margin_top(16);
    pack_start(*b, Gtk::PACK_SHRINK);
    retry_ = b;
  }
  show_all_children();
}

}  // namespace sorvani::app
