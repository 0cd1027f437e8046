/*
 * Submits a practice attempt and keeps it on the device, and refreshes the stored sessions of a
 * part from the server. Both flows leave storage to a callback from the caller: the submit flow
 * first settles which identifier the attempt ended up with, the refresh first parses and sorts the
 * whole list. Submit failures reach the caller, while refresh failures end here, in the log at
 * most.
 */
#include "app/sync/practice_attempt_sync.h"

#include <algorithm>
#include <cmath>

#include "app/models/logging/log.h"
#include "app/storage/attempt_store_helpers.h"
#include "app/storage/store_support.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "app/models/model_json.h"

namespace sorvani::app {

std::string practiceTeilNumberQuery(const std::string& teilId) {
  // At most nine characters keep std::stoi within the int range. "007" becomes "7" and "-05"
  // becomes "-5", while "1a" and a ten-digit id are returned as they are.
  if (teilId.empty() || teilId.size() > 9) return teilId;
  std::size_t i = teilId[0] == '-' ? 1 : 0;
  // A lone "-" has no digits, and std::stoi would throw on it.
  if (i == teilId.size()) return teilId;
  for (; i < teilId.size(); ++i) {
    if (teilId[i] < '0' || teilId[i] > '9') return teilId;
  }
  return std::to_string(std::stoi(teilId));
}

int readSubmitAnswerScore(const nlohmann::json& answer, const std::string& what) {
  if (!answer.is_object()) throw ModelFormatError(what + ": expected an object");
  auto it = answer.find("score");
  if (it == answer.end() || it->is_null()) return 0;
  if (!it->is_number()) throw ModelFormatError(what + ".score: expected a number");
  const double v = it->get<double>();
  // The negated form also rejects NaN, for which the comparison is false. The check must precede
  // the cast, since converting a double that does not fit an int is undefined; 87.9 passes and
  // becomes 87.
  if (!(std::abs(v) < 2147483648.0)) throw ModelFormatError(what + ".score: out of range");
  return static_cast<int>(v);
}

async::Task<KeptSubmission> submitAndKeepAttempt(nlohmann::ordered_json body, std::shared_ptr<http::HttpClient> client,
                                                 std::string endpoint, std::string module, OfflineSubmitQueue queue,
                                                 std::string teilId, int localScore, std::string attemptId,
                                                 std::function<async::Task<void>(std::string)> keep) {
  // Snapshot of the queued ids, taken before posting, so that an id added by this submission can
  // be told apart afterwards.
  std::vector<std::string> queuedBefore;
  for (const auto& item : queue.loadNow()) queuedBefore.push_back(item.attemptId);
  KeptSubmission kept;
  kept.attemptId = attemptId;
  std::exception_ptr queuedFailure;
  try {
    auto call = postSubmitWithAttemptId(std::move(body), client, endpoint, module, queue, teilId, localScore);
    kept.answer = co_await std::move(call);
  } catch (const http::HttpError& e) {
    if (!isNetworkFailure(e)) throw;
    // Only stored here, because co_await is not allowed inside a catch handler and the attempt
    // must be kept before the failure is passed on.
    queuedFailure = std::current_exception();
  }
  if (queuedFailure) {
    // The history lists the queued attempt once, as pending; kept here with its correction.
    for (const auto& item : queue.loadNow()) {
      // Finds an id of this module that was not queued before. If "a1" was taken, "b2" minted and
      // the network then failed, "b2" is the new entry and replaces "a1"; without a new entry the
      // caller's id stays.
      if (item.module == module &&
          std::find(queuedBefore.begin(), queuedBefore.end(), item.attemptId) == queuedBefore.end()) {
        kept.attemptId = item.attemptId;
      }
    }
    co_await keep(kept.attemptId);
    std::rethrow_exception(queuedFailure);
  }
  if (auto it = kept.answer.find("attemptId");
      it != kept.answer.end() && it->is_string() && !it->get<std::string>().empty()) {
    kept.attemptId = it->get<std::string>();
  }
  co_await keep(kept.attemptId);
  co_return kept;
}

// Everything is parsed before the callback is invoked, so an exception while reading the answer
// never leads to a partial replacement.
async::Task<void> syncPracticeSessions(std::shared_ptr<http::HttpClient> client, std::string path, std::string teilId,
                                       http::CancelToken cancel,
                                       std::function<async::Task<void>(std::vector<ExerciseAttempt>)> replace) {
  // A refresh that outlives its session must not write into the next one.
  const auto epoch = currentSessionEpoch();
  try {
    http::Options options;
    options.query = {{"teilNumber", practiceTeilNumberQuery(teilId)}};
    options.cancelToken = cancel;
    auto call = client->get(path, std::move(options));
    auto response = co_await std::move(call);
    std::vector<ExerciseAttempt> attempts;
    if (response.data.is_array()) {
      for (const auto& e : response.data) {
        if (e.is_object()) attempts.push_back(exerciseAttemptFromSessionJson(e));
      }
    } else if (!response.data.is_null()) {
      // A null body falls through as an empty list and replaces the stored one; any other
      // non-array body changes nothing.
      co_return;
    }
    // Both conditions can change while the request is awaited, so they are tested after it,
    // directly before the write.
    if (currentSessionEpoch() != epoch || cancel.isCancelled()) co_return;
    co_await replace(sortAttemptsNewestFirst(std::move(attempts)));
  } catch (const http::HttpError& e) {
    // A cancelled request is an expected end and is not logged.
    if (e.kind != http::ErrorKind::cancelled)
      log::swallowed("practice", "refreshing the sessions of a part from " + path);
  } catch (...) {
    log::swallowed("practice", "refreshing the sessions of a part from " + path);
  }
}

}  // namespace sorvani::app
