/*
 * Supplies the widgets and helpers that the exam-day pages are put together from. The widget
 * builders return managed widgets, so the container each one is added to owns it and the caller
 * deletes nothing. WidthCapped sits between a child and its parent and alters only the width that
 * the child asks for. Opening a page goes through pushLater(), which starts a coroutine and
 * returns at once.
 */
#include "app/features/exam_day/presentation/exam_day_page_parts.h"

#include <algorithm>

#include "app/features/exam_day/presentation/exam_day_ui.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/task.h"

namespace sorvani::app::exam_day_parts {

namespace {

class WidthCapped : public Gtk::EventBox {
 public:
  explicit WidthCapped(int cap) : cap_(cap) { set_visible_window(false); }

 protected:
  // Both numbers are capped, so the minimum still never exceeds the natural width. With a cap of
  // 400, a child asking for 120 and 900 is reported as 120 and 400; a missing or hidden child
  // gives 0 and 0.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const auto* c = get_child(); c && c->get_visible()) c->get_preferred_width(minimum, natural);
    minimum = std::min(minimum, cap_);
    natural = std::min(natural, cap_);
  }
  // GTK may ask for the width at a known height instead, so the cap has to hold here too.
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override {
    minimum = natural = 0;
    if (const auto* c = get_child(); c && c->get_visible()) c->get_preferred_width_for_height(height, minimum, natural);
    minimum = std::min(minimum, cap_);
    natural = std::min(natural, cap_);
  }

 private:
  int cap_;
};

// Takes its arguments by value, so they live in the coroutine's frame after pushLater() has
// returned.
async::Task<void> pushTask(std::string name, router::Params params) {
  co_await examPush(std::move(name), std::move(params));
}

}  // namespace

Gtk::Box* vbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, spacing); }
Gtk::Box* hbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, spacing); }

Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes, const std::string& name) {
  auto* l = zrLabel(text, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  if (!name.empty()) l->set_name(name);
  return l;
}

Gtk::ScrolledWindow* scroller(Gtk::Widget& content, const std::string& name) {
  auto* s = Gtk::make_managed<Gtk::ScrolledWindow>();
  s->set_name(name);
  s->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  s->add(content);
  return s;
}

Gtk::Widget* widthCapped(Gtk::Widget& child, int widthCap) {
  auto* holder = Gtk::make_managed<WidthCapped>(widthCap);
  holder->add(child);
  return holder;
}

void pushLater(std::string name, router::Params params) {
  async::spawn(pushTask(std::move(name), std::move(params)), "exam page");
}

std::map<std::string, std::string> textAnswers(const std::map<std::string, nlohmann::json>& items) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : items) out[k] = examread::text(&v);
  return out;
}

Gtk::Widget* chipStrip(const std::vector<std::string>& labels, int selected, const std::vector<bool>& marked,
                       std::function<void(int)> onPick, const std::string& prefix) {
  auto* flow = Gtk::make_managed<Gtk::FlowBox>();
  flow->set_selection_mode(Gtk::SELECTION_NONE);
  flow->set_column_spacing(8);
  flow->set_row_spacing(8);
  flow->set_max_children_per_line(8);
  flow->set_margin_start(16);
  flow->set_margin_end(16);
  flow->set_margin_top(8);
  flow->set_margin_bottom(8);
  flow->set_size_request(-1, 36);
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    // Widget names count from 1 while onPick receives the index from 0: the third chip ends in 3
    // and reports 2.
    b->set_name(prefix + std::to_string(i + 1));
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    inner->pack_start(*zrLabel(labels[static_cast<std::size_t>(i)], {}), Gtk::PACK_SHRINK);
    // The selected chip shows no check mark even when marked. Every other index is looked up in
    // marked, which therefore needs an entry for each label.
    if (i != selected && marked[static_cast<std::size_t>(i)]) {
      auto* check = Gtk::make_managed<Gtk::Image>();
      check->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_MENU);
      inner->pack_start(*check, Gtk::PACK_SHRINK);
    }
    b->add(*inner);
    zrAddClasses(*b, {"exam-chip"});
    if (i == selected) b->get_style_context()->add_class("selected");
    b->signal_clicked().connect([onPick, i] { onPick(i); });
    // The cell is made here because one the FlowBox adds itself can take focus, and the Tab key
    // would then stop twice at each chip.
    auto* cell = Gtk::make_managed<Gtk::FlowBoxChild>();
    cell->set_can_focus(false);
    cell->add(*b);
    flow->add(*cell);
  }
  return flow;
}

}  // namespace sorvani::app::exam_day_parts
