#pragma once
// One audio player of the platform's audio plugin, as the listening exercise uses it: set a
// source and start it, pause, stop, release; completion, duration and position events.
// Every play hands the player the whole source again (no seeking, no resuming).

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/features/listening/services/listening_playable_source.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/channels/channels.h"

namespace sorvani::app {

class ListeningAudioPlayer {
 public:
  struct Events {
    std::function<void()> completed;
    std::function<void(std::chrono::milliseconds)> duration;
    std::function<void(std::chrono::milliseconds)> position;
    std::function<void()> playing;  // the player reports that sound is playing
    std::function<void(std::string)> failed;
  };

  explicit ListeningAudioPlayer(engine::PluginBus* messenger = nullptr);
  ~ListeningAudioPlayer();  // releases the player
  ListeningAudioPlayer(const ListeningAudioPlayer&) = delete;
  ListeningAudioPlayer& operator=(const ListeningAudioPlayer&) = delete;

  void setEvents(Events events) { events_ = std::move(events); }
  // Loads the source and starts it; fails when the player refuses the source.
  async::Task<void> play(ListeningPlayableSource source);
  async::Task<void> pause();
  async::Task<void> stop();

  const std::string& id() const { return id_; }

 private:
  async::Task<void> ensureCreated();

  channels::PluginChannel channel_;
  engine::PluginBus* messenger_;
  std::string id_;
  bool created_ = false;
  async::Subscription events_sub_;
  Events events_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace sorvani::app
