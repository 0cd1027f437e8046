/*
 * Fills a page with a back bar and a centred icon, heading, text and button, for either the
 * grammar exam or the vocabulary track. The kind passed to the constructor selects the name,
 * texts, icon and back route; nothing changes afterwards.
 */
#include "app/features/grammar_daily/presentation/grammar_stub_page.h"

#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

GrammarStubPage::GrammarStubPage(Kind kind) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureGrammarStyles();
  const bool grammar = kind == Kind::grammarExam;
  set_name(grammar ? "grammar-exam-stub" : "vocab-stub");
  zrAddClasses(*this, {"zr-page"});
  // Both the bar's arrow and the button below use this route. It points to a string literal, so
  // the handlers can keep the bare pointer after the constructor returns.
  const char* backRoute = grammar ? "grammarDaily" : "enrich";
  pack_start(*grammarTopBar([backRoute] { grammarGo(backRoute); },
                            grammar ? grammarText("grammarTrackQcmTitle") : grammarText("enrichVocabTitle"),
                            "grammar-stub-bar"),
             false, false);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_margin_start(24);
  box->set_margin_end(24);
  ZrIconProps icon;
  icon.icon = grammar ? "zr-spellcheck-symbolic" : "zr-book-open-symbolic";
  icon.size = 48;
  icon.color = zrDefaultColors().primary;
  box->pack_start(*Gtk::make_managed<ZrIcon>(icon), false, false);
  box->pack_start(*zrLabel(grammarText("grammarStubHeading"), {"zr-title-large", "grammar-stub-heading"}), false,
                  false);
  auto* text =
      zrLabel(grammar ? grammarText("grammarStubGrammarText") : grammarText("grammarStubVocabText"), {"zr-muted"});
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  // Caps the natural width at 48 characters, so the wrapped text forms a compact block instead of
  // one long line.
  text->set_max_width_chars(48);
  box->pack_start(*text, false, false);
  ZrSecondaryButtonProps b;
  b.label = grammarText("grammarStubBack");
  b.onPressed = [backRoute] { grammarGo(backRoute); };
  b.shrinkWrap = true;
  auto* button = Gtk::make_managed<ZrSecondaryButton>(b);
  button->set_halign(Gtk::ALIGN_CENTER);
  box->pack_start(*button, false, false);
  // The box gets all the space under the bar, and its centre alignment places the content in the
  // middle of it.
  pack_start(*box, true, true);
  show_all();
}

}  // namespace sorvani::app
