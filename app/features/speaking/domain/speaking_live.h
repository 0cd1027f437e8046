#pragma once
// The live conversation with the AI partner: the REST client of its session grant, end and
// topic catalogue, the service that keeps at most one session open, the platform roles
// that carry the audio (refused on this desktop), and the controller the screens drive.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/l10n/app_localizations.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

// Every failure of the live feature that carries a message key.
class SpeakingException : public std::runtime_error {
 public:
  explicit SpeakingException(std::string key)
      : std::runtime_error("SpeakingException(" + key + ")"), messageKey(std::move(key)) {}
  std::string messageKey;
};

// A refusal of the platform; its message is a message key.
struct SpeakingStateError : std::logic_error {
  using std::logic_error::logic_error;
};

inline constexpr const char* kSpeakingWebOnlyKey = "speakingVessaLiveWebOnly";

struct SpeakingLiveSession {
  std::string sessionId;
  std::string token;  // a credential: never printed
  std::string model;
  std::optional<std::string> topicTitle;
  std::optional<std::string> topicDescription;
  bool operator==(const SpeakingLiveSession&) const = default;
  // Names the session without its token.
  std::string toString() const;
};

struct VessaTopic {
  std::string id;
  std::string title;
  std::string positionA;
  std::string positionB;
  std::vector<std::string> followUpQuestions;
  bool operator==(const VessaTopic&) const = default;
};

// Readers of the answers (throw SpeakingException / SpeakingFormatError as the client does).
SpeakingLiveSession speakingLiveSessionFromAnswer(const nlohmann::json& body);
std::vector<VessaTopic> vessaTopicsFromAnswer(const nlohmann::json& body);
// The grant request's body; throws SpeakingException("speakingLiveTokenInvalidResponse")
// unless exactly one of a non-blank topic id and a teil number is given.
nlohmann::ordered_json speakingLiveTokenBody(std::optional<int> teilNumber, std::optional<std::string> topicId);

// The localised text of a message key; none for a key without one.
std::optional<std::string> speakingVessaErrorText(const AppLocalizations& l10n, const std::string& key);

class SpeakingLiveApi {
 public:
  virtual ~SpeakingLiveApi() = default;
  virtual async::Task<SpeakingLiveSession> requestLiveToken(std::optional<int> teilNumber,
                                                            std::optional<std::string> topicId) = 0;
  virtual async::Task<void> endLiveSession(std::string sessionId) = 0;
  virtual async::Task<std::vector<VessaTopic>> listVessaTopics() = 0;
};

class SpeakingLiveApiClient : public SpeakingLiveApi {
 public:
  explicit SpeakingLiveApiClient(std::shared_ptr<http::HttpClient> client) : client_(std::move(client)) {}
  async::Task<SpeakingLiveSession> requestLiveToken(std::optional<int> teilNumber,
                                                    std::optional<std::string> topicId) override;
  async::Task<void> endLiveSession(std::string sessionId) override;
  async::Task<std::vector<VessaTopic>> listVessaTopics() override;

 private:
  std::shared_ptr<http::HttpClient> client_;
};

// The error mapping of the three calls: rethrows `error` as the live feature's error.
[[noreturn]] void rethrowSpeakingLiveError(std::exception_ptr error);

class SpeakingLiveSessionService {
 public:
  explicit SpeakingLiveSessionService(std::shared_ptr<SpeakingLiveApi> api) : api_(std::move(api)) {}
  async::Task<SpeakingLiveSession> start(std::optional<int> teilNumber, std::optional<std::string> topicId);
  async::Task<void> endActive();
  const std::optional<std::string>& activeSessionId() const { return active_; }

 private:
  std::shared_ptr<SpeakingLiveApi> api_;
  std::optional<std::string> active_;
};

// ---- platform roles ----

class SpeakingVessaMicGate {
 public:
  virtual ~SpeakingVessaMicGate() = default;
  virtual async::Task<void> ensureMic() = 0;
};
class SpeakingVessaAudioContextGate {
 public:
  virtual ~SpeakingVessaAudioContextGate() = default;
  virtual async::Task<void> ensureAudioOutput() = 0;
};
class SpeakingVessaLiveConnector {
 public:
  virtual ~SpeakingVessaLiveConnector() = default;
  virtual async::Task<void> connect(SpeakingLiveSession session) = 0;
  virtual async::Task<void> setMicMuted(bool muted) = 0;
  virtual async::Task<void> disconnect() = 0;
  // Where an implementation that carries audio delivers the transcripts of both sides.
  virtual void setTranscriptSink(std::function<void(bool partner, std::string text)> sink) { (void)sink; }
};
class SpeakingVessaLivePlatform : public SpeakingVessaMicGate,
                                  public SpeakingVessaAudioContextGate,
                                  public SpeakingVessaLiveConnector {};

// This desktop has no live audio: every start is refused before any request.
class SpeakingVessaLiveUnsupportedPlatform : public SpeakingVessaLivePlatform {
 public:
  async::Task<void> ensureMic() override;
  async::Task<void> ensureAudioOutput() override;
  async::Task<void> connect(SpeakingLiveSession session) override;
  async::Task<void> setMicMuted(bool muted) override;
  async::Task<void> disconnect() override;
};

std::shared_ptr<SpeakingVessaLivePlatform> createSpeakingVessaLivePlatform();

struct SpeakingVessaThreadMessage {
  std::string id;
  bool partner = false;
  std::string text;
  bool operator==(const SpeakingVessaThreadMessage&) const = default;
};

class SpeakingVessaThreadAccumulator {
 public:
  using IdFactory = std::function<std::string()>;
  explicit SpeakingVessaThreadAccumulator(IdFactory ids = {});
  std::vector<SpeakingVessaThreadMessage> messages() const { return messages_; }
  void clear() { messages_.clear(); }
  void add(bool partner, std::string text);
  std::string userTranscriptForEvaluate() const { return userTranscriptFromMessages(messages_); }
  static std::string userTranscriptFromMessages(const std::vector<SpeakingVessaThreadMessage>& messages);

 private:
  IdFactory ids_;
  std::vector<SpeakingVessaThreadMessage> messages_;
};

// An observable value: listeners hear each replacement.
class SpeakingThreadObservable {
 public:
  using Listener = std::function<void(const std::vector<SpeakingVessaThreadMessage>&)>;
  const std::vector<SpeakingVessaThreadMessage>& value() const { return value_; }
  void set(std::vector<SpeakingVessaThreadMessage> v);
  int addListener(Listener l);
  void removeListener(int id);
  void dispose() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<SpeakingVessaThreadMessage> value_;
  std::map<int, Listener> listeners_;
  int next_ = 1;
};

struct SpeakingVessaPlaybackCursor {};

class SpeakingVessaLiveController {
 public:
  SpeakingVessaLiveController(std::shared_ptr<SpeakingLiveSessionService> sessions,
                              std::shared_ptr<SpeakingVessaMicGate> mic,
                              std::shared_ptr<SpeakingVessaAudioContextGate> audio,
                              std::shared_ptr<SpeakingVessaLiveConnector> connector);
  ~SpeakingVessaLiveController();

  async::Task<SpeakingLiveSession> start(std::optional<int> teilNumber, std::optional<std::string> topicId);
  async::Task<void> stop();
  async::Task<void> setMicEnabled(bool enabled);
  SpeakingThreadObservable& thread() { return thread_; }
  std::string userTranscriptForEvaluate() const { return accumulator_.userTranscriptForEvaluate(); }
  bool active() const { return active_; }
  bool micEnabled() const { return micEnabled_; }
  // A platform that carries audio hands the transcripts of both sides in here.
  void appendMessage(bool partner, std::string text);
  void dispose() { thread_.dispose(); }

 private:
  std::shared_ptr<SpeakingLiveSessionService> sessions_;
  std::shared_ptr<SpeakingVessaMicGate> mic_;
  std::shared_ptr<SpeakingVessaAudioContextGate> audio_;
  std::shared_ptr<SpeakingVessaLiveConnector> connector_;
  SpeakingVessaPlaybackCursor cursor_;
  SpeakingVessaThreadAccumulator accumulator_;
  SpeakingThreadObservable thread_;
  bool active_ = false;
  bool micEnabled_ = true;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace sorvani::app
