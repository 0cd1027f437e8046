#pragma once
// One practice module (reading, Sprachbausteine, listening, writing) as the app sees it: a
// descriptor of what differs between modules, and the one registration that fills the page
// table with what every module has (hub, configuration, exercise, result, stored result).
//
// Most of a module follows from its name: the routes ("reading", "readingConfig",
// "readingExercise", "readingResult", "examsReadingResultLoader"), the widget names
// ("reading-hub") and the l10n keys of its texts ("reading" + "HubTitle"). A module gives
// only what breaks that pattern:
//
//   PracticeModuleDescriptor d;
//   d.name = "reading";
//   d.key = "lesen";                                   // pictures, progress, exams, tips
//   d.icon = "zr-book-open-symbolic";
//   d.textKeys = {{PracticeText::hubEyebrow, "readingHubKicker"}};
//   d.partLabel = [](const AppLocalizations& l, int n) { return l.lesenPart(n); };
//   d.listenExerciseTypes = listenExerciseTypesOf(readingExerciseTypesProvider);
//   d.attempts = &readingAttemptsProvider; ...
//   d.exercisePage = [](container::Container& c, const std::string& part, bool timed) -> Gtk::Widget* { ... };
//   registerPracticeModule(container, d, PracticeResults<ReadingResultArgs>{...});
//
// The hub, the configuration and the stored result are the template's pages; the exercise
// page is always the module's. It saves through the module's repository, then calls
// openPracticeResultAfterSave with the module's result arguments.

#include <any>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/router/page_registry.h"
#include "app/ui/widgets/zr_module_parts.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

// The texts of the hub and the configuration. Each is looked up under the module's name and
// the text's suffix (practiceTextSuffix: "reading" + "HubTitle").
enum class PracticeText {
  hubEyebrow,
  hubTitle,
  hubSubtitle,
  hubProgress,
  hubStateTitle,
  configUnderDevelopment,
  configNetworkError,
  configRetry,
  configTitle,
  modeTraining,
  modeTimed,
  trainingDescription,
  timedDescription,
  history,
  noAttempts,
  noAttemptsHint,
  start,
  startUnderExams,  // the start's label where the catalogue only shows the task
  duration,
  noCorrectionStored,  // an attempt opened from the history has no correction
  leave,               // the button under that text
};
const char* practiceTextSuffix(PracticeText text);

// The module's pages, each under the module's name and the page's suffix ("reading" +
// "Config"; the stored result "examsReadingResultLoader").
enum class PracticeRoute { hub, config, exercise, result, storedResult };

// Told the part list whenever it changes; `softError` is a failure the list still carries
// (shown once as a snack bar), null when none.
using ExerciseTypesListener = std::function<void(const ExerciseTypesValue& value, std::exception_ptr softError)>;
using AttemptsFamily = container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string>;

struct PracticeModuleDescriptor {
  std::string name;  // routes, widget names and text keys ("reading": "reading-hub", "readingHubTitle")
  std::string key;   // pictures and progress of its parts, the exams catalogue, the tips
  std::optional<std::string> examsKey, tipsKey;  // where the catalogue or the tips name it otherwise
  std::string icon;                              // the hub's icon
  std::map<PracticeText, std::string> textKeys;  // only the keys that break the pattern
  std::map<PracticeRoute, std::string> routes;   // only the routes that break the pattern
  std::function<std::string(const AppLocalizations&, int)> partLabel;  // "Teil 2"

  // Listens to the module's part list for as long as `owner` lives (see listenExerciseTypesOf).
  std::function<void(Gtk::Widget& owner, container::Container&, ExerciseTypesListener)> listenExerciseTypes;
  const AttemptsFamily* attempts = nullptr;                       // the history of one part
  const container::Provider<bool>* refreshOnReconnect = nullptr;  // held while the hub shows
  std::function<void(container::Container&)> retryParts;          // the hub's retry
  std::function<void(container::Container&)> retryPart;           // the configuration's retry; none: retryParts
  // Whether a stored attempt has a correction to show (the history's tap).
  std::function<async::Task<bool>(container::Container&, std::string part, std::string attemptId)> hasCorrection;
  // The exams catalogue only shows the module's task (writing): no mode to choose, and the
  // start opens the task untimed under PracticeText::startUnderExams.
  bool viewOnlyUnderExams = false;

  std::function<Gtk::Widget*(container::Container&, const std::string& part, bool timed)> exercisePage;
  // What a module adds to the template's hub or configuration as it is built.
  std::function<void(Gtk::Widget& hub, container::Container&)> onHubBuilt;
  std::function<void(Gtk::Widget& config, container::Container&, const std::string& part)> onConfigBuilt;
  // Read once at registration: the binder that stops the module's work when the session ends,
  // and anything else the module keeps for the app's life.
  std::function<void(container::Container&)> onRegister;

  std::string textKey(PracticeText t) const;  // textKeys', else name + practiceTextSuffix
  std::string route(PracticeRoute r) const;   // routes', else name + the page's suffix
  const std::string& exams() const { return examsKey ? *examsKey : key; }
  const std::string& tips() const { return tipsKey ? *tipsKey : key; }
};

// The module's result page over its result arguments (a struct with the part in `type`):
// the route's extra after a save, or a stored attempt's arguments read back by `load` (none
// when the attempt has no correction).
template <class Args>
struct PracticeResults {
  std::function<Gtk::Widget*(container::Container&, const Args&)> page;
  std::function<async::Task<std::optional<Args>>(container::Container&, std::string part, std::string attemptId)> load;
};

namespace practice_detail {

// The results with their type erased: the route carries them as its extra.
struct ErasedResults {
  std::function<Gtk::Widget*(container::Container&, const std::any&)> page;
  std::function<std::optional<std::string>(const std::any&)> partOf;
  std::function<async::Task<std::optional<std::any>>(container::Container&, std::string, std::string)> load;
};

void registerModule(container::Container& container, PracticeModuleDescriptor descriptor, ErasedResults results);
void openResultAfterSave(const PracticeModuleDescriptor& d, const std::string& part, const std::string& attemptId,
                         std::any args);

template <class Args>
async::Task<std::optional<std::any>> loadErased(
    std::function<async::Task<std::optional<Args>>(container::Container&, std::string, std::string)> load,
    container::Container& c, std::string part, std::string attemptId) {
  auto args = co_await load(c, std::move(part), std::move(attemptId));
  if (!args) co_return std::nullopt;
  co_return std::any(std::move(*args));
}

}  // namespace practice_detail

// Adds the module's pages to the page table and runs its onRegister. A module without a
// result page of the template's (writing) registers without results.
inline void registerPracticeModule(container::Container& container, PracticeModuleDescriptor descriptor) {
  practice_detail::registerModule(container, std::move(descriptor), {});
}

template <class Args>
void registerPracticeModule(container::Container& container, PracticeModuleDescriptor descriptor,
                            PracticeResults<Args> results) {
  practice_detail::ErasedResults erased;
  erased.page = [page = std::move(results.page)](container::Container& c, const std::any& extra) {
    const auto* args = std::any_cast<Args>(&extra);
    return page(c, args ? *args : Args{});
  };
  erased.partOf = [](const std::any& extra) -> std::optional<std::string> {
    if (const auto* args = std::any_cast<Args>(&extra)) return args->type;
    return std::nullopt;
  };
  if (results.load) {
    erased.load = [load = std::move(results.load)](container::Container& c, std::string part, std::string attemptId) {
      return practice_detail::loadErased<Args>(load, c, std::move(part), std::move(attemptId));
    };
  }
  practice_detail::registerModule(container, std::move(descriptor), std::move(erased));
}

// The module's navigation, under the practice area or under the exams catalogue.
bool practiceIsUnderExams();
void startPracticeExercise(const PracticeModuleDescriptor& d, const std::string& part, bool timed);
// After the exercise page saved its attempt: the result page of `args`.
template <class Args>
void openPracticeResultAfterSave(const PracticeModuleDescriptor& d, const std::string& part,
                                 const std::string& attemptId, Args args) {
  practice_detail::openResultAfterSave(d, part, attemptId, std::any(std::move(args)));
}
void openPracticeStoredResult(const PracticeModuleDescriptor& d, const std::string& part, const std::string& attemptId);
void leavePracticeResult(const PracticeModuleDescriptor& d);
void openPracticeTips(const PracticeModuleDescriptor& d, const std::string& part);

// listenExerciseTypes over a provider of a result with `types` and `error` (a soft error),
// or of a plain list; `adjust` may change the list before it is shown (safe pictures).
template <class Result>
std::function<void(Gtk::Widget&, container::Container&, ExerciseTypesListener)> listenExerciseTypesOf(
    const container::FutureProvider<Result>& provider, std::function<void(std::vector<ExerciseType>&)> adjust = {}) {
  return [&provider, adjust](Gtk::Widget& owner, container::Container& c, ExerciseTypesListener listener) {
    container::gtk::listenWhileAlive(
        owner, c, provider,
        [listener, adjust](const container::AsyncValue<Result>*, const container::AsyncValue<Result>& v) {
          if (v.hasError()) return listener(ExerciseTypesValue::error(v.error()), nullptr);
          const auto* r = v.valueOrNull();
          if (!r) return listener(ExerciseTypesValue::loading(), nullptr);
          std::vector<ExerciseType> types;
          std::exception_ptr soft;
          if constexpr (std::is_same_v<Result, std::vector<ExerciseType>>) {
            types = *r;
          } else {
            types = r->types;
            soft = r->error;
          }
          if (adjust) adjust(types);
          listener(ExerciseTypesValue::data(std::move(types)), v.isLoading() ? nullptr : soft);
        },
        true);
  };
}

}  // namespace sorvani::app
