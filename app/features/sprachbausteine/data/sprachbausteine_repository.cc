/*
 * Binds the Sprachbausteine module to the shared corrected-practice base by supplying its endpoint
 * names, its exercise parser and its request body. Loading passes parseExercise to fetchExercise,
 * while submitting checks the payload, builds the body and passes both to submitAndStore. The
 * checks come first, so a refused submission never reaches the shared send and store step.
 */
#include "app/features/sprachbausteine/data/sprachbausteine_repository.h"

#include <stdexcept>

#include "app/storage/attempt_store_helpers.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/practice_attempt_sync.h"

namespace sorvani::app {

namespace {
// Matched to the fields of CorrectedPracticeNames by position: swapping two of the paths would
// still compile and send requests to the wrong endpoint.
constexpr CorrectedPracticeNames kNames{"sprachbausteine",
                                        "Sprachbausteine exercise",
                                        "/api/sprachbausteine/exercise",
                                        "/api/sprachbausteine/sessions",
                                        "/api/sprachbausteine/submit",
                                        "Sprachbausteine session refresh"};

SprachbausteineExercisePayload parseExercise(const nlohmann::json& data) {
  if (!data.is_object()) throw ModelFormatError("Sprachbausteine exercise: expected a JSON object");
  return SprachbausteineExercisePayload::fromJson(data);
}
}  // namespace

// Passes the gap count to the shared writer under "total_gaps". This form is separate from
// submitBody, which does not carry the count.
nlohmann::ordered_json SprachbausteineSubmitPayload::toJson() const {
  return correctedSubmissionJson(*this, attemptId, "total_gaps", totalGaps);
}

SprachbausteineSubmitResult SprachbausteineSubmitResult::fromJson(const nlohmann::json& j) {
  return correctedSubmitResultOf<SprachbausteineSubmitResult>(j, "SprachbausteineSubmitResult");
}

SprachbausteineRepositoryImpl::SprachbausteineRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                                             std::shared_ptr<OfflineSubmitQueue> queue,
                                                             StoreFactory attemptsStore,
                                                             std::function<bool()> remoteSyncEnabled,
                                                             prefs::PreferenceStore* prefs)
    : CorrectedPracticeRepository(kNames, std::move(client), std::move(queue), std::move(attemptsStore),
                                  std::move(remoteSyncEnabled), prefs) {}

// Hands over shared_from_this(), so the repository must already be owned by a shared_ptr when this
// is called.
async::Task<SprachbausteineExercisePayload> SprachbausteineRepositoryImpl::getExercise(int modelltestNumber) {
  return fetchExercise(modelltestNumber, &parseExercise, shared_from_this());
}

nlohmann::ordered_json SprachbausteineRepositoryImpl::submitBody(const SprachbausteineSubmitPayload& p) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["modelltestNumber"] = p.modelltestNumber;
  body["teil_id"] = p.teilId;
  // Starts as an object so that a submission without answers is sent as {} and not as null, the
  // default of a JSON value.
  nlohmann::ordered_json answers = nlohmann::ordered_json::object();
  for (const auto& [k, v] : p.answers) answers[k] = v;
  body["answers"] = std::move(answers);
  body["contentRevision"] = p.contentRevision.value_or("");
  body["attemptId"] = p.attemptId;
  body["durationSeconds"] = p.durationSeconds;
  return body;
}

// The payload is taken by value because a coroutine may outlive its caller's argument. Both
// refusals reach the caller through the returned task, like any other failure of it.
async::Task<SprachbausteineSubmitResult> SprachbausteineRepositoryImpl::submitAttempt(
    SprachbausteineSubmitPayload payload) {
  if (payload.modelltestNumber < 1) {
    throw SprachbausteineArgumentError(
        "modelltestNumber", "Remote Sprachbausteine submit requires modelltestNumber >= 1", payload.modelltestNumber);
  }
  if (!payload.contentRevision || payload.contentRevision->empty()) {
    throw SprachbausteineArgumentError("contentRevision", "Remote Sprachbausteine submit requires contentRevision");
  }
  // The body, id and total are read before the payload is moved. Reading them inside the same call
  // would depend on the unspecified order in which arguments are evaluated.
  auto body = submitBody(payload);
  const std::string id = payload.attemptId;
  const int total = payload.totalGaps;
  // Temporaries with destructors stay out of co_await expressions (GCC 12).
  auto call = submitAndStore<SprachbausteineSubmitResult>(std::move(body), std::move(payload), id, total);
  co_return co_await std::move(call);
}

}  // namespace sorvani::app
