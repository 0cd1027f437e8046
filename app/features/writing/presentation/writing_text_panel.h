#pragma once
// The free text field of a writing screen. It keeps no state; the host owns the text.

#include <string>

#include <gtkmm.h>

namespace sorvani::app {

class WritingTextPanel : public Gtk::Box {
 public:
  // `buffer` is the host's text; the hint shows while it is empty.
  WritingTextPanel(Glib::RefPtr<Gtk::TextBuffer> buffer, std::string hint);
  Gtk::TextView& view() { return view_; }

 private:
  void syncHint();

  Gtk::Overlay overlay_;
  Gtk::ScrolledWindow scroll_;
  Gtk::TextView view_;
  Gtk::Label hint_;
};

}  // namespace sorvani::app
