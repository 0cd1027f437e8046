#pragma once
// The list of every tip sheet ("/prep-tips").

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

class PrepTipsListPage : public Gtk::Box {
 public:
  explicit PrepTipsListPage(container::Container& c);
  enum class View { loading, failed, empty, list, grid };
  View view() const { return view_; }

 private:
  void render();
  container::Container& c_;
  Gtk::Box* body_ = nullptr;
  View view_ = View::loading;
  int columns_ = -1;
};

}  // namespace sorvani::app
