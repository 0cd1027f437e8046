// The app library of the speaking live bundle: the app as shipped, with one provider replaced
// in its container. This machine has no live audio, and the desktop's own platform refuses
// every live start, so without a stand-in no run of a speaking part gets past its countdown.
// The stand-in connects at once and plays a short script: the examiner greets; the learner
// speaks each time the microphone comes on again after a mute, one line of the script a time.

#include <chrono>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/entry.h"
#include "app/features/speaking/domain/speaking_live.h"
#include "app/features/speaking/speaking_feature.h"
#include "e2e/speaking_live_script.h"
#include "sorvani/async/timer.h"
#include "sorvani/channels/textures.h"
#include "sorvani/engine/app_entry.h"

namespace {

using namespace sorvani::app;

class ScriptedLivePlatform : public SpeakingVessaLivePlatform {
 public:
  sorvani::async::Task<void> ensureMic() override { co_return; }
  sorvani::async::Task<void> ensureAudioOutput() override { co_return; }
  sorvani::async::Task<void> connect(SpeakingLiveSession) override {
    muted_ = false;
    spoken_ = 0;
    say(true, sorvani::testing::kLiveGreeting);
    co_return;
  }
  sorvani::async::Task<void> setMicMuted(bool muted) override {
    const bool unmuted = muted_ && !muted;
    muted_ = muted;
    const auto& lines = sorvani::testing::kLiveAnswers;
    if (unmuted && spoken_ < std::size(lines)) say(false, lines[spoken_++]);
    co_return;
  }
  sorvani::async::Task<void> disconnect() override {
    timer_.cancel();
    co_return;
  }
  void setTranscriptSink(std::function<void(bool, std::string)> sink) override { sink_ = std::move(sink); }

 private:
  // A moment later, as speech arrives after the connection.
  void say(bool partner, std::string text) {
    timer_.once(std::chrono::milliseconds(300), [this, partner, text = std::move(text)] {
      if (sink_) sink_(partner, text);
    });
  }
  std::function<void(bool, std::string)> sink_;
  sorvani::async::Timer timer_;
  bool muted_ = false;
  std::size_t spoken_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void sorvani_app_main(int argc, const char* const* argv,
                                                                        GtkContainer* root,
                                                                        sorvani::engine::PluginBus* messenger,
                                                                        sorvani::engine::TextureRegistry* textures) {
  sorvani::channels::setDefaultTextureRegistry(textures);
  std::vector<std::string> args(argv, argv + argc);
  runApp(std::move(args), root, messenger,
         {speakingVessaLivePlatformProvider.overrideWith(
             [](sorvani::container::Ref&) -> std::shared_ptr<SpeakingVessaLivePlatform> {
               return std::make_shared<ScriptedLivePlatform>();
             })});
}
