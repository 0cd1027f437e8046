#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace sorvani::app {

// Removes and destroys every child of the box (children the page created and owns).
inline void clearBox(Gtk::Box& box) {
  for (auto* w : box.get_children()) {
    box.remove(*w);
    delete w;
  }
}

// The widget centred in all the room its parent gives it.
inline Gtk::Widget* centered(Gtk::Widget* w) {
  w->set_halign(Gtk::ALIGN_CENTER);
  w->set_valign(Gtk::ALIGN_CENTER);
  w->set_vexpand(true);
  w->set_hexpand(true);
  return w;
}

// Sets the text only when it differs, so that an unchanged label is neither measured nor drawn.
inline void setTextIfChanged(Gtk::Label& label, const std::string& text) {
  if (label.get_text() != text) label.set_text(text);
}

}  // namespace sorvani::app
