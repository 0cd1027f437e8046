#pragma once
// The UI tests' widget finders and window helpers: find widgets by name (overlay layers and
// internal children included), the shown one on the app's visible page, size the window.

#include <gtkmm.h>

#include <string>
#include <vector>

#include "sorvani/async/run.h"
#include "sorvani/router/router_view.h"

namespace sorvani::testing {

inline Gtk::Widget* findByName(Gtk::Widget* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->get_name() == name) return root;
  if (auto* c = dynamic_cast<Gtk::Container*>(root)) {
    std::vector<Gtk::Widget*> children;
    // forall also reaches overlay layers and internal children.
    gtk_container_forall(
        c->gobj(),
        [](GtkWidget* w, gpointer data) { static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(w)); },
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

// Every widget of that name below `root`, in depth-first order.
inline void findAllByName(Gtk::Widget* root, const std::string& name, std::vector<Gtk::Widget*>& out) {
  if (!root) return;
  if (root->get_name() == name) out.push_back(root);
  if (auto* c = dynamic_cast<Gtk::Container*>(root)) {
    std::vector<Gtk::Widget*> children;
    gtk_container_forall(
        c->gobj(),
        [](GtkWidget* w, gpointer data) { static_cast<std::vector<Gtk::Widget*>*>(data)->push_back(Glib::wrap(w)); },
        &children);
    for (auto* ch : children) findAllByName(ch, name, out);
  }
}

// The drawn widget of that name under the app's root router view (the visible page, the
// shell around it), null without one.
inline Gtk::Widget* findShown(const std::string& name) {
  auto* view = router::RouterView::root();
  if (!view) return nullptr;
  std::vector<Gtk::Widget*> all;
  findAllByName(view, name, all);
  for (auto* w : all)
    if (w->get_is_drawable()) return w;
  return nullptr;
}

template <class W>
W* findShownAs(const std::string& name) {
  return dynamic_cast<W*>(findShown(name));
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
