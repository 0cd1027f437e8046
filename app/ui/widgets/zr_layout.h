#pragma once
// Small layout containers the kit needs and GTK lacks.

#include <functional>

#include <gtkmm.h>

namespace sorvani::app {

// Gives its child at most `maxWidth` (centred, or at the start), and reports a natural
// width of min(maxWidth, child's natural).
class ZrConstrainedBox : public Gtk::Bin {
 public:
  explicit ZrConstrainedBox(double maxWidth, Gtk::Align align = Gtk::ALIGN_CENTER);
  void setMaxWidth(double w);
  double maxWidth() const { return maxWidth_; }

 protected:
  // Height for width: the child's wrapped texts get the height of the width they are given.
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  double maxWidth_;
  Gtk::Align align_;
};

// A box with one child whose size is decided by a function of the space given (the
// "width box" of the buttons): natural width `width()`, minimum as small as the child allows.
class ZrWidthBox : public Gtk::Bin {
 public:
  explicit ZrWidthBox(std::function<double()> width) : width_(std::move(width)) {}

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  std::function<double()> width_;
};

// A horizontal row that gives children shares by flex factors (5 : 6 ...).
class ZrFlexRow : public Gtk::Container {
 public:
  ZrFlexRow();
  ~ZrFlexRow() override;
  void append(Gtk::Widget& child, double flex);

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override { return Gtk::Widget::get_type(); }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  // Each child at the width its share of `width` gives it, as allocated: a child whose text
  // wraps is neither measured at its narrowest nor given a height for another width.
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  // Each child's left edge and width in a row of `width` from `x0`, by its flex.
  std::vector<std::pair<int, int>> spans(int x0, int width) const;
  std::vector<std::pair<Gtk::Widget*, double>> children_;
};

// A box that lays its children over each other with explicit positions: each child gets a
// rectangle from `place(allocation)` when it is added.
class ZrFreeLayout : public Gtk::Container {
 public:
  using Place = std::function<Gdk::Rectangle(const Gtk::Allocation&, Gtk::Widget&)>;
  ZrFreeLayout();
  ~ZrFreeLayout() override;
  void put(Gtk::Widget& child, Place place);
  void setMinSize(int w, int h) {
    minW_ = w;
    minH_ = h;
    queue_resize();
  }

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override;
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override { return Gtk::Widget::get_type(); }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  std::vector<std::pair<Gtk::Widget*, Place>> children_;
  int minW_ = 0, minH_ = 0;
};

}  // namespace sorvani::app

namespace sorvani::app {

// A grid of equal cells: `columns` per row, `spacing` between, each cell `aspect` times as
// wide as high. It is as high as its rows need (height for width).
class ZrAspectGrid : public Gtk::Container {
 public:
  ZrAspectGrid(int columns, double spacing, double aspect);
  ~ZrAspectGrid() override;
  void append(Gtk::Widget& child);
  int columns() const { return columns_; }

 protected:
  void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
  void on_add(Gtk::Widget* child) override { append(*child); }
  void on_remove(Gtk::Widget* child) override;
  GType child_type_vfunc() const override { return Gtk::Widget::get_type(); }
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  int columns_;
  double spacing_, aspect_;
  std::vector<Gtk::Widget*> children_;
};

}  // namespace sorvani::app
