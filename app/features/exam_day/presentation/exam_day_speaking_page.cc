/*
 * Takes the three parts of an oral exam as speech or typed text and sends each one to the server.
 * startUp reads which parts were sent and waits for the recognition to answer, which decides
 * between the microphone and the typed field. Both inputs meet in runReview, which asks for
 * confirmation and hands over to send; after a success advance moves on to the first part still
 * open. render rebuilds the whole body from the state flags, so a flag has to be set before it is
 * called. Coroutines check a liveness token after a wait before they touch the page again.
 */
#include "app/features/exam_day/presentation/exam_day_speaking_page.h"

#include <algorithm>

#include <sigc++/adaptors/track_obj.h>

#include "app/foundation/utils/shown_text.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/storage/session/app_container.h"
#include "app/storage/process_stores.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/completer.h"
#include "sorvani/prefs/preference_store.h"
#include "app/features/exam_day/presentation/exam_day_page_parts.h"

namespace sorvani::app {

using namespace exam_day_parts;

// Nothing stored gives an empty list, and a repeated number is kept once. The entries "1", "3",
// "2a", "2" give 1 and 3: stoi reads the 2 of "2a" but uses one character of two, so reading ends
// there. An empty or overflowing entry makes stoi throw and ends it the same way.
std::vector<int> ExamDaySpeakingPage::readSent(const std::optional<std::vector<std::string>>& stored) {
  std::vector<int> out;
  if (!stored) return out;
  for (const auto& e : *stored) {
    try {
      std::size_t used = 0;
      int n = std::stoi(e, &used);
      if (used != e.size()) break;
      if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    } catch (...) {
      break;
    }
  }
  return out;
}

ExamDaySpeakingPage::ExamDaySpeakingPage(container::Container& c, std::string attemptId)
    : ExamDayFrame("exam-speaking-page", "Sprechen"), c_(c), attemptId_(std::move(attemptId)) {
  buffer_ = Gtk::TextBuffer::create();
  // The field takes at most kMaxTranscript characters: what a key or a paste would add beyond
  // that is not taken, so what the learner sees is what is sent.
  buffer_->signal_insert().connect(
      [this](const Gtk::TextBuffer::iterator& pos, const Glib::ustring& text, int) {
        // Counted in characters, not bytes, on both sides. With 9990 characters in the field and a
        // paste of 25, room is 10, so the first 10 are inserted and the display beeps.
        const int room = kMaxTranscript - buffer_->get_char_count();
        const int incoming = static_cast<int>(text.size());
        if (incoming <= room) return;
        // Taken as an offset because an iterator does not survive a change to the buffer.
        const int offset = pos.get_offset();
        // Works because the handler is connected to run before the default one, which would insert
        // the full text. The shortened insert below enters this handler again, fits exactly and
        // passes.
        g_signal_stop_emission_by_name(buffer_->gobj(), "insert-text");
        if (room > 0) buffer_->insert(buffer_->get_iter_at_offset(offset), text.substr(0, room));
        if (auto display = Gdk::Display::get_default()) display->beep();
      },
      false);
  // Without a factory stt_ stays null, and startUp then settles on typed input.
  if (const auto& factory = c_.read(speechToTextServiceFactoryProvider)) stt_ = factory();
  setBody(examSpinner());
  async::spawn(startUp(), "exam speaking start");
}

ExamDaySpeakingPage::~ExamDaySpeakingPage() {
  // Comes first, so that a coroutine still waiting finds its token dead when it resumes and leaves
  // the page's members alone.
  alive_.kill();
  if (!stt_) return;
  // A recording in progress is dropped; the service lives until its stop has run.
  stt_->setFinalTranscriptHandler({});
  // The service is passed as an argument, which the coroutine frame keeps. A capture would live in
  // the lambda object, which is gone once this statement ends.
  async::spawn(
      [](std::shared_ptr<SpeechToTextService> stt) -> async::Task<void> {
        try {
          co_await stt->setMicEnabled(false);
        } catch (...) {
          log::swallowed("exam day", "stopping the recognition of a closed oral part");
        }
      }(stt_),
      "exam speaking close");
}

async::Task<void> ExamDaySpeakingPage::startUp() {
  auto alive = alive_.token();
  try {
    sent_ = readSent(appPreferences().getStringList(sentKey(attemptId_)));
  } catch (...) {
    log::swallowed("exam day", "reading the sent oral parts");
  }
  bool available = false;
  if (auto stt = stt_) {
    // The recognition has 5 s to say whether it is there; silence or a failure means typed input.
    async::Completer<bool> answer;
    // Runs as a task of its own with its own hold on the service and the answer, so an initialize
    // that takes longer than the limit does not hold up the page and can still finish later.
    async::spawn(
        [](std::shared_ptr<SpeechToTextService> stt, async::Completer<bool> answer) -> async::Task<void> {
          try {
            answer.complete(co_await stt->initialize());
          } catch (...) {
            answer.complete(false);
          }
        }(stt, answer),
        "exam speaking recognition");
    async::Timer limit;
    limit.once(std::chrono::seconds(5), [answer]() mutable { answer.complete(false); });
    available = co_await answer.wait();
  }
  // The page may have been closed during the wait of up to 5 s.
  if (!alive) co_return;
  available_ = available;
  ready_ = true;
  current_ = 1;
  advance();
}

// Picks the lowest part not yet sent: after 1 and 3 that is 2. When all three are sent, current_
// stays as it is and render leaves out the input panel.
void ExamDaySpeakingPage::advance() {
  for (int p = 1; p <= 3; ++p) {
    if (std::find(sent_.begin(), sent_.end(), p) == sent_.end()) {
      current_ = p;
      break;
    }
  }
  render();
}

// Does nothing until startUp has set ready_, so the spinner stays until the kind of input is
// known.
void ExamDaySpeakingPage::render() {
  if (!ready_) return;
  const auto& t = examL10n();
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  auto* col = vbox(12);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  col->pack_start(*label(t.text("examDaySpeakingIntro"), {"exam-body-text"}, "exam-speaking-intro"), Gtk::PACK_SHRINK);
  for (int p = 1; p <= 3; ++p) {
    const bool sent = std::find(sent_.begin(), sent_.end(), p) != sent_.end();
    auto* row = hbox(12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(
        sent ? "object-select-symbolic" : (p == current_ ? "radio-checked-symbolic" : "radio-symbolic"),
        Gtk::ICON_SIZE_BUTTON);
    row->pack_start(*icon, Gtk::PACK_SHRINK);
    row->pack_start(*label("Teil " + std::to_string(p), {"exam-bar-title"}), Gtk::PACK_EXPAND_WIDGET);
    if (sent) row->pack_end(*examPill(t.text("examDaySentPill")), Gtk::PACK_SHRINK);
    std::function<void()> tap;
    // The part is fixed while a recording or a sending runs, because send reads current_ to decide
    // where the text belongs. A sent part cannot be picked again.
    if (!sent && !sending_ && !listening_)
      tap = [this, p] {
        current_ = p;
        // Redrawing replaces the card that was tapped, so it waits until the tap handler has
        // returned; the page may be closed by then, hence the token.
        Glib::signal_idle().connect_once([this, alive = alive_.token()] {
          if (alive) render();
        });
      };
    col->pack_start(*examCard(row, tap, "exam-speaking-teil-" + std::to_string(p)), Gtk::PACK_SHRINK);
  }
  if (sent_.size() < 3) col->pack_start(available_ ? *microphonePanel() : *typedPanel(), Gtk::PACK_SHRINK);
  setBody(scroller(*col, "exam-speaking-scroll"));
}

Gtk::Widget* ExamDaySpeakingPage::microphonePanel() {
  const auto& t = examL10n();
  auto* panel = vbox(8);
  ZrPrimaryButtonProps p;
  p.label = t.text(listening_ ? "examDayStopAndReview" : "examDayStartSpeaking");
  p.leadingIcon = listening_ ? "media-playback-stop-symbolic" : "zr-mic-symbolic";
  if (listening_) p.backgroundColor = zrDefaultColors().error;
  // While a part is being sent the button gets no action, so no recording can start in between.
  if (!sending_) {
    if (listening_) p.onPressed = [this] { async::spawn(stopListening(), "exam speaking stop"); };
    else p.onPressed = [this] { startListening(); };
  }
  auto* mic = Gtk::make_managed<ZrPrimaryButton>(p);
  examName(*mic, "exam-speaking-mic");
  panel->pack_start(*mic, Gtk::PACK_SHRINK);
  if (listening_)
    panel->pack_start(*label(t.text("examDayListening"), {"exam-small", "exam-muted"}, "exam-speaking-listening"),
                      Gtk::PACK_SHRINK);
  return panel;
}

// The text lives in buffer_, not in the view, so it survives the rebuild of this panel by each
// render.
Gtk::Widget* ExamDaySpeakingPage::typedPanel() {
  const auto& t = examL10n();
  auto* panel = vbox(12);
  panel->pack_start(*label(t.text("examDayTypedNotice"), {"exam-small", "exam-muted"}), Gtk::PACK_SHRINK);
  auto* frame = Gtk::make_managed<Gtk::Frame>();
  auto* view = Gtk::make_managed<Gtk::TextView>(buffer_);
  view->set_name("exam-speaking-text");
  view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view->set_accepts_tab(false);
  view->set_left_margin(8);
  view->set_right_margin(8);
  view->set_top_margin(8);
  view->set_bottom_margin(8);
  view->get_accessible()->set_name(t.text("examDayTypedHint"));
  // Four lines at first, growing with the text up to ten, then it scrolls.
  int lineWidth = 0, line = 0;
  view->create_pango_layout("Ag")->get_pixel_size(lineWidth, line);
  // Keeps the field at a usable height should the measured line come out very small.
  line = std::max(line, 16);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_name("exam-speaking-text-scroll");
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_propagate_natural_height(true);
  // The 16 is the top and bottom margin of 8 each. With a line of 20 pixels, four lines give 96
  // and ten give 216.
  scroll->set_min_content_height(kTypedMinLines * line + 16);
  scroll->set_max_content_height(kTypedMaxLines * line + 16);
  scroll->add(*view);
  // The hint stands inside the empty field, as a placeholder.
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(*scroll);
  auto* hint = label(t.text("examDayTypedHint"), {"exam-body-text", "exam-muted"}, "exam-speaking-hint");
  hint->set_halign(Gtk::ALIGN_START);
  hint->set_valign(Gtk::ALIGN_START);
  hint->set_margin_start(10);
  hint->set_margin_top(8);
  // Keeps a show_all on the body from bringing the hint up over text already typed; its visibility
  // follows the buffer alone.
  hint->set_no_show_all(true);
  hint->set_visible(buffer_->size() == 0);
  overlay->add_overlay(*hint);
  // Lets a click on the hint reach the text field beneath it.
  overlay->set_overlay_pass_through(*hint, true);
  // The buffer outlives this panel, so the handler is tied to the hint and drops off when the hint
  // is destroyed. Otherwise each rebuild would leave one behind that points at a dead label.
  buffer_->signal_changed().connect(sigc::track_obj([this, hint] { hint->set_visible(buffer_->size() == 0); }, *hint));
  frame->add(*overlay);
  panel->pack_start(*frame, Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps p;
  p.label = t.text("examDaySend");
  p.isLoading = sending_;
  if (!sending_) p.onPressed = [this] { review(); };
  auto* send = Gtk::make_managed<ZrPrimaryButton>(p);
  examName(*send, "exam-speaking-send");
  panel->pack_start(*send, Gtk::PACK_SHRINK);
  return panel;
}

void ExamDaySpeakingPage::startListening() {
  if (!stt_ || listening_ || sending_) return;
  // Cleared before the new handler is set, so nothing from an earlier recording ends up in this
  // one.
  segments_.clear();
  stt_->setFinalTranscriptHandler([this, alive = alive_.token()](const std::string& text) {
    if (alive) segments_.push_back(text);
  });
  // Set before the microphone is really on, so the button turns to stop at once and a second start
  // is refused. If switching on fails, the task below takes it back and redraws.
  listening_ = true;
  render();
  async::spawn(
      [](ExamDaySpeakingPage* self, async::LivenessToken alive,
         std::shared_ptr<SpeechToTextService> stt) -> async::Task<void> {
        try {
          co_await stt->setMicEnabled(true);
        } catch (...) {
          log::swallowed("exam day", "starting the recognition");
          if (!alive) co_return;
          self->listening_ = false;
          self->render();
        }
      }(this, alive_.token(), stt_),
      "exam speaking listen");
}

async::Task<void> ExamDaySpeakingPage::stopListening() {
  auto alive = alive_.token();
  auto stt = stt_;
  // listening_ stays true until the microphone is off, so stopping_ is what turns away a second
  // press during that wait.
  if (!stt || !listening_ || stopping_) co_return;
  stopping_ = true;
  try {
    co_await stt->setMicEnabled(false);  // its last text already reached the handler
  } catch (...) {
    log::swallowed("exam day", "stopping the recognition");
  }
  // Removed after the wait and not before it, as the last words still arrive while the microphone
  // is being switched off. A failed stop gets here too, and what was heard goes on to the review.
  stt->setFinalTranscriptHandler({});
  if (!alive) co_return;
  stopping_ = false;
  listening_ = false;
  render();
  std::string joined;
  // A space is put in once there is text before it: "Guten Tag" and "ich beginne" become "Guten
  // Tag ich beginne". The trim below removes what empty segments leave at the ends, and a
  // recording of blanks alone becomes an empty string.
  for (const auto& s : segments_) joined += (joined.empty() ? "" : " ") + s;
  auto b = joined.find_first_not_of(" \t\r\n");
  auto e = joined.find_last_not_of(" \t\r\n");
  joined = b == std::string::npos ? std::string() : joined.substr(b, e - b + 1);
  co_await runReview(std::move(joined));
}

// Trims a copy, so the field keeps what was typed if the learner cancels or the sending fails.
void ExamDaySpeakingPage::review() {
  auto text = std::string(buffer_->get_text());
  auto b = text.find_first_not_of(" \t\r\n");
  auto e = text.find_last_not_of(" \t\r\n");
  text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  async::spawn(runReview(std::move(text)), "exam speaking review");
}

async::Task<void> ExamDaySpeakingPage::runReview(std::string transcript) {
  auto alive = alive_.token();
  const auto& t = examL10n();
  if (transcript.empty()) {
    ZrSnackBar::showInfo(this, t.text("examDayEmptyTranscript"));
    co_return;
  }
  DialogSpec spec;
  spec.icon = "object-select-symbolic";
  spec.title = t.text("examDaySendTitle");
  spec.message = t.text("examDaySendText");
  spec.primary = t.text("examDaySend");
  spec.secondary = t.text("examDayCancel");
  auto chosen = co_await showDialog(spec);
  // Goes on after an explicit yes; a cancel and a dialog closed without an answer both end here.
  if (!alive || chosen != std::optional<bool>(true)) co_return;
  co_await send(std::move(transcript));
}

async::Task<void> ExamDaySpeakingPage::send(std::string transcript) {
  auto alive = alive_.token();
  const auto& t = examL10n();
  // The part and the attempt id are copied before the wait, since the members may have changed or
  // be gone when the server answers.
  const int part = current_;
  const auto attemptId = attemptId_;
  sending_ = true;
  render();
  std::exception_ptr failure;
  bool already = false;
  try {
    co_await c_.read(examDayRepositoryProvider)->submitSpeaking(attemptId_, part, transcript);
  } catch (const ExamApiException& e) {
    // The server already has this part, so it counts as sent and not as a failure.
    if (e.code() == "EXAM_TEIL_ALREADY_EVALUATED") already = true;
    else failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) {
    // The server took it: it is sent whether or not the page is still there to say so.
    if (!failure && !already) {
      std::vector<int> sent;
      try {
        // The page's own list can no longer be read, so the stored one is loaded, extended by this
        // part and written back.
        sent = readSent(appPreferences().getStringList(sentKey(attemptId)));
      } catch (...) {
        log::swallowed("exam day", "reading the sent oral parts");
      }
      if (std::find(sent.begin(), sent.end(), part) == sent.end()) sent.push_back(part);
      storeSent(attemptId, sent);
    }
    co_return;
  }
  sending_ = false;
  if (!failure) {
    markSent(part);
    // Text the server did not take this time stays in the field, as it does after an error.
    if (!already) buffer_->set_text("");
    if (already) ZrSnackBar::showInfo(this, t.text("examDayAlreadySent"));
    else ZrSnackBar::showSuccess(this, t.text("examDaySentSuccess"));
    advance();
    co_return;
  }
  // The part stays open and the text stays in the field; the redraw gives the send button its
  // action back, as sending_ is already false.
  ZrSnackBar::showError(this, ExamDayLabels::error(t, failure));
  render();
}

void ExamDaySpeakingPage::markSent(int part) {
  if (std::find(sent_.begin(), sent_.end(), part) == sent_.end()) sent_.push_back(part);
  storeSent(attemptId_, sent_);
}

// Also runs after the page is gone, from send, so it works on its arguments alone and must not
// touch members.
void ExamDaySpeakingPage::storeSent(const std::string& attemptId, const std::vector<int>& sent) {
  std::vector<std::string> stored;
  for (int p : sent) stored.push_back(std::to_string(p));
  try {
    auto& prefs = appPreferences();
    prefs.setStringList(sentKey(attemptId), stored);
    // The inner catch covers a flush that fails later, the outer one what fails before the task
    // runs. Either way the failure is logged and the page carries on with its list in memory.
    auto job5 = [](prefs::PreferenceStore* p) -> async::Task<void> {
      try {
        co_await p->flush();
      } catch (...) {
        log::swallowed("exam day", "storing the sent oral parts");
      }
    };
    async::spawn(job5(&prefs), "exam speaking sent");
  } catch (...) {
    log::swallowed("exam day", "storing the sent oral parts");
  }
}

}  // namespace sorvani::app
