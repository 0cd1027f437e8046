/*
 * Drives one player of the platform's audio plugin over a method channel and passes its events on
 * to the callbacks in events_. The plugin's player is created by the first play, which then sends
 * setSource and play in that order; pause and stop do nothing before that. A wait may end after
 * the object is gone, so play, ensureCreated and the event handlers check a weak_ptr to alive_
 * before they touch members again.
 */
#include "app/features/listening/services/listening_audio_player.h"

#include "app/models/logging/log.h"

namespace sorvani::app {

namespace {
constexpr const char* kChannel = "sorvani/audio_player";
// Counts up for the life of the process, so each player has its own id and event channel; the
// first is "listening-1".
int nextPlayerNumber = 1;

nlohmann::json argsOf(const std::string& id) { return nlohmann::json{{"playerId", id}}; }

// Takes channel and id by value because it runs on after the destructor that spawned it; errors
// end here since no caller is left to take them.
async::Task<void> disposeQuietly(channels::PluginChannel channel, std::string id) {
  try {
    co_await channel.invoke("dispose", argsOf(id));
  } catch (...) {
    log::swallowed("listening", "disposing of an audio player");
  }
}
}  // namespace

ListeningAudioPlayer::ListeningAudioPlayer(engine::PluginBus* messenger)
    : channel_(messenger ? *messenger : channels::defaultPluginBus(), kChannel),
      messenger_(messenger ? messenger : &channels::defaultPluginBus()),
      id_("listening-" + std::to_string(nextPlayerNumber++)) {}

ListeningAudioPlayer::~ListeningAudioPlayer() {
  events_sub_.cancel();
  if (created_) async::spawn(disposeQuietly(channel_, id_), "listening player release");
}

async::Task<void> ListeningAudioPlayer::ensureCreated() {
  if (created_) co_return;
  std::weak_ptr<int> alive = alive_;
  co_await channel_.invoke("create", argsOf(id_));
  // The object may have been destroyed while the plugin answered. created_ is set only after a
  // create that succeeded, so after a failure the next play tries again.
  if (alive.expired()) co_return;
  created_ = true;
  channels::PluginEvents events(*messenger_, std::string(kChannel) + "/events/" + id_);
  events_sub_ = events.listen(
      [this, alive](const nlohmann::json& e) {
        if (alive.expired() || !e.is_object()) return;
        auto kind = e.value("event", std::string());
        if (kind == "completed") {
          if (events_.completed) events_.completed();
        } else if (kind == "duration" && e.contains("durationMs") && e["durationMs"].is_number()) {
          if (events_.duration) events_.duration(std::chrono::milliseconds(e["durationMs"].get<std::int64_t>()));
        } else if (kind == "position" && e.contains("positionMs") && e["positionMs"].is_number()) {
          if (events_.position) events_.position(std::chrono::milliseconds(e["positionMs"].get<std::int64_t>()));
        } else if (kind == "state" && e.value("state", std::string()) == "playing") {
          if (events_.playing) events_.playing();
        }
      },
      [this, alive](const channels::PluginError& err) {
        if (alive.expired()) return;
        if (events_.failed) events_.failed(err.what());
      });
}

async::Task<void> ListeningAudioPlayer::play(ListeningPlayableSource source) {
  std::weak_ptr<int> alive = alive_;
  co_await ensureCreated();
  if (alive.expired()) co_return;
  auto args = argsOf(id_);
  if (source.kind == ListeningPlayableKind::file) {
    args["path"] = source.location;
  } else {
    args["url"] = source.location;
  }
  // Copied into the coroutine frame, so the calls below need no member after a wait.
  auto channel = channel_;
  auto id = id_;
  co_await channel.invoke("setSource", args);
  if (alive.expired()) co_return;
  co_await channel.invoke("play", argsOf(id));
}

async::Task<void> ListeningAudioPlayer::pause() {
  if (!created_) co_return;
  auto channel = channel_;
  co_await channel.invoke("pause", argsOf(id_));
}

async::Task<void> ListeningAudioPlayer::stop() {
  if (!created_) co_return;
  auto channel = channel_;
  co_await channel.invoke("stop", argsOf(id_));
}

}  // namespace sorvani::app
