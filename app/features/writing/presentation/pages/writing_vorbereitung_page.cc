/*
 * Runs the preparation before a writing exercise: a clock counts down while the learner orders the
 * points and ticks off the checklist. The loaded task leads through onTask() to ensureSession(),
 * which creates the shared session, publishes it through its provider and starts the clock.
 * Changes to the plan go into that session first and are then published again, and the rows are
 * redrawn from it. The page ends through finish(), which completes the session and opens the
 * exercise, or through quit(), which withdraws it; started_ and finishing_ keep these steps from
 * running twice.
 */
#include "app/features/writing/presentation/pages/writing_vorbereitung_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/router/app_router.h"
#include "app/storage/session/session_end.h"
#include "app/foundation/utils/time_format.h"
#include "app/features/writing/presentation/writing_page_parts.h"
#include "app/features/writing/presentation/writing_style.h"
#include "app/features/writing/writing_feature.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

constexpr const char* kPointTarget = "application/x-writing-point";

const std::vector<Gtk::TargetEntry>& pointTargets() {
  // Source and destination share this one list, so their targets match; TARGET_SAME_APP keeps
  // drags from other applications out.
  static const std::vector<Gtk::TargetEntry> targets{Gtk::TargetEntry(kPointTarget, Gtk::TARGET_SAME_APP, 0)};
  return targets;
}

}  // namespace

WritingVorbereitungPage::WritingVorbereitungPage(container::Container& c, std::string type, bool timed)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), type_(std::move(type)), timed_(timed) {
  ensureWritingStyles();
  set_name("writing-prep-page");
  zrAddClasses(*this, {"zr-page"});
  sessionEnd_ = onSessionEnded(c_, [this] {
    // With finishing_ set, tick(), finish() and quit() all return at once; killing alive_ below
    // also drops an idle callback still waiting to start the session.
    started_ = finishing_ = true;  // nothing starts the clock or leaves for the exercise now
    timer_.cancel();
    alive_.kill();
  });
  pack_start(*writingAppBar(
                 currentL10n().text("writingPrepTitle"), [this] { quit(); }, &timerLabel_, false),
             Gtk::PACK_SHRINK);
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
  container::gtk::listenWhileAlive(*this, c_, writingExercisePayloadProvider(type_),
                                   [this](const auto*, const auto&) { onTask(); });
  // Draws the present state once by hand, without waiting for the provider to change.
  onTask();
  show_all();
}

WritingVorbereitungPage::~WritingVorbereitungPage() { timer_.cancel(); }

void WritingVorbereitungPage::onTask() {
  const auto& v = c_.read(writingExercisePayloadProvider(type_));
  if (const auto* p = v.valueOrNull(); p && !v.hasError() && !started_) {
    // A task with no usable duration gets two minutes: 0 or a negative number becomes 120, while
    // 300 stays 300.
    int secs = p->prepDurationSeconds > 0 ? p->prepDurationSeconds : 120;
    reminder_ = p->closingReminder;
    // Copies, because the idle callback runs later, when the provider may already hold another
    // value.
    auto points = p->bulletPoints;
    auto checklist = p->registerChecklist;
    auto alive = alive_.token();
    // After the frame that shows the loaded task.
    Glib::signal_idle().connect_once([this, alive, secs, points, checklist] {
      if (alive) ensureSession(secs, points, checklist);
    });
  }
  renderTimer();
  showBody();
}

void WritingVorbereitungPage::ensureSession(int prepSeconds, const std::vector<std::string>& points,
                                            const std::vector<std::string>& checklist) {
  // The provider can report more than once before the first idle callback runs, so several may be
  // queued; the first one starts the session and the rest end here.
  if (started_) return;
  started_ = true;
  session_ = std::make_shared<WritingPrepSession>(points, prepSeconds, checklist, type_);
  c_.read(writingPrepSessionProvider.notifier()).set(session_);
  remaining_ = session_->prepSeconds;
  timer_.cancel();
  timer_.periodic(std::chrono::seconds(1), [this] { tick(); });
  renderTimer();
  showBody();
}

void WritingVorbereitungPage::tick() {
  if (finishing_) return;
  // The last second ends the page instead of showing zero: from 120, 119 ticks bring the clock
  // down to 1 and the 120th calls finish().
  if (remaining_ > 1) {
    --remaining_;
    renderTimer();
  } else {
    finish();
  }
}

void WritingVorbereitungPage::renderTimer() {
  int shown = remaining_;
  // A negative value means the clock has not been set yet; the full time is shown instead, with
  // the same fallback as in onTask() so that the display does not jump at the start.
  if (shown < 0) {
    const auto& v = c_.read(writingExercisePayloadProvider(type_));
    shown = v.valueOrNull() && !v.hasError() ? v.valueOrNull()->prepDurationSeconds : 120;
    if (shown <= 0) shown = 120;
  }
  if (timerLabel_) timerLabel_->set_text(formatTimerDisplay(shown));
}

void WritingVorbereitungPage::finish() {
  // Both the last tick and the button lead here, and whichever comes first wins.
  if (finishing_) return;
  finishing_ = true;
  timer_.cancel();
  if (session_) {
    // Completed before it is published and before the route changes, so the exercise page finds
    // the finished plan when it reads the provider.
    session_->complete();
    c_.read(writingPrepSessionProvider.notifier()).set(session_);
  }
  if (auto* r = rootRouter())
    r->replaceNamed("writingExercise", {}, {{"type", type_}, {"timed", timed_ ? "true" : "false"}});
}

void WritingVorbereitungPage::quit() {
  if (finishing_) return;
  auto& n = c_.read(writingPrepSessionProvider.notifier());
  // Withdraws only this page's own session; one that another page has published since stays in
  // place.
  if (session_ && n.state() == session_) n.set(nullptr);
  // Stopped before the page is popped, so that no late tick can open the exercise after the
  // learner has quit.
  timer_.cancel();
  if (auto* r = rootRouter()) r->pop();
}

// The body is the plan once the session has started (built once, then changed in place),
// before that the task's error or a spinner.
void WritingVorbereitungPage::showBody() {
  // From here on the task's provider no longer matters: a later reload or error leaves the
  // learner's plan on screen.
  if (session_) {
    if (shown_ != Shown::plan) buildPlan();
    return;
  }
  const auto& v = c_.read(writingExercisePayloadProvider(type_));
  if (v.hasError()) {
    // The same state is not built twice, so repeated reports do not make the body flicker.
    if (shown_ == Shown::error) return;
    auto* t = zrLabel(currentL10n().text("writingNetworkError"), {"zr-body-large"});
    t->set_vexpand(true);
    replaceBody(*t, Shown::error);
    return;
  }
  if (shown_ == Shown::loading) return;
  auto* sp = Gtk::make_managed<Gtk::Spinner>();
  sp->start();
  sp->set_vexpand(true);
  replaceBody(*sp, Shown::loading);
}

// The one place that changes the body, which keeps shown_ in step with what is really in it.
void WritingVorbereitungPage::replaceBody(Gtk::Widget& w, Shown shown) {
  clearBox(*body_);
  shown_ = shown;
  body_->pack_start(w, Gtk::PACK_EXPAND_WIDGET);
  body_->show_all();
}

void WritingVorbereitungPage::buildPlan() {
  double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  if (pad <= 0) pad = 24;
  auto* plan = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  if (!isBlank(reminder_))
    col->pack_start(
        *writingLabel(shownText(trimmed(reminder_), kShownParagraphMaxChars), {"zr-body-large", "zr-writing-italic"}),
        Gtk::PACK_SHRINK);
  const int count = static_cast<int>(session_->bulletOrder.size());
  if (count > 0)
    col->pack_start(*writingLabel(currentL10n().text("writingPrepPoints"), {"zr-title-medium", "zr-bold"}),
                    Gtk::PACK_SHRINK);
  // The entries point to widgets of an earlier plan; the list must start empty so that points_[i]
  // is row i.
  points_.clear();
  for (int i = 0; i < count; ++i) addPointRow(*col, i);
  if (!session_->checklistItems.empty()) {
    col->pack_start(*writingLabel(currentL10n().text("writingChecklist"), {"zr-title-medium", "zr-bold"}),
                    Gtk::PACK_SHRINK);
    for (const auto& item : session_->checklistItems) {
      auto* cb = Gtk::make_managed<Gtk::CheckButton>(shownText(item, kShownParagraphMaxChars));
      cb->set_name("prep-check-" + item);
      // Set before the handler is connected: otherwise restoring a tick would itself toggle the
      // session's item back.
      cb->set_active(session_->isChecked(item));
      cb->signal_toggled().connect([this, item] {
        if (!session_) return;
        session_->toggleChecklist(item);
        c_.read(writingPrepSessionProvider.notifier()).set(session_);
      });
      col->pack_start(*cb, Gtk::PACK_SHRINK);
    }
  }
  scroll->add(*col);
  plan->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
  ZrPrimaryButtonProps p;
  p.label = currentL10n().text("writingWeiter");
  p.onPressed = [this] { finish(); };
  auto* weiter = Gtk::make_managed<ZrPrimaryButton>(p);
  weiter->set_name("writing-weiter");
  weiter->set_margin_start(static_cast<int>(pad));
  weiter->set_margin_end(static_cast<int>(pad));
  weiter->set_margin_top(8);
  weiter->set_margin_bottom(16);
  weiter->set_halign(Gtk::ALIGN_CENTER);
  plan->pack_start(*weiter, Gtk::PACK_SHRINK);
  replaceBody(*plan, Shown::plan);
  // The rows were made with empty labels; this fills them in from the session's order.
  showPoints();
}

// Row `index` of the points: a drag handle (also Alt+Up/Down) and the point's text. The row
// stays at its place; what it shows follows the session's order.
void WritingVorbereitungPage::addPointRow(Gtk::Box& col, int index) {
  const int count = static_cast<int>(session_->bulletOrder.size());
  PointRow r;
  r.row = Gtk::make_managed<Gtk::EventBox>();
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  zrAddClasses(*line, {"zr-writing-row"});
  r.handle = Gtk::make_managed<Gtk::Button>();
  r.handle->set_image_from_icon_name("open-menu-symbolic", Gtk::ICON_SIZE_BUTTON);
  r.handle->set_relief(Gtk::RELIEF_NONE);
  r.handle->set_name("prep-handle-" + std::to_string(index));
  r.handle->set_tooltip_text(currentL10n().text("writingMoveUp") + " / " + currentL10n().text("writingMoveDown") +
                             " (Alt+↑/↓)");
  r.handle->drag_source_set(pointTargets(), Gdk::BUTTON1_MASK, Gdk::ACTION_MOVE);
  // The drag carries only the row's index as text, which the receiving row parses back.
  r.handle->signal_drag_data_get().connect([index](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data,
                                                   guint, guint) { data.set(kPointTarget, std::to_string(index)); });
  r.handle->signal_key_press_event().connect(
      [this, index, count](GdkEventKey* e) {
        bool up = e->keyval == GDK_KEY_Up, down = e->keyval == GDK_KEY_Down;
        // Other keys, and arrows without Alt, are passed on, so ordinary keyboard navigation still
        // works. This handler is connected ahead of the default one, which would otherwise take
        // the arrows first.
        if (!(e->state & GDK_MOD1_MASK) || !(up || down)) return false;
        // At either end there is nowhere to go, but the key still counts as handled, so the focus
        // stays on the handle.
        if ((up && index == 0) || (down && index == count - 1)) return true;
        // The target is a gap counted before the point is taken out: from row 2, up passes 1 and
        // down passes 4, which lands on row 3.
        moveBullet(index, up ? index - 1 : index + 2);  // the list's target convention
        // The focus goes with the point to its new row.
        points_[up ? index - 1 : index + 1].handle->grab_focus();
        return true;
      },
      false);
  line->pack_start(*r.handle, Gtk::PACK_SHRINK);
  r.text = writingLabel("", {"zr-body-large"});
  line->pack_start(*r.text, Gtk::PACK_EXPAND_WIDGET);
  r.row->add(*line);
  r.row->drag_dest_set(pointTargets(), Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_MOVE);
  auto* row = r.row;
  r.row->signal_drag_data_received().connect([this, index, row](const Glib::RefPtr<Gdk::DragContext>& ctx, int, int y,
                                                                const Gtk::SelectionData& data, guint, guint time) {
    // Stays at -1 when the dropped data is no number; the drag is then reported as failed and
    // nothing moves.
    int from = -1;
    try {
      from = std::stoi(data.get_data_as_string());
    } catch (...) {
      log::swallowed("writing", "reading the point dropped on the preparation's list (none is moved)");
    }
    // The upper half of a row means before it, the lower half after it: on row 3 with a height of
    // 40, y = 10 gives 3 and y = 30 gives 4.
    int to = y < row->get_allocated_height() / 2 ? index : index + 1;
    ctx->drag_finish(from >= 0, false, time);
    if (from >= 0) moveBullet(from, to);
  });
  col.pack_start(*r.row, Gtk::PACK_SHRINK);
  points_.push_back(r);
}

void WritingVorbereitungPage::showPoints() {
  if (!session_) return;
  const auto& order = session_->bulletOrder;
  // Bounded by both lists, so a difference in length cannot read past either. After a move the
  // widgets stay put and take new contents: with the order {b, a}, row 0 reads "1. b".
  for (std::size_t i = 0; i < points_.size() && i < order.size(); ++i) {
    const auto& r = points_[i];
    r.row->set_name("prep-bullet-" + order[i]);
    setShownText(*r.text, std::to_string(i + 1) + ". " + shownText(order[i], kShownParagraphMaxChars));
    zrAccessible(r.handle, currentL10n().text("writingMoveUp") + " / " + currentL10n().text("writingMoveDown") + ": " +
                               shownText(order[i]));
  }
}

void WritingVorbereitungPage::moveBullet(int from, int to) {
  if (!session_) return;
  // The order changes first, since both the published session and the redrawn rows are taken from
  // it.
  session_->reorder(from, to);
  c_.read(writingPrepSessionProvider.notifier()).set(session_);
  showPoints();
}

}  // namespace sorvani::app
