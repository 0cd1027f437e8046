/*
 * Shows one e-mail as a single card: subject, sender, receiver, date and a body that opens and
 * closes. There is no update(); the constructor builds the card once, and afterwards only the
 * expand button changes it.
 */
#include "app/features/reading/presentation/reading_teil2_source_pane.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

ReadingTeil2SourcePane::ReadingTeil2SourcePane(ReadingTeil2 teil) : teil_(std::move(teil)) { build(); }

void ReadingTeil2SourcePane::fill(Gtk::Box& column) {
  const auto& t = l10n();
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  body->pack_start(*wrapLabel(teil_.subject, {"reading-mail-subject"}), false, false);
  auto* from = wrapLabel(t.text("readingSenderPrefix") + ": " + teil_.sender);
  from->set_margin_top(8);
  body->pack_start(*from, false, false);
  body->pack_start(*wrapLabel(t.text("readingReceiverPrefix") + ": " + teil_.receiver), false, false);
  body->pack_start(*wrapLabel(t.text("readingDatePrefix") + ": " + teil_.date), false, false);
  auto* text = wrapLabel("");
  showText(*text, teil_.displayEmailBody(), expanded_);
  text->set_margin_top(8);
  body->pack_start(*text, false, false);
  body->set_margin_top(4);
  body->set_margin_bottom(4);
  // Flips the flag first, then redraws body and arrow from it, so the two agree. The button is
  // reached through expand_, which is set just after this handler is created and before a click
  // can arrive.
  auto* expand = expandButton("mail", expanded_, [this, text] {
    expanded_ = !expanded_;
    showText(*text, teil_.displayEmailBody(), expanded_);
    if (expand_) showExpanded(*expand_, expanded_);
  });
  expand_ = expand;
  // Replaces the centring from expandButton(), so the arrow stays at the top of the card however
  // long the open body grows.
  expand->set_valign(Gtk::ALIGN_START);
  expand->set_margin_top(8);
  column.pack_start(*card("mail", body, {}, false, {expand}), false, false);
}

}  // namespace sorvani::app
