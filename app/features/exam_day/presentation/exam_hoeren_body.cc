/*
 * Shows the listening block: a strip of part chips, a card that follows the recording, and
 * true/false questions for the part on view. Playback drives the screen through one listener: a
 * change of part rebuilds everything, while other notifications rebuild just the card. The part on
 * view and the part being played are separate, so the user can look at another part while a
 * recording runs. Answers go straight into the shared session and are read back from it at each
 * rebuild, so the widgets hold no answers of their own.
 */
#include "app/features/exam_day/presentation/exam_hoeren_body.h"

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

class ExamHoerenBody : public Gtk::Box {
 public:
  ExamHoerenBody(container::Container& c, std::shared_ptr<ExamBlockSession> s, ExamHoerenPlayback::PlayRequest request)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), session_(std::move(s)) {
    set_name("exam-hoeren-body");
    parts_ = session_->content() ? session_->content()->listeningTeile() : std::vector<ExamListeningTeil>{};
    // Without parts the body stays a single message, and playback_ and cardSlot_ remain null.
    // drawAll relies on this early return, since its clamp and its part lookup need at least one
    // part.
    if (parts_.empty()) {
      pack_start(*examCenteredText(examL10n().text("examDayNoPaper"), "exam-no-paper"), Gtk::PACK_EXPAND_WIDGET);
      return;
    }
    ExamHoerenPlayback::Options options;
    options.sessionEvents = c.read(sessionEventsProvider);
    playback_ = ExamHoerenPlayback::create(makeDeviceExamAudioOutput(), std::move(request), parts_, options);
    // followed_ remembers the last part playback was on, so a real change of part can be told from
    // a progress update. With followed_ 0 and the user looking at index 2, a move of playback to
    // index 1 sets both followed_ and shown_ to 1, which brings the view back to the recording.
    // Updates within the same part leave shown_ alone and do not touch the questions.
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
    // Playback starts after the listener is attached and the widgets exist, so its first changes
    // can be drawn. An expired session still gets its questions, but no playback is started.
    if (!session_->isExpired()) playback_->start();
  }
  ~ExamHoerenBody() override {
    // Killing the token first makes idle callbacks that are still queued return before they use
    // this object. The listener also captures this, so it is removed before playback is disposed
    // of. The null test covers a body built without parts.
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

  // Rebuilds the whole body from shown_ and the session's answers. Widgets from an earlier call
  // are deleted, so no pointer to them may be kept across it.
  void drawAll() {
    for (auto* c : get_children()) {
      remove(*c);
      delete c;
    }
    // The old slot was deleted with the other children; clearing the pointer keeps drawCard from
    // using it before the new one is made.
    cardSlot_ = nullptr;
    std::vector<std::string> labels;
    std::vector<bool> marked;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      labels.push_back(word() + " · Teil " + std::to_string(i + 1));
      // The chips of this block are never marked as answered.
      marked.push_back(false);
    }
    shown_ = std::clamp(shown_, 0, static_cast<int>(parts_.size()) - 1);
    pack_start(*chipStrip(
                   labels, shown_, marked,
                   [this](int i) {
                     // The rebuild deletes the chip strip, so it waits until the chip's own click
                     // handler has returned. The token guards against the body being destroyed in
                     // the meantime.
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
    // On a narrow window the card and the questions share one scroller. Otherwise they stand side
    // by side and only the questions scroll, so the card stays in sight.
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
    // GTK 3 creates widgets hidden, so each rebuild has to show its new children.
    show_all();
  }

  std::string statusText() const {
    const auto& t = examL10n();
    const int cur = playback_->currentIndex();
    // A part that is not the current one is described by its place in the order. With playback at
    // index 1, index 0 reads as played, and index 2 as not yet played unless it has been heard.
    if (shown_ != cur) {
      if (!playback_->hasHeard(shown_) && shown_ > cur) return t.text("examDayHoerenNotYet");
      return t.text("examDayHoerenPlayed");
    }
    switch (playback_->stage()) {
      case ExamHoerenStage::waiting:
        // Parts are counted from 0 inside and from 1 on screen, so index 0 is shown as part 1.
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

  // Replaces only the contents of the card slot, so the chips and question widgets survive
  // frequent progress updates.
  void drawCard() {
    if (!cardSlot_) return;
    for (auto* c : cardSlot_->get_children()) {
      cardSlot_->remove(*c);
      delete c;
    }
    const auto& t = examL10n();
    const bool current = shown_ == playback_->currentIndex();
    // Position, duration and progress belong to the current recording. When another part is on
    // view, or nothing is playing, the card shows 00:00 and an empty bar instead.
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
    // The duration test avoids a division by zero while no length is known. A position count of 15
    // against a duration count of 60 gives 0.25; the clamp below holds a position past the end at
    // 1.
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
      // The button carries only an icon, so the status text becomes its name for screen readers.
      action->get_accessible()->set_name(statusText());
      action->set_halign(Gtk::ALIGN_CENTER);
      // A weak pointer keeps the button from prolonging the life of playback. The stage is read
      // again at the click, because it decides between resuming a blocked recording and retrying a
      // failed one.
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
    // Answers are stored under a key counted from 1, so index 1 uses "HOEREN_2". The badge numbers
    // below start again at 1 in each part.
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
      auto* prompt = shownLabel(q.prompt, {"exam-body-text"}, kShownParagraphMaxChars);
      prompt->set_xalign(0);
      prompt->set_line_wrap(true);
      row->pack_start(*prompt, Gtk::PACK_EXPAND_WIDGET);
      card->pack_start(*row, Gtk::PACK_SHRINK);
      auto* choices = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      auto it = answers.find(q.id);
      // The session stores "+" for true and "-" for false, whatever the language of the labels.
      // Until a question has an answer, neither chip is selected.
      for (auto [value, label] : {std::pair<std::string, std::string>{"+", t.text("examDayTrue")},
                                  std::pair<std::string, std::string>{"-", t.text("examDayFalse")}}) {
        auto* chip = Gtk::make_managed<Gtk::Button>(label);
        chip->set_name("exam-hoeren-" + key + "-" + q.id + (value == "+" ? "-true" : "-false"));
        zrAddClasses(*chip, {"exam-chip"});
        if (it != answers.end() && it->second == value) chip->get_style_context()->add_class("selected");
        std::weak_ptr<ExamBlockSession> weak = session_;
        const std::string qid = q.id, v = value;
        // The answer is stored at once, but the redraw waits for the idle loop because it deletes
        // the clicked chip. The key and question id are copied, so the handler does not depend on
        // the loop variables.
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
  // Index of the part playback was last seen on; shown_ may differ from it after a chip is
  // clicked.
  int followed_ = 0;
  Gtk::Box* cardSlot_ = nullptr;
  async::Liveness alive_;
};

}  // namespace

// The widget is managed, so the container it is added to owns it. The body shares ownership of the
// session.
Gtk::Widget* makeExamHoerenBody(container::Container& c, std::shared_ptr<ExamBlockSession> session,
                                ExamHoerenPlayback::PlayRequest request) {
  return Gtk::make_managed<ExamHoerenBody>(c, std::move(session), std::move(request));
}

}  // namespace sorvani::app
