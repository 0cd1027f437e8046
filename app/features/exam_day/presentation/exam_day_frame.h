#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "sorvani/async/completer.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

// A page: top bar (back arrow, title, trailing actions) over a body, with room for one
// dialog drawn over the page inside the window.
class ExamDayFrame : public Gtk::Overlay {
 public:
  ExamDayFrame(const std::string& name, const std::string& title, bool backArrow = true);
  void setBody(Gtk::Widget* body);
  void setTitle(const std::string& title);
  Gtk::Box& actions() { return *actions_; }
  Gtk::Box& barBottom() { return *barBottom_; }
  Gtk::Box& column() { return *column_; }

  struct DialogSpec {
    std::string icon;
    std::string title;
    std::string message;
    std::string primary;
    std::optional<std::string> secondary;
    bool dismissible = true;  // a tap outside closes it without a value
  };
  // true for the primary button, false for the secondary, none for a tap outside.
  async::Task<std::optional<bool>> showDialog(DialogSpec spec);
  bool dialogOpen() const { return dialog_ != nullptr; }

 private:
  void closeDialog(std::optional<bool> value);
  Gtk::Box* column_ = nullptr;
  Gtk::Label* title_ = nullptr;
  Gtk::Box* actions_ = nullptr;
  Gtk::Box* barBottom_ = nullptr;
  Gtk::Widget* body_ = nullptr;
  Gtk::Widget* dialog_ = nullptr;
  std::shared_ptr<async::Completer<std::optional<bool>>> pending_;
};

}  // namespace sorvani::app
