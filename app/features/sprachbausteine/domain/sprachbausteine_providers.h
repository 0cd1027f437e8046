#pragma once
// The Sprachbausteine module in the container.

#include <memory>
#include <string>
#include <vector>

#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_service.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

extern const container::Slot<std::shared_ptr<SprachbausteineRepository>> sprachbausteineRepositoryProvider;
// Cancels the history refreshes on the session's end, for as long as it lives (the feature's
// registration reads it once).
extern const container::Provider<std::shared_ptr<async::Subscription>> sprachbausteineSessionEndBinderProvider;
extern const container::Provider<std::shared_ptr<SprachbausteineService>> sprachbausteineServiceProvider;
extern const container::FutureProvider<SprachbausteineExercisePayload> sprachbausteineExercisePayloadProvider;
// The same provider object under its second name.
extern const container::FutureProvider<SprachbausteineExercisePayload>& sprachbausteineExerciseProvider;
extern const container::FutureProvider<SprachbausteineExerciseTypesResult> sprachbausteineExerciseTypesProvider;
extern const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> sprachbausteineAttemptsProvider;
extern const container::Provider<bool> sprachbausteineRefreshOnReconnectProvider;

}  // namespace sorvani::app
