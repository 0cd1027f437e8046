/*
 * Holds a block's answers in memory and sends them three ways: to the device copy after a change,
 * to the repository by a timed flush(), and finally through submit(). load() has to succeed before
 * answers can be edited or saved, because setAnswer() and flush() act only in the ready phase.
 * dirty_ marks answers still to be sent, while stopped_, closedByServer_ and savesStopped_ each
 * end the autosaves. Running coroutines own the session, but timers and subscriptions hold it
 * weakly, so an idle session can go away.
 */
#include "app/features/exam_day/domain/exam_block_session.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "app/models/logging/log.h"
#include "app/storage/session/session_events.h"

namespace sorvani::app {

std::chrono::microseconds examMonotonicNow() { return std::chrono::microseconds(g_get_monotonic_time()); }

std::shared_ptr<ExamBlockSession> ExamBlockSession::create(std::string attemptId, ExamBlockId block,
                                                           std::shared_ptr<ExamDayRepository> repository,
                                                           std::shared_ptr<ExamAnswersLocalStorage> answersStore,
                                                           Options options) {
  std::shared_ptr<ExamBlockSession> s(
      new ExamBlockSession(std::move(attemptId), block, std::move(repository), std::move(answersStore), options));
  if (options.sessionEvents) {
    // The subscription is stored in the session itself, so a strong capture here would form a
    // cycle and keep the session alive.
    std::weak_ptr<ExamBlockSession> weak = s;
    s->sessionSub_ = options.sessionEvents->subscribe([weak](const SessionEvent& e) {
      if (e.kind == SessionEventKind::established) return;
      if (auto self = weak.lock()) self->stop();
    });
  }
  return s;
}

ExamBlockSession::ExamBlockSession(std::string attemptId, ExamBlockId block,
                                   std::shared_ptr<ExamDayRepository> repository,
                                   std::shared_ptr<ExamAnswersLocalStorage> answersStore, Options options)
    : attemptId_(std::move(attemptId)),
      block_(block),
      repo_(std::move(repository)),
      store_(std::move(answersStore)),
      options_(std::move(options)) {}

ExamBlockSession::~ExamBlockSession() { timer_.cancel(); }

int ExamBlockSession::addListener(std::function<void()> fn) {
  int id = nextListener_++;
  listeners_[id] = std::move(fn);
  return id;
}

void ExamBlockSession::removeListener(int id) { listeners_.erase(id); }

void ExamBlockSession::notify() {
  if (disposed_) return;
  // A listener may add or remove listeners while it runs, which could invalidate an iterator over
  // the live map. The lookup by id then skips those removed meanwhile: if listener 1 removes
  // listener 2, 2 is not called.
  auto copy = listeners_;
  for (auto& [id, fn] : copy) {
    if (!disposed_ && listeners_.count(id) && fn) fn();
  }
}

// Ends the notices and the armed autosave, but leaves stopped_ false, so a flush started before or
// after it can still send and retry.
void ExamBlockSession::dispose() {
  disposed_ = true;
  timer_.cancel();
  listeners_.clear();
}

void ExamBlockSession::stop() {
  // Set before anything else, so that load() and flush() see it when they resume from a wait.
  stopped_ = true;
  timer_.cancel();
  sessionSub_.cancel();
  notify();
  // Drop the hold a closed page's pending retry kept on this session.
  auto keep = std::move(selfKeep_);
}

void ExamBlockSession::arm(std::chrono::milliseconds delay) {
  if (stopped_) return;
  std::weak_ptr<ExamBlockSession> weak = weak_from_this();
  timer_.once(delay, [weak] {
    if (auto self = weak.lock()) self->flushInBackground();
  });
}

void ExamBlockSession::flushInBackground() {
  auto self = shared_from_this();
  // The session is a parameter, not a capture: a coroutine copies its parameters into its frame,
  // while captures would die with the temporary lambda at the first suspension.
  async::spawn([](std::shared_ptr<ExamBlockSession> s) -> async::Task<void> { co_await s->flush(); }(self),
               "exam answers flush");
}

async::Task<void> ExamBlockSession::load() {
  auto self = shared_from_this();
  phase_ = ExamBlockPhase::loading;
  error_ = nullptr;
  notify();
  try {
    co_await repo_->startBlock(attemptId_, block_);
    // A stop during either wait leaves the phase at loading; stop() has already told the
    // listeners.
    if (stopped_) co_return;
    auto content = co_await repo_->getBlock(attemptId_, block_);
    if (stopped_) co_return;
    // Pairs the server's time with the monotonic reading: 10:00:00 received at 500 s makes 530 s
    // count as 10:00:30.
    clock_ = ExamServerClock::fromServerNow(content.serverNow, options_.mono());
    answers_.clear();
    for (const auto& [part, items] : content.savedAnswers) answers_[part] = items;
    content_ = std::move(content);
    if (auto local = store_->read(attemptId_, examBlockWire(block_))) {
      for (const auto& [part, items] : *local) {
        auto& merged = answers_[part];
        // The device's value wins for an item both sides have: server {a:1, b:2} with local {b:3}
        // gives {a:1, b:3}.
        for (const auto& [item, value] : items) merged[item] = value;
      }
      // A device copy counts as unsent even if it equals the server's answers, so it is sent once
      // more.
      dirty_ = true;
      arm(options_.autosaveDelay);
    }
    phase_ = ExamBlockPhase::ready;
  } catch (...) {
    error_ = std::current_exception();
    phase_ = ExamBlockPhase::error;
  }
  notify();
}

void ExamBlockSession::writeLocalCopy() {
  ++writeSeq_;
  ++localWritesInFlight_;
  // The write gets its own copies of the answers and the sequence number, so later edits do not
  // alter a write under way.
  async::spawn(writeCopy(weak_from_this(), store_, attemptId_, examBlockWire(block_), answers_, writeSeq_),
               "exam answers copy");
}

// Static with a weak pointer, so the write runs to its end even when the session is gone; only the
// bookkeeping is then skipped.
async::Task<void> ExamBlockSession::writeCopy(std::weak_ptr<ExamBlockSession> weak,
                                              std::shared_ptr<ExamAnswersLocalStorage> store, std::string attemptId,
                                              std::string wire, ExamAnswers answers, std::uint64_t seq) {
  bool failed = false;
  try {
    co_await store->write(attemptId, wire, std::move(answers));
  } catch (...) {
    log::swallowed("exam day", "writing the answers' copy on this device");
    failed = true;
  }
  auto self = weak.lock();
  if (!self) co_return;
  --self->localWritesInFlight_;
  // Only the newest write decides the flag: if write 4 fails after write 5 was started, 4 != 5 and
  // the result of 4 is ignored.
  if (self->writeSeq_ == seq) self->localWriteFailed_ = failed;
  self->notify();
}

// Edits outside the ready phase are dropped, including those made while submit() waits. An empty
// value removes the item, so clearing an absent item is no change.
void ExamBlockSession::setAnswer(const std::string& partKey, const std::string& itemId, const std::string& value) {
  if (phase_ != ExamBlockPhase::ready || stopped_) return;
  auto items = answers_[partKey];
  auto it = items.find(itemId);
  // Only a real change marks the answers unsent.
  if (value.empty() ? it == items.end() : (it != items.end() && it->second.is_string() && it->second == value)) {
    answers_[partKey] = std::move(items);
    return;
  }
  if (value.empty()) items.erase(itemId);
  else items[itemId] = value;
  answers_[partKey] = std::move(items);
  dirty_ = true;
  writeLocalCopy();
  // Once the server takes no more saves, a change still reaches the device copy and a later
  // submit(); only the timer stays off.
  if (!closedByServer_ && !savesStopped_) arm(options_.autosaveDelay);
  notify();
}

std::map<std::string, nlohmann::json> ExamBlockSession::answersFor(const std::string& partKey) const {
  auto it = answers_.find(partKey);
  if (it == answers_.end()) return {};
  return it->second;
}

async::Task<void> ExamBlockSession::flush() {
  timer_.cancel();
  // A flush that meets a running save returns here with the timer cancelled; the running one arms
  // it again at its end if dirty_ is set.
  if (!dirty_ || saving_ || phase_ != ExamBlockPhase::ready || stopped_ || closedByServer_ || savesStopped_) co_return;
  auto self = shared_from_this();
  saving_ = true;
  notify();
  // Cleared before the wait, not after it: an answer changed during the save sets it again and so
  // gets a save of its own.
  dirty_ = false;
  std::exception_ptr failure;
  try {
    co_await repo_->saveAnswers(attemptId_, block_, answers_);
  } catch (...) {
    failure = std::current_exception();
  }
  saving_ = false;
  if (failure) {
    if (stopped_) {
      dirty_ = true;
    } else {
      try {
        std::rethrow_exception(failure);
      } catch (const ExamApiException& e) {
        // An expired or handed-in block closes saving, another terminal error stops the retries,
        // and the rest are retried. In each case the answers stay marked unsent.
        if (e.code() == "BLOCK_EXPIRED" || e.isAlreadySubmitted()) closedByServer_ = true;
        else if (examErrorIsTerminal(failure)) savesStopped_ = true;
        dirty_ = true;
      } catch (...) {
        dirty_ = true;
      }
    }
  }
  notify();
  if (dirty_ && !closedByServer_ && !savesStopped_ && !stopped_) {
    // The same 5 s for a failed save as after a change: answers are offered for as long as it fails.
    arm(options_.autosaveDelay);
    // After dispose() there may be no other owner, and the timer holds only a weak pointer, so the
    // session keeps itself alive until the retry.
    if (disposed_) selfKeep_ = self;
  } else if (disposed_) {
    auto keep = std::move(selfKeep_);
  }
}

async::Task<std::optional<ExamBlockSubmitResult>> ExamBlockSession::submit() {
  if (phase_ != ExamBlockPhase::ready && phase_ != ExamBlockPhase::error) co_return submitResult_;
  // A block whose paper never loaded is not handed in: an empty hand-in would lose the copy.
  if (!content_ || stopped_) co_return std::nullopt;
  auto self = shared_from_this();
  timer_.cancel();
  phase_ = ExamBlockPhase::submitting;
  error_ = nullptr;
  notify();
  std::optional<ExamBlockSubmitResult> result;
  try {
    result = co_await repo_->submitBlock(attemptId_, block_, answers_);
  } catch (const ExamApiException& e) {
    // A block already handed in counts as success, so repeating a hand-in whose reply was lost
    // still ends in submitted.
    if (e.isAlreadySubmitted()) result = ExamBlockSubmitResult{false};
    else error_ = std::current_exception();
  } catch (...) {
    error_ = std::current_exception();
  }
  if (!result) {
    // Back to ready rather than error, so the learner can go on editing and submit again; error_
    // holds the reason.
    phase_ = ExamBlockPhase::ready;
    notify();
    co_return std::nullopt;
  }
  submitResult_ = result;
  try {
    // Cleared only after the hand-in succeeded, since until then the copy may be needed again. A
    // failed removal does not undo the submission.
    co_await store_->clear(attemptId_, examBlockWire(block_));
  } catch (...) {
    log::swallowed("exam day", "removing the answers' copy of a handed-in block");
  }
  dirty_ = false;
  phase_ = ExamBlockPhase::submitted;
  notify();
  co_return submitResult_;
}

std::chrono::microseconds ExamBlockSession::remaining() const {
  if (!content_ || !clock_) return std::chrono::microseconds(0);
  return clock_->remaining(content_->deadlineAt, options_.mono());
}

bool ExamBlockSession::isExpired() const {
  if (closedByServer_) return true;
  // Needed because remaining() is also 0 before the paper is loaded, which must not read as
  // expired.
  if (!content_) return false;
  return remaining().count() == 0;
}

ExamSaveState ExamBlockSession::saveState() const {
  // "Kept on this device" only once the device's copy is written.
  if (saving_ || localWritesInFlight_ > 0) return ExamSaveState::saving;
  if (dirty_) return ExamSaveState::pending;
  return ExamSaveState::saved;
}

bool ExamBlockSession::countsAsAnswered(const nlohmann::json& value) {
  if (value.is_null()) return false;
  if (!value.is_string()) return true;
  const auto& s = value.get_ref<const std::string&>();
  // Blank text such as "  " is no answer. The unsigned char matters, because isspace is undefined
  // for negative values, which the bytes of umlauts can be.
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return !std::isspace(c); });
}

int ExamBlockSession::answeredCount() const {
  int n = 0;
  for (const auto& [part, items] : answers_) {
    for (const auto& [item, value] : items) n += countsAsAnswered(value) ? 1 : 0;
  }
  return n;
}

// Words are runs between whitespace, so "Guten Tag - Anna" counts as 4, the lone dash included.
int ExamBlockSession::wordCount(const std::string& text) {
  std::istringstream in(text);
  std::string w;
  int n = 0;
  while (in >> w) ++n;
  return n;
}

int ExamBlockSession::writtenWords() const {
  auto it = answers_.find("SCHREIBEN_1");
  if (it == answers_.end()) return 0;
  auto t = it->second.find("text");
  if (t == it->second.end() || !t->second.is_string()) return 0;
  return wordCount(t->second.get<std::string>());
}

}  // namespace sorvani::app
