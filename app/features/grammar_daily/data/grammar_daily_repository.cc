/*
 * Serves the day's grammar from the cache first: a record fresh for the current day and language
 * answers alone, otherwise a shared request fetches, stores within a time limit and returns. When
 * the network fails, an older record is given instead; other errors reach the caller. The
 * coroutines work on a shared State, so they can go on after the repository is gone, and they
 * start day and practice cache writes only while its session is current. Completing a lesson posts
 * it, or queues it when offline, then updates the cached topic. Practice submissions go straight
 * to the server, while attempts are kept locally.
 */
#include "app/features/grammar_daily/data/grammar_daily_repository.h"

#include <map>

#include "app/foundation/constants/app_assets.h"
#include "app/models/logging/log.h"
#include "app/sync/attempt_id.h"
#include "app/sync/post_submit_with_attempt_id.h"
#include "app/features/grammar_daily/data/grammar_bounded.h"
#include "app/features/grammar_daily/data/grammar_wire.h"
#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "sorvani/async/single_flight.h"

namespace sorvani::app {

namespace {

// Thrown from a helper: a literal thrown inside a coroutine trips the compiler.
[[noreturn]] void failWith(const char* message) { throw std::runtime_error(message); }

// Only null and "" count as empty; {} or [] is left to the grammar_wire readers. The runtime_error
// that follows is not an HttpError, so the day and practice getters report an empty answer as a
// failure even when an older record exists.
bool emptyBody(const http::Json& data) {
  return data.is_null() || (data.is_string() && data.get<std::string>().empty());
}

using Exercises = std::vector<GrammarDailyExercise>;

}  // namespace

struct GrammarDailyRepositoryImpl::State {
  std::shared_ptr<http::HttpClient> client;
  TextFn lang;
  TextFn day;
  std::shared_ptr<OfflineSubmitQueue> queue;
  Limits limits;
  GrammarDailyOfTheDayLocalStorage dayStore;
  GrammarDailyPracticeLocalStorage practiceStore;
  GrammarDailyAttemptsLocalStorage attemptsStore;
  // Callers that arrive while a fetch is running share its result instead of sending a second
  // request.
  async::SingleFlight<GrammarDailyTopic> topicFlight;
  async::SingleFlight<Exercises> exercisesFlight;
  // One flight per difficulty, since the answer depends on it: a caller asking for "hard" must not
  // be handed a running "easy" fetch.
  std::map<std::string, std::shared_ptr<async::SingleFlight<Exercises>>> practiceFlights;
  http::CancelToken cancel;
  bool ended = false;
  // Taken when the repository is made. A later change of the global epoch makes current() false
  // even if endSession() was not called.
  std::uint64_t epoch = currentSessionEpoch();

  using Query = std::vector<std::pair<std::string, std::string>>;
  http::Options options(Query query = {}) const {
    http::Options o;
    o.query = std::move(query);
    // Every request of this repository carries this one token, so a single cancel in endSession()
    // reaches them all.
    o.cancelToken = cancel;
    return o;
  }
  // Built outside the coroutines: braced lists inside a coroutine frame trip the compiler.
  http::Options langOptions(const std::string& l) const { return options(Query{{"lang", l}}); }
  http::Options practiceOptions(const std::string& l, const std::string& d) const {
    return options(Query{{"lang", l}, {"difficulty", d}});
  }
  // Whether what this session fetched may still be written.
  bool current() const { return !ended && epoch == currentSessionEpoch(); }

  std::shared_ptr<async::SingleFlight<Exercises>> practiceFlight(const std::string& difficulty) {
    // A reference into the map, so the assignment below stores the new flight for later callers of
    // the same difficulty.
    auto& f = practiceFlights[difficulty];
    if (!f) f = std::make_shared<async::SingleFlight<Exercises>>();
    return f;
  }
};

GrammarDailyRepositoryImpl::GrammarDailyRepositoryImpl(std::shared_ptr<http::HttpClient> client, TextFn lang,
                                                       std::shared_ptr<OfflineSubmitQueue> queue, TextFn calendarDate,
                                                       Limits limits)
    : s_(std::make_shared<State>()) {
  s_->client = std::move(client);
  s_->lang = std::move(lang);
  // An empty function would throw std::bad_function_call at the first s->day(), so the default
  // date source is put in here.
  s_->day = calendarDate ? std::move(calendarDate) : TextFn([] { return grammarCalendarDate(); });
  s_->queue = queue ? std::move(queue) : std::make_shared<OfflineSubmitQueue>();
  s_->limits = limits;
}

GrammarDailyRepositoryImpl::~GrammarDailyRepositoryImpl() = default;

void GrammarDailyRepositoryImpl::endSession() {
  // Set before the cancel, so that whatever the cancel wakes already finds current() false and
  // writes nothing.
  s_->ended = true;
  s_->cancel.cancel();
}

// Day 412 with topic "t7" gives "grammar:lesson:412:t7". Completing the same lesson again gives
// the same id.
std::string GrammarDailyRepositoryImpl::lessonCompletionQueueId(std::int64_t day, const std::string& topicId) {
  return "grammar:lesson:" + std::to_string(day) + ":" + topicId;
}

// ---- topic ----

async::Task<void> GrammarDailyRepositoryImpl::persistTopic(std::shared_ptr<State> s, std::string day, std::string lang,
                                                           GrammarDailyTopic topic) {
  // Checked before each write, because the session may end during the request or during the wait
  // for the first write.
  if (!s->current()) co_return;
  std::function<async::Task<void>()> scope = [s, lang, topic] {
    return s->dayStore.ensureScope(topic.indexInEpoch, lang, topic.id);
  };
  // The outcome of both bounded waits is ignored: a slow or failed write must not cost the caller
  // the topic it has already received. With the default limits the two waits add at most 6 s.
  auto scoped = grammar_bounded::startVoid(std::move(scope), s->limits.persist);
  co_await scoped->done.wait();
  if (!s->current()) co_return;
  std::function<async::Task<void>()> save = [s, day, lang, topic] { return s->dayStore.saveTopic(day, lang, topic); };
  auto saved = grammar_bounded::startVoid(std::move(save), s->limits.persist);
  co_await saved->done.wait();
}

async::Task<GrammarDailyTopic> GrammarDailyRepositoryImpl::doFetchTopic(std::shared_ptr<State> s, std::string day,
                                                                        std::string lang) {
  auto resp = co_await s->client->get(kTopicPath, s->langOptions(lang));
  if (emptyBody(resp.data)) failWith("grammar of-the-day: empty body");
  auto topic = grammar_wire::topicFromOfTheDayJson(resp.data);
  // Awaited before returning, so a caller normally finds the topic in the store afterwards; after
  // a timeout or a failed write it may not.
  co_await persistTopic(s, day, lang, topic);
  co_return topic;
}

// Takes its arguments by value, as the other static coroutines do: a reference could dangle once
// the coroutine suspends and its caller moves on.
async::Task<GrammarDailyTopic> GrammarDailyRepositoryImpl::fetchTopic(std::shared_ptr<State> s, std::string day,
                                                                      std::string lang) {
  // A named operation: a capturing lambda made inside a co_await expression is destroyed
  // twice by GCC 12.
  std::function<async::Task<GrammarDailyTopic>()> start = [s, day, lang] { return doFetchTopic(s, day, lang); };
  auto shared = s->topicFlight.run(std::move(start));
  co_return co_await shared;
}

async::Task<GrammarDailyTopic> GrammarDailyRepositoryImpl::getOfTheDay() {
  auto s = s_;
  // Day and language are read once, before the first suspension, so the freshness test, the
  // request and the stored record agree even if midnight passes meanwhile.
  const std::string day = s->day();
  const std::string lang = s->lang();
  auto record = co_await s->dayStore.read();
  if (record && record->isFreshFor(day, lang)) co_return record->topic;
  std::exception_ptr failure;
  try {
    co_return co_await fetchTopic(s, day, lang);
  } catch (const http::HttpError& e) {
    // Only a network failure with a record at hand is absorbed; the record may then be of another
    // day or language. An error that is no network failure is rethrown.
    if (!isNetworkFailure(e) || !record) throw;
    failure = std::current_exception();
  }
  co_return record->topic;
}

// ---- exercises of the day ----

async::Task<Exercises> GrammarDailyRepositoryImpl::doFetchExercises(std::shared_ptr<State> s, std::string day,
                                                                    std::string lang) {
  auto resp = co_await s->client->get(kExercisesPath, s->langOptions(lang));
  if (emptyBody(resp.data)) failWith("grammar exercises of-the-day: empty body");
  auto read = grammar_wire::exercisesOfTheDayFromJson(resp.data);
  // From here on only caching is left, so a session that has ended gets its list without touching
  // the store.
  if (!s->current()) co_return read.exercises;
  try {
    std::function<async::Task<std::optional<GrammarDailyOfTheDayCache>>()> readCache = [s] {
      return s->dayStore.read();
    };
    // Bounded so that a stuck store cannot hold back exercises that have already arrived.
    auto cached =
        grammar_bounded::start<std::optional<GrammarDailyOfTheDayCache>>(std::move(readCache), s->limits.cacheRead);
    auto got = co_await cached->done.wait();
    // Two levels of optional: the outer is none after a timeout or failed read, the inner when
    // nothing is stored. Both end up as no record.
    std::optional<GrammarDailyOfTheDayCache> record = got ? *got : std::nullopt;
    GrammarDailyTopic topic;
    // The exercises are stored together with their topic, so the cached topic is reused only if it
    // matches the one the server named. If the cache holds "t7" and the exercises belong to "t8",
    // the topic is fetched anew.
    if (!record || record->topic.id.empty() || !record->isFreshFor(day, lang, read.topicId)) {
      topic = co_await fetchTopic(s, day, lang);
    } else {
      topic = record->topic;
    }
    if (s->current()) {
      std::function<async::Task<void>()> scope = [s, lang, topic] {
        return s->dayStore.ensureScope(topic.indexInEpoch, lang, topic.id);
      };
      auto scoped = grammar_bounded::startVoid(std::move(scope), s->limits.persist);
      co_await scoped->done.wait();
    }
    // Asked again because the wait above may have outlasted the session.
    if (s->current()) {
      std::function<async::Task<void>()> save = [s, day, lang, topic, list = read.exercises] {
        return s->dayStore.save(day, list, lang, topic);
      };
      auto saved = grammar_bounded::startVoid(std::move(save), s->limits.persist);
      co_await saved->done.wait();
    }
  } catch (const std::exception&) {
    // Reached, for example, when the topic fetch fails. The exercises themselves are good, so they
    // are still returned, just not cached.
    log::swallowed("grammar", "caching the exercises of the day");
  }
  co_return read.exercises;
}

async::Task<Exercises> GrammarDailyRepositoryImpl::fetchExercises(std::shared_ptr<State> s, std::string day,
                                                                  std::string lang) {
  std::function<async::Task<Exercises>()> start = [s, day, lang] { return doFetchExercises(s, day, lang); };
  auto shared = s->exercisesFlight.run(std::move(start));
  co_return co_await shared;
}

async::Task<Exercises> GrammarDailyRepositoryImpl::getExercisesOfTheDay() {
  auto s = s_;
  const std::string day = s->day();
  const std::string lang = s->lang();
  auto record = co_await s->dayStore.read();
  // A fresh record is not enough: saving a topic alone can leave one whose exercises were never
  // loaded. With the flag set, even an empty list is a valid answer.
  if (record && record->isFreshFor(day, lang) && record->exercisesLoaded) co_return record->exercises;
  std::exception_ptr failure;
  try {
    co_return co_await fetchExercises(s, day, lang);
  } catch (const http::HttpError& e) {
    // An old record helps only if its exercises were loaded; otherwise its empty list would hide
    // the network failure.
    if (!isNetworkFailure(e) || !record || !record->exercisesLoaded) throw;
    failure = std::current_exception();
  }
  co_return record->exercises;
}

// ---- practice ----

async::Task<Exercises> GrammarDailyRepositoryImpl::doFetchPractice(std::shared_ptr<State> s, std::string day,
                                                                   std::string difficulty, std::string lang) {
  auto resp = co_await s->client->get(kPracticePath, s->practiceOptions(lang, difficulty));
  if (emptyBody(resp.data)) failWith("grammar practice exercises: empty body");
  auto list = grammar_wire::practiceExercisesFromJson(resp.data);
  // The list is returned either way; an ended session only skips the write.
  if (s->current()) {
    std::function<async::Task<void>()> save = [s, day, difficulty, lang, list] {
      return s->practiceStore.save(day, difficulty, list, lang);
    };
    auto saved = grammar_bounded::startVoid(std::move(save), s->limits.persist);
    co_await saved->done.wait();
  }
  co_return list;
}

async::Task<Exercises> GrammarDailyRepositoryImpl::getPracticeExercises(std::string difficulty) {
  auto s = s_;
  const std::string day = s->day();
  const std::string lang = s->lang();
  // Done before the cache read, so "" and "easy" share one record, one flight and one request.
  if (difficulty.empty()) difficulty = "easy";
  auto record = co_await s->practiceStore.read(difficulty);
  if (record && record->isFreshFor(day, difficulty, lang)) co_return record->exercises;
  std::exception_ptr failure;
  try {
    // `flight` is a local shared_ptr, which keeps the flight alive while this coroutine waits.
    auto flight = s->practiceFlight(difficulty);
    std::function<async::Task<Exercises>()> start = [s, day, difficulty, lang] {
      return doFetchPractice(s, day, difficulty, lang);
    };
    auto shared = flight->run(std::move(start));
    co_return co_await shared;
  } catch (const http::HttpError& e) {
    if (!isNetworkFailure(e) || !record) throw;
    failure = std::current_exception();
  }
  co_return record->exercises;
}

async::Task<std::vector<GrammarPracticeLevel>> GrammarDailyRepositoryImpl::getPracticeLevels() {
  auto s = s_;
  try {
    auto resp = co_await s->client->get(kLevelsPath, s->options());
    // An answer that levelsFromJson cannot read falls through to the default levels, just as a
    // failed request does.
    if (auto levels = grammar_wire::levelsFromJson(resp.data)) co_return *levels;
  } catch (const std::exception&) {
    log::swallowed("grammar", "loading the levels");
  }
  co_return defaultGrammarPracticeLevels();
}

// ---- lesson completion ----

async::Task<std::optional<GrammarDailyTopic>> GrammarDailyRepositoryImpl::completeOffline(std::shared_ptr<State> s) {
  auto record = co_await s->dayStore.read();
  // Without a cached record there is no lesson to name, so nothing is queued and completeLesson()
  // rethrows the network failure.
  if (!record) co_return std::nullopt;
  OfflineSubmitQueueItem item;
  item.attemptId = lessonCompletionQueueId(record->topic.indexInEpoch, record->topic.id);
  item.module = "grammar";
  item.endpoint = kCompletePath;
  // The lesson it completes: a replay on a later day still completes this one.
  StoreJson body = StoreJson::object();
  body["day"] = record->topic.indexInEpoch;
  body["topicId"] = record->topic.id;
  item.body = std::move(body);
  item.queuedAtIso = formatIsoUtc(nowMicros());
  // Outside the try block on purpose of order: the completion is queued before the cache shows the
  // lesson as done, and a failure to queue reaches the caller.
  co_await s->queue->enqueue(item);
  GrammarDailyTopic topic = record->topic;
  topic.lessonCompleted = true;
  if (!s->current()) co_return topic;
  try {
    if (record->exercisesLoaded) {
      auto exercises = record->exercises;
      for (auto& e : exercises) {
        // Opens just the first locked exercise: [completed, locked, locked] becomes [completed,
        // unlocked, locked]. A list without a locked one stays as it is.
        if (e.status == GrammarExerciseStatus::locked) {
          e.status = GrammarExerciseStatus::unlocked;
          break;
        }
      }
      co_await s->dayStore.save(record->calendarDate, exercises, record->lang, topic);
    } else {
      // No exercises were loaded, so there is none to unlock and the topic is saved alone.
      co_await s->dayStore.saveTopic(record->calendarDate, record->lang, topic);
    }
  } catch (const std::exception&) {
    // The completion is already queued, so a failed cache write is only logged and the caller
    // still gets the completed topic.
    log::swallowed("grammar", "saving the lesson completed offline");
  }
  co_return topic;
}

async::Task<GrammarDailyTopic> GrammarDailyRepositoryImpl::completeLesson() {
  auto s = s_;
  std::exception_ptr failure;
  // The offline work runs after the handler because C++ does not allow co_await inside a catch
  // block. The saved exception is rethrown if there is nothing to complete offline.
  bool offline = false;
  try {
    // Sent without a body, unlike the queued form, which names its day and topic because it may be
    // replayed later.
    co_await s->client->post(kCompletePath, std::nullopt, s->options());
  } catch (const http::HttpError& e) {
    if (!isNetworkFailure(e)) throw;
    offline = true;
    failure = std::current_exception();
  }
  if (offline) {
    auto topic = co_await completeOffline(s);
    if (topic) co_return *topic;
    std::rethrow_exception(failure);
  }
  const std::string day = s->day();
  const std::string lang = s->lang();
  std::exception_ptr reloadFailure;
  try {
    co_return co_await fetchTopic(s, day, lang);
  } catch (...) {
    // The server has accepted the completion by now, so a failed reload of any kind turns to the
    // cached topic. The reload error surfaces only when there is no record.
    reloadFailure = std::current_exception();
  }
  auto record = co_await s->dayStore.read();
  if (!record) std::rethrow_exception(reloadFailure);
  GrammarDailyTopic topic = record->topic;
  // Set by hand, since the stored copy may date from before the completion.
  topic.lessonCompleted = true;
  if (s->current()) {
    try {
      // Under the record's own day: a topic of yesterday never passes for today's.
      co_await s->dayStore.saveTopic(record->calendarDate, record->lang, topic);
    } catch (const std::exception&) {
      log::swallowed("grammar", "saving the completed lesson");
    }
  }
  co_return topic;
}

// ---- practice sessions ----

async::Task<GrammarPracticeSubmitResult> GrammarDailyRepositoryImpl::submitPracticeSession(
    GrammarAnswers answers, std::string attemptId, std::string difficulty, std::int64_t durationSeconds) {
  // There is no fallback here: a failed post reaches the caller, who still holds the answers and
  // the attempt id.
  auto s = s_;
  auto body = grammar_wire::practiceSubmitBody(answers, difficulty, durationSeconds, attemptId);
  auto resp = co_await s->client->post(kSubmitPath, std::move(body), s->options());
  if (emptyBody(resp.data)) failWith("grammar practice submit: empty body");
  co_return grammar_wire::submitResultFromJson(resp.data);
}

async::Task<std::vector<ExerciseAttempt>> GrammarDailyRepositoryImpl::getPracticeSessions() {
  auto s = s_;
  auto resp = co_await s->client->get(kSessionsPath, s->options());
  co_return grammar_wire::sessionsFromJson(resp.data, formatIsoUtc(nowMicros()));
}

async::Task<std::optional<GrammarDailyResultArgs>> GrammarDailyRepositoryImpl::getPracticeSessionResult(
    std::string attemptId) {
  auto s = s_;
  auto resp = co_await s->client->get(kSessionsPath, s->options());
  // The whole session list is fetched and the wanted attempt is picked out of it here, not by the
  // server.
  co_return grammar_wire::sessionResultFromJson(resp.data, attemptId);
}

async::Task<ExerciseAttempt> GrammarDailyRepositoryImpl::saveSessionAttempt(int durationSeconds, std::string remark,
                                                                            int score) {
  auto s = s_;
  ExerciseAttempt a;
  a.id = "grammar_daily_" + newAttemptId();
  a.date = formatIsoUtc(nowMicros());
  a.score = score;
  a.durationSeconds = durationSeconds;
  a.feedback = std::move(remark);
  // A flag, because the repair below needs co_await, which a handler may not contain. Only
  // decoding errors set it; other store errors pass to the caller, so a list that could not be
  // reached is not overwritten with a single entry.
  bool unreadable = false;
  try {
    co_return co_await s->attemptsStore.append(a);
  } catch (const StoredValueError&) {
    unreadable = true;
  } catch (const nlohmann::json::exception&) {
    unreadable = true;
  }
  // An undecodable stored list counts as empty: this attempt starts it anew.
  if (unreadable) {
    std::vector<ExerciseAttempt> fresh{a};
    co_await s->attemptsStore.save(fresh);
  }
  co_return a;
}

async::Task<std::vector<ExerciseAttempt>> GrammarDailyRepositoryImpl::getAttempts() {
  auto s = s_;
  try {
    co_return co_await s->attemptsStore.load();
  } catch (const std::exception&) {
    // A list that cannot be read shows as no attempts. Nothing is overwritten here; only
    // saveSessionAttempt() replaces an undecodable list.
    log::swallowed("grammar", "reading the daily attempts");
  }
  co_return std::vector<ExerciseAttempt>{};
}

async::Task<std::vector<ExerciseType>> GrammarDailyRepositoryImpl::getChoiceTypes() {
  // Fills in what both tracks share: zero progress and zero plays allowed. The rest comes from the
  // arguments, as in part 1 with 12 minutes for "heute" and part 2 with 15 for "qcm".
  auto track = [](std::string id, std::string title, std::string subtitle, std::string prompt, std::string image,
                  int part, int minutes) {
    ExerciseType t;
    t.id = std::move(id);
    t.title = std::move(title);
    t.subtitle = std::move(subtitle);
    t.prompt = std::move(prompt);
    t.imagePath = std::move(image);
    t.progress = 0;
    t.part = part;
    t.durationMinutes = minutes;
    t.playsAllowed = 0;
    return t;
  };
  co_return std::vector<ExerciseType>{
      track("heute", "Grammatik heute", "Lektion + Übungen", "Thema des Tages", AppAssets::grammarDailyHeute, 1, 12),
      track("qcm", "Grammatik QCM", "3 Niveaus", "Free practice", AppAssets::grammarDailyQcm, 2, 15)};
}

}  // namespace sorvani::app
