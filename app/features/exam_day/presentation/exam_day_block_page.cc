#include "app/features/exam_day/presentation/exam_day_block_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/storage/session/app_container.h"
#include "app/storage/session/session_events.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/foundation/providers/exam_paper_views.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

container::Container& C() { return appContainer(); }

std::map<std::string, std::string> textAnswers(const std::map<std::string, nlohmann::json>& items) {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : items) out[k] = examread::text(&v);
  return out;
}

// The part chips: they wrap onto a second line on a narrow window rather than scrolling
// sideways, so each stays in reach of the pointer and the keys.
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
    b->set_name(prefix + std::to_string(i + 1));
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    inner->pack_start(*zrLabel(labels[static_cast<std::size_t>(i)], {}), Gtk::PACK_SHRINK);
    if (i != selected && marked[static_cast<std::size_t>(i)]) {
      auto* check = Gtk::make_managed<Gtk::Image>();
      check->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_MENU);
      inner->pack_start(*check, Gtk::PACK_SHRINK);
    }
    b->add(*inner);
    zrAddClasses(*b, {"exam-chip"});
    if (i == selected) b->get_style_context()->add_class("selected");
    b->signal_clicked().connect([onPick, i] { onPick(i); });
    auto* cell = Gtk::make_managed<Gtk::FlowBoxChild>();
    cell->set_can_focus(false);
    cell->add(*b);
    flow->add(*cell);
  }
  return flow;
}

// ---- Lesen and Sprachbausteine ----

class LesenSprachbausteineBody : public Gtk::Box {
 public:
  explicit LesenSprachbausteineBody(std::shared_ptr<ExamBlockSession> s)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), session_(std::move(s)) {
    set_name("exam-lesen-body");
    const auto& t = examL10n();
    ExamPaperTexts texts{t.text("examDaySourceTab"), t.text("examDayAnswersTab")};
    const auto& sections = session_->content() ? session_->content()->sections : nlohmann::json::object();
    auto reading = C().read(examReadingViewsProvider);
    auto gapFill = C().read(examSprachbausteineViewsProvider);
    if (const auto* l = examread::at(sections, "LESEN"); l && l->is_object() && reading.parts) {
      for (auto& p : reading.parts(*l, texts)) {
        int n = 0;
        try {
          std::size_t used = 0;
          n = std::stoi(p.id, &used);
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
    if (!chips_) return;
    for (auto* c : chips_->get_children()) {
      chips_->remove(*c);
      delete c;
    }
    std::vector<std::string> labels;
    std::vector<bool> marked;
    for (const auto& p : parts_) {
      labels.push_back(p.label);
      marked.push_back(!session_->answersFor(p.key).empty());
    }
    chips_->pack_start(*chipStrip(
                           labels, shown_, marked,
                           [this](int i) {
                             Glib::signal_idle().connect_once([this, i, alive = alive_.token()] {
                               if (alive) showPart(i);
                             });
                           },
                           "exam-part-chip-"),
                       Gtk::PACK_SHRINK);
    chips_->show_all();
  }

  void showPart(int index) {
    shown_ = std::clamp(index, 0, static_cast<int>(parts_.size()) - 1);
    drawChips();
    for (auto* c : view_->get_children()) {
      view_->remove(*c);
      delete c;
    }
    const auto& part = parts_[static_cast<std::size_t>(shown_)];
    std::weak_ptr<ExamBlockSession> weak = session_;
    const std::string key = part.key;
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

// ---- Schreiben ----

class SchreibenBody : public Gtk::Box {
 public:
  explicit SchreibenBody(std::shared_ptr<ExamBlockSession> s)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), session_(std::move(s)) {
    set_name("exam-schreiben-body");
    const auto& t = examL10n();
    buffer_ = Gtk::TextBuffer::create();
    auto items = session_->answersFor("SCHREIBEN_1");
    if (auto it = items.find("text"); it != items.end() && it->second.is_string())
      buffer_->set_text(it->second.get<std::string>());
    // Only text changes reach the session, never a cursor move.
    std::weak_ptr<ExamBlockSession> weak = session_;
    changed_ = buffer_->signal_changed().connect([weak, this] {
      if (auto s = weak.lock()) s->setAnswer("SCHREIBEN_1", "text", buffer_->get_text());
    });
    const auto& sections = session_->content() ? session_->content()->sections : nlohmann::json::object();
    auto views = C().read(examWritingViewsProvider);
    const auto* task = examread::at(sections, "SCHREIBEN");
    if (!task || !views.readable || !views.readable(*task) || !views.brief || !views.textPanel) {
      pack_start(*examCenteredText(t.text("examDayNoPaper"), "exam-no-paper"), Gtk::PACK_EXPAND_WIDGET);
      return;
    }
    brief_ = views.brief(*task, WindowResponsiveExt::responsiveHorizontalPadding(*this));
    brief_->set_name("exam-writing-brief");
    text_ = views.textPanel(buffer_, t.text("examDayWritingHint"));
    text_->set_name("exam-writing-text");
    brief_->reference();
    text_->reference();
    layout(WindowResponsiveExt::isDesktop(*this));
    zrOnWindowWidthChanged(*this, [this](double) {
      bool desktop = WindowResponsiveExt::isDesktop(*this);
      if (desktop != desktop_) layout(desktop);
    });
  }
  ~SchreibenBody() override {
    alive_.kill();
    changed_.disconnect();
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
  static Gtk::TextView* textViewIn(Gtk::Widget* w) {
    if (auto* t = dynamic_cast<Gtk::TextView*>(w)) return t;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
      for (auto* ch : c->get_children())
        if (auto* t = textViewIn(ch)) return t;
    return nullptr;
  }

  void layout(bool desktop) {
    desktop_ = desktop;
    // Moving the field to its new place keeps the learner's focus (and so the typing) in it.
    auto* view = textViewIn(text_);
    const bool hadFocus = view && view->has_focus();
    if (auto* p = brief_->get_parent()) dynamic_cast<Gtk::Container*>(p)->remove(*brief_);
    if (auto* p = text_->get_parent()) dynamic_cast<Gtk::Container*>(p)->remove(*text_);
    for (auto* c : get_children()) {
      remove(*c);
      delete c;
    }
    const auto& t = examL10n();
    if (desktop) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      row->set_homogeneous(false);
      brief_->set_hexpand(true);
      text_->set_hexpand(true);
      row->pack_start(*brief_, Gtk::PACK_EXPAND_WIDGET);
      auto* sep = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
      row->pack_start(*sep, Gtk::PACK_SHRINK);
      row->pack_start(*text_, Gtk::PACK_EXPAND_WIDGET);
      pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
    } else {
      auto* seg = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      seg->get_style_context()->add_class("linked");
      seg->set_margin_start(16);
      seg->set_margin_end(16);
      seg->set_margin_top(8);
      seg->set_margin_bottom(8);
      auto* stack = Gtk::make_managed<Gtk::Stack>();
      stack->add(*brief_, "task");
      stack->add(*text_, "text");
      auto* a = Gtk::make_managed<Gtk::RadioButton>(t.text("examDayWritingTask"));
      auto* b = Gtk::make_managed<Gtk::RadioButton>(t.text("examDayWritingText"));
      a->set_name("exam-writing-segment-task");
      b->set_name("exam-writing-segment-text");
      b->join_group(*a);
      a->set_mode(false);
      b->set_mode(false);
      a->set_hexpand(true);
      b->set_hexpand(true);
      if (pane_ == 1) b->set_active(true);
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
      show_all();
      stack->set_visible_child(pane_ == 0 ? "task" : "text");
    }
    show_all();
    if (hadFocus && view) view->grab_focus();
  }

  std::shared_ptr<ExamBlockSession> session_;
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  sigc::connection changed_;
  Gtk::Widget* brief_ = nullptr;
  Gtk::Widget* text_ = nullptr;
  bool desktop_ = false;
  int pane_ = 0;
  async::Liveness alive_;
};

// ---- Hören ----

class HoerenBody : public Gtk::Box {
 public:
  HoerenBody(std::shared_ptr<ExamBlockSession> s, ExamHoerenPlayback::PlayRequest request)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), session_(std::move(s)) {
    set_name("exam-hoeren-body");
    parts_ = session_->content() ? session_->content()->listeningTeile() : std::vector<ExamListeningTeil>{};
    if (parts_.empty()) {
      pack_start(*examCenteredText(examL10n().text("examDayNoPaper"), "exam-no-paper"), Gtk::PACK_EXPAND_WIDGET);
      return;
    }
    ExamHoerenPlayback::Options options;
    options.sessionEvents = C().read(sessionEventsProvider);
    playback_ = ExamHoerenPlayback::create(makeDeviceExamAudioOutput(), std::move(request), parts_, options);
    listener_ = playback_->addListener([this] {
      if (playback_->currentIndex() != followed_) {
        followed_ = playback_->currentIndex();
        shown_ = followed_;
        drawAll();
      } else {
        drawCard();
      }
    });
    drawAll();
    if (!session_->isExpired()) playback_->start();
  }
  ~HoerenBody() override {
    alive_.kill();
    if (playback_) {
      playback_->removeListener(listener_);
      playback_->dispose();
    }
  }
  void answersChanged() {}
  const std::shared_ptr<ExamHoerenPlayback>& playback() const { return playback_; }

 private:
  std::string word() const { return examL10n().text("examDayHoerenWord"); }

  void drawAll() {
    for (auto* c : get_children()) {
      remove(*c);
      delete c;
    }
    cardSlot_ = nullptr;
    std::vector<std::string> labels;
    std::vector<bool> marked;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      labels.push_back(word() + " · Teil " + std::to_string(i + 1));
      marked.push_back(false);
    }
    shown_ = std::clamp(shown_, 0, static_cast<int>(parts_.size()) - 1);
    pack_start(*chipStrip(
                   labels, shown_, marked,
                   [this](int i) {
                     Glib::signal_idle().connect_once([this, i, alive = alive_.token()] {
                       if (!alive) return;
                       shown_ = i;
                       drawAll();
                     });
                   },
                   "exam-hoeren-chip-"),
               Gtk::PACK_SHRINK);
    auto* sep = Gtk::make_managed<Gtk::Separator>();
    pack_start(*sep, Gtk::PACK_SHRINK);
    const bool mobile = WindowResponsiveExt::isMobile(*this);
    cardSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    auto* questions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    questions->set_margin_start(16);
    questions->set_margin_end(16);
    questions->set_margin_top(16);
    questions->set_margin_bottom(16);
    fillQuestions(*questions);
    if (mobile) {
      auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
      cardSlot_->set_margin_start(16);
      cardSlot_->set_margin_end(16);
      cardSlot_->set_margin_top(16);
      col->pack_start(*cardSlot_, Gtk::PACK_SHRINK);
      col->pack_start(*questions, Gtk::PACK_SHRINK);
      auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
      scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
      scroll->add(*col);
      pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    } else {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
      row->set_homogeneous(false);
      cardSlot_->set_margin_start(16);
      cardSlot_->set_margin_end(16);
      cardSlot_->set_margin_top(16);
      cardSlot_->set_valign(Gtk::ALIGN_START);
      cardSlot_->set_hexpand(true);
      row->pack_start(*cardSlot_, Gtk::PACK_EXPAND_WIDGET);
      auto* vsep = Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
      row->pack_start(*vsep, Gtk::PACK_SHRINK);
      auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
      scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
      scroll->set_hexpand(true);
      scroll->add(*questions);
      row->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
      pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
    }
    drawCard();
    show_all();
  }

  std::string statusText() const {
    const auto& t = examL10n();
    const int cur = playback_->currentIndex();
    if (shown_ != cur) {
      if (!playback_->hasHeard(shown_) && shown_ > cur) return t.text("examDayHoerenNotYet");
      return t.text("examDayHoerenPlayed");
    }
    switch (playback_->stage()) {
      case ExamHoerenStage::waiting:
        return t.format("examDayHoerenWaiting",
                        {{"part", std::to_string(cur + 1)}, {"seconds", std::to_string(playback_->secondsLeft())}});
      case ExamHoerenStage::requesting: return t.text("examDayHoerenRequesting");
      case ExamHoerenStage::playing: return t.text("examDayHoerenPlaying");
      case ExamHoerenStage::blocked: return t.text("examDayHoerenBlocked");
      case ExamHoerenStage::failed: return t.text("examDayHoerenFailed");
      case ExamHoerenStage::finished: return t.text("examDayHoerenPlayed");
    }
    return {};
  }

  void drawCard() {
    if (!cardSlot_) return;
    for (auto* c : cardSlot_->get_children()) {
      cardSlot_->remove(*c);
      delete c;
    }
    const auto& t = examL10n();
    const bool current = shown_ == playback_->currentIndex();
    const bool playing = current && playback_->stage() == ExamHoerenStage::playing;
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->set_name("exam-hoeren-card");
    zrAddClasses(*card, {"exam-audio-card"});
    auto* heading = zrLabel(t.text("examDayRecording"), {"exam-audio-heading"});
    heading->set_xalign(0);
    card->pack_start(*heading, Gtk::PACK_SHRINK);
    auto* title = zrLabel(word() + " · Teil " + std::to_string(shown_ + 1), {"exam-bar-title"});
    title->set_xalign(0);
    card->pack_start(*title, Gtk::PACK_SHRINK);
    auto* caption = zrLabel(t.text(playing ? "examDayPlayingCaption" : "examDayPausedCaption"), {"exam-small"});
    caption->set_xalign(0);
    card->pack_start(*caption, Gtk::PACK_SHRINK);
    auto* status = zrLabel(statusText(), {"exam-small", "exam-muted"});
    status->set_name("exam-hoeren-status");
    status->set_xalign(0);
    status->set_line_wrap(true);
    card->pack_start(*status, Gtk::PACK_SHRINK);
    const auto d = playback_->duration().count();
    double progress =
        (playing && d >= 1) ? static_cast<double>(playback_->position().count()) / static_cast<double>(d) : 0;
    auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
    bar->set_name("exam-hoeren-progress");
    bar->set_fraction(std::clamp(progress, 0.0, 1.0));
    card->pack_start(*bar, Gtk::PACK_SHRINK);
    auto* times = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* pos = zrLabel(playing ? ExamDayLabels::minutesSeconds(playback_->position()) : "00:00", {"exam-small"});
    pos->set_name("exam-hoeren-position");
    auto* dur = zrLabel(playing ? ExamDayLabels::minutesSeconds(playback_->duration()) : "00:00", {"exam-small"});
    dur->set_name("exam-hoeren-duration");
    times->pack_start(*pos, Gtk::PACK_SHRINK);
    times->pack_end(*dur, Gtk::PACK_SHRINK);
    card->pack_start(*times, Gtk::PACK_SHRINK);
    if (current && (playback_->stage() == ExamHoerenStage::blocked || playback_->stage() == ExamHoerenStage::failed)) {
      auto* action = Gtk::make_managed<Gtk::Button>();
      action->set_name("exam-hoeren-action");
      action->set_image_from_icon_name("media-playback-start-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
      action->get_accessible()->set_name(statusText());
      action->set_halign(Gtk::ALIGN_CENTER);
      std::weak_ptr<ExamHoerenPlayback> weak = playback_;
      action->signal_clicked().connect([weak] {
        auto p = weak.lock();
        if (!p) return;
        if (p->stage() == ExamHoerenStage::blocked) p->resume();
        else p->retry();
      });
      card->pack_start(*action, Gtk::PACK_SHRINK);
    }
    auto* sep = Gtk::make_managed<Gtk::Separator>();
    card->pack_start(*sep, Gtk::PACK_SHRINK);
    auto* notice = zrLabel(t.text("examDayHoerenNotice"), {"exam-small"});
    notice->set_xalign(0);
    notice->set_line_wrap(true);
    card->pack_start(*notice, Gtk::PACK_SHRINK);
    cardSlot_->pack_start(*card, Gtk::PACK_SHRINK);
    cardSlot_->show_all();
  }

  void fillQuestions(Gtk::Box& col) {
    const auto& t = examL10n();
    auto* heading = zrLabel(t.text("examDayQuestions"), {"exam-bar-title"});
    heading->set_xalign(0);
    col.pack_start(*heading, Gtk::PACK_SHRINK);
    const auto key = "HOEREN_" + std::to_string(shown_ + 1);
    const auto answers = textAnswers(session_->answersFor(key));
    int n = 1;
    for (const auto& q : parts_[static_cast<std::size_t>(shown_)].questions) {
      auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      zrAddClasses(*card, {"exam-card"});
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
      auto* badge = zrLabel(std::to_string(n++), {"exam-badge-round"});
      badge->set_valign(Gtk::ALIGN_START);
      row->pack_start(*badge, Gtk::PACK_SHRINK);
      auto* prompt = zrLabel(q.prompt, {"exam-body-text"});
      prompt->set_xalign(0);
      prompt->set_line_wrap(true);
      row->pack_start(*prompt, Gtk::PACK_EXPAND_WIDGET);
      card->pack_start(*row, Gtk::PACK_SHRINK);
      auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      auto it = answers.find(q.id);
      for (auto [value, label] : {std::pair<std::string, std::string>{"+", t.text("examDayTrue")},
                                  std::pair<std::string, std::string>{"-", t.text("examDayFalse")}}) {
        auto* chip = Gtk::make_managed<Gtk::Button>(label);
        chip->set_name("exam-hoeren-" + key + "-" + q.id + (value == "+" ? "-true" : "-false"));
        zrAddClasses(*chip, {"exam-chip"});
        if (it != answers.end() && it->second == value) chip->get_style_context()->add_class("selected");
        std::weak_ptr<ExamBlockSession> weak = session_;
        const std::string qid = q.id, v = value;
        chip->signal_clicked().connect([this, weak, key, qid, v] {
          if (auto s = weak.lock()) s->setAnswer(key, qid, v);
          Glib::signal_idle().connect_once([this, alive = alive_.token()] {
            if (alive) drawAll();
          });
        });
        choices->pack_start(*chip, Gtk::PACK_SHRINK);
      }
      card->pack_start(*choices, Gtk::PACK_SHRINK);
      col.pack_start(*card, Gtk::PACK_SHRINK);
    }
  }

  std::shared_ptr<ExamBlockSession> session_;
  std::vector<ExamListeningTeil> parts_;
  std::shared_ptr<ExamHoerenPlayback> playback_;
  int listener_ = 0;
  int shown_ = 0;
  int followed_ = 0;
  Gtk::Box* cardSlot_ = nullptr;
  async::Liveness alive_;
};

}  // namespace

ExamDayBlockPage::ExamDayBlockPage(std::string attemptId, ExamBlockId block)
    : ExamDayFrame("exam-block-page", ExamDayLabels::blockName(block)),
      attemptId_(std::move(attemptId)),
      block_(block) {
  pill_ = Gtk::make_managed<ExamTimePill>();
  pill_->set_margin_end(16);
  pill_->set_no_show_all(true);
  actions().pack_end(*pill_, Gtk::PACK_SHRINK);
  line_ = Gtk::make_managed<ExamTimeLine>();
  line_->set_no_show_all(true);
  barBottom().pack_start(*line_, Gtk::PACK_SHRINK);
  auto* divider = Gtk::make_managed<Gtk::Box>();
  zrAddClasses(*divider, {"exam-divider"});
  divider->set_size_request(-1, 1);
  divider_ = divider;
  barBottom().pack_start(*divider, Gtk::PACK_SHRINK);
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  zrAddClasses(*content_, {"exam-page"});
  bodySlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content_->pack_start(*bodySlot_, Gtk::PACK_EXPAND_WIDGET);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(*content_);
  fab_ = Gtk::make_managed<Gtk::Button>();
  fab_->set_name("exam-block-submit");
  zrAddClasses(*fab_, {"exam-fab"});
  fab_->set_halign(Gtk::ALIGN_END);
  fab_->set_valign(Gtk::ALIGN_END);
  fab_->set_margin_end(16);
  fab_->set_margin_bottom(16);
  fab_->set_no_show_all(true);
  fab_->signal_clicked().connect([this] { confirmAndSubmit(); });
  overlay->add_overlay(*fab_);
  setBody(overlay);

  ExamBlockSession::Options options;
  options.sessionEvents = C().read(sessionEventsProvider);
  session_ = ExamBlockSession::create(attemptId_, block_, C().read(examDayRepositoryProvider),
                                      C().read(examAnswersStorageProvider), options);
  listener_ = session_->addListener([this] { redraw(true); });
  attemptSub_ = C().listen(
      examAttemptProvider(attemptId_),
      [this](const container::AsyncValue<ExamAttempt>*, const container::AsyncValue<ExamAttempt>& v) {
        totalSeconds_.reset();
        if (const auto* a = v.valueOrNull())
          if (const auto* b = a->blockById(block_); b && b->minutes >= 1)
            totalSeconds_ = static_cast<int>(b->minutes * 60);
        redraw();
      },
      true);
  // Iconified or hidden: send what is unsent now.
  signal_map().connect([this] {
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!top || windowState_.connected()) return;
    windowState_ = top->signal_window_state_event().connect([this](GdkEventWindowState* e) {
      if (e->new_window_state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN))
        session_->flushInBackground();
      return false;
    });
  });
  unmapConn_ = signal_unmap().connect([this] { session_->flushInBackground(); });
  async::spawn([](std::shared_ptr<ExamBlockSession> s) -> async::Task<void> { co_await s->load(); }(session_),
               "exam block load");
  tick_.periodic(std::chrono::seconds(1), [this] { tick(); });
  redraw();
}

ExamDayBlockPage::~ExamDayBlockPage() {
  alive_.kill();
  windowState_.disconnect();
  unmapConn_.disconnect();
  tick_.cancel();
  // The flush runs to its end (and retries) after the page is gone; nobody is told.
  session_->flushInBackground();
  session_->removeListener(listener_);
  session_->dispose();
}

Gtk::Widget* ExamDayBlockPage::buildBody() {
  std::weak_ptr<ExamBlockSession> weak = session_;
  const auto attempt = attemptId_;
  switch (block_) {
    case ExamBlockId::lesenSprachbausteine: return Gtk::make_managed<LesenSprachbausteineBody>(session_);
    case ExamBlockId::schreiben: return Gtk::make_managed<SchreibenBody>(session_);
    case ExamBlockId::hoeren: {
      ExamHoerenPlayback::PlayRequest request = [attempt](std::string audioId) -> async::Task<ExamAudioPlay> {
        auto r = C().read(examDayRepositoryProvider);
        co_return co_await r->playAudio(attempt, std::move(audioId));
      };
      return Gtk::make_managed<HoerenBody>(session_, request);
    }
  }
  return nullptr;
}

void ExamDayBlockPage::redraw(bool answersChanged) {
  const auto phase = session_->phase();
  const bool paper = session_->content().has_value();
  const auto remaining = session_->remaining();
  const bool low = ExamTimePill::low(remaining);
  pill_->set_visible(paper);
  if (paper) pill_->set(remaining);
  if (totalSeconds_) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
    line_->set(static_cast<double>(whole) / *totalSeconds_, low);
    line_->show();
    divider_->hide();
  } else {
    line_->hide();
    divider_->show();
  }
  // The body by phase; a built block body stays through submitting and submitted.
  const bool wantsBlockBody =
      phase == ExamBlockPhase::ready || phase == ExamBlockPhase::submitting || phase == ExamBlockPhase::submitted;
  if (!bodyPhase_ || (wantsBlockBody != bodyBuilt_) || (!wantsBlockBody && *bodyPhase_ != phase)) {
    bodyPhase_ = phase;
    bodyBuilt_ = wantsBlockBody;
    for (auto* c : content_->get_children()) {
      content_->remove(*c);
      delete c;
    }
    bodySlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    content_->pack_start(*bodySlot_, Gtk::PACK_EXPAND_WIDGET);
    strip_ = nullptr;
    Gtk::Widget* body = nullptr;
    if (phase == ExamBlockPhase::loading) body = examSpinner();
    else if (phase == ExamBlockPhase::error)
      body = examErrorView(
          ExamDayLabels::error(examL10n(), session_->error()),
          [s = std::weak_ptr<ExamBlockSession>(session_)] {
            if (auto p = s.lock())
              async::spawn([](std::shared_ptr<ExamBlockSession> x) -> async::Task<void> { co_await x->load(); }(p),
                           "exam block reload");
          },
          "exam-block-error");
    else body = buildBody();
    if (body) bodySlot_->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
    if (paper) {
      strip_ = Gtk::make_managed<ExamSaveStrip>(session_);
      content_->pack_start(*strip_, Gtk::PACK_SHRINK);
    }
    content_->show_all();
  } else if (bodyBuilt_ && answersChanged) {
    for (auto* c : bodySlot_->get_children())
      if (auto* l = dynamic_cast<LesenSprachbausteineBody*>(c)) l->answersChanged();
  }
  if (strip_) {
    strip_->refresh();
    const bool handInShown = paper && (phase == ExamBlockPhase::ready || phase == ExamBlockPhase::submitting);
    strip_->set_margin_bottom(handInShown ? 76 : 8);
  }
  const bool available = paper && (phase == ExamBlockPhase::ready || phase == ExamBlockPhase::submitting);
  fab_->set_visible(available);
  if (available && fabPhase_ != phase) {
    fabPhase_ = phase;
    fab_->set_sensitive(phase == ExamBlockPhase::ready);
    if (auto* old = fab_->get_child()) {
      fab_->remove();
      delete old;
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    if (phase == ExamBlockPhase::submitting) {
      auto* sp = Gtk::make_managed<Gtk::Spinner>();
      sp->set_size_request(20, 20);
      sp->start();
      row->pack_start(*sp, Gtk::PACK_SHRINK);
    } else {
      auto* img = Gtk::make_managed<Gtk::Image>();
      img->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_BUTTON);
      row->pack_start(*img, Gtk::PACK_SHRINK);
    }
    row->pack_start(*zrLabel(examL10n().text("examDaySubmitBlock"), {}), Gtk::PACK_SHRINK);
    fab_->add(*row);
    // The button itself is kept out of show_all: its content is shown here.
    row->show_all();
  }
}

void ExamDayBlockPage::tick() {
  if (!get_mapped()) return;
  if (session_->phase() == ExamBlockPhase::ready && session_->isExpired() && !autoHandIn_ &&
      examMonotonicNow() >= nextAutoHandIn_ && !session_->savesStopped()) {
    autoHandIn_ = true;
    async::spawn(handIn(true), "exam block hand-in");
    return;
  }
  redraw();
}

void ExamDayBlockPage::confirmAndSubmit() {
  async::spawn(
      [](ExamDayBlockPage* self, async::LivenessToken alive) -> async::Task<void> {
        const auto& t = examL10n();
        DialogSpec spec;
        spec.icon = "object-select-symbolic";
        spec.title = t.text("examDaySubmitTitle");
        spec.message = t.text("examDaySubmitMessage");
        spec.primary = t.text("examDaySubmitBlock");
        spec.secondary = t.text("examDayCancel");
        auto chosen = co_await self->showDialog(spec);
        if (!alive || chosen != std::optional<bool>(true)) co_return;
        co_await self->handIn(false);
      }(this, alive_.token()),
      "exam block confirm");
}

async::Task<void> ExamDayBlockPage::handIn(bool timeUp) {
  auto alive = alive_.token();
  auto session = session_;
  const bool unsent = session->dirty();
  auto result = co_await session->submit();
  if (!alive) co_return;
  const auto& t = examL10n();
  if (!result) {
    std::string message = ExamDayLabels::error(t, session->error());
    if (timeUp && unsent) message += "\n" + t.text("examDayTimeUpUnsent");
    ZrSnackBar::showError(this, message);
    autoHandIn_ = false;
    // Retries back off (5 s, 10 s, ... up to a minute) and stop on a refusal for good.
    ++autoFailures_;
    const auto wait = std::chrono::seconds(std::min(60, 5 << std::min(autoFailures_ - 1, 4)));
    nextAutoHandIn_ = examMonotonicNow() + std::chrono::duration_cast<std::chrono::microseconds>(wait);
    if (examErrorIsTerminal(session->error())) autoHandIn_ = true;
    redraw();
    co_return;
  }
  DialogSpec spec;
  spec.icon = timeUp ? "content-loading-symbolic" : "object-select-symbolic";
  spec.title = t.text(timeUp ? "examDayTimeUpTitle" : "examDaySubmittedTitle");
  spec.message = t.text(result->late ? "examDayLateMessage" : "examDayResultsMessage");
  spec.primary = t.text("examDayNoticeContinue");
  spec.dismissible = false;
  co_await showDialog(spec);
  if (alive) examPop();
}

}  // namespace sorvani::app
