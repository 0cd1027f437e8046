/*
 * Declares the sequential player for the listening parts and the narrow audio interface it drives.
 * The playback owns its output, asks for each play through the PlayRequest callback and publishes
 * its progress as a stage, an index and the times read through the getters. Listeners are plain
 * callbacks without arguments, so they read the new state from those getters. The coroutines take
 * weak pointers, so a pending request does not by itself keep the playback alive.
 */
#pragma once
// The listening block's recordings: played one after another, each once, 10 s of lead-in
// before the first and 20 s of pause between parts, every play granted by the server.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/exam_day/data/exam_day_models.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

class SessionEvents;

// Failures come by two ways: a sound that cannot start fails the task returned by play, one that
// breaks later arrives through Events::failed. A user of this interface has to handle both.
class ExamAudioOutput {
 public:
  struct Events {
    std::function<void()> completed;
    std::function<void(std::chrono::milliseconds)> position;
    std::function<void(std::chrono::milliseconds)> duration;
    // The player failed after the sound had started.
    std::function<void(std::string)> failed;
  };
  // Implementations are owned through a unique_ptr to this base, so deleting them correctly
  // depends on the destructor being virtual.
  virtual ~ExamAudioOutput() = default;
  virtual void setEvents(Events events) = 0;
  // Fails when the sound cannot be started.
  virtual async::Task<void> play(std::string url) = 0;
  virtual async::Task<void> stop() = 0;
  virtual async::Task<void> dispose() = 0;
};

// The platform's audio player (GStreamer behind the audio plugin channel).
std::unique_ptr<ExamAudioOutput> makeDeviceExamAudioOutput();

enum class ExamHoerenStage { waiting, requesting, playing, blocked, failed, finished };

// Has to be owned by a shared_ptr for weak_from_this to work; the private constructor leaves
// create as the way in.
class ExamHoerenPlayback : public std::enable_shared_from_this<ExamHoerenPlayback> {
 public:
  using PlayRequest = std::function<async::Task<ExamAudioPlay>(std::string audioId)>;
  struct Options {
    std::chrono::milliseconds leadIn{10000};
    std::chrono::milliseconds gap{20000};
    std::chrono::milliseconds tick{1000};
    // The end of the learner's session (or another learner) ends the playback at once.
    std::shared_ptr<SessionEvents> sessionEvents;
  };

  static std::shared_ptr<ExamHoerenPlayback> create(std::unique_ptr<ExamAudioOutput> output, PlayRequest request,
                                                    std::vector<ExamListeningTeil> parts, Options options);
  // An overload instead of a default argument: GCC and Clang reject Options{} there, because the
  // nested struct's member initializers are not usable until the enclosing class is complete.
  static std::shared_ptr<ExamHoerenPlayback> create(std::unique_ptr<ExamAudioOutput> output, PlayRequest request,
                                                    std::vector<ExamListeningTeil> parts) {
    return create(std::move(output), std::move(request), std::move(parts), Options{});
  }
  ~ExamHoerenPlayback();

  void start();
  // A set lookup, so an index that was never recorded, even one out of range, simply gives false.
  bool hasHeard(int index) const { return heard_.count(index) > 0; }
  void retry();
  void resume();
  void dispose();

  ExamHoerenStage stage() const { return stage_; }
  int currentIndex() const { return index_; }
  int secondsLeft() const { return secondsLeft_; }
  std::chrono::milliseconds position() const { return position_; }
  std::chrono::milliseconds duration() const { return duration_; }
  bool started() const { return started_; }
  bool disposed() const { return disposed_; }
  // Returns a reference into this object: copy the address if it is needed after the playback may
  // have moved on.
  const std::optional<std::string>& currentAddress() const { return address_; }
  std::size_t partCount() const { return parts_.size(); }

  int addListener(std::function<void()> fn);
  void removeListener(int id);

 private:
  ExamHoerenPlayback(std::unique_ptr<ExamAudioOutput> output, PlayRequest request, std::vector<ExamListeningTeil> parts,
                     Options options);
  void notify();
  void schedule(int index, std::chrono::milliseconds wait);
  void advance(int from, bool withPause);
  // Static and given a weak pointer, so no hidden this sits in the coroutine frame; the pointer
  // has to be locked again after every suspension.
  static async::Task<void> begin(std::weak_ptr<ExamHoerenPlayback> weak, int index);
  static async::Task<void> startSound(std::weak_ptr<ExamHoerenPlayback> weak, std::string address);
  void onCompleted();
  void onFailed();

  std::unique_ptr<ExamAudioOutput> output_;
  PlayRequest request_;
  std::vector<ExamListeningTeil> parts_;
  Options options_;
  async::Timer countdown_;
  bool started_ = false;
  bool disposed_ = false;
  int index_ = 0;
  ExamHoerenStage stage_ = ExamHoerenStage::waiting;
  int secondsLeft_ = 0;
  std::chrono::milliseconds position_{0};
  std::chrono::milliseconds duration_{0};
  std::optional<std::string> address_;
  std::set<int> heard_;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
  async::Subscription sessionSub_;
};

}  // namespace sorvani::app
