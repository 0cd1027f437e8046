#pragma once
// The speaking module's German speech recognition, for a screen of another module (the oral
// part of exam day). Each screen takes a service of its own from the factory; the speaking
// module gives the factory (the root adds its override). Without it there is no service and
// the screen takes typed input instead.

#include <functional>
#include <memory>
#include <string>

#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class SpeechToTextService {
 public:
  virtual ~SpeechToTextService() = default;
  // Whether recognition is available; fails where the device has no recognition service.
  virtual async::Task<bool> initialize() = 0;
  // true: continuous listening (gives the empty text); false: stops and gives the text of
  // the stopped run, which also reaches the final-result handler when it is new.
  virtual async::Task<std::string> setMicEnabled(bool enabled) = 0;
  // Receives each final result, trimmed and not empty; an empty function clears it.
  virtual void setFinalTranscriptHandler(std::function<void(const std::string&)> handler) = 0;
};

using SpeechToTextServiceFactory = std::function<std::shared_ptr<SpeechToTextService>()>;

extern const container::Provider<SpeechToTextServiceFactory> speechToTextServiceFactoryProvider;

}  // namespace sorvani::app
