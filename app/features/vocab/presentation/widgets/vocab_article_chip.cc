/*
 * Turns an article, an accent colour and a size flag into a styled label whose look comes from a
 * single CSS rule.
 */
#include "app/features/vocab/presentation/widgets/vocab_article_chip.h"

#include <cmath>

#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/utils/vocab_text.h"

namespace sorvani::app {

VocabArticleChip::VocabArticleChip(const std::string& article, Color accent, bool large) {
  set_name("vocab-article-chip");
  set_text(article);
  set_valign(Gtk::ALIGN_CENTER);
  const int px = large ? 18 : 12;
  const std::string pad = large ? "4px 10px" : "2px 5px";
  // The accent is used solid for text and border but at 0.12 for the fill, so the letters stand
  // out from their own background colour.
  vocabWidgetCss(*this, "color: " + vocabHex(accent) + "; background-color: " + vocabRgba(accent, 0.12) +
                            "; border: 1px solid " + vocabHex(accent) + "; border-radius: 8px; padding: " + pad +
                            "; font-weight: 700; font-size: " + std::to_string(px) + "px;");
}

}  // namespace sorvani::app
