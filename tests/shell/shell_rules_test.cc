// The shell's pure rules: branches and highlighted items by path, the form by width, the
// learner's lines in the sidebar, and the sign-out every button makes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/l10n/app_localizations.h"
#include "app/storage/session/session_events.h"
#include "app/ui/shell/shell_nav_items.h"
#include "app/ui/shell/shell_services.h"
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

// The session ends once, signed out, whatever the server sign-out does: missing, done or failed.
TEST(ShellRules, SignOutEndsTheSessionOnceWhateverTheServerDoes) {
  enum class Server { missing, signsOut, fails };
  for (auto server : {Server::missing, Server::signsOut, Server::fails}) {
    int calls = 0;
    ShellServices services;
    if (server != Server::missing) {
      services.logout = [&calls, server](sorvani::container::Container&) -> sorvani::async::Task<void> {
        ++calls;
        if (server == Server::fails) throw std::runtime_error("offline");
        co_return;
      };
    }
    sorvani::container::Container c({shellServicesProvider.overrideWithValue(services)});
    std::vector<SessionEvent> seen;
    auto sub = c.read(sessionEventsProvider)->subscribe([&](const SessionEvent& e) { seen.push_back(e); });
    sorvani::async::runUntilDone(signOutSession(&c));
    EXPECT_EQ(calls, server == Server::missing ? 0 : 1) << static_cast<int>(server);
    ASSERT_EQ(seen.size(), 1u) << static_cast<int>(server);
    EXPECT_EQ(seen[0].kind, SessionEventKind::ended);
    EXPECT_EQ(seen[0].reason, SessionEndReason::signedOut);
  }
}

}  // namespace
