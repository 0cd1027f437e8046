#pragma once

#include <gtkmm.h>

#include "app/ui/widgets/zr_auth_split_right_pane.h"
#include "app/ui/widgets/zr_auth_viewport_spotlight.h"

namespace sorvani::app {

// The frame of every signed-out page: split beside a brand panel when wide, under an
// animated brand block when narrow.
class ZrAuthLayout : public Gtk::Bin {
 public:
  explicit ZrAuthLayout(Gtk::Widget& child);
  ~ZrAuthLayout() override;
  bool wide() const { return wide_; }
  ZrAuthViewportSpotlight& spotlight() { return spotlight_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  void applyForm(bool wide);
  Gtk::Widget& child_;
  bool wide_ = false;
  bool applied_ = false;
  Gtk::Overlay overlay_;
  ZrAuthViewportSpotlight spotlight_;
  Gtk::Widget* current_ = nullptr;  // managed, child of overlay_
  ZrAuthSplitRightPane* pane_ = nullptr;
  sigc::connection pending_;
};

}  // namespace sorvani::app
