#pragma once
// One practice module (reading, Sprachbausteine, listening, writing) as the app sees it: a
// descriptor of what differs between modules, and the one registration that fills the page
// table with what every module has (hub, configuration, exercise, result, stored result).
//
// A module plugs in by filling a descriptor and registering it from its register function:
//
//   PracticeModuleDescriptor d;
//   d.key = "lesen";                                   // pictures, progress, exams, tips
//   d.icon = "zr-book-open-symbolic";
//   d.routes = {"reading", "readingConfig", "readingExercise", "readingResult",
//               page_keys::examsReadingResultLoader};
//   d.texts.hubTitle = "readingHubTitle"; ...          // l10n keys, not texts
//   d.partLabel = [](const AppLocalizations& l, int n) { return l.lesenPart(n); };
//   d.providers.listenExerciseTypes = listenExerciseTypesOf(readingExerciseTypesProvider);
//   d.providers.attempts = &readingAttemptsProvider; ...
//   d.pages.exercise = [](container::Container& c, const PageArgs& a) -> Gtk::Widget* { ... };
//   d.resultPage = [](container::Container& c, const std::any& args) -> Gtk::Widget* { ... };
//   registerPracticeModule(container, std::move(d));
//
// A page factory left empty gets the template's page (hub, configuration, stored result); a
// module with a page of its own (listening's audio hub) gives its factory. The exercise page
// is always the module's: it saves through the module's repository, then hands a
// PracticeSubmitRecord to openPracticeResultAfterSave.

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/ui/router/page_registry.h"
#include "app/models/exercise_attempt.h"
#include "app/ui/widgets/zr_module_parts.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

// The module's route names ("" when the module has no such page).
struct PracticeModuleRoutes {
  std::string hub;             // the list of parts, e.g. "reading"
  std::string config;          // one part's configuration and history, e.g. "readingConfig"
  std::string exercise;        // solving one part, e.g. "readingExercise"
  std::string result;          // the result of an attempt just saved or opened from the history
  std::string storedResult;    // the exams catalogue's result loader of a stored attempt
  std::string back = "ueben";  // where the hub's back arrow goes
};

// Keys of the module's texts in its l10n file (looked up when a page is built).
struct PracticeModuleTexts {
  std::string hubEyebrow, hubTitle, hubSubtitle, hubProgress, hubStateTitle;
  std::string configUnderDevelopment, configNetworkError, configRetry, configTitle;
  std::string modeTraining, modeTimed, trainingDescription, timedDescription;
  std::string history, noAttempts, noAttemptsHint, start, duration;
  std::string startUnderExams;     // the start's label where the catalogue only shows the task
  std::string noCorrectionStored;  // an attempt opened from the history has no correction
  std::string leave;               // the button under that text
};

// Told the part list whenever it changes; `softError` is a failure the list still carries
// (shown once as a snack bar), null when none.
using ExerciseTypesListener = std::function<void(const ExerciseTypesValue& value, std::exception_ptr softError)>;
using AttemptsFamily = container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string>;

struct PracticeModuleProviders {
  // Listens to the module's part list for as long as `owner` lives (see listenExerciseTypesOf).
  std::function<void(Gtk::Widget& owner, container::Container&, ExerciseTypesListener)> listenExerciseTypes;
  const AttemptsFamily* attempts = nullptr;                       // the history of one part
  const container::Provider<bool>* refreshOnReconnect = nullptr;  // held while the hub shows
  // Read once at registration: stops the module's work when the session ends.
  const container::Provider<std::shared_ptr<async::Subscription>>* sessionEndBinder = nullptr;
  std::function<void(container::Container&)> retryParts;  // the hub's retry
  std::function<void(container::Container&)> retryPart;   // the configuration's retry; none: retryParts
  // Whether a stored attempt has a correction to show (the history's tap).
  std::function<async::Task<bool>(container::Container&, std::string part, std::string attemptId)> hasCorrection;
  // The result arguments of a stored attempt, none when it has no correction.
  std::function<async::Task<std::optional<std::any>>(container::Container&, std::string part, std::string attemptId)>
      loadStoredResult;
};

using PracticePageFactory = std::function<Gtk::Widget*(container::Container&, const PageArgs&)>;

struct PracticeModulePages {
  PracticePageFactory hub;           // none: PracticeHubPage
  PracticePageFactory config;        // none: PracticeConfigPage
  PracticePageFactory exercise;      // the module's own
  PracticePageFactory storedResult;  // none: PracticeStoredResultLoader
};

struct PracticeModuleDescriptor {
  std::string key;  // the module's key: pictures and progress of its parts, the exams catalogue, the tips
  std::optional<std::string> examsKey, tipsKey;  // where the catalogue or the tips name it otherwise
  std::string name;                              // logs and widget names ("reading": "reading-hub")
  std::string icon;                              // the hub's icon
  PracticeModuleRoutes routes;
  PracticeModuleTexts texts;
  std::function<std::string(const AppLocalizations&, int)> partLabel;  // "Teil 2"
  PracticeModuleProviders providers;
  PracticeModulePages pages;
  // The result page of the module's result arguments (the route's extra, or a stored
  // attempt's); resultPartOf names the part of such arguments, none when they are not the
  // module's (see practiceResultPartOf).
  std::function<Gtk::Widget*(container::Container&, const std::any& args)> resultPage;
  std::function<std::optional<std::string>(const std::any&)> resultPartOf;
  // The exams catalogue only shows the module's task (writing): no mode to choose, and the
  // start opens the task untimed under texts.startUnderExams.
  bool viewOnlyUnderExams = false;
  // Anything else read once at registration (listening's tour sync).
  std::function<void(container::Container&)> onRegister;

  const std::string& exams() const { return examsKey ? *examsKey : key; }
  const std::string& tips() const { return tipsKey ? *tipsKey : key; }
};

// What an exercise page hands on once its attempt has been saved.
struct PracticeSubmitRecord {
  std::string part;
  std::string attemptId;
  std::any resultArgs;  // the module's result arguments
};

// Adds the module's pages to the page table and reads its session-end binder.
void registerPracticeModule(container::Container& container, PracticeModuleDescriptor descriptor);

// The module's navigation, under the practice area or under the exams catalogue.
bool practiceIsUnderExams();
void startPracticeExercise(const PracticeModuleDescriptor& d, const std::string& part, bool timed);
void openPracticeResultAfterSave(const PracticeModuleDescriptor& d, PracticeSubmitRecord record);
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

// resultPartOf for result arguments of type Args with a `type` (the part).
template <class Args>
std::function<std::optional<std::string>(const std::any&)> practiceResultPartOf() {
  return [](const std::any& extra) -> std::optional<std::string> {
    if (const auto* args = std::any_cast<Args>(&extra)) return args->type;
    return std::nullopt;
  };
}

}  // namespace sorvani::app
