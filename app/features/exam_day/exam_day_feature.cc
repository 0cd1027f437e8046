#include "app/features/exam_day/exam_day_feature.h"

#include "app/features/exam_day/data/exam_day_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/models/logging/log.h"
#include "app/ui/router/page_registry.h"
#include "app/storage/session/session_events.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/features/exam_day/presentation/exam_day_block_page.h"
#include "app/features/exam_day/presentation/exam_day_attempt_page.h"
#include "app/features/exam_day/presentation/exam_day_notifications_page.h"
#include "app/features/exam_day/presentation/exam_day_page.h"
#include "app/features/exam_day/presentation/exam_day_result_page.h"
#include "app/features/exam_day/presentation/exam_day_speaking_page.h"

namespace sorvani::app {

void registerExamDayFeature(container::Container& container) {
  addSessionWipeShare(container, examDaySessionWipeShare());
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

  // The answers kept on this device belong to the learner who wrote them.
  static async::Subscription wipe;
  wipe = container.read(sessionEventsProvider)->subscribe([c](const SessionEvent& e) {
    const bool signedOut = e.kind == SessionEventKind::ended && e.reason != SessionEndReason::expired;
    if (!signedOut && e.kind != SessionEventKind::userChanged) return;
    auto store = c->read(examAnswersStorageProvider);
    async::spawn(
        [](std::shared_ptr<ExamAnswersLocalStorage> s) -> async::Task<void> {
          try {
            co_await s->clearAll();
          } catch (...) {
            log::swallowed("exam day", "removing the answers kept on this device");
          }
        }(store),
        "exam answers wipe");
  });
}

}  // namespace sorvani::app
