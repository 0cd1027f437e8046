// The shell's pure rules: branches and highlighted items by path, the form by width, the
// learner's lines in the sidebar, and the sign-out every button makes with the way out of a
// session.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/l10n/app_localizations.h"
#include "app/storage/session/session_events.h"
#include "app/storage/session/session_exit.h"
#include "app/storage/session/session_wipe.h"
#include "app/ui/shell/shell_nav_items.h"
#include "app/ui/shell/shell_services.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/run.h"

using namespace sorvani::app;

namespace {

TEST(ShellRules, BranchAndHighlightByPath) {
  struct Case {
    const char* path;
    int branch;
    int highlight;
  };
  for (const auto& c :
       {Case{"/home", 0, 0}, Case{"/", 0, 0}, Case{"/exam-day/notifications", 9, 9}, Case{"/exams/day/x", 9, 9},
        Case{"/exams/horen/1/config", 8, 8}, Case{"/mock-exams", 8, 8}, Case{"/reglages/profile", 7, 7},
        Case{"/prep-tips", 12, 11}, Case{"/ueben", 11, 11}, Case{"/enrich", 13, 11}, Case{"/vocab", 13, 11},
        Case{"/grammar-daily/qcm", 13, 11}, Case{"/grammar-exam", 13, 11}, Case{"/listening/config", 1, 11},
        Case{"/vessa", 10, 3}, Case{"/speaking/vessa-live", 10, 3}, Case{"/speaking-peer/join", 3, 3},
        Case{"/speaking/config", 2, 11}, Case{"/reading", 4, 11}, Case{"/writing/prep", 5, 11},
        Case{"/sprachbausteine", 6, 11}, Case{"/unknown", 0, 0},
        // Plain prefix tests: "/examsx" still begins with "/exams".
        Case{"/examsx", 8, 8}}) {
    EXPECT_EQ(shellBranchForPath(c.path), c.branch) << c.path;
    EXPECT_EQ(shellNavHighlightBranch(c.path), c.highlight) << c.path;
  }
}

TEST(ShellRules, ItemsInOrderWithLocalisedLabels) {
  const auto& de = lookupAppLocalizations("de");
  auto items = buildDesktopShellNavItems(de);
  ASSERT_EQ(items.size(), 6u);
  std::vector<int> branches;
  for (const auto& i : items) branches.push_back(i.branch);
  EXPECT_EQ(branches, (std::vector<int>{0, 11, 3, 8, 9, 7}));
  EXPECT_EQ(items[0].label, "Startseite");
  EXPECT_EQ(items[4].label, "Prüfungstag");
  EXPECT_EQ(buildDesktopShellNavItems(lookupAppLocalizations("en"))[2].label, "Speaking live");
  EXPECT_EQ(buildDesktopShellNavItems(lookupAppLocalizations("fr"))[1].label, "S'entraîner");
  EXPECT_EQ(buildDesktopShellNavItems(lookupAppLocalizations("fr"))[4].label, "Jour d'examen");
  // The highlighted item: the first whose branch matches, else the first.
  EXPECT_EQ(shellHighlightedItemIndex(items, "/vessa"), 2);
  EXPECT_EQ(shellHighlightedItemIndex(items, "/exam-day"), 4);
  EXPECT_EQ(shellHighlightedItemIndex(items, "/nowhere"), 0);
}

TEST(ShellRules, FormByWidth) {
  struct Case {
    double width;
    ShellForm form;
  };
  for (const auto& c :
       {Case{599, ShellForm::bottomBar}, Case{600, ShellForm::overlaySidebar}, Case{1023, ShellForm::overlaySidebar},
        Case{1023.9, ShellForm::overlaySidebar}, Case{1024, ShellForm::fixedSidebar}, Case{0, ShellForm::fixedSidebar},
        Case{-5, ShellForm::fixedSidebar}, Case{1, ShellForm::bottomBar}}) {
    EXPECT_EQ(shellFormForWidth(c.width, 1280), c.form) << c.width;
  }
  // An unbounded width takes the screen's.
  EXPECT_EQ(shellFormForWidth(INFINITY, 500), ShellForm::bottomBar);
  EXPECT_EQ(shellFormForWidth(NAN, 800), ShellForm::overlaySidebar);
}

TEST(ShellRules, InitialsNameAndLevelLine) {
  struct Case {
    const char* first;
    const char* last;
    const char* fallback;
    const char* initials;
  };
  for (const auto& c : {Case{"Ada", "", "Benutzer", "AD"}, Case{"Ada", "Berg", "Benutzer", "AB"},
                        Case{"  ", " ", "Benutzer", "B"}, Case{"", "", "User", "U"}, Case{"", "", "Utilisateur", "U"},
                        Case{"A", "", "User", "A"}, Case{" ada ", " berg", "User", "AB"}, Case{"", "Berg", "User", "B"},
                        Case{"émile", "", "User", "ÉM"}, Case{"", "", "", "U"}}) {
    EXPECT_EQ(shellInitials(c.first, c.last, c.fallback), c.initials) << c.first << "|" << c.last;
  }
  EXPECT_EQ(shellDisplayName(" Ada ", "User"), "Ada");
  EXPECT_EQ(shellDisplayName("  ", "Benutzer"), "Benutzer");
  EXPECT_EQ(shellLevelLine("B1", "Abend", "Niveau"), "B1");
  EXPECT_EQ(shellLevelLine(" ", " Abend ", "Niveau"), "Abend");
  EXPECT_EQ(shellLevelLine("", "", "Level"), "Level");
}

// The way out of a session, each step recorded: the server's sign-out (when the shell has
// one), the tokens, the wipe and its scope, the pages (left, then gone) and the published end.
class SessionExitRecord {
 public:
  std::vector<std::string> log;
  // While set and not completed, the signed-in pages are still being torn down.
  std::shared_ptr<sorvani::async::Completer<void>> pagesGone;

  std::vector<sorvani::container::Override> overrides(ShellServices services = {}) {
    using sorvani::async::Task;
    return {shellServicesProvider.overrideWithValue(services),
            sessionCredentialsClearProvider.overrideWithValue(SessionCredentialsClear([this]() -> Task<void> {
              log.push_back("tokens");
              co_return;
            })),
            sessionLocalWipeProvider.overrideWithValue(SessionLocalWipe([this](SessionWipeScope scope) -> Task<void> {
              log.push_back(scope == SessionWipeScope::everything ? "wipe" : "wipe for return");
              co_return;
            })),
            sessionPagesExitProvider.overrideWithValue(SessionPagesExit([this](SessionEndReason) -> Task<void> {
              log.push_back("pages");
              if (pagesGone) co_await pagesGone->wait();
              log.push_back("welcome");
            }))};
  }
  sorvani::async::Subscription follow(sorvani::container::Container& c) {
    return c.read(sessionEventsProvider)->subscribe([this](const SessionEvent& e) {
      if (e.kind == SessionEventKind::ended) log.push_back(std::string("ended ") + sessionEndReasonName(e.reason));
    });
  }
};

// The session ends once, signed out, whatever the server sign-out does: missing, done or failed.
TEST(ShellRules, SignOutEndsTheSessionOnceWhateverTheServerDoes) {
  enum class Server { missing, signsOut, fails };
  for (auto server : {Server::missing, Server::signsOut, Server::fails}) {
    SessionExitRecord record;
    ShellServices services;
    if (server != Server::missing) {
      services.logout = [&record, server](sorvani::container::Container&) -> sorvani::async::Task<void> {
        record.log.push_back("server");
        if (server == Server::fails) throw std::runtime_error("offline");
        co_return;
      };
    }
    sorvani::container::Container c(record.overrides(services));
    auto sub = record.follow(c);
    sorvani::async::runUntilDone(signOutSession(&c));
    std::vector<std::string> want{"tokens", "wipe", "pages", "welcome", "ended signedOut"};
    if (server != Server::missing) want.insert(want.begin(), "server");
    EXPECT_EQ(record.log, want) << static_cast<int>(server);
  }
}

// Subscribers reset the session's state when it is published: pages still shown would load
// it again, so the end waits until they are gone.
TEST(ShellRules, TheEndIsPublishedOnlyOnceTheSignedInPagesAreGone) {
  SessionExitRecord record;
  record.pagesGone = std::make_shared<sorvani::async::Completer<void>>();
  sorvani::container::Container c(record.overrides());
  auto sub = record.follow(c);
  bool done = false;
  sorvani::async::spawn([](sorvani::container::Container* c, bool* done) -> sorvani::async::Task<void> {
    co_await signOutSession(c);
    *done = true;
  }(&c, &done));
  sorvani::async::runUntil([&] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(record.log, (std::vector<std::string>{"tokens", "wipe", "pages"}));
  record.pagesGone->complete();
  ASSERT_TRUE(sorvani::async::runUntil([&] { return done; }));
  EXPECT_EQ(record.log.back(), "ended signedOut");
}

// A sign-out and the HTTP client's end of the same session (a request refused meanwhile) are
// one end: the tokens, the wipe and the pages once, one event. The reason of each end
// decides what the wipe keeps.
TEST(ShellRules, EndsThatMeetAreOneEndAndTheReasonDecidesTheWipe) {
  {
    SessionExitRecord record;
    sorvani::container::Container c(record.overrides());
    auto sub = record.follow(c);
    int finished = 0;
    auto run = [](sorvani::async::Task<void> t, int* finished) -> sorvani::async::Task<void> {
      co_await std::move(t);
      ++*finished;
    };
    sorvani::async::spawn(run(signOutSession(&c), &finished));
    sorvani::async::spawn(run(endSession(c, SessionEndReason::expired), &finished));
    sorvani::async::spawn(run(endSession(c, SessionEndReason::revoked), &finished));
    ASSERT_TRUE(sorvani::async::runUntil([&] { return finished == 3; }));
    EXPECT_EQ(record.log, (std::vector<std::string>{"tokens", "wipe", "pages", "welcome", "ended signedOut"}));
  }
  struct Case {
    SessionEndReason reason;
    const char* wipe;
  };
  for (const auto& k : {Case{SessionEndReason::signedOut, "wipe"}, Case{SessionEndReason::revoked, "wipe"},
                        Case{SessionEndReason::expired, "wipe for return"}}) {
    SessionExitRecord record;
    sorvani::container::Container c(record.overrides());
    auto sub = record.follow(c);
    sorvani::async::runUntilDone(endSession(c, k.reason));
    ASSERT_EQ(record.log.size(), 5u);
    EXPECT_EQ(record.log[1], k.wipe) << sessionEndReasonName(k.reason);
    EXPECT_EQ(record.log[4], std::string("ended ") + sessionEndReasonName(k.reason));
  }
}

}  // namespace
