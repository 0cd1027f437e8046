/*
 * Builds labels and text layouts from plain text: markup is switched off, so characters such as <
 * appear as typed, and the shown-text variants shorten the string first.
 */
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

Gtk::Label* zrLabel(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = Gtk::make_managed<Gtk::Label>();
  l->set_use_markup(false);
  l->set_text(text);
  zrAddClasses(*l, classes);
  return l;
}

Gtk::Label* shownLabel(const std::string& text, std::initializer_list<const char*> classes, std::size_t maxChars) {
  return zrLabel(shownText(text, maxChars), classes);
}

void setShownText(Gtk::Label& label, const std::string& text, std::size_t maxChars) {
  label.set_use_markup(false);
  label.set_text(shownText(text, maxChars));
}

Glib::RefPtr<Pango::Layout> zrTextLayout(Gtk::Widget& w, const std::string& text, double sizePx, int weight) {
  auto layout = w.create_pango_layout("");
  layout->set_text(text);
  // Works on a copy of the widget's font, so only this layout gets the new size and weight.
  Pango::FontDescription fd = w.get_style_context()->get_font();
  fd.set_absolute_size(sizePx * PANGO_SCALE);
  fd.set_weight(static_cast<Pango::Weight>(weight));
  layout->set_font_description(fd);
  return layout;
}

}  // namespace sorvani::app
