#pragma once
// German speech recognition and synthesis for the microphone and voice test page and the
// oral part of exam day. The device services sit behind platform seams; this desktop
// registers none, so their initialisation fails (and the screens treat that as
// unavailable). The recognition service keeps a run going in continuous mode: a device run
// stops by itself after a pause or a final result and is restarted until the caller turns
// the microphone off.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/foundation/providers/speech_to_text.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/task.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

using SpeakingVoice = std::map<std::string, std::string>;

struct SpeakingSpeechLocaleUtils {
  static std::string normalizeLocaleId(const std::string& id);
  static bool isGermanLocaleId(const std::string& id);
  static bool hasAnyGermanSttLocale(const std::vector<std::string>& ids);
  static bool isSttLocaleInstalled(const std::vector<std::string>& ids);
  static std::optional<std::string> pickPreferredGermanSttLocale(const std::vector<std::string>& ids);
  static std::optional<SpeakingVoice> pickPreferredGermanVoice(const std::vector<SpeakingVoice>& voices);
  static std::string formatVoiceLabel(const SpeakingVoice& voice);
  static bool languageListSupportsGerman(const std::vector<std::string>& languages);
};

struct SpeakingTextPipelineLog {
  static std::string preview(const std::string& text);
};

// Time for the service's timers and waits; tests drive a manual one.
class SpeakingClock {
 public:
  struct Handle {
    virtual ~Handle() = default;
    virtual void cancel() = 0;
  };
  virtual ~SpeakingClock() = default;
  virtual std::unique_ptr<Handle> after(std::chrono::milliseconds ms, std::function<void()> fn) = 0;
  async::Task<void> sleep(std::chrono::milliseconds ms);
};
std::shared_ptr<SpeakingClock> mainLoopSpeakingClock();

// The device recognizer (one per process on a device that has one).
class SpeakingSttRecognizer {
 public:
  using OnResult = std::function<void(const std::string& words, bool final)>;
  virtual ~SpeakingSttRecognizer() = default;
  virtual async::Task<bool> initialize(std::function<void(const std::string&)> onStatus,
                                       std::function<void(const std::string&, bool permanent)> onError) = 0;
  virtual async::Task<std::vector<std::string>> locales() = 0;
  // Dictation, partial results, pause limit 3 s, listening limit 300 s.
  virtual async::Task<void> listen(std::string localeId, OnResult onResult) = 0;
  virtual async::Task<void> stop() = 0;
  virtual bool isAvailable() const = 0;
};

// This desktop has no speech recognition service: initialisation fails.
class UnavailableSpeakingSttRecognizer : public SpeakingSttRecognizer {
 public:
  async::Task<bool> initialize(std::function<void(const std::string&)>,
                               std::function<void(const std::string&, bool)>) override;
  async::Task<std::vector<std::string>> locales() override;
  async::Task<void> listen(std::string, OnResult) override;
  async::Task<void> stop() override;
  bool isAvailable() const override { return false; }
};

struct SpeakingSpeechUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SpeakingSttTranscriptBuffer {
 public:
  void onResult(const std::string& words, bool final);
  // Runs `stop`, then waits up to 1500 ms for a final text when none came yet.
  async::Task<std::string> resolveAfterStop(std::function<async::Task<void>()> stop, SpeakingClock& clock);
  void reset();
  const std::string& lastFinal() const { return lastFinal_; }
  const std::string& lastWords() const { return lastWords_; }

 private:
  std::string lastFinal_;
  std::string lastWords_;
  std::shared_ptr<async::Completer<void>> waiter_;
};

struct SpeakingSttLocaleDiagnostics {
  std::string requestedLocaleId = "de_DE";
  bool isInstalled = false;
  std::vector<std::string> localeIds;
};

class SpeakingSttPlatform {
 public:
  virtual ~SpeakingSttPlatform() = default;
  virtual async::Task<bool> initialize(std::function<void(const std::string&)> onStatus) = 0;
  virtual async::Task<std::vector<std::string>> listLocaleIds() = 0;
  virtual async::Task<void> startListening(std::string localeId, SpeakingSttRecognizer::OnResult onResult) = 0;
  // The settled text of the run.
  virtual async::Task<std::string> stopListening() = 0;
  // Stops the device run without settling anything.
  virtual async::Task<void> stopDevice() = 0;
  virtual bool isAvailable() const = 0;
};

class DeviceSpeakingSttPlatform : public SpeakingSttPlatform {
 public:
  explicit DeviceSpeakingSttPlatform(std::shared_ptr<SpeakingSttRecognizer> recognizer = nullptr,
                                     std::shared_ptr<SpeakingClock> clock = nullptr);
  async::Task<bool> initialize(std::function<void(const std::string&)> onStatus) override;
  async::Task<std::vector<std::string>> listLocaleIds() override;
  async::Task<void> startListening(std::string localeId, SpeakingSttRecognizer::OnResult onResult) override;
  async::Task<std::string> stopListening() override;
  async::Task<void> stopDevice() override;
  bool isAvailable() const override { return recognizer_->isAvailable(); }
  const SpeakingSttTranscriptBuffer& buffer() const { return *buffer_; }

 private:
  std::shared_ptr<SpeakingSttRecognizer> recognizer_;
  std::shared_ptr<SpeakingClock> clock_;
  std::shared_ptr<SpeakingSttTranscriptBuffer> buffer_ = std::make_shared<SpeakingSttTranscriptBuffer>();
  std::function<void(const std::string&)> onStatus_;
  SpeakingSttRecognizer::OnResult onResult_;
};

class SpeakingSttService : public SpeechToTextService {
 public:
  explicit SpeakingSttService(std::shared_ptr<SpeakingSttPlatform> platform = nullptr,
                              std::shared_ptr<SpeakingClock> clock = nullptr);
  ~SpeakingSttService() override;

  async::Task<bool> initialize() override;
  bool isAvailable() const { return platform_->isAvailable(); }
  async::Task<std::string> setMicEnabled(bool enabled) override;
  void setFinalTranscriptHandler(std::function<void(const std::string&)> handler) override {
    onFinalTranscript = std::move(handler);
  }
  async::Task<void> startListening();
  async::Task<std::string> stopListening();
  // Ends continuous mode at once without waiting for the device (page closed, session over).
  void shutdown();

  std::function<void(const std::string&)> onFinalTranscript;
  std::optional<SpeakingSttLocaleDiagnostics> localeDiagnostics;
  std::string listeningLocale = "de_DE";

  bool micWanted() const { return state_->micWanted; }
  bool engineListening() const { return state_->engineListening; }
  bool restartQueued() const { return static_cast<bool>(state_->restart); }

 private:
  struct State {
    bool micWanted = false;
    bool engineListening = false;
    bool startInProgress = false;
    std::unique_ptr<SpeakingClock::Handle> restart;
    std::optional<std::string> lastFinal;
  };
  static async::Task<void> startSequence(std::shared_ptr<SpeakingSttPlatform> platform,
                                         std::shared_ptr<SpeakingClock> clock, std::shared_ptr<State> state,
                                         std::weak_ptr<int> alive, SpeakingSttService* self);
  static SpeakingSttRecognizer::OnResult resultHandler(SpeakingSttService* self, std::weak_ptr<int> alive);
  void onResult(const std::string& words, bool final);
  void onStatus(const std::string& status);
  void queueRestart();

  std::shared_ptr<SpeakingSttPlatform> platform_;
  std::shared_ptr<SpeakingClock> clock_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// ---- synthesis ----

struct SpeakingTtsVoiceDiagnostics {
  bool ok = false;
  std::optional<std::string> name;
  std::optional<std::string> locale;
  bool operator==(const SpeakingTtsVoiceDiagnostics&) const = default;
};

class SpeakingTtsPlatform {
 public:
  virtual ~SpeakingTtsPlatform() = default;
  virtual async::Task<std::vector<std::string>> getLanguages() = 0;
  virtual async::Task<std::vector<SpeakingVoice>> getVoices() = 0;
  virtual async::Task<void> setLanguage(std::string language) = 0;
  virtual async::Task<nlohmann::json> setVoice(SpeakingVoice voice) = 0;
  virtual async::Task<void> speak(std::string text) = 0;
  virtual async::Task<void> stop() = 0;
  virtual void setStartHandler(std::function<void()> action) = 0;
  virtual void setCompletionHandler(std::function<void()> action) = 0;
};

// This desktop has no speech synthesis service: every call fails.
class DeviceSpeakingTtsPlatform : public SpeakingTtsPlatform {
 public:
  async::Task<std::vector<std::string>> getLanguages() override;
  async::Task<std::vector<SpeakingVoice>> getVoices() override;
  async::Task<void> setLanguage(std::string) override;
  async::Task<nlohmann::json> setVoice(SpeakingVoice) override;
  async::Task<void> speak(std::string) override;
  async::Task<void> stop() override;
  void setStartHandler(std::function<void()>) override {}
  void setCompletionHandler(std::function<void()>) override {}
};

// Whether the synthesis service accepted a voice, from its answer to setVoice.
bool speakingVoiceAccepted(const nlohmann::json& answer);

class SpeakingTtsService {
 public:
  static constexpr const char* kTestSentence = "Guten Tag! Ich bin Vessa. Sprechen Sie bitte deutlich.";
  explicit SpeakingTtsService(std::shared_ptr<SpeakingTtsPlatform> platform = nullptr);
  async::Task<void> initialize();
  async::Task<void> speak();
  async::Task<void> stop();
  const std::optional<SpeakingTtsVoiceDiagnostics>& voiceDiagnostics() const { return diagnostics_; }
  bool initialized() const { return initialized_; }
  bool speaking() const { return speaking_; }

 private:
  async::Task<SpeakingTtsVoiceDiagnostics> configureGermanVoice();
  std::shared_ptr<SpeakingTtsPlatform> platform_;
  bool initialized_ = false;
  bool speaking_ = false;
  std::optional<SpeakingTtsVoiceDiagnostics> diagnostics_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace sorvani::app
