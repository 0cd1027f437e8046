#pragma once
// Small pieces the reading panes and views share: labels that wrap, glyphs, verdict marks.

#include <initializer_list>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"

namespace sorvani::app::reading_parts {

const AppLocalizations& l10n();
bool blank(const std::string& s);
inline constexpr int kCollapsedLines = 4;  // of a text that is not opened
// Pango limits the lines of each paragraph on its own, so a collapsed text keeps only its
// first `maxLines` paragraphs as well.
std::string firstParagraphs(const std::string& text, int maxLines);
Gtk::Label* wrapLabel(const std::string& text, std::initializer_list<const char*> classes = {}, int maxLines = 0);
Gtk::Widget* glyph(const std::string& icon, double size = 20);
// The right or wrong mark of a matched item in review.
Gtk::Widget* reviewMark(bool wrong);
std::string joined(const std::vector<std::string>& v);

}  // namespace sorvani::app::reading_parts
