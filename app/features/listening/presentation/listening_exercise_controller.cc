/*
 * Runs one listening exercise from the first display of its payload to the stored result.
 * payloadShown starts a countdown, during which exam mode already fetches the recording;
 * afterwards startAfterPrep and, in exam mode, the clock take over. check fetches the key and
 * opens the review, and save then returns the arguments of the result page. The flags started_,
 * busy_, requesting_, playing_ and reviewing_ decide which steps may begin. Waiting timers and
 * coroutines hold a token of alive_ and test it when they resume, because a mode change, the
 * session's end or destruction kills it.
 */
#include "app/features/listening/presentation/listening_exercise_controller.h"

#include "app/models/trimmed_text.h"

#include <algorithm>
#include <cstdio>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/analytics/analytics_service.h"
#include "app/network/nest_api_error.h"
#include "app/network/network_error_l10n.h"
#include "app/network/network_exceptions.h"
#include "app/network/resolve_exam_audio_play_url.h"
#include "app/models/logging/log.h"
#include "app/storage/session/session_end.h"
#include "app/sync/attempt_id.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "app/features/listening/domain/listening_scoring.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/foundation/providers/product_tour.h"
#include "app/foundation/providers/home_providers.h"

namespace sorvani::app {

namespace {

using namespace std::chrono_literals;

// Rethrows the error to sort it by type. A refusal can come as an HTTP error wrapping an
// AuthException with the message key, as an HTTP response whose body carries the business code, or
// as a bare AuthException. No error at all and foreign exceptions are not refusals.
bool isRefusal(const std::exception_ptr& e, const char* messageKey, const char* code) {
  if (!e) return false;
  try {
    std::rethrow_exception(e);
  } catch (const http::HttpError& err) {
    if (auto auth = err.errorAs<AuthException>();
        auth && auth->messageKey() == std::optional<std::string>(messageKey)) {
      return true;
    }
    if (err.response) return NestApiError::businessCode(err.response->data) == std::optional<std::string>(code);
    return false;
  } catch (const AuthException& auth) {
    return auth.messageKey() == std::optional<std::string>(messageKey);
  } catch (...) {
    return false;
  }
}

}  // namespace

// Minutes and plays are settled separately: the payload's value if it is at least 1, then the
// part's, else the default in ListeningExamRules. A payload with 0 minutes and 2 plays, in a part
// of 30 minutes, gives 30 minutes and 2 plays.
ListeningExamRules resolveListeningExamRules(const ListeningExercisePayload& payload, const ExerciseType* part) {
  ListeningExamRules r;
  if (payload.durationMinutes >= 1) r.minutes = payload.durationMinutes;
  else if (part && part->durationMinutes >= 1) r.minutes = part->durationMinutes;
  if (payload.playsAllowed >= 1) r.playsAllowed = payload.playsAllowed;
  else if (part && part->playsAllowed >= 1) r.playsAllowed = part->playsAllowed;
  return r;
}

// Minutes are not carried into hours: 4500 seconds show as 75:00. Negative values show as 00:00.
std::string formatListeningCountdown(int remainingSeconds) {
  int s = std::max(0, remainingSeconds);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", s / 60, s % 60);
  return buf;
}

std::string formatListeningDuration(std::chrono::milliseconds d) {
  // The cast drops fractions of a second, so 125.9 seconds show as 02:05.
  long long s = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(d).count());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", (s / 60) % 60, s % 60);
  return buf;
}

bool listeningTourShowsExerciseStep(const ProductTourState& state) {
  // The range test has to come first, since stepIndex is used as an unsigned index right after it.
  if (!state.active || state.stepIndex < 0 || state.stepIndex >= kProductTourStepCount) return false;
  const auto& step = productTourSteps()[static_cast<std::size_t>(state.stepIndex)];
  return step.step == ProductTourStep::horenExercise && step.routeName == "listeningExercise";
}

bool isListeningNoPlaysLeftError(const std::exception_ptr& e) {
  return isRefusal(e, "examDayNoPlaysLeft", "NO_PLAYS_LEFT");
}
bool isListeningAudioTokenExpiredError(const std::exception_ptr& e) {
  return isRefusal(e, "listeningAudioTokenExpired", "AUDIO_TOKEN_EXPIRED");
}

ListeningExerciseController::ListeningExerciseController(container::Container& container, std::string teilId,
                                                         bool timed, Hooks hooks, engine::PluginBus* messenger)
    : container_(container),
      teilId_(std::move(teilId)),
      timed_(timed),
      hooks_(std::move(hooks)),
      sessionStart_(ListeningClock::now()),
      player_(std::make_unique<ListeningAudioPlayer>(messenger)) {
  // Taken from playerAlive_ and not from alive_: a mode change kills alive_ but goes on using the
  // same player, whose events must still arrive.
  auto token = playerAlive_.token();
  ListeningAudioPlayer::Events ev;
  ev.completed = [this, token] {
    if (!token) return;
    playing_ = false;
    notify();
  };
  ev.duration = [this, token](std::chrono::milliseconds d) {
    if (!token) return;
    duration_ = d;
    notify();
  };
  ev.position = [this, token](std::chrono::milliseconds p) {
    if (!token) return;
    position_ = p;
    notify();
  };
  ev.playing = [this, token] {
    if (token && hooks_.playerPlaying) hooks_.playerPlaying();
  };
  ev.failed = [this, token](std::string) {
    if (!token) return;
    playing_ = false;
    // A cached file the player cannot play goes, so the next play fetches it again.
    if (currentSource_ && currentSource_->kind == ListeningPlayableKind::file) {
      container_.read(listeningAudioCacheProvider)->dropFile(currentSource_->location);
      currentSource_.reset();
      // Both go, because resolveStoredSource would otherwise offer the dropped file again before
      // it looks anywhere else.
      preparedSource_.reset();
    }
    if (hooks_.showError) hooks_.showError(l10n().text("listeningPlayFailed"));
    notify();
  };
  player_->setEvents(std::move(ev));
  sessionEnd_ = onSessionEnded(container_, [this] { endSession(); });
  tour_ = container_.listen(
      productTourCoordinatorProvider,
      [this](const ProductTourState* previous, const ProductTourState& next) { onTourChanged(previous, next); });
}

bool ListeningExerciseController::tourShowsThisStep() const {
  return listeningTourShowsExerciseStep(container_.read(productTourCoordinatorProvider));
}

bool ListeningExerciseController::playbackAllowed() const { return !tourEndedHere_ && !tourShowsThisStep(); }

// Acts when the tour starts or ends, or when it enters or leaves this page's step. Moves between
// other steps leave the exercise untouched.
void ListeningExerciseController::onTourChanged(const ProductTourState* previous, const ProductTourState& next) {
  if (sessionEnded_) return;
  const bool shownBefore = previous && listeningTourShowsExerciseStep(*previous);
  const bool shownNow = listeningTourShowsExerciseStep(next);
  const bool wasActive = previous && previous->active;
  // Set before the reset, which does not clear it. From then on payloadShown starts no countdown
  // and playbackAllowed stays false, so the page the tour ended on does not turn into a real
  // exercise by itself.
  if (wasActive && shownBefore && !next.active) tourEndedHere_ = true;
  if (wasActive != next.active || shownBefore != shownNow) resetExerciseSessionForModeChange();
}

void ListeningExerciseController::resetExerciseSessionForModeChange() {
  // What was under way (a grant, a prefetch, a check) belongs to the other mode.
  alive_.kill();
  prepTimer_.cancel();
  examTimer_.cancel();
  // Works after the kill above because the stop runs under a token of playerAlive_.
  stopPlayer();
  started_ = prepScheduled_ = reviewing_ = busy_ = requesting_ = false;
  examTimerScheduled_ = examTimerStarted_ = false;
  prepCount_ = 3;
  examMinutes_ = remainingSeconds_ = 0;
  payload_.reset();
  prefetch_.reset();
  grant_.reset();
  preparedSource_.reset();
  currentSource_.reset();
  grantAudioId_.clear();
  issuedAddress_.clear();
  noPlaysLeft_ = false;
  usedPlays_ = 0;
  duration_ = position_ = std::chrono::milliseconds(0);
  answers_.clear();
  answerKey_ = {};
  sessionStart_ = now();
  // The reload comes after the state is cleared, so a payload of the new mode meets a controller
  // that has not started yet.
  container_.invalidate(listeningExerciseTypesProvider);
  container_.invalidate(listeningExerciseProvider(teilId_));
  container_.invalidate(listeningExerciseSessionProvider(teilId_));
  notify();
}

void ListeningExerciseController::startExerciseImmediatelyForTour() {
  if (started_ || reviewing_ || !payload_) return;
  started_ = true;
  sessionStart_ = now();
  seedTourMockAnswers();
}

// Gives each question that has an id a "+" as answer and as key, so the sample counts as fully
// right.
void ListeningExerciseController::seedTourMockAnswers() {
  if (!payload_) return;
  ListeningAnswers key;
  for (const auto& q : payload_->questions) {
    if (q.id.empty()) continue;
    answers_[q.id] = "+";
    key[q.id] = "+";
  }
  answerKey_ = std::move(key);
  notify();
}

namespace {

// Stops the player on its own turn of the loop; a failure to stop only gets logged.
void spawnStop(ListeningAudioPlayer* player, async::LivenessToken alive, const char* what) {
  // The lambda captures nothing: player, token and label are parameters and so are copied into the
  // coroutine frame. Captures would live in the temporary closure, which is gone once this
  // statement ends while the coroutine may still be waiting.
  async::spawn(
      [](ListeningAudioPlayer* p, async::LivenessToken t, const char* what) -> async::Task<void> {
        try {
          if (t) co_await p->stop();
        } catch (...) {
          log::swallowed("listening", what);
        }
      }(player, std::move(alive), what),
      "listening stop");
}

}  // namespace

void ListeningExerciseController::stopPlayer() {
  if (!playing_) return;
  // Cleared at once and not when the player has stopped, so a second call does not send another
  // stop.
  playing_ = false;
  spawnStop(player_.get(), playerAlive_.token(), "stopping the recording");
}

// Ends the exercise for good: sessionEnded_ is not taken back here or by a mode change, and a
// repeated call does nothing. Both kinds of token die, which silences the player's events as well
// as waiting work.
void ListeningExerciseController::endSession() {
  if (sessionEnded_) return;
  sessionEnded_ = true;
  alive_.kill();
  playerAlive_.kill();
  prepTimer_.cancel();
  examTimer_.cancel();
  const bool wasPlaying = playing_;
  playing_ = requesting_ = busy_ = false;
  // The earlier tokens are dead by now, so the stop gets one taken after the kill; the
  // destructor's kill still reaches it.
  if (wasPlaying) spawnStop(player_.get(), alive_.token(), "stopping the recording at the end of the session");
  notify();
}

ListeningExerciseController::~ListeningExerciseController() {
  tour_.cancel();
  // Tokens die before the members do, so that a resuming coroutine or timer that tests its token
  // does not touch the player or the hooks.
  alive_.kill();
  playerAlive_.kill();
  prepTimer_.cancel();
  examTimer_.cancel();
}

const AppLocalizations& ListeningExerciseController::l10n() const {
  // Without a hook the German texts are used.
  return hooks_.l10n ? hooks_.l10n() : lookupAppLocalizations("de");
}

void ListeningExerciseController::notify() {
  if (hooks_.changed) hooks_.changed();
}

// The result points into the container's current value, so use it at once and do not keep it
// across a wait or a reload. It is null while the list has no value or does not contain this part.
const ExerciseType* ListeningExerciseController::partRecord() const {
  const auto& v = container_.read(listeningExerciseTypesProvider);
  if (!v.valueOrNull()) return nullptr;
  for (const auto& t : v.valueOrNull()->types) {
    if (t.id == teilId_) return &t;
  }
  return nullptr;
}

std::string ListeningExerciseController::headerTitle() const {
  int part = 1;
  try {
    std::size_t used = 0;
    int n = std::stoi(teilId_, &used);
    // std::stoi stops at the first character that is no digit, so "3a" would read as 3. Comparing
    // the used length with the whole text leaves such an id at part 1.
    if (used == teilId_.size()) part = n;
  } catch (const std::exception&) {
    // The route gives the part as a number; anything else is shown as part 1.
    log::debug("listening", "part \"" + teilId_ + "\" is not a whole number, shown as part 1");
  }
  return "Hören · Teil " + std::to_string(part) + " · " +
         l10n().text(timed_ ? "listeningModeExam" : "listeningModeTraining");
}

// In exam mode the time comes from the clock on screen: 30 minutes with 1500 seconds left make 300
// seconds. Otherwise it is the time since sessionStart_, held between 0 and one day, so a clock
// that was set back gives no negative duration.
int ListeningExerciseController::sessionDurationSeconds() const {
  int minutes = examMinutes_ >= 1 ? examMinutes_ : 10;
  if (timed_ && examTimerStarted_ && remainingSeconds_ >= 0) {
    int total = minutes * 60;
    return std::clamp(total - remainingSeconds_, 0, total);
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now() - sessionStart_).count();
  return static_cast<int>(std::clamp<long long>(elapsed, 0, 86400));
}

void ListeningExerciseController::setPayload(const ListeningExercisePayload& payload) {
  payload_ = payload;
  examMinutes_ = resolveListeningExamRules(payload, partRecord()).minutes;
}

// May be called again for the same exercise; the flags let the countdown start once. The payload
// is taken over even where nothing is started any more.
void ListeningExerciseController::payloadShown(const ListeningExercisePayload& payload) {
  setPayload(payload);
  if (sessionEnded_ || tourEndedHere_) return;
  auto token = alive_.token();
  // The tour's step starts at once with its sample answers: no countdown.
  if (tourShowsThisStep()) {
    if (started_ || reviewing_) return;
    // Runs on a later turn of the loop, and by then the tour may have moved on, hence the second
    // look at its step.
    prepTimer_.once(0ms, [this, token] {
      if (token && tourShowsThisStep()) startExerciseImmediatelyForTour();
    });
    return;
  }
  if (prepScheduled_ || reviewing_ || started_) return;
  // Set before the timer fires, so another call in between does not schedule a second countdown.
  prepScheduled_ = true;
  prepTimer_.once(0ms, [this, token] {
    if (token) startPrepCountdown();
  });
}

void ListeningExerciseController::startPrepCountdown() {
  if (started_ || reviewing_) return;
  prepCount_ = 3;
  notify();
  prepTimer_.cancel();
  auto token = alive_.token();
  if (timed_) {
    prefetch_ = std::make_shared<async::Completer<std::optional<ListeningPlayableSource>>>();
    // The coroutine owns a share of the completer, so a mode change can reset prefetch_ while the
    // fetch is still running.
    auto done = prefetch_;
    async::spawn(
        [](ListeningExerciseController* self, async::LivenessToken token,
           std::shared_ptr<async::Completer<std::optional<ListeningPlayableSource>>> done) -> async::Task<void> {
          auto source = co_await self->prefetchExamAudioDuringCountdown();
          (void)token;
          // An empty source completes it too. A waiter in resolveStoredSource then goes on and the
          // recording is requested in the ordinary way.
          done->complete(source);
        }(this, token, done),
        "listening prefetch");
  }
  // Shows 3, then 2 after one second and 1 after two; the third tick finds 1 and starts the
  // exercise.
  prepTimer_.periodic(1s, [this, token] {
    if (!token) return;
    if (prepCount_ > 1) {
      --prepCount_;
      notify();
      return;
    }
    prepTimer_.cancel();
    started_ = true;
    // Moved to the end of the countdown so that the waiting seconds do not count as working time.
    sessionStart_ = now();
    notify();
    if (hooks_.countdownEnded) hooks_.countdownEnded();
    if (timed_ && !examTimerScheduled_) {
      examTimerScheduled_ = true;
      examTimer_.once(0ms, [this, token] {
        if (token) startExamTimerIfNeeded();
      });
    }
    async::spawn(startAfterPrep(), "listening start");
  });
}

// examTimerStarted_ keeps the clock from starting twice. sessionDurationSeconds also reads it to
// know that remainingSeconds_ means something.
void ListeningExerciseController::startExamTimerIfNeeded() {
  if (!timed_ || examTimerStarted_) return;
  int minutes =
      payload_ ? resolveListeningExamRules(*payload_, partRecord()).minutes : (examMinutes_ >= 1 ? examMinutes_ : 10);
  int total = minutes * 60;
  if (total <= 0) return;
  examMinutes_ = minutes;
  examTimerStarted_ = true;
  remainingSeconds_ = total;
  notify();
  auto token = alive_.token();
  // With 30 minutes it counts from 1800; the tick that reaches 0 stops the timer first, so the
  // time-up check is started once.
  examTimer_.periodic(1s, [this, token] {
    if (!token) return;
    --remainingSeconds_;
    notify();
    if (remainingSeconds_ < 1) {
      examTimer_.cancel();
      onTimerFinished();
    }
  });
}

void ListeningExerciseController::onTimerFinished() {
  // Without an exercise there is nothing to hand in, and an open review has been handed in
  // already. A check still under way is turned back by busy_ inside check.
  if (!payload_ || reviewing_) return;
  async::spawn(check(), "listening time-up check");
}

void ListeningExerciseController::setAnswer(const std::string& questionId, const std::string& optionId) {
  // The answers stand still while they are being checked, and after.
  if (reviewing_ || busy_) return;
  answers_[questionId] = optionId;
  notify();
}

// One button with two meanings: the first successful press opens the review and yields nothing,
// the press in the review saves and returns the result arguments.
async::Task<std::optional<ListeningResultArgs>> ListeningExerciseController::onActionPressed() {
  if (reviewing_) co_return co_await save();
  co_await check();
  co_return std::nullopt;
}

async::Task<void> ListeningExerciseController::check() {
  if (reviewing_ || busy_ || !payload_ || sessionEnded_) co_return;
  // The tour's sample exercise is reviewed on the device: every answer counts as right, and
  // nothing is sent, stored or counted.
  if (container_.read(isProductTourActiveProvider)) {
    examTimer_.cancel();
    if (answers_.empty()) seedTourMockAnswers();
    ListeningAnswers key;
    for (const auto& q : payload_->questions) {
      if (q.id.empty()) continue;
      auto a = answers_.find(q.id);
      // Whatever was chosen becomes the key, and an unanswered question gets "+" in the key alone.
      key[q.id] = a != answers_.end() ? a->second : "+";
    }
    answerKey_ = std::move(key);
    reviewing_ = true;
    stopPlayer();
    notify();
    co_return;
  }
  auto token = alive_.token();
  busy_ = true;
  notify();
  // Copies, because a mode change may clear answers_ and payload_ while the request is on its way.
  // Grading and storing must use exactly what was sent.
  const ListeningAnswers sent = answers_;
  const ListeningExercisePayload payload = *payload_;
  std::exception_ptr failure;
  try {
    // Every press is a submission of its own: one that failed on the network is already
    // queued under its id, and a repeat must not be mistaken for it.
    attemptId_ = newAttemptId();
    auto* c = &container_;
    int modelltest = co_await c->future(activeTrainingModelltestNumberProvider);
    // Leaving without clearing busy_ is right: a mode change and the session's end reset it
    // themselves, and by now it may belong to a new run.
    if (!token) co_return;
    auto service = c->read(listeningServiceProvider);
    ListeningAnswerKeyRequest req;
    req.answers = sent;
    req.attemptId = *attemptId_;
    req.contentRevision = payload.contentRevision;
    req.durationSeconds = sessionDurationSeconds();
    req.modelltestNumber = modelltest;
    req.timed = timed_;
    req.type = teilId_;
    ListeningSubmitResult result = co_await service->fetchAnswerKey(std::move(req));
    if (!token) co_return;
    // An id in the answer replaces the local one, so the attempt is stored, and saved again from
    // the review, under that id.
    if (result.attemptId && !result.attemptId->empty()) attemptId_ = *result.attemptId;
    const int total = static_cast<int>(payload.questions.size());
    const int count = listeningCorrectCount(result.answerKey, sent, &payload.questions);
    // A score in the answer takes precedence. Without one, 7 right of 10 questions gives 70.
    const int score = result.score.value_or(listeningScorePercent(count, total));
    ListeningSubmitPayload save;
    save.attemptId = *attemptId_;
    save.type = teilId_;
    save.score = score;
    save.remark = listeningSyntheticScoreRemark(l10n(), count, total);
    save.completedAt = listeningIsoUtc(now());
    save.durationSeconds = sessionDurationSeconds();
    save.answers = sent;
    save.answerKey = result.answerKey;
    save.correctCount = count;
    save.totalQuestions = total;
    save.timed = timed_;
    co_await service->saveAttempt(std::move(save));
    c->invalidate(listeningAttemptsProvider(teilId_));
    if (!token) co_return;
    // Reached when both the key and the storing came through. After a failure the exercise stays
    // open: a running clock goes on, and the answers can be changed and checked again.
    examTimer_.cancel();
    answerKey_ = result.answerKey;
    reviewing_ = true;
    // The review stops a playing recording.
    playing_ = false;
    async::spawn(
        [](ListeningAudioPlayer* p, async::LivenessToken t) -> async::Task<void> {
          try {
            if (t) co_await p->stop();
          } catch (...) {
            log::swallowed("listening", "stopping the recording for the review");
          }
        }(player_.get(), token),
        "listening stop for review");
    notify();
  } catch (...) {
    // Only kept here, so that the token is tested before the hooks are used to report it.
    failure = std::current_exception();
  }
  if (!token) co_return;
  if (failure && hooks_.showError) hooks_.showError(networkErrorToL10n(failure, l10n()));
  busy_ = false;
  notify();
}

async::Task<std::optional<ListeningResultArgs>> ListeningExerciseController::save() {
  if (container_.read(isProductTourActiveProvider)) co_return std::nullopt;
  // answerKey_ is filled by a successful check, so without one there is nothing to save.
  if (busy_ || answerKey_.empty() || !payload_) co_return std::nullopt;
  auto token = alive_.token();
  const auto payload = *payload_;
  const int total = static_cast<int>(payload.questions.size());
  const int count = listeningCorrectCount(answerKey_, answers_, &payload.questions);
  const int score = listeningScorePercent(count, total);
  const std::string remark = listeningSyntheticScoreRemark(l10n(), count, total);
  // Normally the id from the check is still there, and the attempt is stored under it again and
  // not as a second one.
  if (!attemptId_) attemptId_ = newAttemptId();
  busy_ = true;
  notify();
  std::optional<ListeningResultArgs> out;
  std::exception_ptr failure;
  try {
    auto* c = &container_;
    auto service = c->read(listeningServiceProvider);
    ListeningSubmitPayload s;
    s.attemptId = *attemptId_;
    s.type = teilId_;
    s.score = score;
    s.remark = remark;
    s.completedAt = listeningIsoUtc(now());
    s.durationSeconds = sessionDurationSeconds();
    s.answers = answers_;
    s.answerKey = answerKey_;
    s.correctCount = count;
    s.totalQuestions = total;
    s.timed = timed_;
    co_await service->saveAttempt(std::move(s));
    c->invalidate(listeningAttemptsProvider(teilId_));
    c->invalidate(listeningExerciseTypesProvider);
    c->invalidate(homeDataProvider);
    auto analytics = c->read(analyticsServiceProvider);
    // Started without waiting for it, so the result page is not held up by the report.
    async::spawn(analytics->logExerciseCompleted(c->read(isProductTourForAnalyticsProvider), AnalyticsModule::listening,
                                                 c->read(analyticsSessionTypeProvider), timed_, score),
                 "listening analytics");
    if (!token) co_return std::nullopt;
    ListeningResultArgs args;
    args.type = teilId_;
    args.timed = timed_;
    args.score = score;
    args.correctCount = count;
    args.totalQuestions = total;
    args.durationSeconds = sessionDurationSeconds();
    args.remark = remark;
    args.questions = payload.questions;
    args.answers = answers_;
    args.answerKey = answerKey_;
    args.attemptId = *attemptId_;
    // Set as the last step: a failure on the way leaves it empty, and the caller gets a message
    // and no result page.
    out = std::move(args);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!token) co_return std::nullopt;
  if (failure && hooks_.showError) hooks_.showError(networkErrorToL10n(failure, l10n()));
  busy_ = false;
  notify();
  co_return out;
}

// ---------------------------------------------------------------------------------------
// Audio.

async::Task<ListeningAudioPlay> ListeningExerciseController::requestPlayOnce(std::string audioId, bool forceRefresh) {
  audioId = trimmed(audioId);
  // A grant in hand is used again while it fits this recording, has an address and has not
  // expired, which spares a further request. forceRefresh skips this for an address whose token
  // was refused.
  if (!forceRefresh && grant_ && grant_->audioId == audioId && !trimmed(grant_->url).empty() &&
      !grant_->isExpired(now())) {
    co_return *grant_;
  }
  // A refusal already known for this recording is raised without a request, in a form that
  // isListeningNoPlaysLeftError recognises, so callers handle both alike.
  if (noPlaysLeft_ && grantAudioId_ == audioId) throw AuthException("", std::string("examDayNoPlaysLeft"));
  auto token = alive_.token();
  auto service = container_.read(listeningServiceProvider);
  ++grantRequests_;
  try {
    auto grant = co_await service->playAudio(audioId);
    // The caller gets the grant in either case, but after a mode change or the session's end it is
    // not written into the controller's state.
    if (token) {
      grant_ = grant;
      grantAudioId_ = audioId;
      notify();
    }
    co_return grant;
  } catch (...) {
    auto e = std::current_exception();
    if (token && isListeningNoPlaysLeftError(e)) {
      // Kept with the refusal, so that it blocks new requests for this recording and not for
      // another one.
      grantAudioId_ = audioId;
      noPlaysLeft_ = true;
      notify();
    }
    throw;
  }
}

// Tries the cheapest way first: a stored recording, then a grant whose audio goes into the cache,
// then one more grant if the token had expired. If no plays are left, the cache is asked once
// more. Other failures yield none and no message, since the start after the countdown can still
// ask for the recording itself.
async::Task<std::optional<ListeningPlayableSource>> ListeningExerciseController::prefetchExamAudioDuringCountdown() {
  if (!payload_ || !playbackAllowed()) co_return std::nullopt;
  const std::string audioId = trimmed(payload_->audioId);
  const std::string revision = payload_->contentRevision;
  if (audioId.empty()) co_return std::nullopt;
  auto token = alive_.token();
  auto cache = container_.read(listeningAudioCacheProvider);
  if (auto stored = co_await cache->readStoredGrantedPlay(audioId, revision)) {
    if (!token) co_return std::nullopt;
    std::optional<ListeningAudioPlay> grant;
    // A grant for another recording must not vouch for this one, so it is left out of the replay
    // test.
    if (grant_ && grant_->audioId == audioId) grant = grant_;
    if (listeningSourceAllowsReplayWithoutReissue(grant, *stored, now())) {
      preparedSource_ = stored;
      notify();
      co_return stored;
    }
  }
  if (!token || (noPlaysLeft_ && grantAudioId_ == audioId)) co_return std::nullopt;
  std::exception_ptr first;
  try {
    auto grant = co_await requestPlayOnce(audioId);
    auto source = co_await cache->storeGrantedPlay(audioId, revision, grant.url);
    if (!token) co_return std::nullopt;
    preparedSource_ = source;
    notify();
    co_return source;
  } catch (...) {
    // The error is stored because co_await is not allowed inside a catch handler, and the steps
    // below have to wait.
    first = std::current_exception();
  }
  if (!token) co_return std::nullopt;
  if (isListeningAudioTokenExpiredError(first)) {
    try {
      grant_.reset();
      auto grant = co_await requestPlayOnce(audioId, true);
      auto source = co_await cache->storeGrantedPlay(audioId, revision, grant.url);
      if (!token) co_return std::nullopt;
      preparedSource_ = source;
      notify();
      co_return source;
    } catch (...) {
      co_return std::nullopt;
    }
  }
  if (isListeningNoPlaysLeftError(first)) {
    if (auto stored = co_await cache->readStoredGrantedPlay(audioId, revision)) {
      if (!token) co_return std::nullopt;
      preparedSource_ = stored;
      notify();
      co_return stored;
    }
  }
  co_return std::nullopt;
}

// Takes over what it is given; an absent grant or source and a blank address leave the present
// state as it is.
void ListeningExerciseController::hydrate(const std::optional<ListeningAudioPlay>& grant,
                                          const std::optional<ListeningPlayableSource>& source) {
  if (grant) {
    syncUsedPlays(*grant);
    if (auto u = trimmed(grant->url); !u.empty()) issuedAddress_ = u;
  }
  if (source) currentSource_ = source;
}

void ListeningExerciseController::syncUsedPlays(const ListeningAudioPlay& grant) {
  // With 2 plays allowed and 1 remaining, 1 is used. The clamp covers a grant that reports more
  // remaining plays than the rules allow.
  usedPlays_ = std::clamp(playsAllowed() - grant.playsRemaining, 0, playsAllowed());
}

int ListeningExerciseController::playsAllowed() const {
  return payload_ ? resolveListeningExamRules(*payload_, partRecord()).playsAllowed : 2;
}

int ListeningExerciseController::playsLeft() const { return std::clamp(playsAllowed() - usedPlays_, 0, 99); }

bool ListeningExerciseController::hasSource() const { return currentSource_ || !trimmed(issuedAddress_).empty(); }

double ListeningExerciseController::progress() const {
  // Also guards the division while the player has not reported a length. At 30 of 120 seconds the
  // result is 0.25.
  if (!playing_ || duration_.count() < 1) return 0;
  return static_cast<double>(position_.count()) / static_cast<double>(duration_.count());
}

std::string ListeningExerciseController::positionLabel() const {
  return playing_ ? formatListeningDuration(position_) : "00:00";
}
std::string ListeningExerciseController::durationLabel() const {
  return playing_ ? formatListeningDuration(duration_) : "00:00";
}

// Looks for something playable without asking for a new play: the current source, the prepared
// one, a prefetch still running and, in exam mode, the cache. Whether the source may still be
// played is left to the caller.
async::Task<std::optional<ListeningPlayableSource>> ListeningExerciseController::resolveStoredSource() {
  if (currentSource_) co_return currentSource_;
  if (preparedSource_) {
    hydrate(grant_, preparedSource_);
    co_return preparedSource_;
  }
  auto token = alive_.token();
  if (prefetch_ && !prefetch_->isCompleted()) {
    // While this is set playButtonAction offers nothing, so a press cannot start a second request
    // beside the prefetch.
    requesting_ = true;
    notify();
    // The local share keeps the completer alive while waiting, even if a mode change resets
    // prefetch_.
    auto pending = prefetch_;
    auto source = co_await pending->wait();
    if (!token) co_return std::nullopt;
    requesting_ = false;
    notify();
    if (source) {
      hydrate(grant_, source);
      co_return source;
    }
  }
  if (timed_ && payload_) {
    try {
      auto cache = container_.read(listeningAudioCacheProvider);
      auto stored = co_await cache->readStoredGrantedPlay(payload_->audioId, payload_->contentRevision);
      if (!token) co_return std::nullopt;
      if (stored) {
        currentSource_ = stored;
        co_return stored;
      }
    } catch (...) {
      log::swallowed("listening", "reading the stored play grant (a new one is asked for)");
    }
  }
  co_return std::nullopt;
}

// Follows the countdown. In exam mode the recording starts by itself; in training a source that is
// found is only made ready, and the learner presses play.
async::Task<void> ListeningExerciseController::startAfterPrep() {
  if (reviewing_ || requesting_ || playing_ || !playbackAllowed()) co_return;
  auto token = alive_.token();
  auto source = co_await resolveStoredSource();
  if (!token) co_return;
  const std::string audioId = payload_ ? trimmed(payload_->audioId) : std::string();
  if (source) {
    std::optional<ListeningAudioPlay> grant = grant_;
    if (grant && grant->audioId != audioId) grant.reset();
    if (listeningSourceAllowsReplayWithoutReissue(grant, *source, now())) {
      if (timed_) {
        co_await playStoredSource(*source);
      } else {
        currentSource_ = source;
        notify();
      }
      co_return;
    }
  }
  if (noPlaysLeft_) {
    // Brings the counter in line with the refusal, so playsLeft gives 0.
    usedPlays_ = playsAllowed();
    notify();
    if (hooks_.showInfo) hooks_.showInfo(l10n().text("listeningAlreadyPlayed"));
    co_return;
  }
  if (timed_) co_await requestAndPlay();
}

// Serves the play button and the start of an exam. It replays a valid source if there is one, then
// an address already issued under a valid grant, and asks for a new grant last. Blank audio ids
// and calls during a request, playback or the review end at once.
async::Task<void> ListeningExerciseController::requestAndPlay() {
  const std::string audioId = payload_ ? trimmed(payload_->audioId) : std::string();
  if (reviewing_ || requesting_ || playing_ || audioId.empty() || sessionEnded_ || !playbackAllowed()) co_return;
  auto token = alive_.token();
  auto source = co_await resolveStoredSource();
  if (!token) co_return;
  std::optional<ListeningAudioPlay> grant = grant_;
  if (source) {
    if (grant && grant->audioId != audioId) grant.reset();
    if (listeningSourceAllowsReplayWithoutReissue(grant, *source, now())) {
      co_await playStoredSource(*source);
      co_return;
    }
    // Its grant no longer holds, so the address is forgotten; otherwise resolveStoredSource would
    // return the same one on the next press.
    if (source->kind == ListeningPlayableKind::url) {
      currentSource_.reset();
      issuedAddress_.clear();
    }
  }
  if (!trimmed(issuedAddress_).empty() && grant_ && grant_->audioId == audioId && !grant_->isExpired(now())) {
    co_await playIssuedUrl(issuedAddress_);
    co_return;
  }
  if (noPlaysLeft_) {
    usedPlays_ = playsAllowed();
    if (hooks_.showInfo) hooks_.showInfo(l10n().text("listeningAlreadyPlayed"));
    notify();
    co_return;
  }
  requesting_ = true;
  notify();
  std::exception_ptr failure;
  try {
    auto g = co_await requestPlayOnce(audioId);
    if (!token) co_return;
    syncUsedPlays(g);
    // Cleared before playback, because playIssuedUrl returns only when the player's play call has
    // finished and the button would stay without an action until then.
    requesting_ = false;
    notify();
    co_await playIssuedUrl(g.url);
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!token) co_return;
  // An expired token gets exactly one further try with a forced new grant; if that fails too, its
  // error is the one reported below.
  if (isListeningAudioTokenExpiredError(failure)) {
    try {
      auto g = co_await requestPlayOnce(audioId, true);
      if (!token) co_return;
      syncUsedPlays(g);
      requesting_ = false;
      notify();
      co_await playIssuedUrl(g.url);
      co_return;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!token) co_return;
  }
  if (isListeningNoPlaysLeftError(failure)) {
    usedPlays_ = playsAllowed();
    if (hooks_.showInfo) hooks_.showInfo(l10n().text("listeningAlreadyPlayed"));
  } else if (hooks_.showError) {
    hooks_.showError(networkErrorToL10n(failure, l10n()));
  }
  requesting_ = false;
  playing_ = false;
  notify();
}

async::Task<void> ListeningExerciseController::playIssuedUrl(std::string address) {
  address = trimmed(address);
  if (address.empty()) co_return;
  // Only https, or http on the API's own origin, reaches the player.
  if (!isPlayableGrantAddress(address)) {
    if (hooks_.showError) hooks_.showError(l10n().text("listeningPlayFailed"));
    co_return;
  }
  // A named source: a braced temporary inside the co_await expression is destroyed twice by GCC 12.
  ListeningPlayableSource source;
  source.kind = ListeningPlayableKind::url;
  source.location = address;
  source.mimeType = listeningMimeTypeHintForUrl(address);
  co_await playStoredSource(std::move(source));
}

async::Task<void> ListeningExerciseController::playStoredSource(ListeningPlayableSource source) {
  auto token = alive_.token();
  currentSource_ = source;
  if (source.kind == ListeningPlayableKind::url && !source.location.empty()) issuedAddress_ = source.location;
  // Set before the wait, so the page shows the playback at once and a second start is turned away.
  playing_ = true;
  position_ = duration_ = std::chrono::milliseconds(0);
  notify();
  try {
    co_await player_->play(source);
  } catch (...) {
    // The failure ends here and is not rethrown; requestAndPlay would otherwise take a playback
    // error for a failed grant request and report it as one.
    if (!token) co_return;
    playing_ = false;
    if (source.kind == ListeningPlayableKind::file) {
      container_.read(listeningAudioCacheProvider)->dropFile(source.location);
      currentSource_.reset();
      preparedSource_.reset();
      if (hooks_.showError) hooks_.showError(l10n().text("listeningPlayFailed"));
    }
    notify();
  }
}

void ListeningExerciseController::pausePlayback() {
  // An exam recording runs through: the pause is refused here, and playButtonAction does not offer
  // it either.
  if (timed_ || !playing_) return;
  async::spawn(
      [](ListeningAudioPlayer* p, async::LivenessToken t) -> async::Task<void> {
        try {
          if (t) co_await p->pause();
        } catch (...) {
          log::swallowed("listening", "pausing the recording");
        }
      }(player_.get(), alive_.token()),
      "listening pause");
  playing_ = false;
  notify();
}

// No value means the button has nothing to do. A known source keeps it usable even after a refusal
// of further plays; without a source, an audio id and no such refusal are needed. The returned
// function holds the bare this pointer, so it must not be called after the controller is gone.
std::optional<std::function<void()>> ListeningExerciseController::playButtonAction() {
  if (!playbackAllowed() || reviewing_ || requesting_ || sessionEnded_) return std::nullopt;
  if (playing_) {
    if (timed_) return std::nullopt;
    return [this] { pausePlayback(); };
  }
  const bool replay = hasSource();
  const bool request = !noPlaysLeft_ && payload_ && !trimmed(payload_->audioId).empty();
  if (replay || request) return [this] { async::spawn(requestAndPlay(), "listening play"); };
  return std::nullopt;
}

}  // namespace sorvani::app
