/*
 * Fills the table through which the exams catalogue loads exercise types and attempts from five
 * practice modules. Each entry pairs a loader for the module's exercise types with one for the
 * attempts of a given part. The loaders hold only a pointer to the container and read their
 * service when they run, so building the table starts no request. Listening, sprachbausteine and
 * writing first await the number of the active model test; reading and speaking ask their service
 * directly.
 */
#include "app/exams_module_loaders.h"

#include "app/features/exams/domain/exams_service.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_exercise_payload.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/writing/writing_feature.h"
#include "app/foundation/providers/modelltests_providers.h"

namespace sorvani::app {

namespace {

// "active": the model test of the week, awaited each time a loader runs.
async::Task<int> activeTrainingModelltestNumber(container::Container& c) {
  // The container is held by reference across the await, so it must live until the number has
  // arrived.
  co_return co_await c.future(activeTrainingModelltestNumberProvider);
}

// The loaders are coroutine lambdas, and their captured c lives in the lambda object, not in the
// coroutine's frame. A table entry must therefore stay alive until the task it started has
// finished, because c is used again after the first await.
ExamsLoaderTable loaderTable(container::Container* c) {
  ExamsLoaderTable t;
  t["horen"] = {[c]() -> async::Task<std::vector<ExerciseType>> {
                  int mt = co_await activeTrainingModelltestNumber(*c);
                  // Read after the await, so the loader works with the service that is current
                  // once the number is known.
                  auto service = c->read(listeningServiceProvider);
                  // The catalogue takes a bare list, so only the types of the service's answer are
                  // passed on.
                  co_return (co_await service->getExerciseTypes(mt)).types;
                },
                [c](std::string teil) -> async::Task<std::vector<ExerciseAttempt>> {
                  // The part's name is a by-value parameter, so it belongs to the task and can be
                  // moved into the service call.
                  auto service = c->read(listeningServiceProvider);
                  co_return co_await service->getAttempts(std::move(teil));
                }};
  t["lesen"] = {[c]() -> async::Task<std::vector<ExerciseType>> {
                  auto service = c->read(readingServiceProvider);
                  auto r = co_await service->getExerciseTypes();
                  // The reading service can return an error together with types. An error with
                  // three types still gives the three types and the error is dropped; an error
                  // with no types is thrown to the caller; no types and no error is simply an
                  // empty list.
                  if (r.error && r.types.empty()) std::rethrow_exception(r.error);
                  co_return r.types;
                },
                [c](std::string teil) -> async::Task<std::vector<ExerciseAttempt>> {
                  auto service = c->read(readingServiceProvider);
                  co_return co_await service->getAttempts(std::move(teil));
                }};
  t["sprachbausteine"] = {[c]() -> async::Task<std::vector<ExerciseType>> {
                            int mt = co_await activeTrainingModelltestNumber(*c);
                            auto service = c->read(sprachbausteineServiceProvider);
                            auto payload = co_await service->getExercise(mt);
                            // Progress is asked for part by part, one call after the other, and is
                            // then joined with the payload. An exception from any of these calls
                            // fails the whole list.
                            int p1 = co_await service->getLatestProgressPercent("1");
                            int p2 = co_await service->getLatestProgressPercent("2");
                            co_return exerciseTypesFromPayload(payload, p1, p2);
                          },
                          [c](std::string teil) -> async::Task<std::vector<ExerciseAttempt>> {
                            auto service = c->read(sprachbausteineServiceProvider);
                            co_return co_await service->getAttempts(std::move(teil));
                          }};
  t["schreiben"] = {[c]() -> async::Task<std::vector<ExerciseType>> {
                      int mt = co_await activeTrainingModelltestNumber(*c);
                      auto service = c->read(writingServiceProvider);
                      co_return (co_await service->getExerciseTypes(mt)).types;
                    },
                    [c](std::string teil) -> async::Task<std::vector<ExerciseAttempt>> {
                      auto service = c->read(writingServiceProvider);
                      co_return co_await service->getAttempts(std::move(teil));
                    }};
  // The speaking hub's own service: its cached part list offline, its local and queued attempts.
  t["sprechen_teile"] = {[c]() -> async::Task<std::vector<ExerciseType>> {
                           auto service = c->read(speakingServiceProvider);
                           // The speaking service has its own list type, which is converted here
                           // to the one the catalogue uses.
                           co_return exerciseTypesFromSpeaking(co_await service->getExerciseTypes());
                         },
                         [c](std::string teil) -> async::Task<std::vector<ExerciseAttempt>> {
                           auto service = c->read(speakingServiceProvider);
                           co_return co_await service->getAttempts(std::move(teil));
                         }};
  return t;
}

}  // namespace

container::Override examsLoaderTableOverride() {
  // The loaders outlast this call, so they are given the address of the container and not the ref
  // parameter.
  return examsLoaderTableProvider.overrideWith([](container::Ref& ref) { return loaderTable(&ref.container()); });
}

}  // namespace sorvani::app
