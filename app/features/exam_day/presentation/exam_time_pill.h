#pragma once
// The remaining time of a block on the server's clock, as a pill in the top bar.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

namespace sorvani::app {

class ExamTimePill : public Gtk::EventBox {
 public:
  ExamTimePill();
  static bool low(std::chrono::microseconds remaining) { return remaining <= std::chrono::seconds(300); }
  void set(std::chrono::microseconds remaining);
  std::string text() const { return label_->get_text(); }
  std::string accessibleLabel() const { return a11y_; }

 private:
  Gtk::Label* label_ = nullptr;
  Gtk::Image* icon_ = nullptr;
  std::string a11y_;
};

}  // namespace sorvani::app
