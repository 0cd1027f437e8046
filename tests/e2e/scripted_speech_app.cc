// The app with a scripted speech recognizer in place of the device's, which this desktop does
// not have: a test bundle's lib/libapp.so (tests/e2e/CMakeLists.txt). Everything else is the
// shipped app; the recognizer reaches it through the container.
//
// SORVANI_SCRIPTED_SPEECH=silent: the recognizer never answers its initialisation. Otherwise
// it is available with a German locale, and its runs say, in this order: a final
// "Ich wohne in Leipzig.", then only the partial words "und lerne Deutsch" (until stopped),
// then nothing at all.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "app/entry.h"
#include "app/features/speaking/speaking_feature.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/timer.h"
#include "sorvani/channels/textures.h"
#include "sorvani/engine/app_entry.h"

namespace {

using namespace sorvani;
using namespace std::chrono_literals;

class ScriptedRecognizer : public app::SpeakingSttRecognizer {
 public:
  explicit ScriptedRecognizer(bool silent) : silent_(silent) {}

  async::Task<bool> initialize(std::function<void(const std::string&)> onStatus,
                               std::function<void(const std::string&, bool)>) override {
    if (silent_) {
      async::Completer<bool> never;
      co_return co_await never.wait();
    }
    onStatus_ = std::move(onStatus);
    initialized_ = true;
    co_return true;
  }
  async::Task<std::vector<std::string>> locales() override { co_return std::vector<std::string>{"en_US", "de-DE"}; }
  async::Task<void> listen(std::string, OnResult onResult) override {
    const int run = ++runs_;
    if (onStatus_) onStatus_("listening");
    if (run == 1) {
      timer_.once(100ms, [onResult] { onResult("  Ich wohne in Leipzig. ", true); });
    } else if (run == 2) {
      timer_.once(100ms, [onResult] { onResult("und lerne Deutsch", false); });
    }
    co_return;
  }
  async::Task<void> stop() override {
    timer_.cancel();
    co_return;
  }
  bool isAvailable() const override { return initialized_; }

 private:
  bool silent_;
  bool initialized_ = false;
  int runs_ = 0;
  std::function<void(const std::string&)> onStatus_;
  async::Timer timer_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void sorvani_app_main(int argc, const char* const* argv,
                                                                        GtkContainer* root,
                                                                        sorvani::engine::PluginBus* messenger,
                                                                        sorvani::engine::TextureRegistry* textures) {
  sorvani::channels::setDefaultTextureRegistry(textures);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  const bool silent = g_strcmp0(g_getenv("SORVANI_SCRIPTED_SPEECH"), "silent") == 0;
  std::vector<sorvani::container::Override> extra{sorvani::app::speakingSttRecognizerProvider.overrideWithValue(
      std::shared_ptr<sorvani::app::SpeakingSttRecognizer>(std::make_shared<ScriptedRecognizer>(silent)))};
  sorvani::app::runApp(std::move(args), root, messenger, std::move(extra));
}
