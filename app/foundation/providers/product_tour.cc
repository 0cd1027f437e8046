/*
 * Runs the guided product tour as a small state machine: an active flag and a step index held by
 * the coordinator. The index is the link to the step table, the key table and the button steps, so
 * their orders must agree. A tour starts by itself only when the stored flag says it was not seen,
 * or by replay at any time; next walks the table and ends through skip, which stores the flag. The
 * end of the session stops it without storing anything. Each path sets resetShellOnEnd_ before the
 * state, so a reaction to the new state finds it already decided.
 */
#include "app/foundation/providers/product_tour.h"

#include "app/models/logging/log.h"
#include "app/storage/session/session_events.h"
#include "app/storage/process_stores.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

namespace {
using Q = std::map<std::string, std::string>;
const Q kPart1{{"type", "1"}};
const Q kPart2{{"type", "2"}};
const Q kPart1Untimed{{"type", "1"}, {"timed", "false"}};
const Q kPart2Untimed{{"type", "2"}, {"timed", "false"}};
}  // namespace

const std::vector<ProductTourStepInfo>& productTourSteps() {
  using S = ProductTourStep;
  // The position in this table is the step index. Inserting a step shifts the later ones, so the
  // key table, the indices in productTourStepIsFab and kProductTourStepCount must change with it.
  // Neighbouring steps with the same route name form one group for productTourKeysOnRouteFrom.
  static const std::vector<ProductTourStepInfo> steps{
      {S::homeObjective, "home", {}},
      {S::homeModules, "home", {}},
      {S::horenIntro, "listening", {}},
      {S::horenType, "listening", {}},
      {S::horenConfig, "listeningConfig", kPart1},
      {S::horenExercise, "listeningExercise", kPart1Untimed},
      {S::lesenIntro, "reading", {}},
      {S::lesenType, "reading", {}},
      {S::lesenConfig, "readingConfig", kPart2},
      {S::lesenExercise, "readingExercise", kPart2Untimed},
      {S::schreibenIntro, "writing", {}},
      {S::schreibenType, "writing", {}},
      {S::schreibenConfig, "writingConfig", kPart1},
      {S::schreibenExercise, "writingExercise", kPart1Untimed},
      {S::sprachbausteineIntro, "sprachbausteine", {}},
      {S::sprachbausteineType, "sprachbausteine", {}},
      {S::sprachbausteineConfig, "sprachbausteineConfig", kPart1},
      {S::sprachbausteineExercise, "sprachbausteineExercise", kPart1Untimed},
      {S::score, "productTourScore", {}},
  };
  return steps;
}

std::string productTourKeyOf(int stepIndex) {
  namespace k = product_tour_keys;
  // Must keep the order of productTourSteps, as both are read with the same index. More keys than
  // kProductTourStepCount do not compile, but fewer would leave null pointers at the end, from
  // which no std::string may be built.
  static const std::array<const char*, kProductTourStepCount> keys{k::homeGoalCard,
                                                                   k::homeModulesCard,
                                                                   k::horenIntro,
                                                                   k::horenType,
                                                                   k::horenConfig,
                                                                   k::horenExercise,
                                                                   k::lesenIntro,
                                                                   k::lesenType,
                                                                   k::lesenConfig,
                                                                   k::lesenExercise,
                                                                   k::schreibenIntro,
                                                                   k::schreibenType,
                                                                   k::schreibenConfig,
                                                                   k::schreibenExercise,
                                                                   k::sprachbausteineIntro,
                                                                   k::sprachbausteineType,
                                                                   k::sprachbausteineConfig,
                                                                   k::sprachbausteineExercise,
                                                                   k::score};
  // An index outside the tour gives an empty key; the check also has to come before the cast,
  // which would turn -1 into a huge position.
  if (stepIndex < 0 || stepIndex >= kProductTourStepCount) return {};
  return keys[static_cast<std::size_t>(stepIndex)];
}

// These are the four exercise steps of the table: horen at 5, lesen at 9, schreiben at 13 and
// sprachbausteine at 17.
bool productTourStepIsFab(int stepIndex) {
  return stepIndex == 5 || stepIndex == 9 || stepIndex == 13 || stepIndex == 17;
}

std::vector<std::string> productTourKeysOnRouteFrom(int stepIndex) {
  std::vector<std::string> keys;
  if (stepIndex < 0 || stepIndex >= kProductTourStepCount) return keys;
  const auto& steps = productTourSteps();
  const auto& route = steps[static_cast<std::size_t>(stepIndex)].routeName;
  // Collects forward only and stops at the first other route. From step 2 it gives the keys of
  // horenIntro and horenType, both on "listening", and stops at step 4; from step 3 it gives
  // horenType alone.
  for (int i = stepIndex; i < kProductTourStepCount && steps[static_cast<std::size_t>(i)].routeName == route; ++i) {
    keys.push_back(productTourKeyOf(i));
  }
  return keys;
}

std::vector<int> productTourShellBranchesToReset() { return {1, 4, 5, 6, 2, 3, 10, 8, 9, 7}; }

prefs::PreferenceStore& ProductTourLocalStorage::store() const { return appPreferences(store_); }

async::Task<void> ProductTourLocalStorage::ensureInitialized() {
  auto& s = store();
  // Writes the default only when the key is absent, so a stored true survives repeated calls.
  if (!s.containsKey(kAutoSeenKey)) s.setBool(kAutoSeenKey, false);
  co_return;
}

async::Task<bool> ProductTourLocalStorage::isAutoSeen() {
  co_await ensureInitialized();
  co_return store().getBool(kAutoSeenKey).value_or(false);
}

async::Task<void> ProductTourLocalStorage::markAutoSeen() {
  auto& s = store();
  s.setBool(kAutoSeenKey, true);
  // Awaited so that a failing flush reaches skip, which still ends the tour before passing the
  // error on.
  co_await s.flush();
}

ProductTourState ProductTourCoordinator::build() {
  // Lives as long as the container; the session stream is the container's own.
  session_ = ref().read(sessionEventsProvider)->subscribe([this](const SessionEvent& e) {
    if (e.kind == SessionEventKind::ended) stopForSessionEnd();
  });
  return {};
}

async::Task<void> ProductTourCoordinator::startIfNeeded() {
  auto alive = aliveToken();
  auto repository = ref().read(productTourRepositoryProvider);
  // Starts as true so that a failed read counts as seen: the tour then stays closed instead of
  // opening on every start.
  bool seen = true;
  try {
    seen = co_await repository->isAutoSeen();
  } catch (...) {
    log::swallowed("tour", "reading the tour flag");
  }
  // The token is tested first after the wait, because the coordinator may be gone by then and
  // neither its members nor its state may be touched.
  if (!alive || seen) co_return;
  resetShellOnEnd_ = true;
  setState({true, 0});
}

void ProductTourCoordinator::startReplay() {
  resetShellOnEnd_ = true;
  // A running tour, say at step 7, goes straight back to step 0; an inactive one has the inactive
  // state set first.
  if (!state().active) setState({false, 0});
  setState({true, 0});
}

async::Task<void> ProductTourCoordinator::next() {
  // A copy, since setState below replaces the state it is taken from.
  const auto s = state();
  if (!s.active) co_return;
  // With a count of 19, step 17 moves to 18, and a further call at 18 ends the tour through skip.
  if (s.stepIndex + 1 < kProductTourStepCount) {
    setState(s.withStep(s.stepIndex + 1));
    co_return;
  }
  co_await skip();
}

async::Task<void> ProductTourCoordinator::skip() {
  auto alive = aliveToken();
  auto repository = ref().read(productTourRepositoryProvider);
  std::exception_ptr failure;
  try {
    co_await repository->markAutoSeen();
  } catch (...) {
    failure = std::current_exception();
  }
  // With the coordinator gone there is no state left to end, and a failed write is not passed on
  // either.
  if (!alive) co_return;
  // Never leave the learner in the sample mode because the flag could not be written.
  resetShellOnEnd_ = true;
  setState({false, 0});
  if (failure) std::rethrow_exception(failure);
}

// Leaves the stored flag as it is, so a tour cut off here can start by itself again unless it was
// marked seen earlier. When no tour is active it returns before touching resetShellOnEnd_, which
// keeps the value of the last start or end.
void ProductTourCoordinator::stopForSessionEnd() {
  if (!state().active) return;
  resetShellOnEnd_ = false;
  setState({false, 0});
}

std::optional<ProductTourStepInfo> ProductTourCoordinator::currentStep() const {
  const auto& s = state();
  // The range test guards the table access below; readers get nullopt for an inactive tour, not
  // the step at index 0.
  if (!s.active || s.stepIndex < 0 || s.stepIndex >= kProductTourStepCount) return std::nullopt;
  return productTourSteps()[static_cast<std::size_t>(s.stepIndex)];
}

const container::Provider<std::shared_ptr<ProductTourLocalStorage>> productTourLocalStorageProvider(
    [](container::Ref&) { return std::make_shared<ProductTourLocalStorage>(); },
    container::Options{"productTourLocalStorageProvider"});

const container::Provider<std::shared_ptr<ProductTourRepository>> productTourRepositoryProvider(
    [](container::Ref& ref) -> std::shared_ptr<ProductTourRepository> {
      return std::make_shared<ProductTourRepositoryImpl>(ref.watch(productTourLocalStorageProvider));
    },
    container::Options{"productTourRepositoryProvider"});

const container::NotifierProvider<ProductTourCoordinator> productTourCoordinatorProvider(container::Options{
    "productTourCoordinatorProvider"});

// Reduces the coordinator's state to its active flag, for readers that do not need the step.
const container::Provider<bool> isProductTourActiveProvider(
    [](container::Ref& ref) { return ref.watch(productTourCoordinatorProvider).active; },
    container::Options{"isProductTourActiveProvider"});

}  // namespace sorvani::app
