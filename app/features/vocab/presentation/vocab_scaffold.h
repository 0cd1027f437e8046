#pragma once
// The frame of a vocabulary page: a top bar (back arrow and title) over a body.

#include <functional>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

// A page: a top bar (back arrow and title) over a body.
class VocabScaffold : public Gtk::Box {
 public:
  VocabScaffold(const std::string& name, const std::string& title, std::function<void()> onBack);
  // Replaces the body (a managed widget).
  void setBody(Gtk::Widget* body);
  Gtk::Widget* body() const { return body_; }
  Gtk::Widget* backButton() const { return back_; }

 private:
  Gtk::Widget* back_ = nullptr;
  Gtk::Widget* body_ = nullptr;
};

}  // namespace sorvani::app
