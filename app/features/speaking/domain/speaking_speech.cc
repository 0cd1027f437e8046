/*
 * Wraps the device's speech recognition and synthesis, picks German locales and voices for them,
 * and keeps a microphone session going across utterances. Calls go from SpeakingSttService through
 * its platform to the recognizer, and final words come back to onFinalTranscript while a
 * transcript buffer keeps them for the stop. The service takes a final result as the end of a run
 * and queues a new start while the shared state's micWanted holds. Its coroutines hold shared
 * pointers and a weak alive token, because the service may be destroyed during a co_await. The
 * built-in recognizer and synthesis refuse to start with SpeakingSpeechUnavailable.
 */
#include "app/features/speaking/domain/speaking_speech.h"

#include <algorithm>
#include <cctype>

#include "app/models/logging/log.h"
#include "app/features/speaking/domain/speaking_models.h"

namespace sorvani::app {

using namespace std::chrono_literals;

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string replaced(std::string s, char from, char to) {
  std::replace(s.begin(), s.end(), from, to);
  return s;
}

bool startsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

std::string valueOr(const SpeakingVoice& v, const char* key) {
  auto it = v.find(key);
  return it == v.end() ? std::string() : it->second;
}

int voicePriority(const SpeakingVoice& v) {
  std::string l = replaced(lower(speakingTrim(valueOr(v, "locale"))), '_', '-');
  if (l == "de-de") return 0;
  if (startsWith(l, "de-de")) return 1;
  if (startsWith(l, "de")) return 2;
  return 99;
}

class MainLoopClock : public SpeakingClock {
 public:
  struct TimerHandle : Handle {
    async::Timer timer;
    void cancel() override { timer.cancel(); }
  };
  std::unique_ptr<Handle> after(std::chrono::milliseconds ms, std::function<void()> fn) override {
    auto h = std::make_unique<TimerHandle>();
    h->timer.once(ms, std::move(fn));
    return h;
  }
};

}  // namespace

// ---- locale and voice functions ----

std::string SpeakingSpeechLocaleUtils::normalizeLocaleId(const std::string& id) {
  return replaced(lower(speakingTrim(id)), '-', '_');
}

// The underscore is part of the test so that a code which merely begins with the same letters,
// such as "den", isn't taken for German.
bool SpeakingSpeechLocaleUtils::isGermanLocaleId(const std::string& id) {
  auto n = normalizeLocaleId(id);
  return n == "de" || startsWith(n, "de_");
}

bool SpeakingSpeechLocaleUtils::hasAnyGermanSttLocale(const std::vector<std::string>& ids) {
  return std::any_of(ids.begin(), ids.end(), isGermanLocaleId);
}

bool SpeakingSpeechLocaleUtils::isSttLocaleInstalled(const std::vector<std::string>& ids) {
  return std::any_of(ids.begin(), ids.end(), [](const std::string& i) { return normalizeLocaleId(i) == "de_de"; });
}

// An exact de_DE wins wherever it stands in the list, then an id that begins with it, then the
// first other German one. From "en-US", "de-AT", "de-CH" the answer is "de-AT". The id is returned
// as listed, not in normalised form.
std::optional<std::string> SpeakingSpeechLocaleUtils::pickPreferredGermanSttLocale(
    const std::vector<std::string>& ids) {
  if (ids.empty()) return std::nullopt;
  for (const auto& i : ids)
    if (normalizeLocaleId(i) == "de_de") return i;
  std::optional<std::string> second;
  for (const auto& i : ids) {
    if (!isGermanLocaleId(i)) continue;
    if (startsWith(normalizeLocaleId(i), "de_de")) return i;
    if (!second) second = i;
  }
  return second;
}

std::optional<SpeakingVoice> SpeakingSpeechLocaleUtils::pickPreferredGermanVoice(
    const std::vector<SpeakingVoice>& voices) {
  std::vector<SpeakingVoice> german;
  for (const auto& v : voices)
    if (isGermanLocaleId(valueOr(v, "locale"))) german.push_back(v);
  if (german.empty()) return std::nullopt;
  // The stable sort keeps the given order among equal ranks, so of "de-AT" and "de-CH" the one
  // listed first is chosen.
  std::stable_sort(german.begin(), german.end(),
                   [](const SpeakingVoice& a, const SpeakingVoice& b) { return voicePriority(a) < voicePriority(b); });
  return german.front();
}

std::string SpeakingSpeechLocaleUtils::formatVoiceLabel(const SpeakingVoice& voice) {
  auto name = speakingTrim(valueOr(voice, "name"));
  auto locale = speakingTrim(valueOr(voice, "locale"));
  if (!name.empty() && !locale.empty()) return name + " (" + locale + ")";
  if (!name.empty()) return name;
  if (!locale.empty()) return locale;
  return "?";
}

bool SpeakingSpeechLocaleUtils::languageListSupportsGerman(const std::vector<std::string>& languages) {
  return std::any_of(languages.begin(), languages.end(), [](const std::string& l) {
    auto n = replaced(lower(speakingTrim(l)), '_', '-');
    return n == "de-de" || startsWith(n, "de-");
  });
}

std::string SpeakingTextPipelineLog::preview(const std::string& text) {
  auto t = speakingTrim(text);
  if (t.empty()) return "(vide)";
  // Counted in characters, not bytes.
  std::size_t chars = 0, i = 0, cut = std::string::npos;
  while (i < t.size()) {
    // cut is the byte offset at which the 121st character starts, so a longer text is cut after
    // exactly 120 characters and not inside a UTF-8 sequence. A text of exactly 120 leaves cut
    // unset and is returned whole.
    if (chars == 120) cut = i;
    unsigned char c = static_cast<unsigned char>(t[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  if (chars > 120 && cut != std::string::npos) return t.substr(0, cut) + "…";
  return t;
}

// ---- clock ----

async::Task<void> SpeakingClock::sleep(std::chrono::milliseconds ms) {
  auto done = std::make_shared<async::Completer<void>>();
  // The handle stays in the coroutine's frame until the wait is over, because with MainLoopClock
  // it owns the running timer.
  auto h = after(ms, [done] { done->complete(); });
  co_await done->wait();
}

std::shared_ptr<SpeakingClock> mainLoopSpeakingClock() { return std::make_shared<MainLoopClock>(); }

// ---- recognizer of this desktop ----

async::Task<bool> UnavailableSpeakingSttRecognizer::initialize(std::function<void(const std::string&)>,
                                                               std::function<void(const std::string&, bool)>) {
  throw SpeakingSpeechUnavailable("no speech recognition service on this device");
  // Not reached, but it makes the function a coroutine, so the exception goes to the task's
  // promise instead of leaving the plain call.
  co_return false;
}
async::Task<std::vector<std::string>> UnavailableSpeakingSttRecognizer::locales() {
  throw SpeakingSpeechUnavailable("no speech recognition service on this device");
  co_return {};
}
async::Task<void> UnavailableSpeakingSttRecognizer::listen(std::string, OnResult) {
  throw SpeakingSpeechUnavailable("no speech recognition service on this device");
  co_return;
}
// Succeeds with nothing to do, so switching the microphone off works even where starting is
// refused.
async::Task<void> UnavailableSpeakingSttRecognizer::stop() { co_return; }

// ---- transcript buffer ----

void SpeakingSttTranscriptBuffer::onResult(const std::string& words, bool final) {
  if (speakingTrim(words).empty()) return;
  lastWords_ = words;
  if (final) {
    lastFinal_ = words;
    if (waiter_) waiter_->complete();
  }
}

async::Task<std::string> SpeakingSttTranscriptBuffer::resolveAfterStop(std::function<async::Task<void>()> stop,
                                                                       SpeakingClock& clock) {
  // The waiter is in place before the stop, so a final result that arrives while the recognizer
  // winds down is not missed.
  auto waiter = std::make_shared<async::Completer<void>>();
  waiter_ = waiter;
  co_await stop();
  // With a final text at hand there is no wait. Otherwise a final result or 1500 ms ends it,
  // whichever comes first, and the last partial words are the fallback: after a partial "ich gehe"
  // and no final, the caller gets "ich gehe" once the time is up.
  if (speakingTrim(lastFinal_).empty()) {
    auto h = clock.after(1500ms, [waiter] { waiter->complete(); });
    co_await waiter->wait();
  }
  auto f = speakingTrim(lastFinal_);
  co_return f.empty() ? speakingTrim(lastWords_) : f;
}

void SpeakingSttTranscriptBuffer::reset() {
  lastFinal_.clear();
  lastWords_.clear();
  waiter_.reset();
}

// ---- device platform ----

DeviceSpeakingSttPlatform::DeviceSpeakingSttPlatform(std::shared_ptr<SpeakingSttRecognizer> recognizer,
                                                     std::shared_ptr<SpeakingClock> clock)
    : recognizer_(recognizer ? std::move(recognizer) : std::make_shared<UnavailableSpeakingSttRecognizer>()),
      clock_(clock ? std::move(clock) : mainLoopSpeakingClock()) {}

async::Task<bool> DeviceSpeakingSttPlatform::initialize(std::function<void(const std::string&)> onStatus) {
  onStatus_ = std::move(onStatus);
  // The handler holds a copy of the callback, not this, so it doesn't depend on the platform still
  // existing. The copied recognizer pointer likewise lasts through the await.
  auto status = onStatus_;
  auto r = recognizer_;
  // Named before the co_await (GCC 12 destroys a lambda made inside the expression twice).
  std::function<void(const std::string&)> onStatus2 = [status](const std::string& s) {
    if (status) status(s);
  };
  std::function<void(const std::string&, bool)> onError = [](const std::string& msg, bool permanent) {
    log::info("speaking", std::string("error permanent=") + (permanent ? "true" : "false") +
                              " msg=" + SpeakingTextPipelineLog::preview(msg));
  };
  co_return co_await r->initialize(std::move(onStatus2), std::move(onError));
}

async::Task<std::vector<std::string>> DeviceSpeakingSttPlatform::listLocaleIds() {
  auto r = recognizer_;
  co_return co_await r->locales();
}

async::Task<void> DeviceSpeakingSttPlatform::startListening(std::string localeId,
                                                            SpeakingSttRecognizer::OnResult onResult) {
  // Clears the words of the previous run, which a later stop could otherwise return as the text of
  // this one.
  buffer_->reset();
  onResult_ = std::move(onResult);
  auto buffer = buffer_;
  auto forward = onResult_;
  auto r = recognizer_;
  SpeakingSttRecognizer::OnResult handler = [buffer, forward](const std::string& words, bool final) {
    buffer->onResult(words, final);
    if (forward) forward(words, final);
  };
  co_await r->listen(localeId, std::move(handler));
}

async::Task<std::string> DeviceSpeakingSttPlatform::stopListening() {
  auto r = recognizer_;
  // resolveAfterStop works on the buffer and a plain clock reference, so this frame has to hold
  // both until it returns.
  auto buffer = buffer_;
  auto clock = clock_;
  std::function<async::Task<void>()> stop = [r]() -> async::Task<void> { co_await r->stop(); };
  co_return co_await buffer->resolveAfterStop(std::move(stop), *clock);
}

async::Task<void> DeviceSpeakingSttPlatform::stopDevice() {
  auto r = recognizer_;
  co_await r->stop();
}

// ---- recognition service ----

SpeakingSttService::SpeakingSttService(std::shared_ptr<SpeakingSttPlatform> platform,
                                       std::shared_ptr<SpeakingClock> clock)
    : clock_(clock ? std::move(clock) : mainLoopSpeakingClock()) {
  platform_ = platform ? std::move(platform) : std::make_shared<DeviceSpeakingSttPlatform>(nullptr, clock_);
}

SpeakingSttService::~SpeakingSttService() { shutdown(); }

// A start sequence that is still suspended shares state_, so clearing micWanted makes it give up
// at its next check even after the service is gone.
void SpeakingSttService::shutdown() {
  state_->micWanted = false;
  if (state_->restart) state_->restart->cancel();
  state_->restart.reset();
  onFinalTranscript = nullptr;
}

async::Task<bool> SpeakingSttService::initialize() {
  std::weak_ptr<int> alive = alive_;
  auto platform = platform_;
  std::function<void(const std::string&)> status = [this, alive](const std::string& s) {
    if (!alive.expired()) onStatus(s);
  };
  bool ok = co_await platform->initialize(std::move(status));
  if (alive.expired()) co_return ok;
  if (ok) {
    auto ids = co_await platform->listLocaleIds();
    if (alive.expired()) co_return ok;
    localeDiagnostics =
        SpeakingSttLocaleDiagnostics{"de_DE", SpeakingSpeechLocaleUtils::isSttLocaleInstalled(ids), ids};
    // If the recognizer lists no German locale, de_DE is requested all the same. A failed
    // initialisation leaves the locale and the diagnostics as they were.
    listeningLocale = SpeakingSpeechLocaleUtils::pickPreferredGermanSttLocale(ids).value_or("de_DE");
  }
  co_return ok;
}

async::Task<void> SpeakingSttService::startSequence(std::shared_ptr<SpeakingSttPlatform> platform,
                                                    std::shared_ptr<SpeakingClock> clock, std::shared_ptr<State> s,
                                                    std::weak_ptr<int> alive, SpeakingSttService* self) {
  if (!s->micWanted || s->engineListening || s->startInProgress) co_return;
  s->startInProgress = true;
  // What is needed from self is read before the first co_await, since self may be destroyed during
  // it. The later steps use the shared pointers, and the handler checks alive for itself.
  std::string locale = self->listeningLocale;
  auto handler = resultHandler(self, alive);
  try {
    co_await platform->stopDevice();
  } catch (...) {
    log::swallowed("speaking", "stopping the recognizer before a run");
  }
  if (!s->micWanted) {
    // Has to be cleared on the way out, or the guard at the top would refuse the next start.
    s->startInProgress = false;
    co_return;
  }
  s->engineListening = false;
  // co_await isn't allowed inside a catch handler, so the failure is noted here and the second try
  // happens after the handler.
  std::string failure;
  bool failed = false;
  try {
    co_await platform->startListening(locale, handler);
    if (s->micWanted) s->engineListening = true;
  } catch (const std::exception& e) {
    failed = true;
    failure = lower(e.what());
  } catch (...) {
    failed = true;
  }
  // Only a complaint that the recognizer is already running earns a second try: stop, pause 150
  // ms, start once more. The text was lower-cased, so "InvalidStateError" matches.
  if (failed && s->micWanted &&
      (failure.find("already started") != std::string::npos ||
       failure.find("invalidstateerror") != std::string::npos)) {
    try {
      co_await platform->stopDevice();
    } catch (...) {
      log::swallowed("speaking", "stopping a recognizer that was already started");
    }
    co_await clock->sleep(150ms);
    if (s->micWanted) {
      try {
        co_await platform->startListening(locale, handler);
        if (s->micWanted) s->engineListening = true;
      } catch (...) {
        log::swallowed("speaking", "starting the recognizer a second time");
      }
    }
  }
  s->startInProgress = false;
}

// Built outside the coroutine: the handler outlives the start sequence's frame.
SpeakingSttRecognizer::OnResult SpeakingSttService::resultHandler(SpeakingSttService* self, std::weak_ptr<int> alive) {
  return [self, alive](const std::string& words, bool final) {
    if (!alive.expired()) self->onResult(words, final);
  };
}

void SpeakingSttService::onResult(const std::string& words, bool final) {
  if (!final) return;
  auto t = speakingTrim(words);
  if (t.empty()) return;
  state_->lastFinal = t;
  if (onFinalTranscript) onFinalTranscript(t);
  // Read after the callback, so a callback that switches the microphone off prevents the restart.
  if (state_->micWanted) {
    state_->engineListening = false;
    queueRestart();
  }
}

void SpeakingSttService::onStatus(const std::string& status) {
  auto s = lower(status);
  if (s == "listening") {
    state_->engineListening = true;
    state_->startInProgress = false;
  } else if (s == "done" || s == "notlistening") {
    // startSequence stops the device before it starts it, and the status of that stop mustn't
    // queue another start.
    if (state_->startInProgress) return;
    state_->engineListening = false;
    if (state_->micWanted) queueRestart();
  }
}

void SpeakingSttService::queueRestart() {
  if (!state_->micWanted) return;
  // A final result and a "done" status can both ask for a restart; cancelling the earlier timer
  // leaves one. With requests at 0 and 100 ms the start comes at 350 ms.
  if (state_->restart) state_->restart->cancel();
  std::weak_ptr<int> alive = alive_;
  auto state = state_;
  state_->restart = clock_->after(250ms, [this, alive, state] {
    if (alive.expired()) return;
    state->restart.reset();
    if (!state->micWanted) return;
    async::spawn(startSequence(platform_, clock_, state, alive, this), "speech restart");
  });
}

// Switching on returns an empty text even if the start failed, since startSequence keeps failures
// to itself. Switching off returns the settled transcript.
async::Task<std::string> SpeakingSttService::setMicEnabled(bool enabled) {
  auto s = state_;
  if (enabled) {
    if (s->micWanted) co_return std::string();
    s->micWanted = true;
    co_await startSequence(platform_, clock_, s, alive_, this);
    co_return std::string();
  }
  if (!s->micWanted && !s->engineListening && !s->startInProgress) co_return std::string();
  // Cleared before the await, so that a status or final result arriving during the stop can't
  // queue a restart.
  s->micWanted = false;
  if (s->restart) s->restart->cancel();
  s->restart.reset();
  std::weak_ptr<int> alive = alive_;
  auto platform = platform_;
  std::string settled = co_await platform->stopListening();
  s->engineListening = false;
  s->startInProgress = false;
  // A text that onResult has already delivered isn't delivered twice: with lastFinal "Guten Tag"
  // and the same settled text there is no second call. alive is tested before the member callback
  // is touched.
  if (!settled.empty() && settled != s->lastFinal.value_or("") && !alive.expired() && onFinalTranscript)
    onFinalTranscript(settled);
  // Forgotten so that the same sentence in the next session isn't taken for a repeat.
  s->lastFinal.reset();
  co_return settled;
}

// A single run outside the micWanted cycle: final results still reach onFinalTranscript, but with
// micWanted false no restart follows.
async::Task<void> SpeakingSttService::startListening() {
  std::weak_ptr<int> alive = alive_;
  auto platform = platform_;
  co_await platform->startListening(listeningLocale, resultHandler(this, alive));
}

async::Task<std::string> SpeakingSttService::stopListening() {
  auto platform = platform_;
  co_return co_await platform->stopListening();
}

// ---- synthesis ----

namespace {
[[noreturn]] void noSynthesis() { throw SpeakingSpeechUnavailable("no speech synthesis service on this device"); }
}  // namespace

async::Task<std::vector<std::string>> DeviceSpeakingTtsPlatform::getLanguages() {
  noSynthesis();
  co_return {};
}
async::Task<std::vector<SpeakingVoice>> DeviceSpeakingTtsPlatform::getVoices() {
  noSynthesis();
  co_return {};
}
async::Task<void> DeviceSpeakingTtsPlatform::setLanguage(std::string) {
  noSynthesis();
  co_return;
}
async::Task<nlohmann::json> DeviceSpeakingTtsPlatform::setVoice(SpeakingVoice) {
  noSynthesis();
  co_return nullptr;
}
async::Task<void> DeviceSpeakingTtsPlatform::speak(std::string) {
  noSynthesis();
  co_return;
}
async::Task<void> DeviceSpeakingTtsPlatform::stop() {
  noSynthesis();
  co_return;
}

// The answer may be of several kinds: false and whole numbers other than 1 mean refused, while
// null and kinds such as text count as accepted.
bool speakingVoiceAccepted(const nlohmann::json& answer) {
  if (answer.is_null()) return true;
  if (answer.is_boolean()) return answer.get<bool>();
  if (answer.is_number_integer() || answer.is_number_unsigned()) return answer.get<long long>() == 1;
  return true;
}

SpeakingTtsService::SpeakingTtsService(std::shared_ptr<SpeakingTtsPlatform> platform)
    : platform_(platform ? std::move(platform) : std::make_shared<DeviceSpeakingTtsPlatform>()) {}

async::Task<SpeakingTtsVoiceDiagnostics> SpeakingTtsService::configureGermanVoice() {
  auto p = platform_;
  (void)co_await p->getLanguages();
  co_await p->setLanguage("de-DE");
  auto voices = co_await p->getVoices();
  auto voice = SpeakingSpeechLocaleUtils::pickPreferredGermanVoice(voices);
  SpeakingTtsVoiceDiagnostics d;
  // Without a German voice setVoice isn't called and the diagnostics keep their defaults, though
  // the language has been requested by then.
  if (voice) {
    auto answer = co_await p->setVoice(*voice);
    d.ok = speakingVoiceAccepted(answer);
    d.name = voice->count("name") ? std::optional<std::string>(voice->at("name")) : std::nullopt;
    d.locale = voice->count("locale") ? std::optional<std::string>(voice->at("locale")) : std::nullopt;
  }
  co_return d;
}

async::Task<void> SpeakingTtsService::initialize() {
  if (initialized_) co_return;
  std::weak_ptr<int> alive = alive_;
  auto d = co_await configureGermanVoice();
  if (alive.expired()) co_return;
  diagnostics_ = d;
  platform_->setStartHandler([this, alive] {
    if (!alive.expired()) speaking_ = true;
  });
  platform_->setCompletionHandler([this, alive] {
    if (!alive.expired()) speaking_ = false;
  });
  // Set last, so a failure in the voice setup leaves it false and the next speak tries again.
  initialized_ = true;
}

async::Task<void> SpeakingTtsService::speak() {
  if (speakingTrim(kTestSentence).empty()) co_return;
  std::weak_ptr<int> alive = alive_;
  co_await initialize();
  if (alive.expired()) co_return;
  auto p = platform_;
  co_await p->speak(kTestSentence);
}

async::Task<void> SpeakingTtsService::stop() {
  auto p = platform_;
  co_await p->stop();
}

}  // namespace sorvani::app
