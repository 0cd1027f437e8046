#pragma once
// The guided tour for new learners: its state, the ordered steps, the installation's seen
// flag and the rules for starting, advancing, skipping and replaying. The modules read
// isProductTourActiveProvider to show sample content and save nothing while it runs.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::prefs {
class PreferenceStore;
}

namespace sorvani::app {

struct ProductTourState {
  bool active = false;
  int stepIndex = 0;
  ProductTourState withStep(int index) const { return {active, index}; }
  bool operator==(const ProductTourState&) const = default;
};

enum class ProductTourStep {
  homeObjective,
  homeModules,
  horenIntro,
  horenType,
  horenConfig,
  horenExercise,
  lesenIntro,
  lesenType,
  lesenConfig,
  lesenExercise,
  schreibenIntro,
  schreibenType,
  schreibenConfig,
  schreibenExercise,
  sprachbausteineIntro,
  sprachbausteineType,
  sprachbausteineConfig,
  sprachbausteineExercise,
  score,
};

inline constexpr int kProductTourStepCount = 19;

struct ProductTourStepInfo {
  ProductTourStep step;
  std::string routeName;
  std::map<std::string, std::string> queryParameters;
  bool operator==(const ProductTourStepInfo&) const = default;
};

// Index i is step i.
const std::vector<ProductTourStepInfo>& productTourSteps();

// The screen element each step highlights. Pages register their widgets under these keys
// (see app/ui/widgets/product_tour_targets.h); a part list carries two keys on the same
// content (intro outside, type inside).
namespace product_tour_keys {
inline constexpr const char* homeGoalCard = "tour.homeGoalCard";
inline constexpr const char* homeModulesCard = "tour.homeModulesCard";
inline constexpr const char* horenIntro = "tour.horenIntro";
inline constexpr const char* horenType = "tour.horenType";
inline constexpr const char* horenConfig = "tour.horenConfig";
inline constexpr const char* horenExercise = "tour.horenExercise";
inline constexpr const char* lesenIntro = "tour.lesenIntro";
inline constexpr const char* lesenType = "tour.lesenType";
inline constexpr const char* lesenConfig = "tour.lesenConfig";
inline constexpr const char* lesenExercise = "tour.lesenExercise";
inline constexpr const char* schreibenIntro = "tour.schreibenIntro";
inline constexpr const char* schreibenType = "tour.schreibenType";
inline constexpr const char* schreibenConfig = "tour.schreibenConfig";
inline constexpr const char* schreibenExercise = "tour.schreibenExercise";
inline constexpr const char* sprachbausteineIntro = "tour.sprachbausteineIntro";
inline constexpr const char* sprachbausteineType = "tour.sprachbausteineType";
inline constexpr const char* sprachbausteineConfig = "tour.sprachbausteineConfig";
inline constexpr const char* sprachbausteineExercise = "tour.sprachbausteineExercise";
inline constexpr const char* score = "tour.score";
}  // namespace product_tour_keys

// The target key of step i ("" outside 0..18).
std::string productTourKeyOf(int stepIndex);
// The floating-button steps (the check buttons of the four exercise pages): tooltip above,
// scrolled into view.
bool productTourStepIsFab(int stepIndex);
// The keys of the steps from `stepIndex` on that share its route, in step order: what the
// page of that route runs through in one sequence.
std::vector<std::string> productTourKeysOnRouteFrom(int stepIndex);

// The shell branches reset when the tour ends, in order; home (0) follows them.
std::vector<int> productTourShellBranchesToReset();

class ProductTourLocalStorage {
 public:
  static constexpr const char* kAutoSeenKey = "zarn_product_tour_auto_seen";
  // nullptr: the process-wide store, looked up on each use (tests swap it).
  explicit ProductTourLocalStorage(prefs::PreferenceStore* store = nullptr) : store_(store) {}
  virtual ~ProductTourLocalStorage() = default;

  virtual async::Task<void> ensureInitialized();
  virtual async::Task<bool> isAutoSeen();
  // Waits until the flag is on disk; a failed write reaches the caller.
  virtual async::Task<void> markAutoSeen();

 private:
  prefs::PreferenceStore& store() const;
  prefs::PreferenceStore* store_;
};

class ProductTourRepository {
 public:
  virtual ~ProductTourRepository() = default;
  virtual async::Task<bool> isAutoSeen() = 0;
  virtual async::Task<void> markAutoSeen() = 0;
};

class ProductTourRepositoryImpl : public ProductTourRepository {
 public:
  explicit ProductTourRepositoryImpl(std::shared_ptr<ProductTourLocalStorage> storage) : storage_(std::move(storage)) {}
  async::Task<bool> isAutoSeen() override { return storage_->isAutoSeen(); }
  async::Task<void> markAutoSeen() override { return storage_->markAutoSeen(); }

 private:
  std::shared_ptr<ProductTourLocalStorage> storage_;
};

class ProductTourCoordinator : public container::Notifier<ProductTourState> {
 public:
  // Starts at step 0 unless the installation's flag is set; a failed read starts nothing.
  async::Task<void> startIfNeeded();
  // From step 0 again; when the tour is not running, publishes the inactive state at step 0
  // first.
  void startReplay();
  async::Task<void> next();
  // Ends the tour and writes the flag. The tour ends even when the write fails; the write's
  // failure then reaches the caller, which tells the learner.
  async::Task<void> skip();
  // The learner's session ended: the tour stops without writing the flag and the shell is
  // not reset (the learner leaves the shell anyway).
  void stopForSessionEnd();

  std::optional<ProductTourStepInfo> currentStep() const;
  // False right after stopForSessionEnd, true after any other end.
  bool resetShellOnEnd() const { return resetShellOnEnd_; }

 protected:
  ProductTourState build() override;

 private:
  async::Subscription session_;
  bool resetShellOnEnd_ = true;
};

extern const container::Provider<std::shared_ptr<ProductTourLocalStorage>> productTourLocalStorageProvider;
extern const container::Provider<std::shared_ptr<ProductTourRepository>> productTourRepositoryProvider;
extern const container::NotifierProvider<ProductTourCoordinator> productTourCoordinatorProvider;
// The `active` field of the coordinator's state; changes only when that does.
extern const container::Provider<bool> isProductTourActiveProvider;

}  // namespace sorvani::app
