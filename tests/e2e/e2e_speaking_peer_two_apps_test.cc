// Live speaking rooms between two learners, each in an app of their own: two app processes
// side by side on one X server, each with its own session bus, keyring and home, so each is
// signed in as its own learner. Both run with test sources (no camera or microphone under
// Xvfb); the dev back end relays the call. Everything is done by real input, and the invite
// link goes from one app to the other the way a learner passes it on: copied on the host
// page, read from the clipboard, and opened through the app's desktop entry; the room code
// goes the same way into the other app's join field.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "e2e/e2e_flows.h"

namespace sorvani::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct Learner {
  const char* email;
  const char* password;
  const char* firstName;
  const char* lastName;
};
constexpr Learner kLena{"lena@sorvani.test", "Lena1234!", "Lena", "Ost"};
constexpr Learner kJonas{"jonas@sorvani.test", "Jonas1234!", "Jonas", "Berg"};

// Two windows side by side on the 1920 wide screen of the test session, a gap between
// them so that no click lands on the other.
constexpr int kWidth = 920, kHeight = 720;
constexpr std::pair<int, int> kLeft{0, 0}, kRight{980, 0};

constexpr const char* kEstablishing = "Verbindung wird hergestellt…";

bool onCall(const AppState& s) { return routeStarts(s, "/speaking-peer/call"); }

// The partner's tile is the stage below the topic panel, down to the call controls and
// left and right of their centre as far as the own inset (whose video moves too): once the
// partner's video plays, what is drawn there changes from one look to the next. The room's
// countdown, which changes every second, lies above it.
std::optional<Rect> partnerArea(const AppState& s) {
  const Control* leave = s.find("speaking-peer-leave");
  const Control* camera = s.find("speaking-peer-camera");
  const Control* flip = s.find("speaking-peer-switch-camera");
  if (!leave || !camera || !flip) return std::nullopt;
  int top = s.window.y;
  for (const auto& t : s.texts)
    if (t.area == "page" && t.rect.y + t.rect.h <= flip->rect.y) top = std::max(top, t.rect.y + t.rect.h);
  for (const auto& c : s.controls)
    if (c.area == "page" && c.rect.y + c.rect.h <= flip->rect.y) top = std::max(top, c.rect.y + c.rect.h);
  const int cx = (camera->rect.x + leave->rect.x + leave->rect.w) / 2;
  const int insetLeft = flip->rect.x + flip->rect.w - 96;
  const int half = insetLeft - 8 - cx;
  const int bottom = leave->rect.y - 8;
  if (half < 40 || bottom - top < 80) return std::nullopt;
  return Rect{cx - half, top + 8, 2 * half, bottom - top - 8};
}

int changedPixels(const Screenshot& a, const Screenshot& b, const Rect& r) {
  int n = 0;
  for (int y = r.y; y < r.y + r.h; y += 2)
    for (int x = r.x; x < r.x + r.w; x += 2) {
      auto p = a.at(x, y), q = b.at(x, y);
      n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60;
    }
  return n;
}

// On the call with the partner's video in the tile and playing.
::testing::AssertionResult seesPartnerVideo(RealApp& app, const char* who) {
  if (!app.waitFor(
          [](const AppState& s) { return onCall(s) && s.find("speaking-peer-leave") && !s.findText(kEstablishing); },
          30s))
    return ::testing::AssertionFailure() << who << ": no partner video on " << app.state().route << "\n" << app.log();
  app.waitStill();
  const auto area = partnerArea(app.state());
  if (!area) return ::testing::AssertionFailure() << who << ": no partner tile found on the call page";
  Screenshot first = app.screenshot();
  for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
    if (changedPixels(first, app.screenshot(), *area) > 20) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << who << ": the partner's tile never changed";
}

// The partner's tile shows the avatar on its light fill rather than the video: most points of
// its left part are light (the test video is dark with a small moving ball).
bool partnerTileShowsAvatar(RealApp& app) {
  const auto area = partnerArea(app.state());
  if (!area) return false;
  Screenshot shot = app.screenshot();
  int light = 0, all = 0;
  for (int y = area->y + 8; y < area->y + area->h - 8; y += 12)
    for (int x = area->x + 8; x < area->x + area->w / 5; x += 12) {
      auto p = shot.at(x, y);
      light += p.r + p.g + p.b > 450;
      ++all;
    }
  return all > 0 && light * 10 >= all * 8;
}

class SpeakingPeerTwoAppsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.reset();
    for (const Learner& l : {kLena, kJonas})
      backend.post("/__dev/users", {{"email", l.email},
                                    {"password", l.password},
                                    {"firstName", l.firstName},
                                    {"lastName", l.lastName},
                                    {"emailVerified", true}});
  }

  // An app of the learner's own, placed on its half of the screen, signed in on the home
  // page and gone to the live speaking hub.
  std::unique_ptr<RealApp> startLearner(const Learner& l, std::pair<int, int> at) {
    auto app = std::make_unique<RealApp>(AppOptions{.apiBaseUrl = backend.baseUrl(),
                                                    .width = kWidth,
                                                    .height = kHeight,
                                                    .env = {{"SORVANI_WEBRTC_TEST_SOURCES", "1"}},
                                                    .ownSession = true,
                                                    .position = at});
    app->waitStill();
    declineConsent(*app);
    if (app->state().route == "/app-intro") {
      app->click("app-intro-skip");
      EXPECT_TRUE(app->waitRoute("/"));
    }
    signInFromWelcome(*app, l.email, l.password);
    // Half a screen wide, the sections are in the menu.
    app->click("zr-shell-menu-button");
    app->click("Sprechen Live");
    EXPECT_TRUE(app->waitRoute("/speaking-peer"));
    return app;
  }

  DevBackend backend;
};

TEST_F(SpeakingPeerTwoAppsE2e, InviteLinkCopiedInOneAppJoinsTheOtherAndTheHostEndsTheCall) {
  auto host = startLearner(kLena, kLeft);
  auto guest = startLearner(kJonas, kRight);
  ASSERT_FALSE(::testing::Test::HasFailure());

  host->click("speaking-peer-choice-create");
  ASSERT_TRUE(host->waitRoute("/speaking-peer/host"));
  ASSERT_TRUE(host->waitControl("speaking-peer-copy-link", 20s));
  json room;
  ASSERT_TRUE(host->waitFor(
      [&](const AppState&) {
        auto rooms = backend.get("/__dev/speaking-rooms");
        if (rooms.empty() || !rooms[0]["hasHost"].get<bool>()) return false;
        room = rooms[0];
        return true;
      },
      20s));
  const std::string roomId = room["roomId"].get<std::string>();
  host->click("speaking-peer-copy-link");
  // The notice follows the write to the clipboard.
  EXPECT_TRUE(host->waitFor([](const AppState& s) { return s.snack == "Einladungslink kopiert"; }, 10s))
      << "no copy notice: \"" << host->state().snack << "\"";
  const std::string copied = host->clipboardText();
  // What was copied is the invite link to this room.
  const auto at = copied.find("/speaking-peer/join?roomId=");
  ASSERT_NE(at, std::string::npos) << copied;
  ASSERT_EQ(copied.substr(at + std::string("/speaking-peer/join?roomId=").size()), roomId) << copied;

  // The web page of that address hands the room over to the app's own scheme; the desktop
  // starts the app through its entry with it.
  guest->openLink("zarn://speaking-peer/join?roomId=" + roomId);
  ASSERT_TRUE(guest->waitRoute("/speaking-peer/join?roomId=" + roomId));
  // Nothing starts by itself: the room waits for the learner's confirmation.
  EXPECT_FALSE(backend.get("/__dev/speaking-rooms")[0]["hasGuest"].get<bool>());
  guest->click("speaking-peer-join-submit");
  // The host is told who came before the call opens.
  EXPECT_TRUE(
      host->waitFor([](const AppState& s) { return s.snack == "Jonas Berg ist der Sitzung beigetreten."; }, 20s))
      << "no arrival notice: \"" << host->state().snack << "\"";

  EXPECT_TRUE(seesPartnerVideo(*host, "host"));
  EXPECT_TRUE(seesPartnerVideo(*guest, "guest"));
  EXPECT_TRUE(host->state().findText("Jonas Berg"));
  // The room's remaining time counts down by itself, with no change of the call's state.
  const AppState atFirst = host->state();
  const Text* shownFirst = textWithId(atFirst, "speaking-peer-call-countdown");
  ASSERT_TRUE(shownFirst);
  const std::string firstTime = shownFirst->text;
  EXPECT_TRUE(host->waitFor(
      [&](const AppState& s) {
        const Text* t = textWithId(s, "speaking-peer-call-countdown");
        return t && !t->text.empty() && t->text != firstTime;
      },
      5s))
      << "the countdown stood at " << firstTime;
  host->shot("speaking_peer_two_apps_host_call");
  // The guest turns the camera off: the host sees the guest's avatar instead of the video, and
  // the video again once the camera is back on.
  EXPECT_FALSE(partnerTileShowsAvatar(*host));
  guest->click("speaking-peer-camera");
  EXPECT_TRUE(host->waitFor([&](const AppState&) { return partnerTileShowsAvatar(*host); }, 10s))
      << "the guest's video still shows";
  host->shot("speaking_peer_two_apps_host_partner_camera_off");
  guest->click("speaking-peer-camera");
  EXPECT_TRUE(host->waitFor([&](const AppState&) { return !partnerTileShowsAvatar(*host); }, 10s))
      << "the guest's avatar still shows";
  guest->shot("speaking_peer_two_apps_guest_call");

  // The host leaves through the dialog: the room ends, and the guest is taken back too.
  host->click("speaking-peer-leave");
  host->click("speaking-peer-leave-confirm");
  EXPECT_TRUE(host->waitRoute("/speaking-peer", 20s));
  ASSERT_TRUE(guest->waitRoute("/speaking-peer", 20s));
  // Once: the guest stays on the hub, and neither app asks after the room or for ICE servers
  // again (the guest that took the ended room up again went round between hub and call).
  backend.del("/__dev/requests");
  EXPECT_FALSE(guest->waitFor([](const AppState& s) { return s.route != "/speaking-peer"; }, 5s))
      << "the guest left the hub for " << guest->state().route;
  int roomRequests = 0;
  for (const auto& r : backend.requests())
    if (r["path"].get<std::string>().rfind("/api/speaking/rooms", 0) == 0) ++roomRequests;
  EXPECT_EQ(roomRequests, 0);
}

// The room code rather than the link: copied on the host page, pasted into the other app's
// join field, and the two are in one call.
TEST_F(SpeakingPeerTwoAppsE2e, RoomCodeCopiedInOneAppIsPastedIntoTheOthersJoinField) {
  auto host = startLearner(kLena, kLeft);
  auto guest = startLearner(kJonas, kRight);
  ASSERT_FALSE(::testing::Test::HasFailure());

  host->click("speaking-peer-choice-create");
  ASSERT_TRUE(host->waitRoute("/speaking-peer/host"));
  ASSERT_TRUE(host->waitControl("speaking-peer-copy-code", 20s));
  json room;
  ASSERT_TRUE(host->waitFor(
      [&](const AppState&) {
        auto rooms = backend.get("/__dev/speaking-rooms");
        if (rooms.empty() || !rooms[0]["hasHost"].get<bool>()) return false;
        room = rooms[0];
        return true;
      },
      20s));
  const std::string roomId = room["roomId"].get<std::string>();
  const std::string code = room["code"].get<std::string>();
  host->click("speaking-peer-copy-code");
  EXPECT_TRUE(host->waitFor([](const AppState& s) { return s.snack == "Raumcode kopiert"; }, 10s))
      << "no copy notice: \"" << host->state().snack << "\"";
  ASSERT_EQ(host->clipboardText(), code);

  guest->click("speaking-peer-choice-join");
  ASSERT_TRUE(guest->waitRoute("/speaking-peer/join"));
  guest->click("speaking-peer-join-code");
  ASSERT_TRUE(guest->waitFocus("speaking-peer-join-code"));
  guest->key("ctrl+v");
  ASSERT_TRUE(guest->waitFor([&](const AppState& s) {
    const Control* field = s.find("speaking-peer-join-code");
    return field && field->text == code;
  }));
  guest->click("speaking-peer-join-submit");
  EXPECT_TRUE(
      host->waitFor([](const AppState& s) { return s.snack == "Jonas Berg ist der Sitzung beigetreten."; }, 20s))
      << "no arrival notice: \"" << host->state().snack << "\"";
  EXPECT_TRUE(seesPartnerVideo(*host, "host"));
  EXPECT_TRUE(seesPartnerVideo(*guest, "guest"));
  // The guest's call is the host's room, under the code that was given.
  const std::string route = guest->state().route;
  EXPECT_NE(route.find("sessionId=" + roomId), std::string::npos) << route;
  EXPECT_NE(route.find("roomId=" + code), std::string::npos) << route;

  host->click("speaking-peer-leave");
  host->click("speaking-peer-leave-confirm");
  EXPECT_TRUE(host->waitRoute("/speaking-peer", 20s));
  EXPECT_TRUE(guest->waitRoute("/speaking-peer", 20s));
}

TEST_F(SpeakingPeerTwoAppsE2e, LobbyPairsTheTwoLearnersAndTheHostEndsTheCall) {
  auto a = startLearner(kLena, kLeft);
  auto b = startLearner(kJonas, kRight);
  ASSERT_FALSE(::testing::Test::HasFailure());

  // The first to search waits in the lobby and hosts the room the pairing makes. The lobby
  // searches as soon as it opens.
  for (RealApp* app : {b.get(), a.get()}) {
    app->click("speaking-peer-choice-find");
    ASSERT_TRUE(app->waitRoute("/speaking-peer/lobby"));
    // The back end has put the first in its queue before the second searches.
    if (app == b.get()) {
      ASSERT_TRUE(app->waitFor(
          [&](const AppState& s) {
            if (!s.findText("Partner wird gesucht…")) return false;
            for (const auto& e : backend.get("/__dev/speaking-rooms/events"))
              if (e["event"] == "find-partner") return true;
            return false;
          },
          20s));
      app->shot("speaking_peer_two_apps_lobby_searching");
    }
  }
  EXPECT_TRUE(seesPartnerVideo(*a, "guest"));
  EXPECT_TRUE(seesPartnerVideo(*b, "host"));
  // Each is shown the other's name.
  EXPECT_TRUE(a->state().findText("Jonas Berg")) << "guest";
  EXPECT_TRUE(b->state().findText("Lena Ost")) << "host";

  b->click("speaking-peer-leave");
  b->click("speaking-peer-leave-confirm");
  EXPECT_TRUE(b->waitRoute("/speaking-peer", 20s));
  EXPECT_TRUE(a->waitRoute("/speaking-peer", 20s));
}

}  // namespace
}  // namespace sorvani::testing
