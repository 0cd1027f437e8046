/*
 * Shows one exam attempt as a column of block cards and leads the learner into the next block, the
 * speaking part or the result. The attempt comes from a provider; each loaded value is stored, the
 * clock is set from it and the whole body is built anew. A one-second timer rewrites the countdown
 * labels in place between those rebuilds. Coming back from a block invalidates the provider, which
 * brings a fresh attempt through the same path.
 */
#include "app/features/exam_day/presentation/exam_day_attempt_page.h"

#include <algorithm>
#include <set>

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

ExamDayAttemptPage::ExamDayAttemptPage(container::Container& c, std::string attemptId)
    : ExamDayFrame("exam-attempt-page", examL10n().text("examDayTitle")), c_(c), attemptId_(std::move(attemptId)) {
  // The spinner is set before listening, so a value delivered during the listen call replaces it
  // and not the other way round.
  setBody(examSpinner());
  sub_ = c_.listen(
      examAttemptProvider(attemptId_),
      [this](const container::AsyncValue<ExamAttempt>*, const container::AsyncValue<ExamAttempt>& v) { onAttempt(v); },
      true);
  tick_.periodic(std::chrono::seconds(1), [this] { tick(); });
}

// The token is killed first: an openBlock coroutine still waiting on a dialog or page then finds
// it dead and leaves this object alone.
ExamDayAttemptPage::~ExamDayAttemptPage() {
  alive_.kill();
  tick_.cancel();
}

void ExamDayAttemptPage::onAttempt(const container::AsyncValue<ExamAttempt>& v) {
  // A reload keeps the cards on screen. Without this the page would flash a spinner on each return
  // from a block.
  if (v.isLoading() && attempt_) return;
  if (const auto* a = v.valueOrNull(); a && !v.isLoading()) {
    attempt_ = *a;
    // Pairs the server's time with a monotonic reading, so time left follows elapsed time and not
    // the device's wall clock. An answer without serverNow falls back to the device's time.
    clock_ = ExamServerClock::fromServerNow(a->serverNow.value_or(nowMicros()), examMonotonicNow());
    render();
    return;
  }
  if (v.hasError() && !v.isLoading()) {
    // Dropping the attempt makes the next loading state show the spinner again and keeps tick from
    // rendering over the error.
    attempt_.reset();
    const auto id = attemptId_;
    // The retry handler holds the container and a copy of the id, not the page.
    setBody(examErrorView(
        ExamDayLabels::error(examL10n(), v.error()), [c = &c_, id] { c->invalidate(examAttemptProvider(id)); },
        "exam-attempt-error"));
    return;
  }
  if (!attempt_) setBody(examSpinner());
}

void ExamDayAttemptPage::tick() {
  // Nothing is lost by skipping hidden ticks: the time left is computed from the deadline each
  // time, not counted down.
  if (!get_mapped()) return;
  // With no server time to hold on to, the clock is set again each second and so follows changes
  // of the device's clock.
  if (attempt_ && !attempt_->serverNow) clock_ = ExamServerClock::fromServerNow(nowMicros(), examMonotonicNow());
  const auto mono = examMonotonicNow();
  for (auto& [l, deadline] : countdowns_)
    l->set_text(examL10n().text("examDayTimeLeft") + " " + ExamDayLabels::countdown(clock_.remaining(deadline, mono)));
  // Rebuilds only when the window has crossed the mobile width; render stores the new value, so
  // one crossing costs one rebuild.
  if (attempt_ && WindowResponsiveExt::isMobile(*this) != mobile_) render();
}

void ExamDayAttemptPage::render() {
  if (!attempt_) return;
  const auto& t = examL10n();
  mobile_ = WindowResponsiveExt::isMobile(*this);
  // Emptied before the cards are built and refilled with their labels, so tick does not go on
  // writing to labels of the body being replaced.
  countdowns_.clear();
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  auto* col = vbox(16);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  col->pack_start(*label(t.text("examDayOrderNote"), {"exam-small"}, "exam-attempt-note"), Gtk::PACK_SHRINK);
  // Points into attempt_, so it is good only until the attempt is replaced; the handlers below
  // copy what they need.
  const auto* next = attempt_->nextBlock();
  const auto mono = examMonotonicNow();
  // One card per block: a later row of a block already shown is a copy (the block page opens
  // the first one), and a hostile answer's thousands of copies kept the loop for seconds.
  std::set<ExamBlockId> shown;
  for (const auto& b : attempt_->blocks) {
    if (!shown.insert(b.block).second) continue;
    const std::string wire = examBlockWire(b.block);
    auto* row = hbox(12);
    const bool submitted = b.state == ExamBlockState::submitted;
    auto* badge = zrLabel(submitted ? "\u2713" : std::to_string(b.position), {"exam-badge-round"});
    if (submitted) badge->get_style_context()->add_class("done");
    badge->set_valign(Gtk::ALIGN_START);
    row->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* texts = vbox(6);
    texts->pack_start(*label(ExamDayLabels::blockName(b.block), {"exam-bar-title"}), Gtk::PACK_SHRINK);
    auto* facts = hbox(8);
    facts->pack_start(*label(std::to_string(b.minutes) + t.text("examDayMinutesSuffix"), {"exam-small"}),
                      Gtk::PACK_SHRINK);
    facts->pack_start(*examPill(ExamDayLabels::blockState(t, b.state)), Gtk::PACK_SHRINK);
    // A countdown needs both a running block and a deadline. The label is filled at once, as the
    // first tick may be a second away, and then listed for tick to update.
    if (b.state == ExamBlockState::running && b.deadlineAt) {
      auto* cd =
          label(t.text("examDayTimeLeft") + " " + ExamDayLabels::countdown(clock_.remaining(*b.deadlineAt, mono)),
                {"exam-countdown", "exam-small"}, "exam-block-countdown-" + wire);
      countdowns_.emplace_back(cd, *b.deadlineAt);
      facts->pack_start(*cd, Gtk::PACK_SHRINK);
    }
    texts->pack_start(*facts, Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* card = vbox(16);
    card->pack_start(*row, Gtk::PACK_SHRINK);
    const bool isNext = next && next->block == b.block;
    // Only the card of the next block gets a button, so this page opens blocks in the order the
    // attempt gives. A running block offers to resume, one not yet started offers to start.
    if (isNext && b.state != ExamBlockState::submitted) {
      ZrPrimaryButtonProps p;
      p.label = t.text(b.state == ExamBlockState::running ? "examDayResume" : "examDayStartBlock");
      if (mobile_) p.width = std::numeric_limits<double>::infinity();
      else p.shrinkWrap = true;
      // Captures the block by value: the loop's reference would dangle once a reload replaces
      // attempt_.
      p.onPressed = [this, b] { openBlock(b); };
      auto* button = Gtk::make_managed<ZrPrimaryButton>(p);
      examName(*button, "exam-block-open-" + wire);
      // On a narrow window the button takes its own row across the card; otherwise it sits at the
      // right end of the block's row.
      if (mobile_) card->pack_start(*button, Gtk::PACK_SHRINK);
      else {
        button->set_valign(Gtk::ALIGN_CENTER);
        row->pack_end(*button, Gtk::PACK_SHRINK);
      }
    }
    col->pack_start(*examCard(card, {}, "exam-block-card-" + wire), Gtk::PACK_SHRINK);
  }
  // Only the AI grading tier has a speaking page to open; the other tiers get a note in its place.
  if (attempt_->gradingTier == ExamGradingTier::ai) {
    auto* row = hbox(12);
    auto* mic = Gtk::make_managed<Gtk::Image>();
    mic->set_from_icon_name("audio-input-microphone-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    row->pack_start(*mic, Gtk::PACK_SHRINK);
    auto* texts = vbox(4);
    texts->pack_start(*label("Sprechen", {"exam-bar-title"}), Gtk::PACK_SHRINK);
    texts->pack_start(*label(t.text("examDayOralLineAi"), {"exam-small", "exam-muted"}), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    row->pack_end(*chevron, Gtk::PACK_SHRINK);
    const auto id = attemptId_;
    col->pack_start(*examCard(
                        row,
                        [id] {
                          pushLater("examDaySpeaking", {{"attemptId", id}});
                        },
                        "exam-attempt-speaking"),
                    Gtk::PACK_SHRINK);
  } else {
    col->pack_start(*label(t.text("examDayOralNoteManual"), {"exam-small"}, "exam-attempt-oral-note"),
                    Gtk::PACK_SHRINK);
  }
  // No next block means nothing is left to open here, so the way to the result appears.
  if (!next) {
    ZrPrimaryButtonProps p;
    p.label = t.text("examDayViewResult");
    const auto id = attemptId_;
    p.onPressed = [id] { pushLater("examDayResult", {{"attemptId", id}}); };
    auto* button = Gtk::make_managed<ZrPrimaryButton>(p);
    examName(*button, "exam-attempt-result");
    button->set_margin_top(8);
    col->pack_start(*button, Gtk::PACK_SHRINK);
  }
  setBody(scroller(*col, "exam-attempt-scroll"));
}

void ExamDayAttemptPage::openBlock(ExamBlockView block) {
  // The lambda captures nothing and gets its data as parameters, which are kept in the coroutine
  // frame. Captures would be gone as soon as openBlock returned.
  auto job3 = [](ExamDayAttemptPage* self, async::LivenessToken alive, ExamBlockView b) -> async::Task<void> {
    const auto& t = examL10n();
    // The question is put only before a block's first start; a running block opens directly.
    if (b.state == ExamBlockState::notStarted) {
      ExamDayFrame::DialogSpec spec;
      spec.icon = "alarm-symbolic";
      spec.title = t.text("examDayStartBlockTitle");
      spec.message = t.format("examDayStartBlockMessage", {{"minutes", std::to_string(b.minutes)}});
      spec.primary = t.text("examDayStartBlock");
      spec.secondary = t.text("examDayCancel");
      auto chosen = co_await self->showDialog(spec);
      // Only an explicit yes goes on; a dialog closed without a choice counts as cancel. The token
      // is tested before self is used again.
      if (!alive || chosen != std::optional<bool>(true)) co_return;
    }
    // Copied before the push, because the page may be destroyed while the block is open.
    const std::string id = self->attemptId_;
    router::Params params2{{"attemptId", id}, {"block", examBlockWire(b.block)}};

    co_await examPush("examDayBlock", params2);
    // The block's state has probably changed while its page was open, so the attempt is fetched
    // again.
    if (alive) self->c_.invalidate(examAttemptProvider(id));
  };
  async::spawn(job3(this, alive_.token(), block), "exam block open");
}

}  // namespace sorvani::app
