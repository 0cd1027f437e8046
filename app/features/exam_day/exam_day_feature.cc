/*
 * Connects the exam-day pages and their stored data to the rest of the app. Registration first
 * adds two shares to the session wipe, then starts a subscription that clears kept answers when
 * the user changes, and last fills the page registry with builders. The wipe share and the
 * subscription both end in ExamAnswersLocalStorage::clearAll, reached from different events. The
 * builders and the subscription hold a plain pointer to the container, so it must outlive them.
 */
#include "app/features/exam_day/exam_day_feature.h"

#include "app/features/exam_day/data/exam_answers_local_storage.h"
#include "app/features/exam_day/data/exam_day_local_storage.h"
#include "app/models/logging/log.h"
#include "app/storage/session/session_events.h"
#include "app/storage/session/session_wipe.h"
#include "app/ui/router/page_registry.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/features/exam_day/presentation/exam_day_block_page.h"
#include "app/features/exam_day/presentation/exam_day_attempt_page.h"
#include "app/features/exam_day/presentation/exam_day_notifications_page.h"
#include "app/features/exam_day/presentation/exam_day_page.h"
#include "app/features/exam_day/presentation/exam_day_result_page.h"
#include "app/features/exam_day/presentation/exam_day_speaking_page.h"

namespace sorvani::app {

// Describes the wipe as data: a step that clears the answers, the key prefix they are stored
// under, and the flag that marks them as kept for a returning learner.
SessionWipeShare examAnswersSessionWipeShare() {
  SessionWipeShare share;
  share.steps = {{28, "exam-day answers", [](prefs::PreferenceStore* p, VXSecureStorage*) -> async::Task<void> {
                    // The temporary storage object lives in the coroutine frame until the awaited
                    // call has finished, so clearAll may suspend while using it.
                    co_await ExamAnswersLocalStorage(p).clearAll();
                  }}};
  share.keyPrefixes = {ExamAnswersLocalStorage::kPrefix};
  share.keptForReturn = true;
  return share;
}

namespace {

// The answers kept for a learner whose session expired are not for another learner who signs
// in after them.
const container::Provider<std::shared_ptr<async::Subscription>> examAnswersLearnerChangeBinderProvider(
    [](container::Ref& ref) {
      // The callback below runs long after this builder has returned, so it keeps the container's
      // address and not the Ref.
      auto* c = &ref.container();
      auto sub =
          std::make_shared<async::Subscription>(ref.read(sessionEventsProvider)->subscribe([c](const SessionEvent& e) {
            // Other kinds of session event leave the answers alone; an expired session, for one,
            // must not clear them here.
            if (e.kind != SessionEventKind::userChanged) return;
            // The event callback cannot wait, so the wipe runs as a spawned task. The storage is
            // passed as a parameter because parameters are moved into the coroutine frame, while
            // captures would die with the temporary lambda.
            async::spawn(
                [](std::shared_ptr<ExamAnswersLocalStorage> s) -> async::Task<void> {
                  try {
                    co_await s->clearAll();
                  } catch (...) {
                    // A failed wipe is logged and goes no further, so it does not disturb the
                    // sign-in that set it off.
                    log::swallowed("exam day", "removing another learner's answers kept on this device");
                  }
                }(c->read(examAnswersStorageProvider)),
                "exam answers wipe");
          }));
      ref.onDispose([sub] { sub->cancel(); });
      return sub;
    },
    container::Options{"examAnswersLearnerChangeBinderProvider"});

}  // namespace

void registerExamDayFeature(container::Container& container) {
  addSessionWipeShare(container, examDaySessionWipeShare());
  addSessionWipeShare(container, examAnswersSessionWipeShare());
  // Read for its effect: building the provider is what subscribes to the session events, and the
  // returned value is not needed.
  container.read(examAnswersLearnerChangeBinderProvider);
  auto& reg = PageRegistry::instance();
  container::Container* c = &container;
  reg.add("examDay", {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<ExamDayPage>(*c); }, {}, {}});
  reg.add("examDayNotifications",
          {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<ExamDayNotificationsPage>(*c); }, {}, {}});
  reg.add("examDayAttempt", {[c](const PageArgs& a) -> Gtk::Widget* {
                               return Gtk::make_managed<ExamDayAttemptPage>(*c, a.text("attemptId"));
                             },
                             {},
                             {}});
  // The block argument is text and may not parse. The predicate at the end tells whether it does,
  // and the builder parses it again and falls back to ExamDayPage, so the optional is not
  // dereferenced when empty.
  reg.add("examDayBlock", {[c](const PageArgs& a) -> Gtk::Widget* {
                             auto block = examBlockTryParse(a.text("block"));
                             if (!block) return Gtk::make_managed<ExamDayPage>(*c);
                             return Gtk::make_managed<ExamDayBlockPage>(*c, a.text("attemptId"), *block);
                           },
                           {},
                           [](const PageArgs& a) { return examBlockTryParse(a.text("block")).has_value(); }});
  reg.add("examDaySpeaking", {[c](const PageArgs& a) -> Gtk::Widget* {
                                return Gtk::make_managed<ExamDaySpeakingPage>(*c, a.text("attemptId"));
                              },
                              {},
                              {}});
  reg.add("examDayResult", {[c](const PageArgs& a) -> Gtk::Widget* {
                              return Gtk::make_managed<ExamDayResultPage>(*c, a.text("attemptId"));
                            },
                            {},
                            {}});
}

}  // namespace sorvani::app
