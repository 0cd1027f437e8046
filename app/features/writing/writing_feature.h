#pragma once
// The writing module's wiring: its providers, its pages in the route table and the
// correction channel's binder. The root calls registerWritingFeature once at start-up; the
// module follows the session stream itself (writingSessionBinderProvider).

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/features/writing/data/writing_repository.h"
#include "app/features/writing/domain/writing_prep_session.h"
#include "app/features/writing/services/writing_correction_coordinator.h"
#include "app/features/writing/services/writing_socket_client.h"
#include "app/ui/practice_module/practice_module.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

using WritingCorrectionKey = std::pair<std::string, std::string>;  // attempt id, part id

extern const container::Provider<std::shared_ptr<WritingRepository>> writingRepositoryProvider;
extern const container::Provider<std::shared_ptr<WritingService>> writingServiceProvider;
extern const container::FutureProvider<std::vector<ExerciseType>> writingExerciseTypesProvider;
extern const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> writingAttemptsProvider;
extern const container::FutureProviderFamily<WritingExercisePayload, std::string> writingExercisePayloadProvider;
extern const container::Provider<std::shared_ptr<WritingCorrectionStore>> writingCorrectionLocalStorageProvider;
extern const container::FutureProviderFamily<std::optional<WritingCorrectionResult>, WritingCorrectionKey>
    writingCorrectionResultProvider;
// The attempt id of the last correction shown to the learner ("" when none this session).
extern const container::StateProvider<std::string> writingCorrectionHandledAttemptIdProvider;
extern const container::Provider<std::shared_ptr<WritingCorrectionCoordinator>> writingCorrectionCoordinatorProvider;
extern const container::Provider<std::shared_ptr<WritingSocketClient>> writingSocketClientProvider;
extern const container::StateProvider<std::shared_ptr<WritingPrepSession>> writingPrepSessionProvider;
// Building it installs the correction-ready callback; disposing it removes it.
extern const container::Provider<bool> writingCorrectionWsBinderProvider;
// While the hub watches it: back online, the part list and the tasks load again.
extern const container::Provider<bool> writingRefreshOnReconnectProvider;
// Runs writingSessionChanged on every `ended` and `established` event while it lives (the
// registration reads it once).
extern const container::Provider<std::shared_ptr<async::Subscription>> writingSessionBinderProvider;

// What the writing module is to the practice module template; its pages navigate with it.
const PracticeModuleDescriptor& writingModule();

void registerWritingFeature(container::Container& container);
// The module's pages into the page registry, its binders read (all that registerWritingFeature does).
void registerWritingPages(container::Container& container);
// Stops everything the module runs for a session (polling, the socket) and drops its
// session-scoped values; the session binder calls it.
void writingSessionChanged(container::Container& container);

}  // namespace sorvani::app
