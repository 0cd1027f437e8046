#pragma once
// Small helpers of the UI tests: find widgets by name, size the window, run the loop.

#include <gtkmm.h>

#include <string>

#include "sorvani/async/run.h"

namespace sorvani::testing {

inline Gtk::Widget* findByName(Gtk::Widget* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->get_name() == name) return root;
  if (auto* c = dynamic_cast<Gtk::Container*>(root)) {
    std::vector<Gtk::Widget*> children;
    // forall also reaches overlay layers and internal children.
    gtk_container_forall(
        c->gobj(), [](GtkWidget* w, gpointer data) { static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(w)); },
        &children);
    for (auto* ch : children) {
      if (auto* f = findByName(ch, name)) return f;
    }
  }
  return nullptr;
}

template <class W>
W* findAs(Gtk::Widget* root, const std::string& name) {
  return dynamic_cast<W*>(findByName(root, name));
}

// Shown on screen right now (mapped, with every ancestor visible).
inline bool onScreen(Gtk::Widget* w) { return w && w->get_mapped() && w->get_is_drawable(); }

inline void resizeAndSettle(Gtk::Window& window, int width, int height) {
  window.resize(width, height);
  async::runUntil([&] { return window.get_allocated_width() == width && window.get_allocated_height() == height; },
                  std::chrono::seconds(5));
  async::drainPending();
}

inline void initGtkOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
}

}  // namespace sorvani::testing
