#include "app/features/reading/presentation/reading_teil_layout.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/reading/presentation/reading_pane_parts.h"

namespace sorvani::app {

using namespace reading_parts;

namespace {
constexpr int kMostInstructionHeight = 160;
}  // namespace

ReadingTeilLayout::ReadingTeilLayout(bool useTabs, const std::string& sourceLabel, const std::string& answersLabel,
                                     Gtk::Widget* header, Gtk::Widget& sourcePane, Gtk::Widget& answerPane)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureReadingStyles();
  if (header) {
    header->set_margin_start(16);
    header->set_margin_end(16);
    header->set_margin_top(16);
    // A long instruction scrolls in a band of its own: unbounded, a narrow window could not
    // hold the page, and the panes and the check button went below its bottom edge.
    auto* band = Gtk::make_managed<Gtk::ScrolledWindow>();
    band->set_name("reading-instruction-scroll");
    band->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    band->set_propagate_natural_height(true);
    band->set_max_content_height(kMostInstructionHeight);
    band->add(*header);
    pack_start(*band, false, false);
  }
  if (useTabs) {
    // Two plain buttons over a stack: each tab is a control of its own, for the pointer and
    // for Tab alike.
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    zrAddClasses(*bar, {"reading-tabs"});
    stack_ = Gtk::make_managed<Gtk::Stack>();
    stack_->add(sourcePane, "source");
    stack_->add(answerPane, "answers");
    const std::string labels[2] = {sourceLabel, answersLabel};
    const char* names[2] = {"reading-tab-source", "reading-tab-answers"};
    for (int i = 0; i < 2; ++i) {
      auto* tab = Gtk::make_managed<Gtk::Button>();
      tab->add(*zrLabel(labels[i]));
      tab->set_name(names[i]);
      tab->get_accessible()->set_name(labels[i]);
      tab->signal_clicked().connect([this, i] { showTab(i); });
      bar->pack_start(*tab, false, false);
      tabs_[i] = tab;
    }
    pack_start(*bar, false, false);
    pack_start(*stack_, true, true);
    showTab(0);
  } else {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    row->set_homogeneous(true);
    row->pack_start(sourcePane, true, true);
    zrAddClasses(answerPane, {"reading-pane-right"});
    row->pack_start(answerPane, true, true);
    pack_start(*row, true, true);
  }
}

int ReadingTeilLayout::shownTab() const { return stack_ && stack_->get_visible_child_name() == "answers" ? 1 : 0; }

void ReadingTeilLayout::showTab(int index) {
  if (!stack_) return;
  stack_->set_visible_child(index == 1 ? "answers" : "source");
  for (int i = 0; i < 2; ++i) {
    auto style = tabs_[i]->get_style_context();
    if (i == index) style->add_class("reading-tab-shown");
    else style->remove_class("reading-tab-shown");
  }
}

}  // namespace sorvani::app
