/*
 * Shows the start screen of one multiple-choice level by feeding a generic config page with
 * labels, callbacks and loaded data. The constructor builds that page, listens for past attempts
 * and starts a load; `load` gathers the lock state, level, pool size and progress into a `Bundle`,
 * and `apply` turns that into the single card shown. A locked level takes another path: a spinner
 * replaces the content and the user is sent back to the level list. Loads are coroutines that may
 * outlast the widget, so the liveness token is tested before the page is touched.
 */
#include "app/features/grammar_daily/presentation/grammar_qcm_config_page.h"

#include <algorithm>
#include <string>

#include "app/foundation/constants/app_assets.h"
#include "app/foundation/constants/grammar_daily_constants.h"
#include "app/features/grammar_daily/data/grammar_bounded.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

GrammarQcmConfigPage::GrammarQcmConfigPage(container::Container& c, std::string level)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), c_(c), level_(std::move(level)) {
  ensureGrammarStyles();
  set_name("grammar-qcm-config");
  ZrModuleConfigPageProps props;
  props.selectedTypeId = level_;
  props.data.underDevelopmentText = grammarText("grammarUnderDevelopment");
  props.data.networkErrorText = grammarText("grammarNetworkError");
  props.data.retryLabel = grammarText("grammarRetry");
  props.data.partLabelBuilder = [](int) { return std::string(); };
  props.data.configTitle = grammarText("grammarConfigTitle");
  props.data.practiceLabel = grammarText("grammarModePractice");
  props.data.examLabel = grammarText("grammarModeExam");
  props.data.practiceDescription = grammarText("grammarPracticeDescription");
  props.data.examDescription = grammarText("grammarExamDescription");
  props.data.historyTitle = grammarText("grammarHistoryTitle");
  props.data.noAttemptsTitle = grammarText("grammarNoAttempts");
  props.data.noAttemptsSubtitle = grammarText("grammarNoAttemptsHint");
  props.data.startLabel = grammarText("grammarStart");
  props.data.durationLabel = grammarText("grammarDuration");
  props.data.showModeToggle = true;
  props.initialExamMode = false;
  props.onBack = [] { grammarGo("grammarQcmLevels"); };
  props.onRetry = [this] { startLoad(); };
  props.onStart = [this](bool exam) {
    // The callback reloads so that the resume line and progress catch up with what the session
    // stored. It tests the token first, since this page may be gone when it runs.
    grammarPush("grammarQcmExercise", {{"level", level_}, {"timed", exam ? "true" : "false"}},
                [alive = liveness_.token(), this] {
                  if (alive) startLoad();
                });
  };
  props.onOpenAttempt = [this](const ExerciseAttempt& a) {
    grammarGo("grammarDailyResult", {{"attemptId", a.id}, {"level", level_}});
  };
  // `props` is moved away here, so every label and callback has to be set above.
  page_ = Gtk::make_managed<ZrModuleConfigPage>(std::move(props));
  pack_start(*page_, true, true);
  container::gtk::listenWhileAlive(
      *this, c, grammarPracticeSessionsProvider,
      [this](const AttemptsValue*, const AttemptsValue& v) {
        if (page_) page_->setAttempts(v);
      },
      true);
  show_all();
  // Comes last because the result is dropped when `page_` is still null.
  startLoad();
}

void GrammarQcmConfigPage::startLoad() { async::spawn(load(&c_, this, liveness_.token(), level_), "grammar config"); }

// Static, with the level passed by value, so it can run on after the page is destroyed: up to the
// liveness test it uses only its own copies and the container.
async::Task<void> GrammarQcmConfigPage::load(container::Container* c, GrammarQcmConfigPage* self,
                                             async::LivenessToken alive, std::string level) {
  auto service = c->read(grammarDailyServiceProvider);
  Bundle bundle;
  std::exception_ptr failure;
  try {
    if (!co_await service->isQcmLevelUnlocked(level)) {
      bundle.locked = true;
    } else {
      const std::string difficulty = grammarDifficultyForLevel(level);
      std::function<async::Task<std::vector<GrammarPracticeLevel>>()> levelsOp = [service] {
        return service->getPracticeLevels();
      };
      auto levelsWait =
          grammar_bounded::start<std::vector<GrammarPracticeLevel>>(std::move(levelsOp), std::chrono::seconds(8));
      auto levels = co_await levelsWait->done.wait();
      // The first entry that matches by id or by difficulty wins. Without a list or a match, one
      // is built below from the level id, its difficulty and the constant minutes, so a missing
      // list does not stop the page.
      std::optional<GrammarPracticeLevel> chosen;
      if (levels) {
        for (const auto& l : *levels) {
          if (l.id == level || l.difficulty == difficulty) {
            chosen = l;
            break;
          }
        }
      }
      if (!chosen)
        chosen = GrammarPracticeLevel{level, difficulty, GrammarDailyConstants::qcmTimedMinutesForLevel(level)};
      std::function<async::Task<std::vector<GrammarDailyExercise>>()> poolOp = [service, level] {
        return service->getPlayableQcmExercises(level);
      };
      auto poolWait =
          grammar_bounded::start<std::vector<GrammarDailyExercise>>(std::move(poolOp), std::chrono::seconds(20));
      auto pool = co_await poolWait->done.wait();
      bundle.level = chosen;
      // Without a pool the total is 0, and the clamp then forces the next index to 0 too. A stored
      // index past the end, say 25 with 20 cards, becomes 20.
      bundle.total = pool ? static_cast<std::int64_t>(pool->size()) : 0;
      bundle.nextIndex = std::clamp<std::int64_t>(co_await service->qcmNextIndex(level), 0, bundle.total);
      bundle.progress = co_await service->qcmProgressPercent(level, bundle.total);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  // An earlier load may have found the level locked and emptied the page already.
  if (!self->page_) co_return;
  if (failure) {
    self->page_->setExerciseTypes(ExerciseTypesValue::error(failure));
    co_return;
  }
  self->apply(bundle);
}

void GrammarQcmConfigPage::apply(const Bundle& b) {
  if (b.locked) return redirectLocked();
  if (!page_ || !b.level) return;
  ExerciseType t;
  t.id = b.level->id;
  t.title = grammarLevelTitle(b.level->id);
  t.prompt = grammarText("grammarOpenConfig");
  t.imagePath = AppAssets::grammarDailyQcm;
  t.progress = b.progress;
  // Clamped while the value is still wide, so that narrowing it to int cannot overflow.
  t.part = static_cast<int>(std::clamp<long long>(grammarLevelNumber(b.level->id), -1000000, 1000000));
  t.durationMinutes = static_cast<int>(std::clamp<std::int64_t>(b.level->durationMinutes, 0, 100000));
  t.playsAllowed = 0;
  // Only a session part way through gets the resume line: a stored index of 3 with 20 cards gives
  // i = 4 and n = 20. Both 0 (not begun) and 20 (played to the end) show the difficulty instead.
  if (b.nextIndex > 0 && b.nextIndex < b.total) {
    auto i = std::clamp<std::int64_t>(b.nextIndex + 1, 1, b.total);
    t.subtitle = grammarFormat("grammarResumeLine", {{"i", std::to_string(i)}, {"n", std::to_string(b.total)}});
  } else {
    t.subtitle = grammarDifficultyText(b.level->difficulty);
  }
  page_->setExerciseTypes(ExerciseTypesValue::data({t}));
}

void GrammarQcmConfigPage::redirectLocked() {
  // More than one load can find the level locked; the flag keeps it to one notice and one move.
  if (redirectScheduled_) return;
  redirectScheduled_ = true;
  // Only a spinner meanwhile; never the history of a closed level.
  for (auto* w : get_children()) {
    remove(*w);
    delete w;
  }
  // The old page went with the children above. The attempts listener and later loads test for null
  // before they use it.
  page_ = nullptr;
  pack_start(*grammarSpinner(), true, true);
  show_all();
  Glib::signal_idle().connect_once([alive = liveness_.token(), this] {
    if (!alive) return;
    showGrammarLockedNotice(this);
    grammarGo("grammarQcmLevels");
  });
}

}  // namespace sorvani::app
