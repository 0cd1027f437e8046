#pragma once

#include <string>

#include <gtkmm.h>

namespace sorvani::app {

// Initials in a 40 x 40 circle; "?" without initials.
class ZrAvatar : public Gtk::DrawingArea {
 public:
  explicit ZrAvatar(std::string initials);
  const std::string& shown() const { return shown_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string shown_;
};

}  // namespace sorvani::app
