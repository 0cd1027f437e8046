#pragma once
// The base of the reading list panes.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/reading/presentation/reading_labels.h"

namespace sorvani::app {

// Base of the list panes: a scrolling column of cards, built once; `update` changes the
// cards in place (they are built again only when the review starts).
class ReadingPaneBase : public Gtk::ScrolledWindow {
 public:
  ReadingPaneBase();

 protected:
  // What an update changes on a card: its frame (selected or not), the line that follows
  // the answers (none in review) and its expand button (none: the card has no long text).
  struct LiveCard {
    Gtk::Box* frame = nullptr;
    Gtk::Label* line = nullptr;
    Gtk::Button* expand = nullptr;
  };
  // Builds the cards anew.
  void build();
  virtual void fill(Gtk::Box& column) = 0;
  // A card: `main` is a flat button running `onTap` (none: not pressable); `trailing`
  // widgets sit at its right end.
  Gtk::Box* card(const std::string& itemId, Gtk::Widget* body, std::function<void()> onTap, bool selected,
                 std::vector<Gtk::Widget*> trailing = {});
  Gtk::Button* expandButton(const std::string& itemId, bool expanded, std::function<void()> onToggle);
  static void markSelected(Gtk::Widget& frame, bool selected);
  static void showExpanded(Gtk::Button& button, bool expanded);
  // A long text, whole or cut to its first lines.
  static void showText(Gtk::Label& label, const std::string& text, bool expanded);
  // A state line shows `text`, or hides when it is empty.
  static void showLine(Gtk::Label* line, const std::string& text);
  static Gtk::Label* stateLine(Gtk::Box& body, std::initializer_list<const char*> classes);
  Gtk::Box* column_ = nullptr;
};

}  // namespace sorvani::app
