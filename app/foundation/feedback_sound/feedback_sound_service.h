#pragma once
// Three short sounds for answers in the grammar and vocabulary exercises. Fire and forget:
// callers never wait for a sound and never see its errors.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "sorvani/async/completer.h"
#include "sorvani/async/task.h"
#include "sorvani/channels/channels.h"

namespace sorvani::app {

enum class FeedbackSound { success, failure, complete };
const char* feedbackSoundAsset(FeedbackSound sound);  // "assets/sounds/success.wav", ...

// One player per asset over the audio plugin's channel, created on first use and kept
// until dispose, so a sound always plays from its already loaded source.
class DeviceFeedbackPlayer {
 public:
  static constexpr const char* kChannel = "sorvani/audio_player";
  static constexpr double kVolume = 0.7;

  // null: the default messenger.
  explicit DeviceFeedbackPlayer(engine::PluginBus* messenger = nullptr);
  ~DeviceFeedbackPlayer();

  // Stops the asset's player (cutting a sound still playing), sets the volume, plays.
  async::Task<void> play(std::string assetPath);
  // Disposes every created player one after the other, then forgets them.
  async::Task<void> dispose();
  std::size_t playerCount() const { return players_.size(); }

 private:
  struct Player {
    std::string id;
    std::shared_ptr<async::Completer<void>> loaded;
  };
  static async::Task<void> load(channels::PluginChannel channel, std::string id, std::string asset,
                                std::shared_ptr<async::Completer<void>> loaded);
  channels::PluginChannel channel_;
  std::map<std::string, Player> players_;
  int nextId_ = 1;
  std::shared_ptr<int> instance_ = std::make_shared<int>(0);
};

class FeedbackSoundService {
 public:
  FeedbackSoundService(std::shared_ptr<DeviceFeedbackPlayer> player, std::function<bool()> soundsEnabled)
      : player_(std::move(player)), enabled_(std::move(soundsEnabled)) {}

  // Starts the sound when sounds are on and returns at once.
  void play(FeedbackSound sound);
  void answer(bool correct) { play(correct ? FeedbackSound::success : FeedbackSound::failure); }
  void dispose();

 private:
  std::shared_ptr<DeviceFeedbackPlayer> player_;
  std::function<bool()> enabled_;
};

}  // namespace sorvani::app
