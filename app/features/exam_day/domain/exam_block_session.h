#pragma once
// One timed block of an exam-day attempt while its page is open: starts the block, loads the
// paper and merges the server's saved answers with the device's copy item by item, writes
// the copy on every change, autosaves 5 s after the last change and hands the block in.
// Time is counted on the server's clock: the server's time when the paper arrived plus the
// monotonic time since, so a change of the device's clock changes nothing.
//
// The session is shared: a flush started when the page closes runs on after dispose() and
// keeps retrying every 5 s until the server takes the answers, refuses them for good,
// or the learner's session ends.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/features/exam_day/data/exam_answers_local_storage.h"
#include "app/features/exam_day/data/exam_day_repository.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

class SessionEvents;

using ExamMonoClock = std::function<std::chrono::microseconds()>;
std::chrono::microseconds examMonotonicNow();

struct ExamServerClock {
  DateTime serverAtReceipt{};
  std::chrono::microseconds monoAtReceipt{0};
  static ExamServerClock fromServerNow(DateTime serverNow, std::chrono::microseconds monoNow) {
    return {serverNow, monoNow};
  }
  DateTime now(std::chrono::microseconds monoNow) const { return serverAtReceipt + (monoNow - monoAtReceipt); }
  std::chrono::microseconds remaining(DateTime deadline, std::chrono::microseconds monoNow) const {
    auto r = deadline - now(monoNow);
    return r.count() < 0 ? std::chrono::microseconds(0) : std::chrono::duration_cast<std::chrono::microseconds>(r);
  }
};

enum class ExamBlockPhase { loading, ready, submitting, submitted, error };
enum class ExamSaveState { saved, saving, pending };

class ExamBlockSession : public std::enable_shared_from_this<ExamBlockSession> {
 public:
  struct Options {
    std::chrono::milliseconds autosaveDelay{5000};
    ExamMonoClock mono = examMonotonicNow;
    // Sign-out or another learner stops every save and retry of this session.
    std::shared_ptr<SessionEvents> sessionEvents;
  };

  static std::shared_ptr<ExamBlockSession> create(std::string attemptId, ExamBlockId block,
                                                  std::shared_ptr<ExamDayRepository> repository,
                                                  std::shared_ptr<ExamAnswersLocalStorage> answersStore,
                                                  Options options);
  ~ExamBlockSession();
  ExamBlockSession(const ExamBlockSession&) = delete;
  ExamBlockSession& operator=(const ExamBlockSession&) = delete;

  const std::string& attemptId() const { return attemptId_; }
  ExamBlockId block() const { return block_; }
  ExamBlockPhase phase() const { return phase_; }
  const std::optional<ExamBlockContent>& content() const { return content_; }
  std::exception_ptr error() const { return error_; }
  const std::optional<ExamBlockSubmitResult>& submitResult() const { return submitResult_; }
  const ExamAnswers& answers() const { return answers_; }

  async::Task<void> load();
  void setAnswer(const std::string& partKey, const std::string& itemId, const std::string& value);
  std::map<std::string, nlohmann::json> answersFor(const std::string& partKey) const;
  async::Task<void> flush();
  // Starts a flush without waiting (the page's lifecycle and closing).
  void flushInBackground();
  async::Task<std::optional<ExamBlockSubmitResult>> submit();

  std::chrono::microseconds remaining() const;
  bool isExpired() const;
  ExamSaveState saveState() const;
  int answeredCount() const;
  int writtenWords() const;
  bool dirty() const { return dirty_; }
  bool closedByServer() const { return closedByServer_; }
  // The server refused a save for good (not admitted, cancelled, signed out): no more retries.
  bool savesStopped() const { return savesStopped_ || stopped_; }
  bool localWriteFailed() const { return localWriteFailed_; }
  bool autosaveArmed() const { return timer_.active(); }
  bool disposed() const { return disposed_; }

  // Listeners are told of every change until dispose().
  int addListener(std::function<void()> fn);
  void removeListener(int id);
  void dispose();
  // Sign-out or another learner: everything of this session stops at once.
  void stop();

  static int wordCount(const std::string& text);
  static bool countsAsAnswered(const nlohmann::json& value);

 private:
  ExamBlockSession(std::string attemptId, ExamBlockId block, std::shared_ptr<ExamDayRepository> repository,
                   std::shared_ptr<ExamAnswersLocalStorage> answersStore, Options options);
  void notify();
  void arm(std::chrono::milliseconds delay);
  void writeLocalCopy();
  static async::Task<void> writeCopy(std::weak_ptr<ExamBlockSession> weak,
                                     std::shared_ptr<ExamAnswersLocalStorage> store, std::string attemptId,
                                     std::string wire, ExamAnswers answers, std::uint64_t seq);

  std::string attemptId_;
  ExamBlockId block_;
  std::shared_ptr<ExamDayRepository> repo_;
  std::shared_ptr<ExamAnswersLocalStorage> store_;
  Options options_;
  ExamBlockPhase phase_ = ExamBlockPhase::loading;
  std::optional<ExamBlockContent> content_;
  std::optional<ExamServerClock> clock_;
  std::exception_ptr error_;
  std::optional<ExamBlockSubmitResult> submitResult_;
  ExamAnswers answers_;
  async::Timer timer_;
  bool dirty_ = false;
  bool saving_ = false;
  bool closedByServer_ = false;
  bool savesStopped_ = false;
  bool stopped_ = false;
  bool disposed_ = false;
  bool localWriteFailed_ = false;
  std::uint64_t writeSeq_ = 0;
  int localWritesInFlight_ = 0;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
  async::Subscription sessionSub_;
  // Held while a closed page's unsent answers wait for their retry.
  std::shared_ptr<ExamBlockSession> selfKeep_;
};

}  // namespace sorvani::app
