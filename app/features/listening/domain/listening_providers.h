#pragma once
// What the listening screens read from the dependency container.

#include <memory>
#include <string>
#include <vector>

#include "app/features/listening/domain/listening_repository.h"
#include "app/features/listening/services/listening_audio_cache.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

// The tour's sample exercise of a part: the sample payload with its own content revision.
ListeningExercisePayload listeningTourExercise(const std::string& teil);

// Reading it without the entry point's override fails loudly.
extern const container::Slot<std::shared_ptr<ListeningRepository>> listeningRepositoryProvider;
extern const container::Provider<std::shared_ptr<ListeningService>> listeningServiceProvider;
extern const container::FutureProvider<ListeningExerciseTypesResult> listeningExerciseTypesProvider;
extern const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> listeningAttemptsProvider;
extern const container::FutureProviderFamily<ListeningExercisePayload, std::string> listeningExerciseProvider;
extern const container::FutureProviderFamily<ListeningExercisePayload, std::string> listeningExerciseSessionProvider;
// Its downloads stop when it is disposed (the session-scoped invalidation does that).
extern const container::Provider<std::shared_ptr<ListeningAudioCache>> listeningAudioCacheProvider;
// Stops the downloads and history refreshes on the session's end, for as long as it lives
// (the feature's registration reads it once).
extern const container::Provider<std::shared_ptr<async::Subscription>> listeningSessionEndBinderProvider;
// No value; reloads the part list when the device comes back online.
extern const container::Provider<bool> listeningRefreshOnReconnectProvider;
// No value; reloads the part list, the attempts and the exercises on the turn after the
// guided tour starts or ends (the feature's registration reads it once).
extern const container::Provider<std::shared_ptr<async::Timer>> listeningTourModeSyncProvider;

// The override of listeningRepositoryProvider that the entry point installs.
container::Override listeningRepositoryOverride();

// The hub's refresh and retry: the week is asked for again, then the part list of its
// model test.
void refreshListeningWeekAndParts(container::Container& container);

// The listening providers that belong to one learner.
void invalidateListeningSessionProviders(container::Container& container);

}  // namespace sorvani::app
