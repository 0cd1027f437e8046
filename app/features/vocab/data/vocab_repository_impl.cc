/*
 * Joins the server's vocabulary with the learner's own statuses, which win wherever the two
 * differ. Reads go through the cached week or a request, and the result is then overlaid with the
 * stored statuses and the marks still being written. A mark is first put in the process-wide
 * ledger, then written to the progress and pending maps, then uploaded by a pass that removes what
 * the server accepted or refused for good. Work that spans a suspension notes the generation and
 * session epoch first and checks them again before writing, so data of an ended session does not
 * return to the store.
 */
#include "app/features/vocab/data/vocab_repository_impl.h"

#include <map>
#include <string_view>

#include "app/models/logging/log.h"
#include "app/network/api_endpoints.h"
#include "app/sync/attempt_id.h"
#include "app/features/vocab/domain/vocab_json_mapper.h"
#include "app/features/vocab/utils/vocab_text.h"
#include "sorvani/async/mutex.h"

namespace sorvani::app {

namespace {

// Status changes of one word are written one after the other, across repository
// instances (a language change makes a new one over the same store). The latest mark of a
// word is in effect at once, before its writes are through.
struct StatusLedger {
  // One mutex per entry id, made on first use by lockOf and kept afterwards, so that later calls
  // for the word meet the same one.
  std::map<std::string, std::shared_ptr<async::AsyncMutex>> locks;
  // Laid over the stored statuses by knownStatuses; an entry lasts until the word's last running
  // write is done or the session ends.
  std::map<std::string, VocabStatus> latest;
  // Number of updateProgress calls per word whose writes are not finished; the last one to finish
  // clears the word's latest mark.
  std::map<std::string, int> inFlight;
  std::shared_ptr<async::AsyncMutex> lockOf(const std::string& id) {
    auto& l = locks[id];
    if (!l) l = std::make_shared<async::AsyncMutex>();
    return l;
  }
};

StatusLedger& ledger() {
  static StatusLedger l;
  return l;
}

// Starts from the stored statuses, leaving out ids it cannot read, and lets the ledger override
// them. With "learning" stored and known in the ledger the result holds known; a word found only
// in the ledger is appended.
std::vector<std::pair<std::string, VocabStatus>> knownStatuses(const VocabStatusMap& stored) {
  std::vector<std::pair<std::string, VocabStatus>> out;
  for (const auto& [id, statusId] : stored) {
    if (auto s = vocabStatusFromId(statusId)) out.emplace_back(id, *s);
  }
  for (const auto& [id, status] : ledger().latest) {
    bool replaced = false;
    for (auto& [oid, os] : out) {
      if (oid == id) {
        os = status;
        replaced = true;
      }
    }
    if (!replaced) out.emplace_back(id, status);
  }
  return out;
}

std::optional<VocabStatus> statusIn(const std::vector<std::pair<std::string, VocabStatus>>& map,
                                    const std::string& id) {
  for (const auto& [k, v] : map) {
    if (k == id) return v;
  }
  return std::nullopt;
}

// Thrown from a helper: a literal thrown inside a coroutine trips the compiler.
[[noreturn]] void failWith(const char* message) { throw std::runtime_error(message); }

std::string progressPath(const std::string& id) { return ApiEndpoints::vocabEntry(id) + "/progress"; }
http::Json statusBody(const std::string& statusId) {
  http::Json body = http::Json::object();
  body["status"] = statusId;
  return body;
}

// Checked before mapping, because the mapper would turn a null or a text into an empty week or
// entry instead of failing.
bool emptyBody(const http::Json& data) {
  return data.is_null() || (data.is_string() && data.get<std::string>().empty());
}

}  // namespace

// Held by shared_ptr, so a download or upload that was given a copy keeps it alive after the
// repository is gone.
struct VocabRepositoryImpl::State {
  std::shared_ptr<http::HttpClient> client;
  std::shared_ptr<VocabLocalStorage> store;
  LangFn lang;
  NowFn now;
  async::SingleFlight<VocabOfTheWeek> weekFlight;
  async::SingleFlight<void> uploadFlight;
  // Copied into the options of each request; endSession cancels this one and puts a new one in its
  // place.
  http::CancelToken cancel;
  std::uint64_t generation = 0;  // moves when the session ends

  using Query = std::vector<std::pair<std::string, std::string>>;
  http::Options options(Query query = {}) const {
    http::Options o;
    o.query = std::move(query);
    o.cancelToken = cancel;
    return o;
  }
  // Built outside the coroutines: braced texts inside a coroutine frame trip the compiler.
  http::Options langOptions(const std::string& lang) const { return options(Query{{"lang", lang}}); }
  http::Options searchOptions(const std::string& q, const std::string& lang) const {
    return options(Query{{"q", q}, {"limit", std::to_string(kSearchLimit)}, {"lang", lang}});
  }
  static void logFailure(std::string_view what, const std::exception& e) {
    log::warning("vocab", std::string(what) + e.what());
  }
  // Both numbers must be those noted before the suspension: the generation moves with this
  // instance's endSession, the epoch is read from currentSessionEpoch.
  bool current(std::uint64_t gen, std::uint64_t epoch) const {
    return gen == generation && epoch == currentSessionEpoch();
  }
};

VocabRepositoryImpl::VocabRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                                         std::shared_ptr<VocabLocalStorage> store, LangFn lang, NowFn now)
    : s_(std::make_shared<State>()) {
  s_->client = std::move(client);
  s_->store = store ? std::move(store) : std::make_shared<VocabLocalStorage>();
  s_->lang = std::move(lang);
  s_->now = now ? std::move(now) : NowFn([] { return nowMicros(); });
}

VocabRepositoryImpl::~VocabRepositoryImpl() = default;

// An empty week is not fresh at any time. A dated week is fresh until its period ends, whatever
// the time of download. An undated one lasts 21600 seconds, or 6 hours: fetched at 08:00 it is
// fresh at 13:59 and stale at exactly 14:00.
bool VocabRepositoryImpl::isFresh(const VocabOfTheWeek& week, DateTime fetchedAt, DateTime now) {
  if (week.isEmpty()) return false;
  if (week.periodEnd) return now < *week.periodEnd;
  return now - fetchedAt < std::chrono::duration_cast<std::chrono::microseconds>(kUndatedFreshness);
}

// With these answers a repeat of the same request is pointless. Other failures, such as 401 or
// 500, keep the mark pending for a later pass.
bool VocabRepositoryImpl::isDefiniteRefusal(int status) { return status == 400 || status == 404 || status == 422; }

// The ledger is consulted after the store has been read, so a mark made during that read is
// already included.
async::Task<VocabOfTheWeek> VocabRepositoryImpl::overlay(std::shared_ptr<State> s, VocabOfTheWeek week) {
  auto stored = co_await s->store->readProgress();
  co_return week.withProgress(knownStatuses(stored));
}

async::Task<VocabOfTheWeek> VocabRepositoryImpl::downloadWeek(std::shared_ptr<State> s) {
  // Noted before the request, since the session may end while it is under way.
  const auto gen = s->generation;
  const auto epoch = currentSessionEpoch();
  const std::string lang = s->lang();
  auto resp = co_await s->client->get(kWeekPath, s->langOptions(lang));
  if (emptyBody(resp.data)) failWith("vocab of-the-week: empty body");
  auto week = VocabJsonMapper::weekFromJson(resp.data);
  // An empty answer is passed on to the caller but does not replace the cached week.
  if (!week.isEmpty() && s->current(gen, epoch)) {
    // A failed write costs only the cache: it is logged, and the downloaded week is still
    // returned.
    try {
      VocabStatusMap remote;
      for (const auto& e : week.all()) {
        if (e.progressStatus) remote.emplace_back(e.id, vocabStatusId(*e.progressStatus));
      }
      // Must come before the overlay below, which reads the progress map back and so shows the
      // merged statuses.
      co_await s->store->mergeRemoteProgress(std::move(remote));
      // The session may have ended while the merge was written.
      if (s->current(gen, epoch)) co_await s->store->saveWeek(resp.data, s->now(), lang);
    } catch (const std::exception& e) {
      State::logFailure("Vocab week cache not saved: ", e);
    }
  }
  co_return co_await overlay(s, std::move(week));
}

void VocabRepositoryImpl::startUpload() { async::spawn(flushPending(), "vocab status upload"); }

async::Task<VocabOfTheWeek> VocabRepositoryImpl::getOfTheWeek() {
  auto s = s_;
  // Started outside this frame: a task temporary inside a coroutine body is not safe with
  // every compiler this builds with.
  startUpload();
  const std::string lang = s->lang();
  auto cache = co_await s->store->readWeek();
  std::optional<VocabOfTheWeek> cached;
  if (cache) {
    try {
      cached = VocabJsonMapper::weekFromJson(cache->payload);
    } catch (const std::exception&) {
      cached.reset();  // an unreadable cache is no cache
    }
  }
  // Being fresh is not enough: the texts depend on the language, so a week cached for another one
  // is downloaded again.
  if (cached && cache->lang == lang && isFresh(*cached, cache->fetchedAt, s->now())) {
    co_return co_await overlay(s, std::move(*cached));
  }
  std::exception_ptr failure;
  try {
    // A named operation: a capturing lambda made inside a co_await expression is destroyed
    // twice by GCC 12, which drops a reference it never took.
    std::function<async::Task<VocabOfTheWeek>()> start = [s] { return downloadWeek(s); };
    // Calls that arrive while a download is running share it instead of sending a second request.
    auto download = s->weekFlight.run(std::move(start));
    co_return co_await download;
  } catch (...) {
    // co_await is not allowed inside a catch block, so the exception is kept and the fallback runs
    // after it.
    failure = std::current_exception();
  }
  // After a failed download any readable cache will do; neither its age nor its language is
  // checked here.
  if (!cached) std::rethrow_exception(failure);
  co_return co_await overlay(s, std::move(*cached));
}

// No value means there was no usable cache, and search then reports its own failure. An empty list
// is a real answer: the cached week has no match.
async::Task<std::optional<std::vector<VocabEntry>>> VocabRepositoryImpl::searchCache(std::shared_ptr<State> s,
                                                                                     std::string query) {
  auto cache = co_await s->store->readWeek();
  if (!cache) co_return std::nullopt;
  std::string q = VocabText::lower(VocabText::trim(query));
  std::vector<VocabEntry> out;
  // Without this an empty query would match each word, as an empty text is found in any text.
  if (q.empty()) co_return out;
  VocabOfTheWeek week;
  try {
    week = VocabJsonMapper::weekFromJson(cache->payload);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  week = co_await overlay(s, std::move(week));
  for (const auto& e : week.all()) {
    // Matches any part of the word regardless of case, so "haus" finds "Krankenhaus".
    bool hit = VocabText::lower(e.lemma).find(q) != std::string::npos;
    for (const auto& sense : e.senses) {
      if (hit) break;
      // Looks in the localized meaning if there is one, else in the French; the English meaning is
      // searched as well in both cases.
      std::string m = sense.meaning ? *sense.meaning : sense.meaningFr;
      hit = VocabText::lower(m).find(q) != std::string::npos ||
            VocabText::lower(sense.meaningEn.value_or("")).find(q) != std::string::npos;
    }
    if (hit) out.push_back(e);
    if (out.size() >= kSearchLimit) break;
  }
  co_return out;
}

async::Task<std::vector<VocabEntry>> VocabRepositoryImpl::search(std::string query) {
  auto s = s_;
  bool unanswered = false;
  std::exception_ptr failure;
  try {
    auto resp = co_await s->client->get(kSearchPath, s->searchOptions(VocabText::trim(query), s->lang()));
    auto stored = knownStatuses(co_await s->store->readProgress());
    std::vector<VocabEntry> out;
    // An answer that is not an array gives an empty result, not an error.
    if (resp.data.is_array()) {
      for (const auto& item : resp.data) {
        if (!item.is_object()) continue;
        auto e = VocabJsonMapper::entryFromJson(item);
        if (auto st = statusIn(stored, e.id)) e = e.copyWith(st);
        out.push_back(std::move(e));
      }
    }
    co_return out;
  } catch (const http::HttpError& e) {
    // Only a request that got no response falls back to the cached week. An error status from the
    // server is rethrown, and exceptions of other types are not caught here.
    unanswered = !e.response.has_value();
    failure = std::current_exception();
  }
  if (unanswered) {
    if (auto local = co_await searchCache(s, query)) co_return std::move(*local);
  }
  std::rethrow_exception(failure);
}

async::Task<VocabEntry> VocabRepositoryImpl::getEntry(std::string entryId) {
  auto s = s_;
  auto week = co_await getOfTheWeek();
  for (const auto& e : week.all()) {
    // A week entry without senses is not enough for a detail view, so it is requested singly.
    // Entries of the week already carry the learner's statuses.
    if (e.id == entryId && !e.senses.empty()) co_return e;
  }
  auto resp = co_await s->client->get(ApiEndpoints::vocabEntry(entryId), s->langOptions(s->lang()));
  if (emptyBody(resp.data)) failWith("vocab entry: empty body");
  auto entry = VocabJsonMapper::entryFromJson(resp.data);
  auto stored = knownStatuses(co_await s->store->readProgress());
  if (auto st = statusIn(stored, entry.id)) entry = entry.copyWith(st);
  co_return entry;
}

// Makes the mark visible at once, stores it under the word's lock, then waits for an upload. HTTP
// errors of the upload end inside uploadPass, so being offline does not make the call fail,
// whereas a failed local write does.
async::Task<void> VocabRepositoryImpl::updateProgress(std::string entryId, VocabStatus status) {
  auto s = s_;
  const auto gen = s->generation;
  const auto epoch = currentSessionEpoch();
  auto& l = ledger();
  // Set before the first suspension, so that a week or search read meanwhile already shows the new
  // status.
  l.latest[entryId] = status;
  ++l.inFlight[entryId];
  auto lock = l.lockOf(entryId);
  std::exception_ptr failure;
  {
    auto guard = co_await lock->lock();
    try {
      // A mark of an ended session is not written after the wipe.
      if (s->current(gen, epoch)) {
        co_await s->store->setProgress(entryId, vocabStatusId(status));
        // Written after progress: a word becomes due for upload only once its local status is
        // stored.
        co_await s->store->setPending(entryId, vocabStatusId(status));
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Runs after a failed write too. With two quick marks on one word the count is 2; the first to
  // finish lowers it to 1 and leaves the latest mark in force, and the second reaches 0 and
  // removes it.
  if (--l.inFlight[entryId] <= 0) {
    l.inFlight.erase(entryId);
    l.latest.erase(entryId);
  }
  // Thrown only now, after the lock is released and the ledger is tidy; no upload is started in
  // this case.
  if (failure) std::rethrow_exception(failure);
  co_await flushPending();
}

async::Task<void> VocabRepositoryImpl::flushPending() {
  auto s = s_;
  std::function<async::Task<void>()> start = [s] { return uploadPass(s); };
  // A pass already running may have read the pending list before our caller's newest mark
  // was written: after joining it, one more pass (or one started since) picks that mark up.
  const bool joined = s->uploadFlight.running();
  // The running state has to be read before this call, since the call itself starts a pass when
  // there is none.
  auto pass = s->uploadFlight.run(start);
  co_await pass;
  if (!joined) co_return;
  auto again = s->uploadFlight.run(std::move(start));
  co_await again;
}

// Sends the pending marks one at a time from a list read at the start. Marks added later wait for
// the next pass, which is why flushPending may run a second one.
async::Task<void> VocabRepositoryImpl::uploadPass(std::shared_ptr<State> s) {
  const auto gen = s->generation;
  const auto epoch = currentSessionEpoch();
  auto pending = co_await s->store->readPending();
  for (const auto& [id, statusId] : pending) {
    if (!s->current(gen, epoch)) co_return;
    if (id.empty()) {
      // No path can name it: it would block every later word for ever.
      co_await s->store->removePending(id, statusId);
      continue;
    }
    bool drop = false;
    bool stop = false;
    try {
      co_await s->client->put(progressPath(id), statusBody(statusId), s->options());
      drop = true;
    } catch (const http::HttpError& e) {
      if (e.response && isDefiniteRefusal(e.response->status)) drop = true;
      else stop = true;
    } catch (const std::exception& e) {
      State::logFailure("Vocab status upload stopped: ", e);
      stop = true;
    }
    // Checked again after the request: if the session ended meanwhile, the pending map is left
    // alone even when the upload succeeded.
    if (stop || !s->current(gen, epoch)) co_return;
    // Passes the status that was sent, so a different mark made during the request survives. If
    // the pass ends before this removal, the same status is simply sent again.
    if (drop) co_await s->store->removePending(id, statusId);
  }
}

async::Task<ExerciseAttempt> VocabRepositoryImpl::saveQuizAttempt(int durationSeconds, std::string remark,
                                                                  int scorePercent) {
  ExerciseAttempt a;
  a.id = newAttemptId();
  a.date = formatIsoUtc(s_->now());
  a.score = scorePercent;
  a.feedback = std::move(remark);
  a.durationSeconds = durationSeconds;
  co_return co_await s_->store->appendQuizAttempt(std::move(a));
}

async::Task<std::vector<ExerciseAttempt>> VocabRepositoryImpl::getQuizAttempts() {
  co_return co_await s_->store->readQuizAttempts();
}

void VocabRepositoryImpl::endSession() {
  s_->cancel.cancel();
  // A cancelled token stays cancelled, so requests made from now on need a new one.
  s_->cancel = http::CancelToken();
  // Makes the checks in running downloads, uploads and marks fail, so they stop writing.
  ++s_->generation;
  // The ledger outlives this instance, and old marks would otherwise be laid over the next
  // session's words. The inFlight counts stay, because running updateProgress calls still lower
  // them.
  ledger().latest.clear();
}

}  // namespace sorvani::app
