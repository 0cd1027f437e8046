/*
 * Fills the result view from the arguments once, then keeps only its attempts up to date. The
 * attempts come from the provider of the part named in the arguments; a change there is read again
 * in an idle handler and given to the view. Retry, tips and leaving go through the module's
 * descriptor.
 */
#include "app/features/listening/presentation/pages/listening_result_page.h"

#include "app/features/listening/data/listening_repository_impl.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/presentation/widgets/listening_result_view.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

ListeningResultPage::ListeningResultPage(container::Container& container,
                                         std::shared_ptr<const PracticeModuleDescriptor> module,
                                         ListeningResultArgs args)
    : container_(container), args_(std::move(args)), watcher_(container, [this] {
        // Deferred, so the token decides whether the page still exists before any member is used.
        Glib::signal_idle().connect_once([this, t = alive_.token()] {
          if (!t) return;
          const auto& v = container_.read(listeningAttemptsProvider(args_.type));
          // Without a value, the view gets an empty list and does not keep the attempts it had.
          if (view_) view_->setAttempts(v.valueOrNull() ? *v.valueOrNull() : std::vector<ExerciseAttempt>{});
        });
      }) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_name("listening-result-page");
  // The page's own background: the card style would frame the whole page with rounded corners.
  zrAddClasses(*this, {"zr-page"});
  const auto& v = watcher_.watch(listeningAttemptsProvider(args_.type));
  ListeningResultViewProps p;
  p.scorePercent = args_.score;
  p.correctCount = args_.correctCount;
  p.totalCount = args_.totalQuestions;
  p.durationSeconds = args_.durationSeconds;
  p.remark = args_.remark;
  p.questions = args_.questions;
  p.answers = args_.answers;
  p.answerKey = args_.answerKey;
  p.attempts = v.valueOrNull() ? *v.valueOrNull() : std::vector<ExerciseAttempt>{};
  // Copies for the callbacks below, which therefore need neither the page nor its arguments; the
  // captured shared pointer keeps the descriptor alive as well.
  const std::string type = args_.type;
  const bool timed = args_.timed;
  p.onRetry = [module, type, timed] { startPracticeExercise(*module, type, timed); };
  p.onCorrectionOpened = [] {};
  p.onLeave = [module] { leavePracticeResult(*module); };
  p.onOpenTips = [module, type] { openPracticeTips(*module, listeningTeilQueryValue(type)); };
  // The view keeps its own page margins.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  view_ = Gtk::make_managed<ListeningResultView>(std::move(p));
  column->pack_start(*view_, Gtk::PACK_SHRINK);
  add(*column);
  show_all();
}

// Watching ends before the members go; an idle handler already queued is stopped by its token.
ListeningResultPage::~ListeningResultPage() { watcher_.clear(); }

}  // namespace sorvani::app
