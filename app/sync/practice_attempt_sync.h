#pragma once
// What the corrected practice modules (reading, Sprachbausteine) do alike around the one
// submit routine and the server's list of sessions of a part.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/storage/offline_submit_queue.h"
#include "app/models/exercise_attempt.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

// The "teilNumber" query value: the id as a number when it reads as a whole decimal number
// of at most nine digits (leading zeros dropped), else the id as it is.
std::string practiceTeilNumberQuery(const std::string& teilId);

// The submit answer's "score": a number cut toward zero; absent or null 0; anything else
// (or a score out of the int range) fails with ModelFormatError naming `what`.
int readSubmitAnswerScore(const nlohmann::json& answer, const std::string& what);

struct KeptSubmission {
  nlohmann::json answer;  // the server's answer object ({} when queued)
  std::string attemptId;  // the id the attempt is kept under
};

// Sends the attempt through postSubmitWithAttemptId and keeps it on the device with
// `keep(id)`: under the id the server accepted, or, when the network failed and the
// submission was queued, under the id the queue holds (a re-minted one after a taken id)
// before the network failure is rethrown. Other failures keep nothing.
async::Task<KeptSubmission> submitAndKeepAttempt(nlohmann::ordered_json body, std::shared_ptr<http::HttpClient> client,
                                                 std::string endpoint, std::string module, OfflineSubmitQueue queue,
                                                 std::string teilId, int localScore, std::string attemptId,
                                                 std::function<async::Task<void>(std::string)> keep);

// Reads the server's sessions of one part from `path` and hands them, newest first, to
// `replace`. A list that arrives after the session ended, or after `cancel` was cancelled,
// is dropped; a failure leaves the stored list as it was.
async::Task<void> syncPracticeSessions(std::shared_ptr<http::HttpClient> client, std::string path, std::string teilId,
                                       http::CancelToken cancel,
                                       std::function<async::Task<void>(std::vector<ExerciseAttempt>)> replace);

}  // namespace sorvani::app
