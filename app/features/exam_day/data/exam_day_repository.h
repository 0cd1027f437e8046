#pragma once
// The only client of the exam-day back end. Every refusal with an answer becomes an
// ExamApiException (business code, HTTP status); transport failures pass through as the
// HTTP client's error. The session list and results answer from the device first and are
// brought up to date in the background.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/features/exam_day/data/exam_day_local_storage.h"
#include "app/features/exam_day/data/exam_day_models.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

class ExamDayRepository {
 public:
  ExamDayRepository(std::shared_ptr<http::HttpClient> client, std::shared_ptr<ExamDayLocalStorage> store);
  virtual ~ExamDayRepository() = default;

  virtual async::Task<std::vector<ExamSessionSummary>> getSessions();
  // The server's list, waited for (an explicit refresh); stored when the store takes it.
  virtual async::Task<std::vector<ExamSessionSummary>> fetchSessions();
  virtual async::Task<ExamAttempt> startSession(std::string sessionId);
  virtual async::Task<ExamAttempt> getAttempt(std::string attemptId);
  virtual async::Task<ExamBlockTimer> startBlock(std::string attemptId, ExamBlockId block);
  virtual async::Task<ExamBlockContent> getBlock(std::string attemptId, ExamBlockId block);
  virtual async::Task<void> saveAnswers(std::string attemptId, ExamBlockId block, ExamAnswers answers);
  virtual async::Task<ExamBlockSubmitResult> submitBlock(std::string attemptId, ExamBlockId block, ExamAnswers answers);
  virtual async::Task<ExamAudioPlay> playAudio(std::string attemptId, std::string audioId);
  virtual async::Task<void> submitSpeaking(std::string attemptId, int teilNumber, std::string transcript);
  virtual async::Task<ExamResultQuery> getResult(std::string attemptId);
  virtual async::Task<ExamNotifications> getNotifications();
  virtual async::Task<void> markNotificationRead(std::string id);
  virtual async::Task<void> markAllNotificationsRead();

  // {"answers": {part: {item: value}}} in the map's order.
  static http::Json answersBody(const ExamAnswers& answers);

 private:
  struct Shared {
    std::shared_ptr<http::HttpClient> client;
    std::shared_ptr<ExamDayLocalStorage> store;
  };
  static async::Task<http::Response> guarded(std::shared_ptr<Shared> s, std::string method, std::string path,
                                             std::optional<http::Json> body, http::Options options = {});
  static async::Task<std::vector<ExamSessionSummary>> fetchAndStoreSessions(std::shared_ptr<Shared> s);
  static async::Task<void> refreshSessionsQuietly(std::shared_ptr<Shared> s);
  static async::Task<ExamResultQuery> syncResult(std::shared_ptr<Shared> s, std::string attemptId, bool swallow);
  static async::Task<void> syncResultQuietly(std::shared_ptr<Shared> s, std::string attemptId);
  std::shared_ptr<Shared> s_;
};

// The decoded answer as plain JSON; an empty object for anything but an object.
nlohmann::json examAnswerObject(const http::Json& data);

}  // namespace sorvani::app
