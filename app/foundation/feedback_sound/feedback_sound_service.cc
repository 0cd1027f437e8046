/*
 * Plays short feedback sounds through the audio plugin without making the caller wait. The service
 * checks the setting and spawns a coroutine that logs failures instead of passing them on. The
 * device player keeps a map from asset to plugin player; the first play of an asset starts its
 * load, and every play waits for that load before sending commands.
 */
#include "app/foundation/feedback_sound/feedback_sound_service.h"

#include "app/models/logging/log.h"

namespace sorvani::app {

namespace {
nlohmann::json playerArgs(const std::string& id) {
  nlohmann::json args = nlohmann::json::object();
  args["playerId"] = id;
  return args;
}
}  // namespace

const char* feedbackSoundAsset(FeedbackSound sound) {
  switch (sound) {
    case FeedbackSound::success: return "assets/sounds/success.wav";
    case FeedbackSound::failure: return "assets/sounds/failure.wav";
    case FeedbackSound::complete: return "assets/sounds/complete.wav";
  }
  // Reached only by a value outside the enum.
  return "assets/sounds/success.wav";
}

DeviceFeedbackPlayer::DeviceFeedbackPlayer(engine::PluginBus* messenger)
    : channel_(messenger ? *messenger : channels::defaultPluginBus(), kChannel) {}

DeviceFeedbackPlayer::~DeviceFeedbackPlayer() = default;

// Static with by-value parameters, so the spawned load does not depend on the DeviceFeedbackPlayer
// staying alive. The completer carries success or the error to every play waiting on it.
async::Task<void> DeviceFeedbackPlayer::load(channels::PluginChannel channel, std::string id, std::string asset,
                                             std::shared_ptr<async::Completer<void>> loaded) {
  try {
    co_await channel.invoke("create", playerArgs(id));
    // The plugin resolves asset paths below the bundle's data folder and keeps the source
    // after the end, so a later play starts over.
    auto source = playerArgs(id);
    source["asset"] = asset;
    co_await channel.invoke("setSource", std::move(source));
    loaded->complete();
  } catch (...) {
    loaded->fail(std::current_exception());
  }
}

async::Task<void> DeviceFeedbackPlayer::play(std::string assetPath) {
  // Copied so that nothing after the first wait touches a member.
  auto channel = channel_;
  auto it = players_.find(assetPath);
  if (it == players_.end()) {
    Player p{"feedback-" + std::to_string(nextId_++), std::make_shared<async::Completer<void>>()};
    // The entry goes in before the load starts: a second play of the same asset meanwhile finds it
    // and waits on the same completer instead of creating another player. The first asset gets
    // "feedback-1", the next new one "feedback-2".
    it = players_.emplace(assetPath, p).first;
    async::spawn(load(channel, p.id, assetPath, p.loaded), "feedback sound load");
  }
  Player player = it->second;  // copied: the map may change while this waits
  co_await player.loaded->wait();
  co_await channel.invoke("stop", playerArgs(player.id));
  auto volume = playerArgs(player.id);
  volume["volume"] = kVolume;
  co_await channel.invoke("setVolume", std::move(volume));
  co_await channel.invoke("play", playerArgs(player.id));
}

async::Task<void> DeviceFeedbackPlayer::dispose() {
  auto channel = channel_;
  // The map is emptied before the first wait, so a play arriving during disposal creates a fresh
  // player rather than using one about to go. Ids keep counting up, so the new one cannot clash
  // with those being disposed.
  auto players = std::move(players_);
  players_.clear();
  for (auto& [asset, p] : players) {
    try {
      co_await channel.invoke("dispose", playerArgs(p.id));
    } catch (...) {
      // Clean-up swallows its own errors.
      log::ignored("feedback sound", "disposing of a player");
    }
  }
}

namespace {
// The shared pointer held by this coroutine keeps the player alive until the sound has been
// started, even if the service is gone by then.
async::Task<void> playQuietly(std::shared_ptr<DeviceFeedbackPlayer> player, std::string asset) {
  try {
    co_await player->play(asset);
  } catch (const std::exception& e) {
    log::warning("feedback sound", asset + " not played: " + e.what());
  }
}
async::Task<void> disposeQuietly(std::shared_ptr<DeviceFeedbackPlayer> player) {
  try {
    co_await player->dispose();
  } catch (...) {
    log::swallowed("sound", "disposing of the feedback player");
  }
}
}  // namespace

void FeedbackSoundService::play(FeedbackSound sound) {
  // The setting is asked at each call, so a change applies from the next sound on. Without a
  // callback, sounds count as on.
  if (enabled_ && !enabled_()) return;
  async::spawn(playQuietly(player_, feedbackSoundAsset(sound)), "feedback sound");
}

void FeedbackSoundService::dispose() { async::spawn(disposeQuietly(player_), "feedback sound dispose"); }

}  // namespace sorvani::app
