/*
 * Hosts one exam block while it is worked on: the time display, the block's body, the save strip
 * and the hand-in button. All state of the work lives in a shared ExamBlockSession; its changes,
 * provider updates and a one-second timer lead to redraw, which fits the widgets to the session's
 * phase. Unsent answers are flushed when the page is hidden or destroyed. Hand-in goes through
 * handIn, either after a confirmation or from the timer once the time has run out.
 */
#include "app/features/exam_day/presentation/exam_day_block_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/storage/session/session_events.h"
#include "app/storage/session/session_exit.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/foundation/providers/exam_paper_views.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/exam_day/presentation/exam_hoeren_body.h"
#include "app/features/exam_day/presentation/exam_lesen_sprachbausteine_body.h"
#include "app/features/exam_day/presentation/exam_schreiben_body.h"

namespace sorvani::app {

ExamDayBlockPage::ExamDayBlockPage(container::Container& c, std::string attemptId, ExamBlockId block)
    : ExamDayFrame("exam-block-page", ExamDayLabels::blockName(block)),
      c_(c),
      attemptId_(std::move(attemptId)),
      block_(block) {
  pill_ = Gtk::make_managed<ExamTimePill>();
  pill_->set_margin_end(16);
  // Left out of show_all, so that showing the page does not reveal it before redraw finds a paper
  // to time. The line and the button are treated the same way.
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
  // The block scrolls as a whole when it asks for more height than the window has: a paper
  // whose texts are long would otherwise stretch the window past the screen, and the hand-in
  // button and its dialog with it.
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_name("exam-block-scroll");
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->add(*content_);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(*scroll);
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
  options.sessionEvents = c_.read(sessionEventsProvider);
  session_ = ExamBlockSession::create(attemptId_, block_, c_.read(examDayRepositoryProvider),
                                      c_.read(examAnswersStorageProvider), options);
  // Only this route passes true, telling redraw that answers may have changed; the timer and the
  // attempt pass the default.
  listener_ = session_->addListener([this] { redraw(true); });
  attemptSub_ = c_.listen(
      examAttemptProvider(attemptId_),
      [this](const container::AsyncValue<ExamAttempt>*, const container::AsyncValue<ExamAttempt>& v) {
        // Cleared first, so an attempt without this block falls back to the plain divider.
        // Requiring at least one minute keeps the later division away from zero.
        totalSeconds_.reset();
        if (const auto* a = v.valueOrNull())
          if (const auto* b = a->blockById(block_); b && b->minutes >= 1)
            totalSeconds_ = static_cast<int>(b->minutes * 60);
        redraw();
      },
      true);
  // Iconified or hidden: send what is unsent now.
  signal_map().connect([this] {
    // The toplevel window is known only once the page is mapped. Mapping can happen repeatedly,
    // and the connected check keeps the handler from being added twice.
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (!top || windowState_.connected()) return;
    windowState_ = top->signal_window_state_event().connect([this](GdkEventWindowState* e) {
      // The new state is a bit mask, so either bit is enough. Returning false lets other handlers
      // see the event too.
      if (e->new_window_state & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN)) sendUnsent();
      return false;
    });
  });
  unmapConn_ = signal_unmap().connect([this] { sendUnsent(); });
  // The task holds the session by shared_ptr, so closing the page during the load does not destroy
  // it underneath.
  async::spawn([](std::shared_ptr<ExamBlockSession> s) -> async::Task<void> { co_await s->load(); }(session_),
               "exam block load");
  tick_.periodic(std::chrono::seconds(1), [this] { tick(); });
  redraw();
}

void ExamDayBlockPage::sendUnsent() {
  // Torn down by a session's end: the tokens are gone and the answers' copy wiped, so a save
  // now would only go out unsigned after the sign-out.
  if (c_.read(sessionExitProvider)->leaving()) {
    session_->stop();
    return;
  }
  // Returns without waiting, which lets signal handlers and the destructor call it.
  session_->flushInBackground();
}

// The order matters: the token and the signal handlers go first, so nothing calls back into a
// half-destroyed page. The listener is removed before the last flush, whose changes would
// otherwise reach redraw, and the session is disposed only after that flush has been started.
ExamDayBlockPage::~ExamDayBlockPage() {
  alive_.kill();
  windowState_.disconnect();
  unmapConn_.disconnect();
  tick_.cancel();
  // The flush runs to its end (and retries) after the page is gone; nobody is told.
  session_->removeListener(listener_);
  sendUnsent();
  session_->dispose();
}

Gtk::Widget* ExamDayBlockPage::buildBody() {
  std::weak_ptr<ExamBlockSession> weak = session_;
  const auto attempt = attemptId_;
  switch (block_) {
    case ExamBlockId::lesenSprachbausteine: return makeExamLesenSprachbausteineBody(c_, session_);
    case ExamBlockId::schreiben: return makeExamSchreibenBody(c_, session_);
    case ExamBlockId::hoeren: {
      // The request carries the container and the attempt id, not the page, so the listening body
      // only has to supply the audio id.
      ExamHoerenPlayback::PlayRequest request = [c = &c_, attempt](std::string audioId) -> async::Task<ExamAudioPlay> {
        auto r = c->read(examDayRepositoryProvider);
        co_return co_await r->playAudio(attempt, std::move(audioId));
      };
      return makeExamHoerenBody(c_, session_, request);
    }
  }
  // Reached only by a value outside the enumerators; redraw then leaves the body slot empty.
  return nullptr;
}

// Safe to repeat each second because the costly parts are guarded: the body and the button's
// content are rebuilt only when the phase calls for it, the rest is just updated.
void ExamDayBlockPage::redraw(bool answersChanged) {
  const auto phase = session_->phase();
  const bool paper = session_->content().has_value();
  const auto remaining = session_->remaining();
  const bool low = ExamTimePill::low(remaining);
  pill_->set_visible(paper);
  if (paper) pill_->set(remaining);
  if (totalSeconds_) {
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
    // The share of time left, in whole seconds: a 90-minute block has 5400 s, so 1350 s remaining
    // gives 0.25.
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
  // Rebuilds on the first call, when switching between a block body and another view, and between
  // two other views such as loading and error. Going from ready to submitting matches none of
  // these, so the learner's inputs survive a hand-in that fails.
  if (!bodyPhase_ || (wantsBlockBody != bodyBuilt_) || (!wantsBlockBody && *bodyPhase_ != phase)) {
    bodyPhase_ = phase;
    bodyBuilt_ = wantsBlockBody;
    // Removing a child does not free it, so each is deleted by hand. The loop runs over the list
    // get_children returned, not over the live container.
    for (auto* c : content_->get_children()) {
      content_->remove(*c);
      delete c;
    }
    bodySlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    content_->pack_start(*bodySlot_, Gtk::PACK_EXPAND_WIDGET);
    // The old strip was deleted with the other children; the pointer is cleared in case no new one
    // is made below.
    strip_ = nullptr;
    Gtk::Widget* body = nullptr;
    if (phase == ExamBlockPhase::loading) body = examSpinner();
    else if (phase == ExamBlockPhase::error)
      body = examErrorView(
          ExamDayLabels::error(examL10n(), session_->error()),
          [s = std::weak_ptr<ExamBlockSession>(session_)] {
            // The error view holds the session weakly, so its button does not prolong the
            // session's life. The reload itself takes a strong pointer for as long as it runs.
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
    // The body stays in place here, so it is told to take over the changed answers. Plain ticks
    // skip this.
    for (auto* c : bodySlot_->get_children()) examLesenSprachbausteineAnswersChanged(*c);
  }
  if (strip_) {
    strip_->refresh();
    const bool handInShown = paper && (phase == ExamBlockPhase::ready || phase == ExamBlockPhase::submitting);
    // The hand-in button floats over the bottom of the page; the larger margin keeps the strip
    // clear of it while it is shown.
    strip_->set_margin_bottom(handInShown ? 76 : 8);
  }
  const bool available = paper && (phase == ExamBlockPhase::ready || phase == ExamBlockPhase::submitting);
  fab_->set_visible(available);
  // Rebuilt only on a change of phase, or the spinner would start over with every tick. While
  // submitting the button is insensitive, so a second click cannot send the block twice.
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
  // Hands in by itself once the time is up. autoHandIn_ blocks a second start while one is under
  // way, and nextAutoHandIn_ spaces the tries after a failure.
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
        // The token is checked before self is touched, since the page may have closed while the
        // dialog was open.
        if (!alive || chosen != std::optional<bool>(true)) co_return;
        co_await self->handIn(false);
      }(this, alive_.token()),
      "exam block confirm");
}

async::Task<void> ExamDayBlockPage::handIn(bool timeUp) {
  // Both are copied into the coroutine frame: the token tells whether the page still exists, and
  // the shared pointer keeps the session alive through the submit.
  auto alive = alive_.token();
  auto session = session_;
  // Read before submitting, because the submit may change it; the message below needs to know
  // whether answers were unsent when the time ran out.
  const bool unsent = session->dirty();
  auto result = co_await session->submit();
  if (!alive) co_return;
  const auto& t = examL10n();
  if (!result) {
    std::string message = ExamDayLabels::error(t, session->error());
    if (timeUp && unsent) message += "\n" + t.text("examDayTimeUpUnsent");
    ZrSnackBar::showError(this, message);
    // Released first and set again below for a final refusal, which leaves tick nothing to retry.
    // Otherwise a failure at 100 s on the monotonic clock allows the next try from 105 s, at the
    // first tick after it.
    autoHandIn_ = false;
    // Tried again 5 s later for as long as it fails; a refusal for good ends the tries.
    nextAutoHandIn_ = examMonotonicNow() + std::chrono::microseconds(std::chrono::seconds(5));
    if (examErrorIsTerminal(session->error())) autoHandIn_ = true;
    redraw();
    co_return;
  }
  DialogSpec spec;
  spec.icon = timeUp ? "content-loading-symbolic" : "object-select-symbolic";
  spec.title = t.text(timeUp ? "examDayTimeUpTitle" : "examDaySubmittedTitle");
  // Lateness comes from the server's answer and is independent of timeUp, so a block handed in by
  // the learner can also show the late message.
  spec.message = t.text(result->late ? "examDayLateMessage" : "examDayResultsMessage");
  spec.primary = t.text("examDayNoticeContinue");
  spec.dismissible = false;
  co_await showDialog(spec);
  // Checked again after the dialog: if the page has gone meanwhile, popping would close some other
  // page.
  if (alive) examPop();
}

}  // namespace sorvani::app
