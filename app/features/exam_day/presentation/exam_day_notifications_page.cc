/*
 * Lists the learner's exam notifications and lets them be opened or marked read. A subscription to
 * the notifications provider feeds onValue(), which rebuilds the bar action and the body from the
 * current state. The actions write to the repository and then invalidate the provider, so changed
 * read marks come back through the same subscription rather than being edited on the page. Opening
 * a notification also navigates, and because the page may close during a wait, that coroutine
 * checks a liveness token before it goes on.
 */
#include "app/features/exam_day/presentation/exam_day_notifications_page.h"

#include <algorithm>

#include "app/foundation/utils/shown_text.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/storage/session/app_container.h"
#include "app/storage/process_stores.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/completer.h"
#include "sorvani/prefs/preference_store.h"
#include "app/features/exam_day/presentation/exam_day_page_parts.h"

namespace sorvani::app {

using namespace exam_day_parts;

// An unknown kind still gets a generic title, so it is listed all the same. An empty second line
// makes onValue() leave that label out, as for a published exam without a readable opening date.
std::pair<std::string, std::string> ExamDayNotificationsPage::lines(const ExamNotification& n) {
  const auto& t = examL10n();
  if (n.kind == "EXAM_PUBLISHED") {
    std::string second;
    if (auto opens = examread::date(examread::at(n.payload, "opensAt")))
      second = t.text("examDayOpensPrefix") + ExamDayLabels::dateTime(examLanguageCode(), *opens);
    return {t.text("examDayNewExam") + shownText(examread::text(examread::at(n.payload, "name"))), second};
  }
  if (n.kind == "EXAM_RESULT_RELEASED") return {t.text("examDayResultAvailable"), t.text("examDayOpenForDetails")};
  return {t.text("examDayExamUpdate"), ""};
}

ExamDayNotificationsPage::ExamDayNotificationsPage(container::Container& c)
    : ExamDayFrame("exam-notifications-page", examL10n().text("examDayNotifications")), c_(c) {
  setBody(examSpinner());
  // The session list's badge keeps the value alive: a fresh read each time the page opens.
  c_.invalidate(examNotificationsProvider);
  sub_ = c_.listen(
      examNotificationsProvider,
      [this](const container::AsyncValue<ExamNotifications>*, const container::AsyncValue<ExamNotifications>& v) {
        onValue(v);
      },
      true);
}

// Tokens already handed to runOpen() turn false, which stops it after its current wait.
ExamDayNotificationsPage::~ExamDayNotificationsPage() { alive_.kill(); }

void ExamDayNotificationsPage::onValue(const container::AsyncValue<ExamNotifications>& v) {
  const auto& t = examL10n();
  // The mark-all button is made anew for each value; without this clearing a second one would pile
  // up beside it, and the loading and error states would keep it.
  for (auto* c : actions().get_children()) {
    actions().remove(*c);
    delete c;
  }
  // A reload that still carries a value passes this check and the next, and redraws the old items
  // instead of falling back to a spinner.
  if (v.isLoading() && !v.hasValue()) {
    setBody(examSpinner());
    return;
  }
  if (v.hasError() && !v.isLoading()) {
    setBody(examErrorView(
        ExamDayLabels::error(t, v.error()), [c = &c_] { c->invalidate(examNotificationsProvider); },
        "exam-notifications-error"));
    return;
  }
  const auto* value = v.valueOrNull();
  if (!value) return;
  if (value->unread > 0) {
    auto* all = Gtk::make_managed<Gtk::Button>(t.text("examDayMarkAllRead"));
    all->set_name("exam-notifications-mark-all");
    all->set_relief(Gtk::RELIEF_NONE);
    all->signal_clicked().connect([c = &c_] {
      // The lambda captures nothing: captures live in the closure, which may be gone while the
      // coroutine waits, whereas parameters are kept in the coroutine itself. It holds the
      // container, not the page, so it can finish after the page closes.
      auto job4 = [](container::Container* c) -> async::Task<void> {
        try {
          co_await c->read(examDayRepositoryProvider)->markAllNotificationsRead();
        } catch (...) {
          log::swallowed("exam day", "marking all notifications read");
        }
        // Runs after a failure too, so the marks shown are read afresh either way.
        c->invalidate(examNotificationsProvider);
      };
      async::spawn(job4(c), "exam notifications read");
    });
    actions().pack_end(*all, Gtk::PACK_SHRINK);
    actions().show_all();
  }
  if (value->items.empty()) {
    setBody(examCenteredText(t.text("examDayNoNotifications"), "exam-notifications-empty"));
    return;
  }
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  auto* col = vbox(8);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  for (const auto& n : value->items) {
    const bool unread = !n.readAt;
    auto [title, second] = lines(n);
    auto* row = hbox(12);
    auto* dot = Gtk::make_managed<Gtk::Box>();
    zrAddClasses(*dot, {"exam-dot"});
    if (!unread) dot->get_style_context()->add_class("read");
    dot->set_valign(Gtk::ALIGN_CENTER);
    dot->set_size_request(8, 8);
    row->pack_start(*dot, Gtk::PACK_SHRINK);
    auto* texts = vbox(4);
    auto* tl = label(title, {"exam-body-text"});
    tl->get_style_context()->add_class(unread ? "exam-unread" : "exam-read");
    texts->pack_start(*tl, Gtk::PACK_SHRINK);
    if (!second.empty()) texts->pack_start(*label(second, {"exam-small", "exam-muted"}), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    // The handler holds its own copy of n, since the list it came from may be replaced while the
    // card is on view.
    col->pack_start(*examCard(
                        row, [this, n] { openNotification(n); }, "exam-notification-" + n.id),
                    Gtk::PACK_SHRINK);
  }
  setBody(scroller(*col, "exam-notifications-scroll"));
}

void ExamDayNotificationsPage::openNotification(ExamNotification n) {
  async::spawn(runOpen(std::move(n)), "exam notification");
}

async::Task<void> ExamDayNotificationsPage::runOpen(ExamNotification n) {
  auto alive = alive_.token();
  // The container outlives every page; the page itself may be gone after each wait.
  container::Container* c = &c_;
  if (!n.readAt) {
    // A failed mark is logged and doesn't keep the notification from opening.
    try {
      co_await c->read(examDayRepositoryProvider)->markNotificationRead(n.id);
    } catch (...) {
      log::swallowed("exam day", "marking a notification read");
    }
    if (!alive) co_return;
    c->invalidate(examNotificationsProvider);
  }
  if (!alive) co_return;
  const auto* sid = examread::at(n.payload, "sessionId");
  if (n.kind == "EXAM_RESULT_RELEASED" && sid && sid->is_string()) {
    std::vector<ExamSessionSummary> sessions;
    try {
      sessions = co_await c->future(examSessionsProvider);
    } catch (...) {
      // Without the list the result cannot be found; the learner stays on the notifications.
      log::swallowed("exam day", "reading the sessions for a released result");
      co_return;
    }
    if (!alive) co_return;
    // The payload names the session, but the result page needs an attempt id, which the session
    // list supplies.
    for (const auto& s : sessions) {
      if (s.sessionId == sid->get<std::string>() && s.attemptId) {
        router::Params params3{{"attemptId", *s.attemptId}};

        co_await examPush("examDayResult", params3);
        co_return;
      }
    }
  }
  // Reached by other kinds, by a payload without a text sessionId, and by a result whose session
  // is not listed or has no attempt.
  examGo("examDay");
}

}  // namespace sorvani::app
