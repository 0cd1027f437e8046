// The app library of the speaking live bundle: the app as shipped, with one provider replaced
// in its container. This machine has no live audio, and the desktop's own platform refuses
// every live start, so without a stand-in no run of a speaking part gets past its countdown.
// The stand-in connects at once and plays a short scripted exchange: the examiner greets,
// the learner answers; muted, the learner is not heard; unmuted again, the learner goes on.

#include <chrono>
#include <functional>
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
    say({{true, sorvani::testing::kLiveGreeting}, {false, sorvani::testing::kLiveAnswer}});
    co_return;
  }
  sorvani::async::Task<void> setMicMuted(bool muted) override {
    const bool unmuted = muted_ && !muted;
    muted_ = muted;
    if (unmuted) say({{false, sorvani::testing::kLiveAnswerAfterUnmute}});
    co_return;
  }
  sorvani::async::Task<void> disconnect() override {
    timer_.cancel();
    co_return;
  }
  void setTranscriptSink(std::function<void(bool, std::string)> sink) override { sink_ = std::move(sink); }

 private:
  // A moment later, as speech arrives after the connection.
  void say(std::vector<std::pair<bool, std::string>> lines) {
    timer_.once(std::chrono::milliseconds(300), [this, lines = std::move(lines)] {
      for (const auto& [partner, text] : lines)
        if (sink_ && (partner || !muted_)) sink_(partner, text);
    });
  }
  std::function<void(bool, std::string)> sink_;
  sorvani::async::Timer timer_;
  bool muted_ = false;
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
