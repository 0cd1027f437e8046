/*
 * A GTK container whose height depends on its width: GTK asks for a height at a given width, then
 * allocates, and only allocation updates columns_. add() and append() lead to the same code, and
 * forall_vfunc gives GTK the children, which the grid keeps in the order they were added.
 */
#pragma once
// Tiles in 1, 2 or 3 columns by the width (page padding included), 16 apart.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>
#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/features/vocab/domain/vocab_entities.h"
#include "app/features/vocab/utils/vocab_display_helpers.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

class VocabTileGrid : public Gtk::Container {
 public:
  explicit VocabTileGrid(double horizontalPadding);
  ~VocabTileGrid() override;
  void append(Gtk::Widget& child);
  // Takes the width with padding on both sides: below 720 gives 1 column, from 720 gives 2, from
  // 1060 gives 3.
  static int columnsFor(double widthWithPadding);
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
  std::vector<int> rowHeights(int width, int columns) const;
  double padding_;
  int columns_ = 1;
  std::vector<Gtk::Widget*> children_;
};

}  // namespace sorvani::app
