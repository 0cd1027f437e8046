#pragma once
// The speaking module's wiring: its providers, its pages in the route table and what it
// stops when a session ends. The root calls registerSpeakingFeature once at start-up.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/speaking/data/speaking_repository.h"
#include "app/features/speaking/domain/speaking_live.h"
#include "app/features/speaking/domain/speaking_models.h"
#include "app/features/speaking/domain/speaking_speech.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

extern const container::Slot<std::shared_ptr<SpeakingRepository>> speakingRepositoryProvider;
extern const container::Provider<std::shared_ptr<SpeakingService>> speakingServiceProvider;
extern const container::FutureProvider<std::vector<SpeakingExerciseType>> speakingExerciseTypesProvider;
extern const container::FutureProviderFamily<std::vector<ExerciseAttempt>, std::string> speakingAttemptsProvider;
extern const container::StateProvider<std::optional<SpeakingSessionConfig>> speakingSessionConfigProvider;
extern const container::StateProvider<std::optional<SpeakingPendingEvaluation>> speakingPendingEvaluationProvider;

extern const container::Provider<std::shared_ptr<SpeakingLiveApi>> speakingLiveApiProvider;
extern const container::Provider<std::shared_ptr<SpeakingLiveSessionService>> speakingLiveSessionServiceProvider;
extern const container::FutureProvider<std::vector<VessaTopic>> speakingVessaTopicsProvider;
extern const container::Provider<std::shared_ptr<SpeakingVessaLivePlatform>> speakingVessaLivePlatformProvider;
extern const container::Provider<std::shared_ptr<SpeakingVessaLiveController>> speakingVessaLiveControllerProvider;
// Building it subscribes to the session events: an ended session stops the live
// conversation (ending its granted session) and drops the per-user lists.
extern const container::Provider<bool> speakingSessionEndBinderProvider;

// The device's speech recognizer, one per process: this desktop has none.
extern const container::Provider<std::shared_ptr<SpeakingSttRecognizer>> speakingSttRecognizerProvider;
// A new recognition session over that recognizer, for each screen that listens.
using SpeakingSttServiceFactory = std::function<std::shared_ptr<SpeakingSttService>()>;
extern const container::Provider<SpeakingSttServiceFactory> speakingSttServiceFactoryProvider;

// The entry point's override of the repository slot.
container::Override speakingRepositoryOverride();
// The recognition service that other modules' screens take (over the recognizer above).
container::Override speakingSttServiceOverride();

void registerSpeakingFeature(container::Container& container);
// The module's pages in the route table (part of registerSpeakingFeature).
void registerSpeakingPages(container::Container& container);
// The per-user values of the module (part list and histories).
void invalidateSpeakingSessionProviders(container::Container& container);

}  // namespace sorvani::app
