/*
 * Declares the GTK widgets that draw a word: chips, sense cards, a conjugation table, the
 * part-of-speech row, word tiles with their grid, and a progress ring. Chips, cards and tiles take
 * their whole content in the constructor and add no setters of their own, so a changed entry means
 * building a new widget. The conjugation table, the grid and the ring keep state that changes
 * later: the tense on show, the children and column count, and the counts with their growth. The
 * tile and the ring each own a ZrTween that runs their entrance.
 */
#pragma once
// The controls every vocabulary screen draws a word with.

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

class VocabArticleChip : public Gtk::Label {
 public:
  VocabArticleChip(const std::string& article, Color accent, bool large);
};

class VocabFactChip : public Gtk::Label {
 public:
  VocabFactChip(const VocabFact& fact, Color accent, bool compact);
};

class VocabSenseCard : public Gtk::Box {
 public:
  VocabSenseCard(const VocabSense& sense, const std::string& lemma, const std::string& languageCode, Color accent,
                 std::optional<int> number, bool compact);
};

class VocabConjugationTable : public Gtk::Box {
 public:
  VocabConjugationTable(const VocabConjugation& conjugation, Color accent, int selected = 0);
  int selected() const { return selected_; }
  // The tenses shown (a tense with an empty table is left out).
  static std::vector<std::pair<std::string, const VocabFormTable*>> tenses(const VocabConjugation& c);

 private:
  // Setting a Gtk::ToggleButton from code emits toggled just as a click does, which is why
  // updating_ is held while the chips are set here.
  void show(int index);
  VocabConjugation conjugation_;
  Color accent_;
  int selected_ = 0;
  bool updating_ = false;  // while show() sets the chips
  std::vector<Gtk::ToggleButton*> chips_;
  Gtk::Stack stack_;
};

class VocabPosSelector : public Gtk::ScrolledWindow {
 public:
  VocabPosSelector(VocabPos selected, const std::map<VocabPos, int>& counts, std::function<void(VocabPos)> onChanged);
};

class VocabWordTile : public Gtk::Button {
 public:
  // position affects only how long the entrance takes, not where the tile sits.
  VocabWordTile(const VocabEntry& entry, const std::string& languageCode, std::function<void()> onTap, int position);
  const std::string& entryId() const { return id_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string id_;
  ZrTween enter_;
  double rise_ = 0;  // how far below its place the tile is drawn while it comes in
};

// Tiles in 1, 2 or 3 columns by the width (page padding included), 16 apart.
class VocabTileGrid : public Gtk::Container {
 public:
  explicit VocabTileGrid(double horizontalPadding);
  ~VocabTileGrid() override;
  void append(Gtk::Widget& child);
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
  // Page padding on one side in pixels, counted twice when the columns are chosen.
  double padding_;
  // Set on allocation, so columns() reports 1 until the grid first gets its size.
  int columns_ = 1;
  std::vector<Gtk::Widget*> children_;
};

class VocabProgressRing : public Gtk::DrawingArea {
 public:
  struct Colors {
    Color known, learning, track, text;
  };
  VocabProgressRing(int known, int learning, int total, Colors colors, double size);
  // Later changes are drawn at once at their full value.
  void setCounts(int known, int learning, int total);
  double growth() const { return t_; }
  static std::pair<double, double> fractions(int known, int learning, int total, double t);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int known_, learning_, total_;
  Colors colors_;
  double size_;
  // Growth from 0 to 1 that scales both arcs and the known count as they are drawn.
  double t_ = 0;
  // Set on the first map and not cleared, so showing the ring again does not replay the growth.
  bool grown_ = false;
  ZrTween tween_;
};

}  // namespace sorvani::app
