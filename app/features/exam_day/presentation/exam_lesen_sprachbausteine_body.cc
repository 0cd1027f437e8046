/*
 * Shows the reading and language-element parts of a paper as one row of chips with a single part's
 * view below. The constructor gathers the parts of both sections into one list, reading first,
 * using view builders obtained from the container. Choosing a chip rebuilds the view, which reads
 * and writes answers through two callbacks bound to that part's key in the session. When answers
 * change, only the chips are redrawn.
 */
#include "app/features/exam_day/presentation/exam_lesen_sprachbausteine_body.h"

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

class ExamLesenSprachbausteineBody : public Gtk::Box {
 public:
  ExamLesenSprachbausteineBody(container::Container& c, std::shared_ptr<ExamBlockSession> s)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), session_(std::move(s)) {
    set_name("exam-lesen-body");
    const auto& t = examL10n();
    ExamPaperTexts texts{t.text("examDaySourceTab"), t.text("examDayAnswersTab")};
    // Binding to a const reference keeps the resulting temporary alive until the constructor ends,
    // including the empty object used when there is no content.
    const auto& sections = session_->content() ? session_->content()->sections : nlohmann::json::object();
    auto reading = c.read(examReadingViewsProvider);
    auto gapFill = c.read(examSprachbausteineViewsProvider);
    // A section is skipped when it is absent, is not an object, or has no view builder.
    if (const auto* l = examread::at(sections, "LESEN"); l && l->is_object() && reading.parts) {
      for (auto& p : reading.parts(*l, texts)) {
        int n = 0;
        try {
          std::size_t used = 0;
          n = std::stoi(p.id, &used);
          // The label takes a number only if the whole id is one: "3" gives 3, while "3a" stops
          // after one character and gives 0, as does an id that makes stoi throw. The key keeps
          // the id unchanged.
          if (used != p.id.size()) n = 0;
        } catch (...) {
          n = 0;
        }
        parts_.push_back({"LESEN_" + p.id, "Lesen · Teil " + std::to_string(n), p});
      }
    }
    if (const auto* g = examread::at(sections, "SPRACHBAUSTEINE"); g && g->is_object() && gapFill.parts) {
      for (auto& p : gapFill.parts(*g, texts))
        parts_.push_back({"SPRACHBAUSTEINE_" + p.id, "Sprachbausteine · Teil " + p.id, p});
    }
    if (parts_.empty()) {
      pack_start(*examCenteredText(t.text("examDayNoPaper"), "exam-no-paper"), Gtk::PACK_EXPAND_WIDGET);
      return;
    }
    chips_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*chips_, Gtk::PACK_SHRINK);
    auto* sep = Gtk::make_managed<Gtk::Separator>();
    pack_start(*sep, Gtk::PACK_SHRINK);
    view_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
    showPart(0);
  }

  // Chips follow the answers; the part's view redraws itself.
  void answersChanged() { drawChips(); }

 private:
  struct Part {
    std::string key, label;
    ExamPaperPartView view;
  };

  void drawChips() {
    // A body without parts has no chip box, so a change of answers does nothing there.
    if (!chips_) return;
    for (auto* c : chips_->get_children()) {
      chips_->remove(*c);
      delete c;
    }
    std::vector<std::string> labels;
    std::vector<bool> marked;
    for (const auto& p : parts_) {
      labels.push_back(p.label);
      // A part is marked as soon as the session holds at least one answer for it.
      marked.push_back(!session_->answersFor(p.key).empty());
    }
    chips_->pack_start(*chipStrip(
                           labels, shown_, marked,
                           [this](int i) {
                             // showPart deletes the strip that holds the clicked chip, so it runs
                             // only after the click handler has returned.
                             Glib::signal_idle().connect_once([this, i, alive = alive_.token()] {
                               if (alive) showPart(i);
                             });
                           },
                           "exam-part-chip-"),
                       Gtk::PACK_SHRINK);
    chips_->show_all();
  }

  void showPart(int index) {
    // The clamp needs a list that is not empty, which the constructor ensures before its first
    // call. shown_ is set before the chips are drawn, since they take the selection from it.
    shown_ = std::clamp(index, 0, static_cast<int>(parts_.size()) - 1);
    drawChips();
    for (auto* c : view_->get_children()) {
      view_->remove(*c);
      delete c;
    }
    const auto& part = parts_[static_cast<std::size_t>(shown_)];
    std::weak_ptr<ExamBlockSession> weak = session_;
    const std::string key = part.key;
    // Both callbacks hold the session weakly and copy the key, so a part's view can keep them
    // without keeping the session alive. Once the session is gone, reads give an empty map and
    // writes are dropped.
    auto read = [weak, key] {
      auto s = weak.lock();
      return s ? textAnswers(s->answersFor(key)) : std::map<std::string, std::string>{};
    };
    auto write = [weak, key](const std::string& item, const std::string& value) {
      if (auto s = weak.lock()) s->setAnswer(key, item, value);
    };
    const bool compact = !WindowResponsiveExt::isDesktop(*this);
    if (auto* w = part.view.build(compact, read, write)) {
      w->set_name("exam-part-" + key);
      view_->pack_start(*w, Gtk::PACK_EXPAND_WIDGET);
    }
    view_->show_all();
  }

  std::shared_ptr<ExamBlockSession> session_;
  std::vector<Part> parts_;
  int shown_ = 0;
  Gtk::Box* chips_ = nullptr;
  Gtk::Box* view_ = nullptr;
  async::Liveness alive_;
};

}  // namespace

Gtk::Widget* makeExamLesenSprachbausteineBody(container::Container& c, std::shared_ptr<ExamBlockSession> session) {
  return Gtk::make_managed<ExamLesenSprachbausteineBody>(c, std::move(session));
}

void examLesenSprachbausteineAnswersChanged(Gtk::Widget& body) {
  // The caller may pass any widget; one of another type is ignored.
  if (auto* l = dynamic_cast<ExamLesenSprachbausteineBody*>(&body)) l->answersChanged();
}

}  // namespace sorvani::app
