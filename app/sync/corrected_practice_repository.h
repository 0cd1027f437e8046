#pragma once
// The data side reading and Sprachbausteine share: the cached model test, the parts' attempt
// histories (stored, with the queued ones, refreshed from the server), the submission
// that keeps the attempt with its correction, and a result rebuilt from a stored attempt.
// A module's repository names its paths and keys, parses its content and builds its submit
// body; this base does the rest.

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/models/exercise_attempt.h"
#include "app/models/exercise_type.h"
#include "app/storage/corrected_attempts_local_storage.h"
#include "app/storage/offline_submit_queue.h"
#include "app/sync/offline_submit_queue_replay.h"
#include "app/sync/practice_attempt_sync.h"
#include "sorvani/async/single_flight.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

struct CorrectedPracticeNames {
  const char* module;           // the offline queue's module name
  const char* exerciseWhat;     // names the content in the error of an empty answer
  const char* exercisePath;     // asked with "modelltest"
  const char* sessionsPath;     // the server's sessions of a part
  const char* submitPath;       // where an attempt is sent
  const char* refreshTaskName;  // the background history refresh
};

// The fields of a submission that every corrected module sends; a module adds its attempt
// id, its count of items and what else it keeps.
template <class Answers, class Correction>
struct CorrectedSubmission {
  std::string exerciseTypeId;
  std::string teilId;
  int scorePercent = 0;
  std::string remark;
  std::string testedAt;
  int durationSeconds = 0;
  int modelltestNumber = 1;
  Answers answers;
  std::vector<Correction> corrections;
  int correctCount = 0;
  bool timed = false;
};

// The module's part list, or the error that kept it from loading.
struct CorrectedExerciseTypesResult {
  std::vector<ExerciseType> types;
  std::exception_ptr error;
  bool operator==(const CorrectedExerciseTypesResult& o) const { return types == o.types && error == o.error; }
};

// What a module's pages and the exams catalogue call: the repository's shared calls, passed
// on unchanged; the module adds its submission.
template <class Repository>
class CorrectedPracticeService {
 public:
  explicit CorrectedPracticeService(std::shared_ptr<Repository> repository) : repository_(std::move(repository)) {}
  auto getExercise(int modelltestNumber = 1) { return repository_->getExercise(modelltestNumber); }
  auto getAttempts(std::string teilId) { return repository_->getAttempts(std::move(teilId)); }
  auto getLatestProgressPercent(std::string teilId) { return repository_->getLatestProgressPercent(std::move(teilId)); }
  auto getAttemptDetail(std::string teilId, std::string attemptId) {
    return repository_->getAttemptDetail(std::move(teilId), std::move(attemptId));
  }

 protected:
  std::shared_ptr<Repository> repository_;
};

// A submission's JSON form: the shared fields in their key order, the module's own count
// of items under `totalKey`.
template <class Submission>
nlohmann::ordered_json correctedSubmissionJson(const Submission& p, const std::string& id, const char* totalKey,
                                               int total) {
  nlohmann::ordered_json o = nlohmann::ordered_json::object();
  o["id"] = id;
  o["exercise_type_id"] = p.exerciseTypeId;
  o["teil_id"] = p.teilId;
  o["score_percent"] = p.scorePercent;
  o["remark"] = p.remark;
  o["tested_at"] = p.testedAt;
  o["duration_seconds"] = p.durationSeconds;
  nlohmann::ordered_json a = nlohmann::ordered_json::object();
  for (const auto& [k, v] : p.answers) a[k] = v;
  o["answers"] = std::move(a);
  o["correct_count"] = p.correctCount;
  o[totalKey] = total;
  o["timed"] = p.timed;
  return o;
}

// The module's submit result (its `score`) read from the server's answer; `what` names the
// result in the error of a bad score.
template <class Result>
Result correctedSubmitResultOf(const nlohmann::json& answer, const char* what) {
  Result r;
  r.score = readSubmitAnswerScore(answer, what);
  return r;
}

// The arguments of a result rebuilt from a stored attempt; `rebuild` makes the rows from
// the answers when the attempt holds none (it may give none).
template <class Correction>
CorrectedResultArgs<Correction> correctedResultArgsOf(const std::string& type,
                                                      const CorrectedAttemptDetail<Correction>& d,
                                                      const std::function<std::vector<Correction>()>& rebuild) {
  CorrectedResultArgs<Correction> a;
  a.type = type;
  a.timed = d.timed;
  a.scorePercent = std::clamp(d.attempt.score, 0, 100);
  a.durationSeconds = d.attempt.durationSeconds.value_or(0);
  a.remark = d.attempt.feedback;
  a.corrections = d.corrections;
  if (a.corrections.empty() && !d.answers.empty()) a.corrections = rebuild();
  int correct = 0;
  for (const auto& r : a.corrections) correct += r.isCorrect ? 1 : 0;
  a.correctCount = d.correctCount ? static_cast<int>(*d.correctCount) : correct;
  a.total = d.total ? static_cast<int>(*d.total) : static_cast<int>(a.corrections.size());
  return a;
}

// Interface: the module's repository interface, whose history calls this implements;
// Payload: the module's content; Cache: its content cache (readPayload/savePayload by model
// test); Correction: one row of its stored correction. Held by a shared_ptr: a refresh on its
// way keeps the repository alive.
template <class Interface, class Payload, class Cache, class Correction>
class CorrectedPracticeRepository
    : public Interface,
      public std::enable_shared_from_this<CorrectedPracticeRepository<Interface, Payload, Cache, Correction>> {
 public:
  using StoreFactory = std::function<std::shared_ptr<CorrectedAttemptsLocalStorage>()>;

  // Background refreshes started by getAttempts that have not finished yet.
  int backgroundSyncsRunning() const { return *running_; }

  // The stored attempts with the queued ones. An empty list waits for the server's; a
  // non-empty one is shown at once and refreshed behind it.
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) override {
    return listAttempts(std::move(teilId), this->shared_from_this());
  }
  async::Task<void> syncAttemptsFromRemote(std::string teilId) override { return syncSessions(std::move(teilId)); }
  async::Task<int> getLatestProgressPercent(std::string teilId) override {
    co_return co_await attemptsStore_()->getLatestProgressPercent(std::move(teilId));
  }
  async::Task<std::optional<CorrectedAttemptDetail<Correction>>> getAttemptDetail(std::string teilId,
                                                                                  std::string attemptId) override {
    co_return co_await attemptsStore_()->template getAttemptDetail<Correction>(std::move(teilId), std::move(attemptId));
  }
  // The session ended: the refreshes on their way are dropped, later ones start afresh, and
  // so does a content request asked for after it.
  void endSession() override {
    syncs_.cancel();
    syncs_ = http::CancelToken();
    exerciseFlights_.clear();
  }

 protected:
  CorrectedPracticeRepository(CorrectedPracticeNames names, std::shared_ptr<http::HttpClient> client,
                              std::shared_ptr<OfflineSubmitQueue> queue, StoreFactory attemptsStore,
                              std::function<bool()> remoteSyncEnabled, prefs::PreferenceStore* prefs)
      : names_(names),
        client_(std::move(client)),
        queue_(queue ? std::move(queue) : std::make_shared<OfflineSubmitQueue>(prefs)),
        attemptsStore_(std::move(attemptsStore)),
        remoteSyncEnabled_(remoteSyncEnabled ? std::move(remoteSyncEnabled) : [] { return true; }),
        payloadCache_(prefs) {}

  // The cached content of the model test, else the server's (then cached). `parse` reads a
  // non-null answer and throws on a bad one. Callers that ask while the same model test is on
  // its way (the hub's list and the exercise page open together) share its one request;
  // `owner` keeps this alive until it ends.
  async::Task<Payload> fetchExercise(int modelltestNumber, Payload (*parse)(const nlohmann::json&),
                                     std::shared_ptr<const void> owner) {
    std::function<async::Task<Payload>()> load = [this, owner = std::move(owner), modelltestNumber, parse] {
      return loadExercise(this, owner, modelltestNumber, parse);
    };
    // Temporaries with destructors stay out of co_await expressions (GCC 12).
    auto shared = exerciseFlights_[modelltestNumber].run(std::move(load));
    co_return co_await std::move(shared);
  }

  // Sends `body` and keeps the attempt `p` (with its answers, corrections, counts and
  // `total`) under the id it was stored with. Result: the server's score when it answered
  // one, else the page's own.
  template <class Result, class Submission>
  async::Task<Result> submitAndStore(nlohmann::ordered_json body, Submission p, std::string attemptId, int total) {
    auto keep = [this, p, total](std::string storedId) -> async::Task<void> {
      co_await appendLocal(p, std::move(storedId), total);
    };
    // Temporaries with destructors stay out of co_await expressions (GCC 12).
    auto call = submitAndKeepAttempt(std::move(body), client_, names_.submitPath, names_.module, *queue_, p.teilId,
                                     p.scorePercent, std::move(attemptId), keep);
    auto kept = co_await std::move(call);
    Result result;
    result.score = p.scorePercent;
    if (kept.answer.contains("score")) result = Result::fromJson(kept.answer);
    result.attemptId = kept.attemptId;
    co_return result;
  }

 private:
  // `owner` keeps this alive while the refresh behind the list runs.
  async::Task<std::vector<ExerciseAttempt>> listAttempts(std::string teilId, std::shared_ptr<const void> owner) {
    auto stored = co_await attemptsStore_()->getAttempts(teilId);
    auto merged = co_await withPendingQueueAttempts(std::move(stored), names_.module, *queue_, teilId);
    if (!remoteSyncEnabled_()) co_return merged;
    if (merged.empty()) {
      co_await syncSessions(teilId);
      stored = co_await attemptsStore_()->getAttempts(teilId);
      co_return co_await withPendingQueueAttempts(std::move(stored), names_.module, *queue_, teilId);
    }
    async::spawn(backgroundSync(this, std::move(owner), teilId), names_.refreshTaskName);
    co_return merged;
  }

  async::Task<void> syncSessions(std::string teilId) {
    auto replace = [store = attemptsStore_(), teilId](std::vector<ExerciseAttempt> attempts) -> async::Task<void> {
      co_await store->replaceAttemptsKeepingDetails(teilId, std::move(attempts));
    };
    auto call = syncPracticeSessions(client_, names_.sessionsPath, teilId, syncs_, replace);
    co_await std::move(call);
  }

  static async::Task<Payload> loadExercise(CorrectedPracticeRepository* self,
                                           [[maybe_unused]] std::shared_ptr<const void> owner, int modelltestNumber,
                                           Payload (*parse)(const nlohmann::json&)) {
    if (auto cached = co_await self->payloadCache_.readPayload(modelltestNumber)) co_return std::move(*cached);
    http::Options options;
    options.query = {{"modelltest", std::to_string(modelltestNumber)}};
    auto response = co_await self->client_->get(self->names_.exercisePath, std::move(options));
    if (response.data.is_null())
      throw std::logic_error(std::string(self->names_.exerciseWhat) + ": empty response body");
    auto payload = parse(response.data);
    co_await self->payloadCache_.savePayload(payload, modelltestNumber);
    co_return payload;
  }

  static async::Task<void> backgroundSync(CorrectedPracticeRepository* self,
                                          [[maybe_unused]] std::shared_ptr<const void> owner, std::string teilId) {
    ++*self->running_;
    co_await self->syncSessions(std::move(teilId));
    --*self->running_;
  }

  template <class Submission>
  async::Task<void> appendLocal(const Submission& p, std::string attemptId, int total) {
    ExerciseAttempt attempt;
    attempt.id = std::move(attemptId);
    attempt.date = p.testedAt;
    attempt.score = p.scorePercent;
    attempt.feedback = p.remark;
    attempt.durationSeconds = p.durationSeconds;
    CorrectedAttemptAppend<Correction> args;
    args.teilId = p.teilId;
    args.attempt = std::move(attempt);
    args.answers = TextMap(p.answers.begin(), p.answers.end());
    args.corrections = p.corrections;
    args.correctCount = p.correctCount;
    args.total = total;
    args.timed = p.timed;
    co_await attemptsStore_()->appendAttempt(std::move(args));
  }

  CorrectedPracticeNames names_;
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<OfflineSubmitQueue> queue_;
  StoreFactory attemptsStore_;
  std::function<bool()> remoteSyncEnabled_;
  Cache payloadCache_;
  std::shared_ptr<int> running_ = std::make_shared<int>(0);
  http::CancelToken syncs_;                                      // the history refreshes of this session
  std::map<int, async::SingleFlight<Payload>> exerciseFlights_;  // by model test number
};

}  // namespace sorvani::app
