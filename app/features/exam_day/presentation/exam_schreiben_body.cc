/*
 * Shows the writing task next to the learner's text and passes each edit on to the session as the
 * answer "text" of "SCHREIBEN_1". The constructor fills the buffer from the stored answer, then
 * gets a task pane and a text pane from the views provider, or shows a notice when there is no
 * readable task. Both panes are kept for the life of the body; layout() moves them between a wide
 * and a narrow arrangement, at construction and whenever the window crosses the desktop width.
 */
#include "app/features/exam_day/presentation/exam_schreiben_body.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/storage/session/session_events.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/foundation/providers/exam_paper_views.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/exam_day/presentation/exam_day_page_parts.h"
#include "app/features/exam_day/presentation/exam_day_ui.h"

namespace sorvani::app {

using namespace exam_day_parts;

namespace {

// The most width a pane asks for; the window gives the rest.
constexpr int kPaneWidthCap = 120;

class ExamSchreibenBody : public Gtk::Box {
 public:
  ExamSchreibenBody(container::Container& c, std::shared_ptr<ExamBlockSession> s)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), session_(std::move(s)) {
    set_name("exam-schreiben-body");
    const auto& t = examL10n();
    buffer_ = Gtk::TextBuffer::create();
    auto items = session_->answersFor("SCHREIBEN_1");
    if (auto it = items.find("text"); it != items.end() && it->second.is_string())
      buffer_->set_text(it->second.get<std::string>());
    // Only text changes reach the session, never a cursor move.
    std::weak_ptr<ExamBlockSession> weak = session_;
    // Connected after the stored answer is in the buffer, so restoring it is not reported as an
    // edit. The handler uses this, so the destructor disconnects it.
    changed_ = buffer_->signal_changed().connect([weak, this] {
      if (auto s = weak.lock()) s->setAnswer("SCHREIBEN_1", "text", buffer_->get_text());
    });
    // Either way this is a local value that ends with the constructor, so no pointer into it may
    // be kept.
    const auto& sections = session_->content() ? session_->content()->sections : nlohmann::json::object();
    auto views = c.read(examWritingViewsProvider);
    const auto* task = examread::at(sections, "SCHREIBEN");
    // The view factories can be empty and are tested before use. Returning here leaves brief_ and
    // text_ null and registers no width callback, so layout() never runs without its panes.
    if (!task || !views.readable || !views.readable(*task) || !views.brief || !views.textPanel) {
      pack_start(*examCenteredText(t.text("examDayNoPaper"), "exam-no-paper"), Gtk::PACK_EXPAND_WIDGET);
      return;
    }
    brief_ = views.brief(*task, WindowResponsiveExt::responsiveHorizontalPadding(*this));
    brief_->set_name("exam-writing-brief");
    text_ = views.textPanel(buffer_, t.text("examDayWritingHint"));
    text_->set_name("exam-writing-text");
    // The body holds its own reference to each pane. Without it, taking a pane out of its parent
    // in layout() could drop the last reference and destroy it.
    brief_->reference();
    text_->reference();
    layout(WindowResponsiveExt::isDesktop(*this));
    zrOnWindowWidthChanged(*this, [this](double) {
      bool desktop = WindowResponsiveExt::isDesktop(*this);
      // Width changes on the same side of the threshold leave the widgets, and with them the
      // cursor and scroll position, alone.
      if (desktop != desktop_) layout(desktop);
    });
  }
  ~ExamSchreibenBody() override {
    alive_.kill();
    changed_.disconnect();
    // Null when the constructor stopped at the notice. Otherwise the pane leaves its parent first,
    // and then the reference taken in the constructor is given back.
    if (brief_) {
      if (auto* p = brief_->get_parent()) dynamic_cast<Gtk::Container*>(p)->remove(*brief_);
      brief_->unreference();
    }
    if (text_) {
      if (auto* p = text_->get_parent()) dynamic_cast<Gtk::Container*>(p)->remove(*text_);
      text_->unreference();
    }
  }

 private:
  // Depth-first search for the first text view, because the text pane may be the view itself or
  // wrap it at any depth. Gives null when there is none.
  static Gtk::TextView* textViewIn(Gtk::Widget* w) {
    if (auto* t = dynamic_cast<Gtk::TextView*>(w)) return t;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
      for (auto* ch : c->get_children())
        if (auto* t = textViewIn(ch)) return t;
    return nullptr;
  }

  // Builds the arrangement anew around the two lasting panes. They must leave their old parents
  // before the old children are deleted, or they would be torn down with them; a widget can also
  // have only one parent at a time.
  void layout(bool desktop) {
    desktop_ = desktop;
    // Moving the field to its new place keeps the learner's focus (and so the typing) in it.
    auto* view = textViewIn(text_);
    // Read before the pane is taken out, since a widget loses the focus when it leaves the window.
    const bool hadFocus = view && view->has_focus();
    if (auto* p = brief_->get_parent()) dynamic_cast<Gtk::Container*>(p)->remove(*brief_);
    if (auto* p = text_->get_parent()) dynamic_cast<Gtk::Container*>(p)->remove(*text_);
    for (auto* c : get_children()) {
      remove(*c);
      delete c;
    }
    const auto& t = examL10n();
    if (desktop) {
      // Equal halves whatever is typed: the field's width request follows its longest line and
      // would otherwise squeeze the task to a sliver.
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      row->set_homogeneous(true);
      row->set_name("exam-writing-row");
      brief_->set_hexpand(true);
      text_->set_hexpand(true);
      row->pack_start(*widthCapped(*brief_, kPaneWidthCap), Gtk::PACK_EXPAND_WIDGET);
      auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      auto* sep = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
      right->pack_start(*sep, Gtk::PACK_SHRINK);
      right->pack_start(*widthCapped(*text_, kPaneWidthCap), Gtk::PACK_EXPAND_WIDGET);
      row->pack_start(*right, Gtk::PACK_EXPAND_WIDGET);
      pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
    } else {
      auto* seg = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      // The theme draws a checked button like any other: the class marks the chosen half.
      zrAddClasses(*seg, {"linked", "exam-segment"});
      seg->set_homogeneous(true);
      seg->set_margin_start(16);
      seg->set_margin_end(16);
      seg->set_margin_top(8);
      seg->set_margin_bottom(8);
      auto* stack = Gtk::make_managed<Gtk::Stack>();
      stack->add(*widthCapped(*brief_, kPaneWidthCap), "task");
      stack->add(*widthCapped(*text_, kPaneWidthCap), "text");
      auto* a = Gtk::make_managed<Gtk::RadioButton>(t.text("examDayWritingTask"));
      auto* b = Gtk::make_managed<Gtk::RadioButton>(t.text("examDayWritingText"));
      a->set_name("exam-writing-segment-task");
      b->set_name("exam-writing-segment-text");
      b->join_group(*a);
      // Without the indicator the radio buttons look like ordinary buttons but still allow just
      // one choice.
      a->set_mode(false);
      b->set_mode(false);
      a->set_hexpand(true);
      b->set_hexpand(true);
      // Done before the handlers are connected, so restoring the choice does not run them; the
      // stack is brought in line further down.
      if (pane_ == 1) b->set_active(true);
      // A switch toggles both buttons, one off and one on; only the one now active may act.
      a->signal_toggled().connect([this, a, stack] {
        if (a->get_active()) {
          pane_ = 0;
          stack->set_visible_child("task");
        }
      });
      b->signal_toggled().connect([this, b, stack] {
        if (b->get_active()) {
          pane_ = 1;
          stack->set_visible_child("text");
        }
      });
      seg->pack_start(*a, Gtk::PACK_EXPAND_WIDGET);
      seg->pack_start(*b, Gtk::PACK_EXPAND_WIDGET);
      pack_start(*seg, Gtk::PACK_SHRINK);
      pack_start(*stack, Gtk::PACK_EXPAND_WIDGET);
      // A stack switches only to a child that is visible, so the panes are shown before one is
      // picked. Otherwise a remembered text pane would not come up.
      show_all();
      stack->set_visible_child(pane_ == 0 ? "task" : "text");
    }
    show_all();
    // Last, because the view must be back in the window and shown before it can take the focus.
    if (hadFocus && view) view->grab_focus();
  }

  std::shared_ptr<ExamBlockSession> session_;
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  sigc::connection changed_;
  Gtk::Widget* brief_ = nullptr;
  Gtk::Widget* text_ = nullptr;
  bool desktop_ = false;
  // 0 is the task and 1 the text. Kept in the body, so the choice survives a change to the wide
  // arrangement and back.
  int pane_ = 0;
  async::Liveness alive_;
};

}  // namespace

Gtk::Widget* makeExamSchreibenBody(container::Container& c, std::shared_ptr<ExamBlockSession> session) {
  return Gtk::make_managed<ExamSchreibenBody>(c, std::move(session));
}

}  // namespace sorvani::app
