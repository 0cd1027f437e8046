/*
 * Declares the page that shows one sheet in body_; view() tells which state was last drawn, and is
 * loading until the constructor or render() sets another.
 */
#pragma once
// One tip sheet (":skill/:teil").

#include <string>

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

class PrepTipDetailPage : public Gtk::Box {
 public:
  PrepTipDetailPage(container::Container& c, std::string skill, int teil);
  enum class View { loading, notFound, failed, sheet };
  View view() const { return view_; }

 private:
  void render();
  container::Container& c_;
  std::string skill_;
  int teil_;
  Gtk::Box* body_ = nullptr;
  View view_ = View::loading;
};

}  // namespace sorvani::app
