// Live speaking rooms end to end: the app hosts a room by clicks and a second peer joins it;
// the app opens a join link and joins a room that a second peer hosts. The second peer is a
// test-side client of the same WebRTC plugin and room services, with test sources; the app
// runs with test sources too (no camera or microphone under Xvfb).
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <vector>

#include "e2e/e2e_flows.h"
#include "e2e/headless_peer.h"
#include "sorvani/async/run.h"

namespace sorvani::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using namespace sorvani::app::peer;

class SpeakingPeerE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_setenv("SORVANI_WEBRTC_TEST_SOURCES", "1", TRUE);
    gtk_init(nullptr, nullptr);
  }
  void SetUp() override {
    backend.reset();
    backend.post("/__dev/users", {{"email", "lena@sorvani.test"},
                                  {"password", "Lena1234!"},
                                  {"firstName", "Lena"},
                                  {"lastName", "Ost"},
                                  {"emailVerified", true}});
    // A digit in the account name: partner search and join ask for another name every time.
    backend.post("/__dev/users", {{"email", "kai@sorvani.test"},
                                  {"password", "Kai12345!"},
                                  {"firstName", "Kai"},
                                  {"lastName", "Ost2"},
                                  {"emailVerified", true}});
  }
  // Runs the loop of this process (the headless peer) while waiting for the app.
  bool waitApp(RealApp& app, const std::function<bool(const AppState&)>& pred, std::chrono::milliseconds limit = 20s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      async::runUntil([] { return false; }, 100ms);
      if (app.waitFor(pred, 100ms)) return true;
    }
    return false;
  }
  DevBackend backend;
};

TEST_F(SpeakingPeerE2e, HostsByClicksAndSeesTheGuestThenLeaves) {
  auto app = startApp(backend, Start::signedIn);
  app->click("Sprechen Live");
  ASSERT_TRUE(app->waitRoute("/speaking-peer"));
  app->shot("speaking_peer_hub");
  app->click("speaking-peer-choice-create");
  ASSERT_TRUE(app->waitRoute("/speaking-peer/host"));
  json room;
  ASSERT_TRUE(async::runUntil(
      [&] {
        auto rooms = backend.get("/__dev/speaking-rooms");
        if (rooms.empty() || !rooms[0]["hasHost"].get<bool>()) return false;
        room = rooms[0];
        return true;
      },
      20s));
  ASSERT_TRUE(app->waitControl("speaking-peer-copy-code"));
  app->shot("speaking_peer_host");
  HeadlessPeer guest(backend.baseUrl(), "lena@sorvani.test", "Lena1234!");
  auto joined = async::runUntilDone(guest.s->repo->joinSession(room["code"].get<std::string>()));
  async::runUntilDone(
      guest.s->media->startCall(true, "Lena", SpeakingPeerSignalingRole::guest, joined.sessionId, true, true));
  ASSERT_TRUE(waitApp(*app, [](const AppState& s) { return s.route.rfind("/speaking-peer/call", 0) == 0; }))
      << backend.get("/__dev/speaking-rooms/events").dump() << app->log();
  // The partner's video is in its tile: the waiting text has gone from the stage.
  ASSERT_TRUE(waitApp(*app, [](const AppState& s) {
    return s.findText("Sprechen Live") && !s.findText("Verbindung wird hergestellt…");
  })) << app->log();
  EXPECT_TRUE(async::runUntil([&] { return guest.framesIn() > 10; }, 15s));
  EXPECT_TRUE(waitApp(*app, [](const AppState& s) { return s.findText("Lena") != nullptr; }));
  // The first topic, once its reveal is over, is a card left of the stage: the title, the
  // description whole and a row for each talking point (the back end's topics).
  const std::map<std::string, std::vector<std::string>> points = {
      {"Freizeit und Hobbys", {"Was machen Sie am Wochenende?", "Welches Hobby möchten Sie lernen?"}},
      {"Reisen", {"Wohin sind Sie zuletzt gefahren?", "Reisen Sie lieber allein oder in der Gruppe?"}},
      {"Wohnen in der Stadt oder auf dem Land",
       {"Vorteile der Stadt", "Vorteile des Landes", "Wo möchten Sie später wohnen?"}},
      {"Arbeit und Beruf", {"Was ist Ihnen bei der Arbeit wichtig?", "Homeoffice: ja oder nein?"}},
  };
  ASSERT_TRUE(waitApp(
      *app,
      [](const AppState& s) {
        const Text* t = textWithId(s, "speaking-peer-topic-title");
        return t && !t->visible.empty() && s.find("speaking-peer-topic-change");
      },
      30s))
      << app->log();
  app->waitStill();
  const AppState withTopic = app->state();
  const Text* topicTitle = textWithId(withTopic, "speaking-peer-topic-title");
  ASSERT_TRUE(topicTitle && points.count(topicTitle->text)) << (topicTitle ? topicTitle->text : "");
  const Text* description = textWithId(withTopic, "speaking-peer-topic-description");
  ASSERT_TRUE(description);
  EXPECT_FALSE(description->cut);
  for (const auto& point : points.at(topicTitle->text)) EXPECT_TRUE(withTopic.findText(point)) << point;
  const Control* camera = withTopic.find("speaking-peer-camera");
  ASSERT_TRUE(camera);
  EXPECT_LT(topicTitle->rect.x + topicTitle->rect.w, camera->rect.x);
  app->shot("speaking_peer_call-1280x720");
  // The own camera off: the own tile shows the avatar and its camera switch is disabled.
  auto switchSensitive = [](const AppState& s) {
    const Control* flip = s.find("speaking-peer-switch-camera");
    return flip && flip->sensitive;
  };
  app->click("speaking-peer-camera");
  EXPECT_TRUE(waitApp(
      *app, [&](const AppState& s) { return !switchSensitive(s); }, 10s));
  app->waitStill();
  app->shot("speaking_peer_call_camera_off-1280x720");
  app->click("speaking-peer-camera");
  EXPECT_TRUE(waitApp(*app, switchSensitive, 10s));
  app->click("speaking-peer-leave");
  app->click("speaking-peer-leave-confirm");
  EXPECT_TRUE(waitApp(*app, [](const AppState& s) { return s.route == "/speaking-peer"; }));
}

// The host room: its code in tiles, each copy with its own confirmation, and "Close room"
// that asks first and then ends the room on the server.
TEST_F(SpeakingPeerE2e, HostRoomCopiesCodeAndLinkAndClosesOnlyAfterAsking) {
  auto app = startApp(backend, Start::signedIn);
  app->click("Sprechen Live");
  ASSERT_TRUE(app->waitRoute("/speaking-peer"));
  app->click("speaking-peer-choice-create");
  ASSERT_TRUE(app->waitRoute("/speaking-peer/host"));
  ASSERT_TRUE(app->waitControl("speaking-peer-copy-code", 20s));
  json room;
  ASSERT_TRUE(async::runUntil(
      [&] {
        auto rooms = backend.get("/__dev/speaking-rooms");
        if (rooms.empty() || !rooms[0]["hasHost"].get<bool>()) return false;
        room = rooms[0];
        return true;
      },
      20s));
  const std::string code = room["code"].get<std::string>();
  const std::string roomId = room["roomId"].get<std::string>();
  AppState page = app->state();
  EXPECT_TRUE(page.findText("Ihr Raum ist geöffnet"));
  EXPECT_TRUE(page.findText("RAUM-ID"));
  // One tile per character of the code.
  for (char ch : code) EXPECT_TRUE(page.findText(std::string(1, ch))) << ch;
  app->click("speaking-peer-copy-code");
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return s.snack == "Raumcode kopiert"; }, 10s)) << app->state().snack;
  EXPECT_EQ(app->clipboardText(), code);
  app->click("speaking-peer-copy-link");
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return s.snack == "Einladungslink kopiert"; }, 10s))
      << app->state().snack;
  const std::string link = app->clipboardText();
  EXPECT_NE(link.find("/speaking-peer/join?roomId=" + roomId), std::string::npos) << link;
  // "Close room" asks first; staying keeps the room.
  app->click("speaking-peer-close-room");
  ASSERT_TRUE(app->waitControl("speaking-peer-leave-stay"));
  app->click("speaking-peer-leave-stay");
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return !s.find("speaking-peer-leave-stay"); }, 5s));
  EXPECT_EQ(app->state().route, "/speaking-peer/host");
  EXPECT_EQ(backend.get("/__dev/speaking-rooms").size(), 1u);
  // A press outside the dialog answers "stay" too.
  app->click("speaking-peer-close-room");
  ASSERT_TRUE(app->waitControl("speaking-peer-leave-stay"));
  const Rect window = app->state().window;
  app->clickAt(window.x + 12, window.y + window.h - 12);
  EXPECT_TRUE(app->waitFor([](const AppState& s) { return !s.find("speaking-peer-leave-stay"); }, 5s))
      << "the dialog stayed after a press outside it";
  EXPECT_EQ(app->state().route, "/speaking-peer/host");
  EXPECT_EQ(backend.get("/__dev/speaking-rooms").size(), 1u);
  app->click("speaking-peer-close-room");
  ASSERT_TRUE(app->waitControl("speaking-peer-leave-confirm"));
  app->click("speaking-peer-leave-confirm");
  EXPECT_TRUE(app->waitRoute("/speaking-peer", 20s));
  EXPECT_TRUE(async::runUntil([&] { return backend.get("/__dev/speaking-rooms").empty(); }, 10s));
}

// Too many rooms: the host page says so and offers Retry, which creates the room.
TEST_F(SpeakingPeerE2e, RefusedRoomShowsWhyAndRetryCreatesIt) {
  backend.fault({{"path", "/api/speaking/rooms"}, {"method", "POST"}, {"status", 429}, {"times", 1}});
  auto app = startApp(backend, Start::signedIn);
  app->click("Sprechen Live");
  ASSERT_TRUE(app->waitRoute("/speaking-peer"));
  app->click("speaking-peer-choice-create");
  ASSERT_TRUE(app->waitRoute("/speaking-peer/host"));
  ASSERT_TRUE(app->waitControl("speaking-peer-host-retry", 20s));
  EXPECT_TRUE(app->state().findText("Zu viele Räume erstellt. Bitte in einer Minute erneut versuchen."));
  EXPECT_TRUE(backend.get("/__dev/speaking-rooms").empty());
  app->shot("speaking_peer_host_refused");
  app->click("speaking-peer-host-retry");
  ASSERT_TRUE(app->waitControl("speaking-peer-copy-code", 20s));
  EXPECT_TRUE(async::runUntil([&] { return backend.get("/__dev/speaking-rooms").size() == 1u; }, 10s));
  app->click("speaking-peer-close-room");
  app->click("speaking-peer-leave-confirm");
  EXPECT_TRUE(app->waitRoute("/speaking-peer", 20s));
}

TEST_F(SpeakingPeerE2e, JoinLinkAsksToConfirmThenJoinsTheHostedRoom) {
  // Signed in first; then the desktop opens the app with the invite link. At the narrowest
  // width: the call's stage and controls fit.
  auto app = startApp(backend, Start::signedIn, 360, 720);
  HeadlessPeer host(backend.baseUrl(), "lena@sorvani.test", "Lena1234!");
  auto room = async::runUntilDone(host.s->repo->createSession());
  async::runUntilDone(host.s->host->connectAndJoinAsHost("Lena", room.sessionId, *host.tokens->access));
  ASSERT_TRUE(async::runUntil([&] { return backend.get("/__dev/speaking-rooms")[0]["hasHost"].get<bool>(); }, 5s));
  app->restart({"zarn://speaking-peer/join?roomId=" + room.sessionId});
  ASSERT_TRUE(app->waitRoute("/speaking-peer/join?roomId=" + room.sessionId));
  // The new process may open at another size than the one asked for first.
  if (app->state().window.w != 360) app->resize(360, 720);
  // Nothing starts by itself: the room waits for the learner's confirmation.
  EXPECT_TRUE(backend.get("/__dev/speaking-rooms")[0]["hasGuest"].get<bool>() == false);
  app->shot("speaking_peer_join");
  app->click("speaking-peer-join-submit");
  ASSERT_TRUE(waitApp(*app, [](const AppState& s) { return s.route.rfind("/speaking-peer/call", 0) == 0; }));
  async::runUntilDone(
      host.s->media->startCall(true, "Lena", SpeakingPeerSignalingRole::host, room.sessionId, true, true));
  // The partner's video is in its tile: the waiting text has gone from the stage.
  ASSERT_TRUE(waitApp(*app, [](const AppState& s) {
    return routeStarts(s, "/speaking-peer/call") && s.find("speaking-peer-leave") &&
           !s.findText("Verbindung wird hergestellt…");
  })) << app->log();
  EXPECT_TRUE(async::runUntil([&] { return host.framesIn() > 10; }, 15s));
  EXPECT_TRUE(app->scrollIntoView("speaking-peer-leave"));
  app->shot("speaking_peer_call-360x720");
  // The app goes away during the call; opened again by the same link, the join page takes the
  // learner straight back into the room, without a new join.
  app->restart({"zarn://speaking-peer/join?roomId=" + room.sessionId});
  ASSERT_TRUE(waitApp(
      *app, [](const AppState& s) { return routeStarts(s, "/speaking-peer/call"); }, 30s))
      << app->state().route << "\n"
      << app->log();
  if (app->state().window.w != 360) app->resize(360, 720);
  ASSERT_TRUE(app->waitControl("speaking-peer-leave", 20s));
  EXPECT_TRUE(app->scrollIntoView("speaking-peer-leave"));
  app->click("speaking-peer-leave");
  app->click("speaking-peer-leave-confirm");
  EXPECT_TRUE(waitApp(*app, [](const AppState& s) { return s.route == "/speaking-peer"; }));
}

// The hub's four choices: one row each below tablet width, a grid of two cards from 600 and
// of four from desktop width on, in their order, each opening its page.
TEST_F(SpeakingPeerE2e, HubChoicesFollowTheWindowWidth) {
  auto app = startApp(backend, Start::signedIn, 1280, 720);
  app->click("Sprechen Live");
  ASSERT_TRUE(app->waitRoute("/speaking-peer"));
  const char* ids[] = {"speaking-peer-choice-vessa", "speaking-peer-choice-find", "speaking-peer-choice-create",
                       "speaking-peer-choice-join"};
  struct Case {
    int width;
    int perRow;
  };
  for (const Case& c : {Case{1280, 4}, Case{1024, 4}, Case{800, 2}, Case{600, 2}, Case{599, 1}, Case{360, 1}}) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(app->resize(c.width, 720));
    // Laid out for this width: every choice as wide as its column.
    ASSERT_TRUE(app->waitFor([&](const AppState& s) {
      std::vector<const Control*> cells;
      for (const char* id : ids)
        if (const Control* k = s.find(id)) cells.push_back(k);
      if (cells.size() != 4u) return false;
      for (std::size_t i = 0; i < 4; ++i) {
        const bool rowStart = i % c.perRow == 0;
        const auto& r = cells[i]->rect;
        const auto& prev = cells[rowStart ? 0 : i - 1]->rect;
        // Along a row: the same top, left to right; a new row starts below at the left edge.
        if (!rowStart && (r.y != prev.y || r.x <= prev.x)) return false;
        if (rowStart && i > 0 && (r.x != cells[0]->rect.x || r.y <= cells[i - c.perRow]->rect.y)) return false;
      }
      return c.perRow > 1 || cells[0]->rect.w > cells[0]->rect.h;  // rows lie wide
    })) << c.width;
    app->waitStill();
    if (c.width == 1280 || c.width == 360) app->shot("speaking_peer_hub_layout-" + std::to_string(c.width));
  }
  // The join row opens the join page.
  ASSERT_TRUE(app->scrollIntoView("speaking-peer-choice-join"));
  app->click("speaking-peer-choice-join");
  ASSERT_TRUE(app->waitRoute("/speaking-peer/join"));
}

// What the host shares, given to the join field: the room code typed as a partner reads it out,
// and the whole invite link pasted from the clipboard. Either joins the host's room as guest.
TEST_F(SpeakingPeerE2e, JoinFieldTakesTheRoomCodeAndAPastedInviteLink) {
  auto app = startApp(backend, Start::signedIn);
  struct Way {
    const char* what;
    bool link;
  };
  for (const Way& way : {Way{"the room code in lower case, typed", false}, Way{"the invite link, pasted", true}}) {
    SCOPED_TRACE(way.what);
    // A host of its own for each room.
    HeadlessPeer host(backend.baseUrl(), "lena@sorvani.test", "Lena1234!");
    auto room = async::runUntilDone(host.s->repo->createSession());
    async::runUntilDone(host.s->host->connectAndJoinAsHost("Lena", room.sessionId, *host.tokens->access));
    ASSERT_TRUE(async::runUntil(
        [&] {
          for (const auto& r : backend.get("/__dev/speaking-rooms"))
            if (r["roomId"] == room.sessionId) return r["hasHost"].get<bool>();
          return false;
        },
        5s));
    ASSERT_EQ(room.code.size(), 6u) << room.code;
    std::string input = room.code;
    for (auto& ch : input) ch = static_cast<char>(g_ascii_tolower(ch));
    if (way.link) input = backend.baseUrl() + "/speaking-peer/join?roomId=" + room.sessionId;

    app->click("Sprechen Live");
    ASSERT_TRUE(app->waitRoute("/speaking-peer"));
    app->click("speaking-peer-choice-join");
    ASSERT_TRUE(app->waitRoute("/speaking-peer/join"));
    app->click("speaking-peer-join-code");
    ASSERT_TRUE(app->waitFocus("speaking-peer-join-code"));
    if (way.link) {
      // This process owns the clipboard and answers the app's request while it waits.
      gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), input.c_str(), -1);
      app->key("ctrl+v");
    } else {
      app->type(input);
    }
    ASSERT_TRUE(waitApp(*app, [&](const AppState& s) {
      const Control* field = s.find("speaking-peer-join-code");
      return field && field->text == input;
    })) << app->state().find("speaking-peer-join-code")->text;
    app->click("speaking-peer-join-submit");
    // The call opens for the host's room: the code stays what the learner gave, the session is the room.
    ASSERT_TRUE(waitApp(*app, [](const AppState& s) { return routeStarts(s, "/speaking-peer/call"); }))
        << app->state().route << "\n"
        << app->log();
    const std::string route = app->state().route;
    EXPECT_NE(route.find("sessionId=" + room.sessionId), std::string::npos) << route;
    EXPECT_NE(route.find(way.link ? "roomId=" + room.sessionId : "roomId=" + room.code), std::string::npos) << route;
    EXPECT_NE(route.find("role=guest"), std::string::npos) << route;
    ASSERT_TRUE(app->waitControl("speaking-peer-leave", 20s));
    EXPECT_TRUE(app->scrollIntoView("speaking-peer-leave"));
    app->click("speaking-peer-leave");
    app->click("speaking-peer-leave-confirm");
    ASSERT_TRUE(waitApp(*app, [](const AppState& s) { return s.route == "/speaking-peer"; }));
  }
}

// The room pages at the widest and narrowest width, light and dark (looked at by hand with
// SORVANI_SHOTS set); each page's main control stays reachable on screen. The learner's
// account name breaks the partner-search rule, so join and search first ask for a name; in
// the dark pass a partner joins the hosted room and the call is shown too.
TEST_F(SpeakingPeerE2e, PagesAtBothWidthsInLightAndDark) {
  for (int width : {1280, 360}) {
    auto app = startApp(backend, Start::signedOut, width, 720);
    signInFromWelcome(*app, "kai@sorvani.test", "Kai12345!");
    if (app->state().window.w != width) app->resize(width, 720);
    const std::string size = std::to_string(width) + "x720";
    const std::string nav = width == 1280 ? "zr-sidebar-item-2" : "zr-shell-bar-item-2";
    for (const char* theme : {"light", "dark"}) {
      const bool dark = std::string(theme) == "dark";
      if (dark) {
        app->click(width == 1280 ? "zr-sidebar-item-5" : "zr-shell-bar-item-5");
        ASSERT_TRUE(app->waitRoute("/reglages"));
        app->click("reglages-theme");
        app->click("settings-theme-sheet-1");
        app->waitStill();
      }
      struct Page {
        const char* name;
        const char* choice;
        const char* route;
        const char* control;
      };
      app->click(nav);
      ASSERT_TRUE(app->waitRoute("/speaking-peer"));
      for (const auto& p :
           {Page{"hub", nullptr, "/speaking-peer", "speaking-peer-choice-join"},
            Page{"join", "speaking-peer-choice-join", "/speaking-peer/join", "speaking-peer-join-submit"},
            Page{"lobby", "speaking-peer-choice-find", "/speaking-peer/lobby", "speaking-peer-lobby-cancel"},
            Page{"host", "speaking-peer-choice-create", "/speaking-peer/host", "speaking-peer-copy-link"}}) {
        if (p.choice) {
          app->click(p.choice);
          if (std::string(p.name) != "host") {
            // The name prompt first; the name kept from the first answer is offered again.
            ASSERT_TRUE(app->waitControl("speaking-peer-name-entry")) << p.name << " " << size;
            if (std::string(p.name) == "join") {
              app->waitStill();
              app->shot(std::string("speaking_peer_name_prompt-") + theme + "-" + size);
            }
            const auto* field = app->state().find("speaking-peer-name-entry");
            if (field && field->text.empty()) {
              app->click("speaking-peer-name-entry");
              ASSERT_TRUE(app->waitFocus("speaking-peer-name-entry"));
              app->type("Kai Ost");
            }
            app->click("speaking-peer-name-save");
          }
          ASSERT_TRUE(app->waitRoute(p.route)) << p.name << " " << size;
        }
        ASSERT_TRUE(app->waitControl(p.control, 20s)) << p.name << " " << size;
        EXPECT_TRUE(app->scrollIntoView(p.control)) << p.name << " " << size;
        app->waitStill();
        app->shot(std::string("speaking_peer_") + p.name + "-" + theme + "-" + size);
        if (std::string(p.name) == "host" && dark) {
          // A partner joins: the call, once the partner's video and the first topic show.
          json room;
          ASSERT_TRUE(async::runUntil(
              [&] {
                auto rooms = backend.get("/__dev/speaking-rooms");
                if (rooms.empty() || !rooms[0]["hasHost"].get<bool>()) return false;
                room = rooms[0];
                return true;
              },
              20s));
          HeadlessPeer guest(backend.baseUrl(), "lena@sorvani.test", "Lena1234!");
          auto joined = async::runUntilDone(guest.s->repo->joinSession(room["code"].get<std::string>()));
          async::runUntilDone(
              guest.s->media->startCall(true, "Lena", SpeakingPeerSignalingRole::guest, joined.sessionId, true, true));
          ASSERT_TRUE(waitApp(*app, [](const AppState& s) { return routeStarts(s, "/speaking-peer/call"); }));
          ASSERT_TRUE(waitApp(*app, [](const AppState& s) {
            return s.findText("LIVE-THEMA") && !s.findText("Verbindung wird hergestellt…");
          })) << app->log();
          app->waitStill();
          app->shot(std::string("speaking_peer_call-") + theme + "-" + size);
          // While the call still settles its tiles the leave button can move under the
          // pointer: a press that opened no dialog is pressed again.
          for (int i = 0; i < 3; ++i) {
            app->click("speaking-peer-leave");
            if (app->waitFor([](const AppState& s) { return s.find("speaking-peer-leave-confirm") != nullptr; }, 5s))
              break;
          }
          app->click("speaking-peer-leave-confirm");
        } else if (std::string(p.name) == "host") {
          // The room goes, so the hub resumes nothing on the next visit.
          app->click("speaking-peer-close-room");
          app->click("speaking-peer-leave-confirm");
        } else if (p.choice) {
          app->click(std::string("speaking-peer-") + p.name + "-back");
        }
        ASSERT_TRUE(waitApp(*app, [](const AppState& s) { return s.route == "/speaking-peer"; }))
            << p.name << " " << size;
      }
    }
  }
}

}  // namespace
}  // namespace sorvani::testing
