#pragma once
// The reading module in the container: the repository slot, the service, the payload,
// the part list, the attempt histories and the reload on reconnection.

#include <memory>
#include <string>
#include <vector>

#include "app/features/reading/data/reading_repository.h"
#include "app/features/reading/domain/reading_service.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

extern const container::Slot<std::shared_ptr<ReadingRepository>> readingRepositoryProvider;
// Cancels the history refreshes on the session's end, for as long as it lives (the feature's
// registration reads it once).
extern const container::Provider<std::shared_ptr<async::Subscription>> readingSessionEndBinderProvider;
extern const container::Provider<std::shared_ptr<ReadingService>> readingServiceProvider;
extern const container::FutureProvider<ReadingExercisePayload> readingExercisePayloadProvider;
// The same computation, disposed when no screen listens: the exercise page reads it.
extern const container::FutureProvider<ReadingExercisePayload> readingExerciseProvider;
extern const container::FutureProvider<ReadingExerciseTypesResult> readingExerciseTypesProvider;
extern const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> readingAttemptsProvider;
extern const container::Provider<bool> readingRefreshOnReconnectProvider;

// The sample reading content of the product tour.
ReadingExercisePayload readingTourSamplePayload();

}  // namespace sorvani::app
