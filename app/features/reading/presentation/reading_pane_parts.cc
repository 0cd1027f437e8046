/*
 * Helpers for building labels, icons and short strings, used while the panes fill and update their
 * cards. The widgets are managed, so the container they are packed into owns them. wrapLabel() and
 * firstParagraphs() work together to shorten long texts.
 */
#include "app/features/reading/presentation/reading_pane_parts.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/features/reading/domain/reading_exercise_payload.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app::reading_parts {

const AppLocalizations& l10n() { return AppScope::instance().l10n(); }

bool blank(const std::string& s) { return readingTrim(s).empty(); }

// Steps past one newline per round and returns the text untouched when there are too few. With
// maxLines 2, "a\nb\nc" stops at position 4, so the head "a\nb\n" is trimmed to "a\nb" and gets
// the ellipsis; "a\nb" comes back whole. A maxLines of 0 would leave just the ellipsis, so
// wrapLabel() calls this only for positive limits.
std::string firstParagraphs(const std::string& text, int maxLines) {
  std::size_t pos = 0;
  for (int i = 0; i < maxLines; ++i) {
    pos = text.find('\n', pos);
    if (pos == std::string::npos) return text;
    ++pos;
  }
  std::string head = text.substr(0, pos);
  while (!head.empty() && (head.back() == '\n' || head.back() == ' ')) head.pop_back();
  return head + "\u2026";
}

Gtk::Label* wrapLabel(const std::string& text, std::initializer_list<const char*> classes, int maxLines) {
  auto* l = shownLabel(maxLines > 0 ? firstParagraphs(text, maxLines) : text, classes, kShownReadingMaxChars);
  l->set_line_wrap(true);
  // Falls back to breaking inside a word that is wider than the line, since the panes don't scroll
  // sideways.
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  l->set_xalign(0);
  l->set_halign(Gtk::ALIGN_FILL);
  if (maxLines > 0) {
    l->set_lines(maxLines);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  return l;
}

Gtk::Widget* glyph(const std::string& icon, double size) {
  auto* g = Gtk::make_managed<ZrIconGlyph>(icon, size);
  g->set_valign(Gtk::ALIGN_CENTER);
  return g;
}

Gtk::Widget* reviewMark(bool wrong) {
  auto* g = Gtk::make_managed<ZrIconGlyph>(wrong ? "zr-error-outline-symbolic" : "zr-check-circle-symbolic", 22);
  g->set_valign(Gtk::ALIGN_CENTER);
  g->set_margin_end(12);
  zrAddClasses(*g, {wrong ? "reading-review-wrong" : "reading-review-correct"});
  auto* w = Gtk::make_managed<Gtk::Box>();
  w->pack_start(*g, false, false);
  w->set_valign(Gtk::ALIGN_CENTER);
  zrAccessible(w, wrong ? "falsch" : "richtig");
  return w;
}

// {"1", "3"} becomes "1, 3"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + v[i];
  return out;
}

}  // namespace sorvani::app::reading_parts
