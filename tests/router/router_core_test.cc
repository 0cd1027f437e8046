// The router's own logic: matching, stacks, results and redirects, without widgets.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <vector>

#include "sorvani/async/run.h"
#include "sorvani/router/router.h"

using namespace sorvani;
using namespace sorvani::router;

namespace {

// Drives a Router through a small route table and checks the stacks it leaves behind, with page
// builders that yield null widgets so that nothing is drawn. The fixture's config holds
// stand-alone pages, a shell with three branches, a route that only redirects and a ladder of
// numbered routes. Its global redirect logs each location it is asked about and hands the decision
// to a guard that a test can replace. go, goBranch, push, replace and refresh finish
// asynchronously, so the tests settle the router after them before reading its state; pop takes
// effect at once.
PageBuilder stub() {
  return [](const RouteState&) { return Page{std::nullopt, [] { return static_cast<Gtk::Widget*>(nullptr); }}; };
}

// Child paths carry no leading slash and are joined to the parent's: ":module/:teilId/config"
// under "/exams" has the full path "/exams/:module/:teilId/config".
GoRoute route(std::string path, std::string name, std::vector<GoRoute> children = {}) {
  GoRoute r;
  r.path = std::move(path);
  r.name = std::move(name);
  r.builder = stub();
  r.routes = std::move(children);
  return r;
}

struct Fixture : ::testing::Test {
  // Gets the path without its query; nullopt lets the navigation stand. It is looked up at each
  // redirect, so a test may assign it after the router is built.
  std::function<std::optional<std::string>(const std::string&)> guard = [](const std::string&) {
    return std::optional<std::string>();
  };
  std::vector<std::string> guarded;

  RouterConfig config() {
    RouterConfig c;
    c.routes.push_back(route("/", "root"));
    c.routes.push_back(route("/login", "login"));
    StatefulShellRoute shell;
    // The tests address branches by their position here: 0 is home, 1 is exams, 2 is enrich and
    // vocab. Reordering them breaks those numbers.
    shell.branches.push_back({{route("/home", "home")}, std::nullopt});
    shell.branches.push_back(
        {{route("/exams", "exams",
                {route(":module/:teilId/config", "examsConfig"), route(":module/:teilId/result", "examsResult")})},
         std::nullopt});
    // The entry route is a sibling of /vocab, not a child, so a test that wants both pages in this
    // branch has to push the second one.
    shell.branches.push_back(
        {{route("/enrich", "enrich"), route("/vocab", "vocab"), route("/vocab/entry/:entryId", "vocabEntry")},
         std::nullopt});
    c.routes.push_back(shell);
    GoRoute redirectOnly;
    redirectOnly.path = "/mock-exams";
    redirectOnly.redirect = [](const RouteState&) { return std::optional<std::string>("/exams"); };
    c.routes.push_back(redirectOnly);
    // A ladder /r0 -> /r1 -> ... for the redirect limit.
    for (int i = 0; i < 8; ++i) {
      // The rungs run from /r0 to /r7. /r6 therefore exists, and the failing case below can only
      // fail by the redirect limit, not by a missing route.
      GoRoute r = route("/r" + std::to_string(i), "r" + std::to_string(i));
      c.routes.push_back(r);
    }
    // The state is taken by value, so it lives in the coroutine's own frame. The lambda keeps the
    // fixture's pointer, which is valid because the routers are locals of the test bodies.
    c.redirect = [this](RouteState s) -> async::Task<std::optional<std::string>> {
      guarded.push_back(s.uri);
      co_return guard(s.path);
    };
    return c;
  }

  // A failed ASSERT here returns only from settle: the failure is recorded, but the calling test
  // runs on.
  void settle(Router& r) {
    ASSERT_TRUE(async::runUntil([&] { return !r.navigating(); }));
  }
  // Needs a shell on top of the root stack and a branch number that exists; neither is checked.
  std::vector<std::string> branchUris(Router& r, int b) {
    std::vector<std::string> out;
    for (const auto& p : r.rootStack().back().shell()->branches[b]) out.push_back(p.location);
    return out;
  }
};

TEST_F(Fixture, ResolvesPathAndQueryParametersAndBuildsAncestorPages) {
  Router r(config());
  r.go("/exams/horen/1/config?timed=true&x=a%20b");
  settle(r);
  ASSERT_EQ(r.rootStack().size(), 1u);
  const auto* sh = r.rootStack()[0].shell();
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->current, 1);
  ASSERT_EQ(sh->branches[1].size(), 2u);  // the catalogue beneath its config page
  EXPECT_EQ(sh->branches[1][0].state.name, "exams");
  // The parent page keeps only the part its own pattern matched, without the child's segments or
  // the query.
  EXPECT_EQ(sh->branches[1][0].state.matchedLocation, "/exams");
  const auto& s = r.currentState();
  EXPECT_EQ(s.name, "examsConfig");
  EXPECT_EQ(s.fullPath, "/exams/:module/:teilId/config");
  EXPECT_EQ(s.pathParameter("module"), "horen");
  EXPECT_EQ(s.pathParameter("teilId"), "1");
  EXPECT_EQ(s.queryParameter("timed"), "true");
  EXPECT_EQ(s.queryParameter("x"), "a b");
  // An absent parameter reads as an empty string, so only the optional form can tell that it is
  // missing.
  EXPECT_EQ(s.queryParameter("missing"), "");
  EXPECT_FALSE(s.optionalQueryParameter("missing").has_value());
  // Going back shows the parent at its own location.
  EXPECT_TRUE(r.pop());
  EXPECT_EQ(r.location(), "/exams");
  EXPECT_EQ(r.currentState().name, "exams");
}

TEST_F(Fixture, BranchesKeepTheirStacksAndInitialLocationResetsThem) {
  Router r(config());
  r.go("/exams/horen/1/config");
  settle(r);
  // The location alone would look the same for a rebuilt page; the id shows that the very same
  // page came back.
  auto configId = r.rootStack()[0].shell()->branches[1].back().id;
  r.goBranch(0);  // never visited: starts at its first route
  settle(r);
  EXPECT_EQ(r.location(), "/home");
  r.goBranch(1);
  settle(r);
  EXPECT_EQ(r.location(), "/exams/horen/1/config");
  EXPECT_EQ(r.rootStack()[0].shell()->branches[1].back().id, configId);  // the same page
  EXPECT_EQ(branchUris(r, 1).size(), 2u);
  r.goBranch(1);  // the branch already shown stays as it is
  settle(r);
  EXPECT_EQ(r.rootStack()[0].shell()->branches[1].back().id, configId);
  r.goBranch(1, /*initialLocation=*/true);
  settle(r);
  EXPECT_EQ(r.location(), "/exams");
  EXPECT_EQ(branchUris(r, 1), std::vector<std::string>{"/exams"});
  // go by name to the branch root shows the catalogue alone
  r.go("/exams/lesen/2/config");
  settle(r);
  // The branch holds the catalogue and a config page again at this point, so there is a page for
  // goNamed to drop.
  r.goNamed("exams");
  settle(r);
  EXPECT_EQ(branchUris(r, 1), std::vector<std::string>{"/exams"});
}

// A leave guard holds the back action and a change of branch, and lets them go on later;
// the app's own go and pop, and a branch that is already shown, pass without a question.
TEST_F(Fixture, LeaveGuardsHoldBackAndBranchChangesUntilTheyLetGo) {
  Router r(config());
  r.go("/exams/horen/1/config");
  settle(r);
  std::vector<std::function<void()>> held;
  bool holding = true;
  // Returning false lets the move pass at once. Returning true stops it, and the guard then owns
  // proceed and may call it whenever it likes.
  auto sub = r.addLeaveGuard([&](std::function<void()> proceed) {
    if (!holding) return false;
    held.push_back(std::move(proceed));
    return true;
  });
  r.goBranch(1);  // the branch on screen: nothing is left
  settle(r);
  EXPECT_TRUE(held.empty());
  // True means the action was taken care of, not that a page was popped: the guard now holds it as
  // held[0].
  EXPECT_TRUE(r.handleBack());
  r.goBranch(0);
  settle(r);
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(r.location(), "/exams/horen/1/config");
  // Calling proceed completes the move without asking again, although holding is still true. The
  // count at the next check rises to 3 only through the new goBranch(1).
  held[1]();  // the branch change let go
  settle(r);
  EXPECT_EQ(r.location(), "/home");
  r.goBranch(1);
  settle(r);
  ASSERT_EQ(held.size(), 3u);
  holding = false;
  r.goBranch(1);
  settle(r);
  EXPECT_EQ(r.location(), "/exams/horen/1/config");
  holding = true;
  // The old back action acts on what is shown now, the config page in branch 1, and pops it to the
  // catalogue.
  held[0]();  // the back action let go
  EXPECT_EQ(r.location(), "/exams");
  EXPECT_EQ(held.size(), 3u);
  r.go("/exams/lesen/2/config");
  settle(r);
  EXPECT_TRUE(r.pop());
  EXPECT_EQ(r.location(), "/exams");
  EXPECT_EQ(held.size(), 3u);
  EXPECT_FALSE(r.handleBack());  // nothing to pop: nothing to ask
  EXPECT_EQ(held.size(), 3u);
  // holding stays true, so the back action below passes only because the guard is gone.
  sub.cancel();
  r.go("/exams/lesen/2/config");
  settle(r);
  EXPECT_TRUE(r.handleBack());
  EXPECT_EQ(held.size(), 3u);
  EXPECT_EQ(r.location(), "/exams");
}

TEST_F(Fixture, StandAloneRouteDiscardsTheShell) {
  Router r(config());
  r.go("/home");
  settle(r);
  r.go("/login");
  settle(r);
  ASSERT_EQ(r.rootStack().size(), 1u);
  EXPECT_FALSE(r.rootStack()[0].isShell());
  // This lands in branch 2. Branch 0 held /home in the first shell, so finding it empty shows that
  // the shell was built anew.
  r.go("/enrich");
  settle(r);
  // a new shell: the old branch stacks are gone
  EXPECT_TRUE(r.rootStack()[0].shell()->branches[0].empty());
}

TEST_F(Fixture, PushAwaitsThePoppedResultAndGoEndsPendingPushesWithNone) {
  Router r(config());
  r.go("/vocab");
  settle(r);
  // Two layers tell three states apart: outer empty means the push still waits, inner empty means
  // it ended without a result, and otherwise the popped value is inside.
  std::optional<PopResult> got;
  // The closure needs a name: a coroutine lambda reads its captures through the closure object,
  // which must outlive each spawned task.
  auto waiter = [&]() -> async::Task<void> { got = co_await r.push("/vocab/entry/7"); };
  async::spawn(waiter());
  settle(r);
  EXPECT_EQ(r.location(), "/vocab/entry/7");
  EXPECT_EQ(branchUris(r, 2), (std::vector<std::string>{"/vocab", "/vocab/entry/7"}));
  EXPECT_TRUE(r.canPop());
  EXPECT_TRUE(r.pop(std::any(42)));
  // The pop changes the stack at once, but the waiting coroutine resumes from the loop, so got is
  // filled only after this.
  async::drainPending();
  ASSERT_TRUE(got.has_value() && got->has_value());
  EXPECT_EQ(std::any_cast<int>(**got), 42);
  EXPECT_EQ(r.location(), "/vocab");
  EXPECT_FALSE(r.canPop());
  EXPECT_FALSE(r.pop());

  got.reset();
  async::spawn(waiter());
  settle(r);
  r.go("/home");  // another branch: the vocabulary stack stays, the push still waits
  settle(r);
  EXPECT_FALSE(got.has_value());
  // Going to /vocab rebuilds that branch as the single page /vocab. The pushed entry page is
  // dropped, and this ends its push.
  r.go("/vocab");
  settle(r);
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->has_value());  // left without a result
}

TEST_F(Fixture, ReplaceSwapsTheTopPage) {
  Router r(config());
  r.go("/vocab");
  settle(r);
  auto discard = r.push("/vocab/entry/1");
  settle(r);
  r.replace("/vocab/entry/2");
  settle(r);
  // Only the top page changed: /vocab is still beneath, and entry 1 is gone rather than covered.
  EXPECT_EQ(branchUris(r, 2), (std::vector<std::string>{"/vocab", "/vocab/entry/2"}));
}

TEST_F(Fixture, UnknownPathsReachTheErrorPage) {
  Router r(config());
  // A path must match a route to its end. /exams/horen stops partway into the config pattern and
  // /vocab/entry lacks its id, and neither falls back to the parent page.
  for (const char* path : {"/nowhere", "/exams/horen", "/vocab/entry"}) {
    r.go(path);
    settle(r);
    ASSERT_EQ(r.rootStack().size(), 1u) << path;
    const auto* page = r.rootStack()[0].page();
    ASSERT_NE(page, nullptr) << path;
    EXPECT_TRUE(page->isError) << path;
    EXPECT_TRUE(page->state.error.has_value()) << path;
  }
}

TEST_F(Fixture, RedirectChainsHoldTheLimitAndStopLoops) {
  // /rN goes to /r(N+1) below `stop`.
  int stop = 0;
  guard = [&](const std::string& path) -> std::optional<std::string> {
    if (path.rfind("/r", 0) != 0) return std::nullopt;
    // Only ladder paths reach this line, so digits follow the "/r"; stoi would throw on anything
    // else.
    int n = std::stoi(path.substr(2));
    if (n < stop) return "/r" + std::to_string(n + 1);
    return std::nullopt;
  };
  struct Case {
    int stop;
    bool error;
  };
  // Five redirects are allowed and a sixth is an error. With stop at 5, /r0 moves five times and
  // rests on /r5; with stop at 6, the move from /r5 to /r6 is one too many.
  for (auto c : {Case{5, false}, Case{6, true}}) {
    stop = c.stop;
    Router r(config());
    r.go("/r0");
    settle(r);
    const auto* page = r.rootStack()[0].page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->isError, c.error) << "redirects: " << c.stop;
    if (!c.error) {
      EXPECT_EQ(r.location(), "/r5");
    }
  }
  // This cycle comes back to /r1 after two redirects, well within the limit, so the word "loop" in
  // the error shows that a repeated location is detected by itself.
  guard = [](const std::string& path) -> std::optional<std::string> {
    if (path == "/r1") return "/r2";
    if (path == "/r2") return "/r1";
    return std::nullopt;
  };
  Router r(config());
  r.go("/r1");
  settle(r);
  ASSERT_TRUE(r.rootStack()[0].page()->isError);
  EXPECT_NE(r.rootStack()[0].page()->state.error->find("loop"), std::string::npos);
}

TEST_F(Fixture, RouteRedirectsRunAfterTheGlobalOneAndTheGuardSeesEveryHop) {
  Router r(config());
  r.go("/mock-exams?x=1");
  settle(r);
  EXPECT_EQ(r.location(), "/exams");
  // The guard sees the first location with its query and lets it pass, then the route's own
  // redirect applies, and its target goes through the guard as well. The query is gone because the
  // redirect names a bare /exams.
  EXPECT_EQ(guarded, (std::vector<std::string>{"/mock-exams?x=1", "/exams"}));
}

TEST_F(Fixture, RefreshRunsTheRedirectAgain) {
  bool signedIn = true;
  guard = [&](const std::string& path) -> std::optional<std::string> {
    if (!signedIn && path.rfind("/home", 0) == 0) return "/";
    return std::nullopt;
  };
  Router r(config());
  r.go("/home");
  settle(r);
  EXPECT_EQ(r.location(), "/home");
  signedIn = false;
  // Changing the flag moves nothing by itself; refresh puts the current location through the
  // redirect again.
  r.refresh();
  settle(r);
  EXPECT_EQ(r.location(), "/");
}

TEST_F(Fixture, NamedLocationsFillAndEncodeParameters) {
  Router r(config());
  // The slash inside the value becomes %2F, so it stays within one path segment and cannot add
  // another.
  EXPECT_EQ(r.namedLocation("examsConfig", {{"module", "horen"}, {"teilId", "a/b"}}, {{"timed", "true"}}),
            "/exams/horen/a%2Fb/config?timed=true");
  EXPECT_EQ(r.namedLocation("vocabEntry", {{"entryId", "x y"}}), "/vocab/entry/x%20y");
  EXPECT_THROW(r.namedLocation("examsConfig", {{"module", "horen"}}), std::invalid_argument);
  EXPECT_THROW(r.namedLocation("nope"), std::invalid_argument);
}

TEST_F(Fixture, ObserverHearsRootPushesOnly) {
  Router r(config());
  std::vector<std::string> seen;
  auto sub = r.addObserver({[&](const RouteState& s) { seen.push_back(s.name.value_or("")); }, nullptr, nullptr});
  r.go("/login");
  settle(r);
  r.go("/home");
  settle(r);
  auto discard = r.push("/login");
  settle(r);
  // The two entries are the go to /login and the push of /login over the shell. Entering the shell
  // with /home in between adds none.
  EXPECT_EQ(seen, (std::vector<std::string>{"login", "login"}));
}

}  // namespace
