#pragma once
// Small parts the exam-day pages build with: boxes, wrapped labels, a scroller, the part
// chips of a block, and opening a page without waiting for it.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/router/app_router.h"
#include <nlohmann/json.hpp>

namespace sorvani::app::exam_day_parts {

Gtk::Box* vbox(int spacing);
Gtk::Box* hbox(int spacing);
// A wrapped label aligned to the start, named when `name` is given.
Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes, const std::string& name = {});
Gtk::ScrolledWindow* scroller(Gtk::Widget& content, const std::string& name);
// A holder that asks for at most `widthCap` of width whatever its child asks for: a wrapped
// text field asks for the width of its longest line, which would squeeze a pane beside it.
// The child gets the holder's whole width.
Gtk::Widget* widthCapped(Gtk::Widget& child, int widthCap);
// Opens a page without waiting for it to close.
void pushLater(std::string name, router::Params params);
// A part's answers as texts.
std::map<std::string, std::string> textAnswers(const std::map<std::string, nlohmann::json>& items);
// The part chips: they wrap onto a second line on a narrow window rather than scrolling
// sideways, so each stays in reach of the pointer and the keys.
Gtk::Widget* chipStrip(const std::vector<std::string>& labels, int selected, const std::vector<bool>& marked,
                       std::function<void(int)> onPick, const std::string& prefix);

}  // namespace sorvani::app::exam_day_parts
