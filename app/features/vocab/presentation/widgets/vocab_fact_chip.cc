/*
 * Draws a fact as one ellipsized line of Pango markup, the label muted and the value, if there is
 * one, in bold after it, inside an accent-coloured pill.
 */
#include "app/features/vocab/presentation/widgets/vocab_fact_chip.h"

#include <cmath>

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

VocabFactChip::VocabFactChip(const VocabFact& fact, Color accent, bool compact) {
  set_name("vocab-fact-chip");
  auto scheme = zrDefaultColors();
  std::string markup =
      "<span foreground=\"" + vocabHex(scheme.onSurfaceVariant) + "\">" + vocabEscape(fact.label) + "</span>";
  // A fact without a value, such as the one for separable verbs, shows its label alone. Both texts
  // are escaped because a raw & or < would break the markup.
  if (fact.value) markup += "  <b>" + vocabEscape(shownText(*fact.value)) + "</b>";
  set_markup(markup);
  set_line_wrap(false);
  set_ellipsize(Pango::ELLIPSIZE_END);
  vocabWidgetCss(*this, "border: 1px solid " + vocabHex(accent) +
                            "; border-radius: 999px; padding: " + std::string(compact ? "2px 8px" : "5px 14px") +
                            "; font-size: " + (compact ? "12px" : "14px") + ";");
}

}  // namespace sorvani::app
