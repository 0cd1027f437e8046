// The exam-day client and the block session over the app's real HTTP client against
// tools/dev-backend on loopback: refusals become business codes, transport failures pass
// through, the cached reads, a whole block from start to hand-in, and answers that survive
// a lost connection.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "app/network/api_client.h"
#include "app/network/resolve_exam_audio_play_url.h"
#include "app/storage/session/app_container.h"
#include "app/features/exam_day/data/exam_day_repository.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/foundation/utils/shown_text.h"
#include "app/features/exam_day/presentation/exam_day_page.h"
#include "app/features/exam_day/presentation/exam_day_result_page.h"
#include "app/features/exam_day/domain/exam_block_session.h"
#include "network/memory_token_store.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"
#include "support/app_session.h"
#include "support/dev_backend.h"
#include "support/loopback_server.h"
#include "support/widget_finders.h"

namespace sorvani::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using sorvani::testing::DevBackend;
using sorvani::testing::MemoryTokenStore;

// One backend process serves the whole suite and is reset before each test, while the folder,
// preference store, token store and HTTP client are built anew. SetUp signs in over HTTP and puts
// the returned tokens into the store the client reads, so later calls go out as that learner. The
// repository and both local storages work on one preference store through a raw pointer, which is
// why TearDown waits for background work before it drops that store. The tests drive coroutines to
// their end with run and compare what the client holds with what the backend recorded.
class ExamDayBackend : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  void SetUp() override {
    backend->reset();
    // The random suffix keeps runs side by side from sharing a prefs.json, so a list or result
    // stored by another run can't answer the first read.
    dir = fs::temp_directory_path() / ("exam-be-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    prefs = std::make_unique<prefs::PreferenceStore>(dir / "prefs.json");
    tokens = std::make_shared<MemoryTokenStore>();
    api = std::make_unique<ApiClient>(backend->baseUrl(), tokens);
    session = std::make_unique<sorvani::testing::TestAppSession>();
    // The login is the request that obtains the tokens, and the token store is still empty here,
    // so it opts out of both the auth header and the refresh-and-retry.
    http::Options o;
    o.extras[ApiInterceptor::kSkipAuthHeader] = true;
    o.extras[ApiInterceptor::kSkipTokenRefreshRetry] = true;
    auto login = async::runUntilDone(api->client()->post(
        "/api/auth/login", json{{"email", "demo@sorvani.test"}, {"password", "Demo1234!"}, {"deviceId", "exam-1"}}, o));
    tokens->access = login.data["accessToken"].get<std::string>();
    tokens->refresh = login.data["refreshToken"].get<std::string>();
    dayStore = std::make_shared<ExamDayLocalStorage>(prefs.get());
    answers = std::make_shared<ExamAnswersLocalStorage>(prefs.get());
    repo = std::make_shared<ExamDayRepository>(api->client(), dayStore);
  }
  void TearDown() override {
    // A read answered from the device refreshes in the background; its writes need the store.
    async::runUntil([] { return async::spawnedRunning() == 0; }, 20s);
    // The repository goes before the preference store because its storage was built on that
    // store's raw pointer. The fixture's dayStore and answers keep the same pointer until the
    // fixture is destroyed, so nothing may read or write through them after the next line.
    repo.reset();
    prefs.reset();
    fs::remove_all(dir);
  }
  // Drives the event loop until the task ends, with a limit of 20 seconds, and hands back its
  // value. An exception thrown inside the task comes out of this call, which is what the try
  // blocks in the tests rely on.
  template <class T>
  T run(async::Task<T> t) {
    return async::runUntilDone(std::move(t), 20s);
  }
  void run(async::Task<void> t) { async::runUntilDone(std::move(t), 20s); }
  std::exception_ptr failureOf(async::Task<void> t) {
    try {
      run(std::move(t));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }
  // Starts the exam the backend keeps open and returns the id of the new attempt, which the block,
  // audio, speaking and result calls take as their first argument.
  std::string startAttempt() { return run(repo->startSession("sess-open")).attemptId; }
  // Reads the stored text straight from the preferences, past the storage class, to show what was
  // really kept. With no entry it returns a null JSON value, and indexing that gives null again,
  // so a missing copy fails the comparison instead of throwing.
  json store_value(const std::string& attemptId) {
    auto text = prefs->getString(ExamAnswersLocalStorage::keyOf(attemptId, "LESEN_SPRACHBAUSTEINE"));
    return text ? json::parse(*text) : json();
  }

  static DevBackend* backend;
  fs::path dir;
  std::unique_ptr<prefs::PreferenceStore> prefs;
  std::shared_ptr<MemoryTokenStore> tokens;
  std::unique_ptr<ApiClient> api;
  std::unique_ptr<sorvani::testing::TestAppSession> session;
  std::shared_ptr<ExamDayLocalStorage> dayStore;
  std::shared_ptr<ExamAnswersLocalStorage> answers;
  std::shared_ptr<ExamDayRepository> repo;
};
DevBackend* ExamDayBackend::backend = nullptr;

TEST_F(ExamDayBackend, RefusalsBecomeCodesAndTransportFailuresPassThrough) {
  // The rule is handed to the backend as a fault, and code and status are what the resulting
  // ExamApiException has to carry.
  struct Case {
    json rule;
    std::string code;
    std::optional<int> status;
  };
  // Three shapes of refusal: a body with its own code, an HTML page with no code to read, which
  // becomes UNKNOWN with the status kept, and a message that is a list, of which the first entry
  // counts. So ["EXAM_NOT_OPEN", "later"] gives EXAM_NOT_OPEN.
  const std::vector<Case> cases = {
      {json{{"path", "/api/exams/sessions/sess-open/start"}, {"status", 409}, {"code", "BLOCK_ALREADY_SUBMITTED"}},
       "BLOCK_ALREADY_SUBMITTED", 409},
      {json{{"path", "/api/exams/sessions/sess-open/start"}, {"status", 500}, {"html", true}}, "UNKNOWN", 500},
      {json{{"path", "/api/exams/sessions/sess-open/start"},
            {"status", 400},
            {"body", json{{"message", json::array({"EXAM_NOT_OPEN", "later"})}}}},
       "EXAM_NOT_OPEN", 400},
  };
  for (const auto& c : cases) {
    // The rules share one path, so the last one has to go before the next is set.
    backend->reset();
    backend->fault(c.rule);
    try {
      run(repo->startSession("sess-open"));
      // Reached when the call returns normally. Without it a refusal that was swallowed would
      // pass, since the checks sit in the handler.
      ADD_FAILURE() << c.code;
    } catch (const ExamApiException& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.status(), c.status);
    }
  }
  backend->reset();
  backend->fault(json{{"path", "/api/exams/sessions/sess-open/start"}, {"drop", true}});
  try {
    run(repo->startSession("sess-open"));
    ADD_FAILURE() << "no failure";
  } catch (const ExamApiException&) {
    ADD_FAILURE() << "a dropped connection is no refusal";
  } catch (const http::HttpError& e) {
    EXPECT_FALSE(e.response);
  }
}

TEST_F(ExamDayBackend, SessionListAndResultAnswerFromTheDeviceFirst) {
  // Nothing is stored yet, so this read has to wait for the server, and its answer becomes the
  // device's copy.
  auto first = run(repo->getSessions());
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].status, ExamSessionStatus::open);
  // The attempt begins on the server after the list was stored, so the device's copy is now one
  // step behind, and that makes the source of the next read visible.
  const auto attemptId = startAttempt();
  // Stored list first; the background refresh brings the attempt for the next read.
  auto second = run(repo->getSessions());
  EXPECT_FALSE(second[0].hasAttempt());
  ASSERT_TRUE(async::runUntil(
      [&] {
        // The store is polled directly, because a read through the repository would start another
        // refresh and blur which one brought the attempt.
        auto stored = async::runUntilDone(dayStore->getSessions());
        return !stored.empty() && stored[0].hasAttempt();
      },
      5s));
  // An explicit refresh waits for the server.
  EXPECT_EQ(run(repo->fetchSessions())[0].attemptId, attemptId);

  auto q = run(repo->getResult(attemptId));
  EXPECT_TRUE(std::holds_alternative<ExamResultAwaitingRelease>(q));
  // The release happens on the server alone. The read after it still gets the stored waiting
  // answer, and it is that read's background refresh that brings the released result to the device
  // for the one after.
  backend->post("/__dev/examday/release", json{{"attemptId", attemptId}});
  EXPECT_TRUE(std::holds_alternative<ExamResultAwaitingRelease>(run(repo->getResult(attemptId))));
  ASSERT_TRUE(async::runUntil(
      [&] {
        auto stored = async::runUntilDone(dayStore->getResultQuery(attemptId));
        return stored && std::holds_alternative<ExamResultReleased>(*stored);
      },
      5s));
  auto released = std::get<ExamResultReleased>(run(repo->getResult(attemptId))).result;
  EXPECT_EQ(released.written.points, 52.5);
  EXPECT_EQ(released.outcome, ExamOutcome::incomplete);
  // A section without points must stay empty and not turn into 0, which would look like a mark the
  // learner was given.
  EXPECT_FALSE(released.sections[2].points);
}

TEST_F(ExamDayBackend, ABlockFromStartToHandIn) {
  const auto attemptId = startAttempt();
  auto attempt = run(repo->getAttempt(attemptId));
  ASSERT_EQ(attempt.blocks.size(), 3u);
  EXPECT_EQ(attempt.nextBlock()->block, ExamBlockId::lesenSprachbausteine);
  try {
    // Listening comes second in this attempt, so the server refuses it while the reading block is
    // still to be done. The refusal must leave the attempt as it was, since the right block is
    // started below.
    run(repo->startBlock(attemptId, ExamBlockId::hoeren));
    ADD_FAILURE() << "out of order";
  } catch (const ExamApiException& e) {
    EXPECT_EQ(e.code(), "BLOCK_OUT_OF_ORDER");
  }
  ExamBlockSession::Options o;
  o.autosaveDelay = 100ms;
  // These are the events on which the session stops its retries when the learner's own session
  // ends.
  o.sessionEvents = session->container().read(sessionEventsProvider);
  auto s = ExamBlockSession::create(attemptId, ExamBlockId::lesenSprachbausteine, repo, answers, o);
  run(s->load());
  ASSERT_EQ(s->phase(), ExamBlockPhase::ready);
  EXPECT_TRUE(s->content()->sections.contains("LESEN"));
  // A lower bound and not an exact figure, as the clock is already running by the time this line
  // is reached.
  EXPECT_GT(s->remaining(), 89min);
  s->setAnswer("LESEN_1", "1", "A");
  s->setAnswer("SPRACHBAUSTEINE_1", "1", "a");
  ASSERT_TRUE(async::runUntil([&] { return s->saveState() == ExamSaveState::saved; }, 5s));
  // The backend's own record is read, so the client's "saved" is checked against what arrived.
  // Answers are keyed by part and then by question, as in LESEN_1, 1.
  auto state = backend->get("/__dev/examday/state");
  ASSERT_FALSE(state["saves"].empty());
  EXPECT_EQ(state["saves"].back()["answers"]["LESEN_1"]["1"], "A");

  // The connection drops: the answers stay pending and on the device, then reach the server.
  backend->fault(json{{"pathPrefix", "/api/exams/attempts/"}, {"method", "PUT"}, {"drop", true}, {"times", 2}});
  s->setAnswer("LESEN_1", "2", "B");
  ASSERT_TRUE(async::runUntil(
      [&] {
        // The count includes the save that went through above, so three requests mean at least two
        // more were sent after the fault was set.
        return backend->requests("/api/exams/attempts/" + attemptId + "/blocks/LESEN_SPRACHBAUSTEINE/answers").size() >=
               3;
      },
      5s));
  // Checked before the save is known to have succeeded: the device has to hold the new answer
  // whatever the connection does.
  EXPECT_EQ(store_value(attemptId)["LESEN_1"]["2"], "B");
  ASSERT_TRUE(async::runUntil([&] { return s->saveState() == ExamSaveState::saved; }, 10s));
  EXPECT_EQ(backend->get("/__dev/examday/state")["saves"].back()["answers"]["LESEN_1"]["2"], "B");
  // The client's own resends after a dropped connection carry the whole body, never an empty one.
  for (const auto& r : backend->requests("/api/exams/attempts/" + attemptId + "/blocks/LESEN_SPRACHBAUSTEINE/answers"))
    EXPECT_TRUE(r["body"].contains("answers")) << r.dump();

  auto result = run(s->submit());
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->late);
  // Once the server has taken the block the device's copy is removed. Left behind, it would be
  // merged over the server's answers at a later load.
  EXPECT_FALSE(answers->read(attemptId, "LESEN_SPRACHBAUSTEINE"));
  attempt = run(repo->getAttempt(attemptId));
  EXPECT_EQ(attempt.nextBlock()->block, ExamBlockId::hoeren);
  // Disposed by hand while the backend and the stores still stand, before TearDown takes them
  // away.
  s->dispose();
}

TEST_F(ExamDayBackend, ALateHandInAndAClosedBlock) {
  const auto attemptId = startAttempt();
  ExamBlockSession::Options o;
  o.autosaveDelay = 50ms;
  auto s = ExamBlockSession::create(attemptId, ExamBlockId::lesenSprachbausteine, repo, answers, o);
  run(s->load());
  // The deadline moves on the server and the client isn't told. It learns of it when the autosave
  // of the next answer is refused, which sets closedByServer.
  backend->post("/__dev/examday/expire", json{{"attemptId", attemptId}, {"block", "LESEN_SPRACHBAUSTEINE"}});
  s->setAnswer("LESEN_1", "1", "A");
  ASSERT_TRUE(async::runUntil([&] { return s->closedByServer(); }, 5s));
  // The session counts as expired on the server's word, although its own countdown, taken at load,
  // still has time left.
  EXPECT_TRUE(s->isExpired());
  // A block closed for saving can still be handed in: the server accepts it and marks the result
  // late.
  auto result = run(s->submit());
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->late);
  s->dispose();
}

TEST_F(ExamDayBackend, PlaysNotificationsAndTheOralPart) {
  const auto attemptId = startAttempt();
  auto play = run(repo->playAudio(attemptId, "exam-h1"));
  // rfind with start position 0 finds the text at the very beginning or not at all, so this is a
  // prefix test.
  EXPECT_EQ(play.url.rfind(backend->baseUrl() + "/media/examday/", 0), 0u) << play.url;
  EXPECT_TRUE(isPlayableGrantAddress(play.url, backend->baseUrl()));
  try {
    // The call above used up the one play of this recording, so asking again is a refusal, even
    // though no sound was ever started here.
    run(repo->playAudio(attemptId, "exam-h1"));
    ADD_FAILURE() << "a second play";
  } catch (const ExamApiException& e) {
    EXPECT_EQ(e.code(), "NO_PLAYS_LEFT");
  }
  run(repo->submitSpeaking(attemptId, 2, "Ich wohne seit drei Jahren in Köln."));
  try {
    // A speaking part is evaluated once, so a different text for the same part number is refused
    // as well.
    run(repo->submitSpeaking(attemptId, 2, "Noch einmal."));
    ADD_FAILURE() << "sent twice";
  } catch (const ExamApiException& e) {
    EXPECT_EQ(e.code(), "EXAM_TEIL_ALREADY_EVALUATED");
  }
  auto notes = run(repo->getNotifications());
  EXPECT_EQ(notes.unread, 1);
  ASSERT_EQ(notes.items.size(), 1u);
  EXPECT_EQ(notes.items[0].kind, "EXAM_PUBLISHED");
  run(repo->markNotificationRead(notes.items[0].id));
  // The second read has to show the change at once. An answer from an older copy would still say
  // 1.
  EXPECT_EQ(run(repo->getNotifications()).unread, 0);
  auto requests = backend->requests("/api/me/notifications");
  ASSERT_FALSE(requests.empty());
}

// Answers near the size limit of lists repeated thousands of times, each name 20,000
// characters long: what the client keeps, shows and stores stays small.
TEST(ExamDayHugeAnswers, ListsAreCutToWhatAPageShowsAndStoresStaySmall) {
  sorvani::testing::LoopbackServer server;
  const std::string longName(20000, 'N');
  json sessions = json::array();
  // Each row carries a level of 20,000 characters, and rows 0, 50, 100 and so on a name of that
  // length too, so the loop ends after around 170 rows, well above the 100 the client keeps.
  for (int i = 0; sessions.dump().size() < 3'500'000; ++i) {
    sessions.push_back({{"sessionId", "s" + std::to_string(i)},
                        {"name", i % 50 ? "Probe " + std::to_string(i) : longName},
                        {"level", longName},
                        {"status", "OPEN"},
                        {"gradingTier", "AI"}});
  }
  // Placed at the front so that its removal shows: s0 has to move up to index 0. An id is part of
  // a request's path and can't be shortened like a name, as the cut id would address something
  // else.
  sessions.insert(sessions.begin(), json{{"sessionId", std::string(5000, 'x')}, {"name", "unaddressable"}});
  json notes = {{"unread", 3}, {"notifications", json::array()}};
  while (notes.dump().size() < 3'500'000)
    notes["notifications"].push_back({{"id", "n"}, {"kind", "EXAM_PUBLISHED"}, {"payload", {{"name", longName}}}});
  // The handlers hold the two JSON values by reference, so both must outlive the requests made
  // below.
  server.on("/api/exams/sessions", [&](sorvani::testing::Exchange& x) { x.reply(200, sessions); });
  server.on("/api/me/notifications", [&](sorvani::testing::Exchange& x) { x.reply(200, notes); });

  const auto dir = fs::temp_directory_path() / ("exam-huge-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  {
    // The store, client, container and window live in this inner scope, so they are gone before
    // the folder is removed at the end.
    prefs::PreferenceStore prefs(dir / "prefs.json");
    auto tokens = std::make_shared<MemoryTokenStore>();
    tokens->access = "a";
    ApiClient api(server.baseUrl(), tokens);
    auto store = std::make_shared<ExamDayLocalStorage>(&prefs);
    auto repo = std::make_shared<ExamDayRepository>(api.client(), store);

    auto list = async::runUntilDone(repo->getSessions(), 30s);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0].sessionId, "s0");  // the row with an unaddressable id is left out
    EXPECT_LT(list[0].name.size(), 2000u);
    EXPECT_LT(list[0].level.size(), 200u);
    EXPECT_EQ(list[1].name, "Probe 1");
    auto stored = prefs.getString(ExamDayLocalStorage::kSessionsKey);
    ASSERT_TRUE(stored.has_value());
    // Uncut, the levels of 100 rows alone would take 2,000,000 characters, against a bound of
    // 65,536 bytes.
    EXPECT_LT(stored->size(), 64u * 1024) << "the preference file keeps what the page shows";
    // Reading all 100 rows back shows that the small size comes from shortened texts and not from
    // missing rows.
    EXPECT_EQ(async::runUntilDone(store->getSessions()).size(), 100u);

    auto received = async::runUntilDone(repo->getNotifications(), 30s);
    EXPECT_EQ(received.items.size(), 50u);
    // Only what a line shows of each payload is kept.
    EXPECT_EQ(received.items[0].payload, (json{{"name", shownText(longName)}}));
    // The unread number is the server's own and doesn't follow from the rows that were kept.
    EXPECT_EQ(received.unread, 3);

    // The session list page with these answers builds a page of cards (it once built one per
    // session and stalled for a minute; the grown walk of e2e_long_texts_test times the loop).
    sorvani::testing::initGtkOnce();
    // The page takes its repository from this container, so the override is what points it at the
    // loopback server.
    container::Container c({examDayRepositoryProvider.overrideWithValue(repo)});
    AppContainerBinding bound(c);
    Gtk::Window window;
    window.set_default_size(1280, 720);
    auto* page = Gtk::make_managed<ExamDayPage>(c);
    window.add(*page);
    window.show_all();
    // Before the list has arrived there is no grid to find, and the count is 0, so the wait below
    // can poll from the start.
    auto cards = [&] {
      auto* grid = dynamic_cast<Gtk::Container*>(sorvani::testing::findByName(page, "exam-day-grid"));
      return grid ? grid->get_children().size() : 0u;
    };
    // A page of cards at first; "more" adds the next page below, down to the last session.
    ASSERT_TRUE(async::runUntil([&] { return cards() == ExamDayPage::kCardsPerPage; }, 30s));
    async::drainPending();
    EXPECT_NE(sorvani::testing::findByName(page, "exam-session-s0"), nullptr);
    // The learner's "more" press is walked through real input (e2e_exam_day_test).
    auto* more = sorvani::testing::findByName(page, "exam-day-more");
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->is_visible());
  }
  fs::remove_all(dir);
}

// A released result whose sections name skills the app does not know: the page shows each
// as the server sent it, cut like every other text from the server.
TEST(ExamDayResultLabels, AnUnknownSkillIsCutLikeEveryServerText) {
  sorvani::testing::LoopbackServer server;
  const std::string longSkill(20000, 'S');
  server.on("/api/exams/attempts/a1/result", [&](sorvani::testing::Exchange& x) {
    x.reply(200, json{{"attemptId", "a1"},
                      {"sections", json::array({json{{"skill", longSkill}, {"teil", 1}, {"maxPoints", 25}},
                                                json{{"skill", "MUENDLICH"}, {"teil", 2}, {"maxPoints", 25}},
                                                json{{"skill", "LESEN"}, {"teil", 3}, {"maxPoints", 25}}})},
                      {"written", json::object()},
                      {"oral", json::object()},
                      {"outcome", "INCOMPLETE"}});
  });
  const auto dir = fs::temp_directory_path() / ("exam-skill-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  {
    prefs::PreferenceStore prefs(dir / "prefs.json");
    auto tokens = std::make_shared<MemoryTokenStore>();
    tokens->access = "a";
    ApiClient api(server.baseUrl(), tokens);
    auto repo = std::make_shared<ExamDayRepository>(api.client(), std::make_shared<ExamDayLocalStorage>(&prefs));
    sorvani::testing::TestAppSession session;
    sorvani::testing::initGtkOnce();
    container::Container c({examDayRepositoryProvider.overrideWithValue(repo)});
    AppContainerBinding bound(c);
    Gtk::Window window;
    window.set_default_size(1280, 720);
    // The id must match the path served above. The window takes ownership of the managed page when
    // it is added.
    auto* page = Gtk::make_managed<ExamDayResultPage>(c, "a1");
    window.add(*page);
    window.show_all();
    // The section rows by their part number.
    auto rows = [&] {
      std::map<char, std::string> out;
      // Walks the widget tree with a stack of its own and files each matching label under its last
      // character, so "MUENDLICH · Teil 2" lands under '2'. That holds for part numbers of one
      // digit. While the page is loading the lookup gives null, both casts fail on it and the map
      // stays empty.
      std::vector<Gtk::Widget*> pending{sorvani::testing::findByName(page, "exam-result-sections")};
      while (!pending.empty()) {
        auto* w = pending.back();
        pending.pop_back();
        if (auto* l = dynamic_cast<Gtk::Label*>(w)) {
          const std::string text = l->get_text();
          if (text.find(" · Teil ") != std::string::npos) out[text.back()] = text;
        }
        if (auto* box = dynamic_cast<Gtk::Container*>(w))
          for (auto* ch : box->get_children()) pending.push_back(ch);
      }
      return out;
    };
    ASSERT_TRUE(async::runUntil([&] { return rows().size() == 3; }, 20s));
    auto shown = rows();
    EXPECT_EQ(shown['1'], shownText(longSkill) + " · Teil 1");
    // Counted in characters through Glib::ustring, because the middle dot takes two bytes in UTF-8
    // and the limit is one of characters.
    EXPECT_EQ(Glib::ustring(shown['1']).size(), kShownTextMaxChars + Glib::ustring(" · Teil 1").size());
    EXPECT_EQ(shown['2'], "MUENDLICH · Teil 2");
    EXPECT_NE(shown['3'], "LESEN · Teil 3") << "a known skill is named in the learner's language";
    // Background work may still write to the preference store, so it has to finish before the
    // scope closes and destroys it.
    async::runUntil([] { return async::spawnedRunning() == 0; }, 20s);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvani::app
