/*
 * Plays the listening parts in order, each passing through a countdown, a request for a play and
 * the sound itself. start() schedules part 0; from there control runs through schedule(), begin()
 * and startSound(), and the output's completed event leads through advance() to the next part.
 * stage_ decides which calls act: player events that end a sound count only while playing, retry()
 * only after failed and resume() only after blocked. The device output drives a platform player
 * over a plugin channel and passes its events back. dispose() is final and releases the output in
 * the background.
 */
#include "app/features/exam_day/domain/exam_hoeren_playback.h"

#include "app/models/logging/log.h"
#include "app/storage/session/session_events.h"
#include "sorvani/channels/channels.h"

namespace sorvani::app {

namespace {

constexpr const char* kChannel = "sorvani/audio_player";
int nextPlayer = 1;

nlohmann::json argsOf(const std::string& id) { return nlohmann::json{{"playerId", id}}; }

// One player of the platform's audio plugin: the granted address as a network source.
class DeviceExamAudioOutput final : public ExamAudioOutput {
 public:
  // The counter gives each player its own id, such as exam-hoeren-1, which also names its event
  // channel and so keeps players apart.
  DeviceExamAudioOutput()
      : channel_(channels::defaultPluginBus(), kChannel), id_("exam-hoeren-" + std::to_string(nextPlayer++)) {}
  ~DeviceExamAudioOutput() override {
    events_sub_.cancel();
    // Releases a player that dispose() has not already released. The coroutine works on copies of
    // the channel and id, because the members are gone by the time the call ends.
    if (created_ && !released_) {
      auto channel = channel_;
      auto id = id_;
      async::spawn(
          [](channels::PluginChannel c, std::string i) -> async::Task<void> {
            try {
              co_await c.invoke("dispose", argsOf(i));
            } catch (...) {
              log::swallowed("exam day", "releasing the audio player");
            }
          }(channel, id),
          "exam player release");
    }
  }

  void setEvents(Events events) override { events_ = std::move(events); }

  async::Task<void> play(std::string url) override {
    // Expires when this object is destroyed, so the checks after the waits tell whether members
    // may still be touched.
    std::weak_ptr<int> alive = alive_;
    auto channel = channel_;
    auto id = id_;
    if (!created_) {
      co_await channel.invoke("create", argsOf(id));
      if (alive.expired()) co_return;
      // Set only after the create call succeeded, so a failed one is repeated by the next play().
      // Later calls skip this branch and keep the player and its subscription.
      created_ = true;
      channels::PluginEvents events(channels::defaultPluginBus(), std::string(kChannel) + "/events/" + id_);
      events_sub_ = events.listen(
          [this, alive](const nlohmann::json& e) {
            // The callback captures a raw this, so the token has to be checked before any member
            // is read.
            if (alive.expired() || !e.is_object()) return;
            auto kind = e.value("event", std::string());
            if (kind == "completed") {
              if (events_.completed) events_.completed();
            } else if (kind == "duration" && e.contains("durationMs") && e["durationMs"].is_number()) {
              if (events_.duration) events_.duration(std::chrono::milliseconds(examread::integer(&e["durationMs"])));
            } else if (kind == "position" && e.contains("positionMs") && e["positionMs"].is_number()) {
              if (events_.position) events_.position(std::chrono::milliseconds(examread::integer(&e["positionMs"])));
            }
          },
          [this, alive](const channels::PluginError& err) {
            if (alive.expired()) return;
            if (events_.failed) events_.failed(err.what());
          });
    }
    auto args = argsOf(id);
    args["url"] = url;
    args["mimeType"] = "audio/mpeg";
    // The source has to be in place before the play command, so this call is awaited first.
    co_await channel.invoke("setSource", args);
    if (alive.expired()) co_return;
    co_await channel.invoke("play", argsOf(id));
  }

  async::Task<void> stop() override {
    if (!created_ || released_) co_return;
    auto channel = channel_;
    co_await channel.invoke("stop", argsOf(id_));
  }

  async::Task<void> dispose() override {
    events_sub_.cancel();
    if (!created_ || released_) co_return;
    // Set before the wait, so that neither a second dispose() nor the destructor sends the release
    // again.
    released_ = true;
    auto channel = channel_;
    co_await channel.invoke("dispose", argsOf(id_));
  }

 private:
  channels::PluginChannel channel_;
  std::string id_;
  bool created_ = false;
  bool released_ = false;
  Events events_;
  async::Subscription events_sub_;
  // Owned by this object alone; its value is unused, only its lifetime counts.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace

std::unique_ptr<ExamAudioOutput> makeDeviceExamAudioOutput() { return std::make_unique<DeviceExamAudioOutput>(); }

std::shared_ptr<ExamHoerenPlayback> ExamHoerenPlayback::create(std::unique_ptr<ExamAudioOutput> output,
                                                               PlayRequest request,
                                                               std::vector<ExamListeningTeil> parts, Options options) {
  std::shared_ptr<ExamHoerenPlayback> p(
      new ExamHoerenPlayback(std::move(output), std::move(request), std::move(parts), options));
  // The output keeps these callbacks and the playback owns the output, so strong captures would
  // keep both alive forever.
  std::weak_ptr<ExamHoerenPlayback> weak = p;
  ExamAudioOutput::Events ev;
  ev.completed = [weak] {
    if (auto s = weak.lock()) s->onCompleted();
  };
  ev.position = [weak](std::chrono::milliseconds v) {
    if (auto s = weak.lock(); s && !s->disposed_) {
      s->position_ = v;
      s->notify();
    }
  };
  ev.duration = [weak](std::chrono::milliseconds v) {
    if (auto s = weak.lock(); s && !s->disposed_) {
      s->duration_ = v;
      s->notify();
    }
  };
  ev.failed = [weak](std::string) {
    if (auto s = weak.lock()) s->onFailed();
  };
  p->output_->setEvents(std::move(ev));
  if (options.sessionEvents) {
    p->sessionSub_ = options.sessionEvents->subscribe([weak](const SessionEvent& e) {
      if (e.kind == SessionEventKind::established) return;
      // Any session event other than established ends the playback for good, since start(),
      // retry() and resume() do nothing after dispose().
      if (auto s = weak.lock()) s->dispose();
    });
  }
  return p;
}

ExamHoerenPlayback::ExamHoerenPlayback(std::unique_ptr<ExamAudioOutput> output, PlayRequest request,
                                       std::vector<ExamListeningTeil> parts, Options options)
    : output_(std::move(output)), request_(std::move(request)), parts_(std::move(parts)), options_(options) {}

ExamHoerenPlayback::~ExamHoerenPlayback() { countdown_.cancel(); }

int ExamHoerenPlayback::addListener(std::function<void()> fn) {
  int id = nextListener_++;
  listeners_[id] = std::move(fn);
  return id;
}
void ExamHoerenPlayback::removeListener(int id) { listeners_.erase(id); }

void ExamHoerenPlayback::notify() {
  if (disposed_) return;
  // Iterates over a copy, because a listener may remove itself or others, or dispose the playback,
  // during the call.
  auto copy = listeners_;
  for (auto& [id, fn] : copy) {
    if (!disposed_ && listeners_.count(id) && fn) fn();
  }
}

void ExamHoerenPlayback::start() {
  // Only the first call counts. With no parts nothing is scheduled and the stage stays as it was.
  if (started_ || disposed_ || parts_.empty()) return;
  started_ = true;
  schedule(0, options_.leadIn);
}

void ExamHoerenPlayback::schedule(int index, std::chrono::milliseconds wait) {
  countdown_.cancel();
  index_ = index;
  stage_ = ExamHoerenStage::waiting;
  // Counts whole ticks: a wait of 5000 ms with a tick of 1000 ms gives 5, and one shorter than a
  // tick gives 0, which starts the part at once. The lower bound of 1 avoids a division by zero.
  secondsLeft_ = static_cast<int>(wait.count() / std::max<long long>(1, options_.tick.count()));
  position_ = std::chrono::milliseconds(0);
  duration_ = std::chrono::milliseconds(0);
  // Dropped along with the old position and duration, so that resume() cannot play the previous
  // part's grant.
  address_.reset();
  notify();
  std::weak_ptr<ExamHoerenPlayback> weak = weak_from_this();
  if (secondsLeft_ > 0) {
    countdown_.periodic(options_.tick, [weak, index] {
      auto s = weak.lock();
      if (!s || s->disposed_) return;
      s->secondsLeft_ -= 1;
      if (s->secondsLeft_ > 0) {
        s->notify();
        return;
      }
      // Stops the periodic timer before the part begins, or the next tick would begin it a second
      // time.
      s->countdown_.cancel();
      async::spawn(begin(weak, index), "exam listening part");
    });
  } else {
    async::spawn(begin(weak, index), "exam listening part");
  }
}

// Takes a weak pointer and locks it only between waits, so a slow request does not keep a closed
// playback alive. The id and the request function are copied out for the same reason.
async::Task<void> ExamHoerenPlayback::begin(std::weak_ptr<ExamHoerenPlayback> weak, int index) {
  std::string audioId;
  PlayRequest request;
  {
    auto s = weak.lock();
    if (!s || s->disposed_) co_return;
    s->stage_ = ExamHoerenStage::requesting;
    s->notify();
    audioId = s->parts_[static_cast<std::size_t>(index)].audioId;
    request = s->request_;
  }
  std::optional<ExamAudioPlay> grant;
  bool noPlaysLeft = false;
  try {
    grant = co_await request(audioId);
  } catch (const ExamApiException& e) {
    noPlaysLeft = e.code() == "NO_PLAYS_LEFT";
  } catch (...) {
    log::swallowed("exam day", "asking for a play of the recording");
  }
  auto s = weak.lock();
  if (!s || s->disposed_) co_return;
  // A part without plays left counts as heard and is passed over without the pause, so the
  // remaining parts can still run.
  if (noPlaysLeft) {
    s->heard_.insert(index);
    s->advance(index, false);
    co_return;
  }
  // Any other failure stops at this part; retry() then asks again for the same index without a
  // countdown.
  if (!grant) {
    s->stage_ = ExamHoerenStage::failed;
    s->notify();
    co_return;
  }
  // Kept so that resume() can start the sound again without asking for another play.
  s->address_ = grant->url;
  // Lets go of the playback before the wait below, which can last as long as the output's start.
  s.reset();
  co_await startSound(weak, grant->url);
}

async::Task<void> ExamHoerenPlayback::startSound(std::weak_ptr<ExamHoerenPlayback> weak, std::string address) {
  ExamAudioOutput* output = nullptr;
  {
    auto s = weak.lock();
    if (!s || s->disposed_) co_return;
    // Set before play() is called, because onCompleted() and onFailed() ignore events that arrive
    // in another stage.
    s->stage_ = ExamHoerenStage::playing;
    s->notify();
    output = s->output_.get();
  }
  bool failed = false;
  try {
    co_await output->play(address);
  } catch (...) {
    failed = true;
  }
  auto s = weak.lock();
  if (failed && s && !s->disposed_) {
    // The grant is still in address_, so resume() can try the same sound again.
    s->stage_ = ExamHoerenStage::blocked;
    s->notify();
  }
}

void ExamHoerenPlayback::onCompleted() {
  // A repeated completed event is dropped here, because the first one has already moved the stage
  // on from playing.
  if (disposed_ || stage_ != ExamHoerenStage::playing) return;
  heard_.insert(index_);
  advance(index_, true);
}

// A player error after the sound started: blocked, so that resume plays the grant again.
void ExamHoerenPlayback::onFailed() {
  if (disposed_ || stage_ != ExamHoerenStage::playing) return;
  stage_ = ExamHoerenStage::blocked;
  notify();
}

void ExamHoerenPlayback::advance(int from, bool withPause) {
  // With 3 parts, from = 0 schedules part 1 and from = 2 finishes.
  if (from + 1 < static_cast<int>(parts_.size())) {
    schedule(from + 1, withPause ? options_.gap : std::chrono::milliseconds(0));
  } else {
    stage_ = ExamHoerenStage::finished;
    notify();
  }
}

void ExamHoerenPlayback::retry() {
  if (disposed_ || stage_ != ExamHoerenStage::failed) return;
  async::spawn(begin(weak_from_this(), index_), "exam listening retry");
}

void ExamHoerenPlayback::resume() {
  if (disposed_ || stage_ != ExamHoerenStage::blocked || !address_) return;
  async::spawn(startSound(weak_from_this(), *address_), "exam listening resume");
}

void ExamHoerenPlayback::dispose() {
  if (disposed_) return;
  disposed_ = true;
  countdown_.cancel();
  sessionSub_.cancel();
  listeners_.clear();
  if (!output_) return;
  // Detached before the release starts, so that events caused by the stop reach nobody.
  output_->setEvents({});
  // The output is handed to its own release; errors of stop and release are ignored.
  std::shared_ptr<ExamAudioOutput> out(std::move(output_));
  async::spawn(
      [](std::shared_ptr<ExamAudioOutput> o) -> async::Task<void> {
        try {
          co_await o->stop();
        } catch (...) {
          log::swallowed("exam day", "stopping the recording");
        }
        // In a try block of its own, so that the output is released even when stopping it failed.
        try {
          co_await o->dispose();
        } catch (...) {
          log::swallowed("exam day", "releasing the audio output");
        }
      }(out),
      "exam playback release");
}

}  // namespace sorvani::app
