/*
 * Shows a spinner while a task loads the attempt, then replaces it with the result or with a
 * notice under a back bar. The exercise is fetched only for an attempt that has its correction,
 * since the notice needs no questions. A failure on the way does not end the task: the page is
 * built from whatever had arrived.
 */
#include "app/features/listening/presentation/pages/listening_stored_result_page.h"

#include <cstdint>
#include <optional>

#include "app/core/logging/log.h"
#include "app/core/router/app_router.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/domain/listening_scoring.h"
#include "app/features/listening/presentation/pages/listening_result_page.h"
#include "app/shared/providers/modelltests_providers.h"
#include "app/shared/widgets/zr_l10n.h"
#include "app/shared/widgets/zr_module_pages.h"
#include "app/shared/widgets/zr_style.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

ListeningStoredResultPage::ListeningStoredResultPage(container::Container& container, std::string teilId,
                                                     std::string attemptId, std::string backRoute)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("listening-stored-result-page");
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->start();
  spinner->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  // The lambda captures nothing and takes all it needs as parameters: a coroutine keeps its
  // parameters in its frame, while captures would go with the temporary lambda at the first
  // suspension. The container is passed as a pointer and must outlive the task.
  async::spawn(
      [](ListeningStoredResultPage* self, async::LivenessToken token, container::Container* c, std::string teil,
         std::string id, std::string back) -> async::Task<void> {
        // Both live outside the try, so a failed exercise request still leaves the detail to show.
        std::optional<ListeningAttemptDetail> detail;
        std::optional<ListeningExercisePayload> payload;
        try {
          auto service = c->read(listeningServiceProvider);
          detail = co_await service->getAttemptDetail(teil, id);
          if (detail && listeningHasCorrige(*detail)) {
            // The attempt does not record its model test: this week's is the one most
            // likely answered (and its exercise is the one cached).
            int mt = co_await c->future(activeTrainingModelltestNumberProvider);
            payload = co_await service->getExercise(teil, mt);
          }
        } catch (const std::exception&) {
          // What was had is shown: the result without its questions, or the notice.
          log::swallowed("listening", "loading a stored attempt's result");
        }
        // The page may have been closed during the awaits; self is not used before this test.
        if (!token) co_return;
        for (auto* child : self->get_children()) {
          self->remove(*child);
          delete child;
        }
        if (detail && listeningHasCorrige(*detail)) {
          ListeningResultArgs args;
          args.type = teil;
          args.timed = detail->timed;
          args.score = detail->attempt.score;
          // The stored total comes first, then the size of the loaded exercise, then 0: with no
          // stored total and 10 questions loaded it is 10.
          args.totalQuestions = static_cast<int>(
              detail->totalQuestions.value_or(payload ? static_cast<std::int64_t>(payload->questions.size()) : 0));
          // A stored count wins over one worked out from key and answers, which may have to do
          // without the questions.
          args.correctCount = static_cast<int>(detail->correctCount.value_or(
              listeningCorrectCount(detail->answerKey, detail->answers, payload ? &payload->questions : nullptr)));
          args.durationSeconds = detail->attempt.durationSeconds.value_or(0);
          args.remark = detail->attempt.feedback;
          if (payload) args.questions = payload->questions;
          args.answers = detail->answers;
          args.answerKey = detail->answerKey;
          args.attemptId = id;
          self->pack_start(*Gtk::make_managed<ListeningResultPage>(*c, std::move(args)), Gtk::PACK_EXPAND_WIDGET);
        } else {
          auto* bar = buildZrBackTopBar([back] {
            if (auto* r = rootRouter()) r->goNamed(back);
          });
          self->pack_start(*bar, Gtk::PACK_SHRINK);
          auto* t = zrLabel(zrL10n().text("listeningNoCorrectionStored"), {"zr-body-large"});
          t->set_line_wrap(true);
          self->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
        }
        // The first show_all ran before these children existed, so they need their own.
        self->show_all();
      }(this, alive_.token(), &container, std::move(teilId), std::move(attemptId), std::move(backRoute)),
      "listening stored result");
}

}  // namespace sorvani::app
