#pragma once
// The router: resolves locations (redirects included) and keeps the navigation stacks.
// It holds no widgets; RouterView shows its stacks. Every navigation is queued and runs on
// the main loop, one after the other, so a slow redirect never lets an older request win.

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sorvani/async/completer.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/router/route.h"

namespace sorvani::router {

using PopResult = std::optional<std::any>;

struct PageEntry {
  std::uint64_t id = 0;
  RouteState state;
  // The location this page stands for: the navigated location for the top page of a
  // navigation, the matched part of the path for the ancestors beneath it.
  std::string location;
  std::string key;  // identity within its stack
  bool explicitKey = false;
  WidgetFactory build;
  bool isError = false;
  std::shared_ptr<async::Completer<PopResult>> result;  // set for pushed pages
};

struct ShellEntry {
  std::uint64_t id = 0;
  const StatefulShellRoute* route = nullptr;
  std::vector<std::vector<PageEntry>> branches;  // an empty stack: never visited
  int current = 0;
};

struct RootEntry {
  std::variant<PageEntry, ShellEntry> value;
  std::uint64_t id() const;
  bool isShell() const { return std::holds_alternative<ShellEntry>(value); }
  PageEntry* page() { return std::get_if<PageEntry>(&value); }
  const PageEntry* page() const { return std::get_if<PageEntry>(&value); }
  ShellEntry* shell() { return std::get_if<ShellEntry>(&value); }
  const ShellEntry* shell() const { return std::get_if<ShellEntry>(&value); }
};

struct NavigatorObserver {
  std::function<void(const RouteState&)> didPush;
  std::function<void(const RouteState&)> didReplace;
  std::function<void(const RouteState&)> didPop;
};

struct RouterConfig {
  std::vector<RouteBase> routes;
  GlobalRedirect redirect;  // optional
  int redirectLimit = 5;
  std::string initialLocation = "/";
  std::vector<NavigatorObserver> observers;  // on the root navigator for the router's life
};

class Router {
 public:
  explicit Router(RouterConfig config);
  ~Router();
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // Goes to the initial location once.
  void start();

  // Replaces the stacks with the pages of `location` (a shell branch keeps the other branches).
  void go(std::string location, std::any extra = {});
  void goNamed(const std::string& name, const Params& pathParameters = {}, const Params& queryParameters = {},
               std::any extra = {});
  // Puts the page of `location` on top; the task completes with what pop() hands back
  // (none when the page leaves otherwise). The navigation starts at once, awaited or not.
  async::Task<PopResult> push(std::string location, std::any extra = {});
  async::Task<PopResult> pushNamed(const std::string& name, const Params& pathParameters = {},
                                   const Params& queryParameters = {}, std::any extra = {});
  // Replaces the top page of the visible stack.
  void replace(std::string location, std::any extra = {});
  void replaceNamed(const std::string& name, const Params& pathParameters = {}, const Params& queryParameters = {},
                    std::any extra = {});
  bool canPop() const;
  // Removes the top page of the visible stack; false when there is nothing to pop.
  bool pop(PopResult result = std::nullopt);
  // The back action: the newest back handler may refuse it; otherwise pop() (which a leave
  // guard may hold).
  bool handleBack();
  [[nodiscard]] async::Subscription addBackHandler(std::function<bool()> handler);
  // A page with work the learner would lose may hold the navigations that take it off screen
  // without its own say (the back action, goBranch): `guard` returns true when it holds one,
  // and runs `proceed` later if the learner lets the page go. The newest guard asks first.
  // go(), push() and pop() are never held: they are the app's own decisions.
  using LeaveGuard = std::function<bool(std::function<void()> proceed)>;
  [[nodiscard]] async::Subscription addLeaveGuard(LeaveGuard guard);
  // Runs the redirect again on the current location (after a session change).
  void refresh();
  // Shows shell branch `index` with its stack as it was left; a branch never visited, or
  // `initialLocation`, starts at the branch's first route.
  void goBranch(int index, bool initialLocation = false);

  std::string namedLocation(const std::string& name, const Params& pathParameters = {},
                            const Params& queryParameters = {}) const;

  // The visible page's location and the state it was built from ("" and an empty state
  // before start()).
  std::string location() const;
  const RouteState& currentState() const;
  const std::vector<RootEntry>& rootStack() const { return root_; }
  const std::vector<RouteBase>& routes() const { return config_.routes; }
  bool navigating() const { return pumping_ || !queue_.empty(); }
  std::uint64_t generation() const { return generation_; }

  // Called after every change of the stacks.
  [[nodiscard]] async::Subscription listen(std::function<void()> fn);
  // Root-navigator notifications (stand-alone pages and the shell page).
  [[nodiscard]] async::Subscription addObserver(NavigatorObserver observer);

 private:
  enum class Kind { Go, Push, Replace, Refresh, Branch };
  struct Request {
    Kind kind;
    std::string location;
    std::any extra;
    std::shared_ptr<async::Completer<PopResult>> result;
    int branch = -1;
    bool initial = false;
  };
  struct Resolution {
    std::string location;
    RouteMatch match;
    RouteState state;  // of the leaf (or the error)
    std::optional<std::string> error;
  };

  void enqueue(Request r);
  void enqueueBranch(int index, bool initialLocation);
  // Whether a leave guard holds the navigation `proceed` would run.
  bool held(std::function<void()> proceed);
  static async::Task<void> pump(Router* self, async::LivenessToken alive);
  async::Task<Resolution> resolve(std::string location, std::any extra, async::LivenessToken alive);
  void commit(const Request& r, Resolution res);
  void commitGo(Resolution res);
  void commitPush(const Request& r, Resolution res, const std::vector<std::uint64_t>* replacedFrom = nullptr);
  std::vector<PageEntry> chainPages(const Resolution& res, const std::vector<PageEntry>& reuse);
  PageEntry leafPage(const Resolution& res, std::shared_ptr<async::Completer<PopResult>> result);
  PageEntry errorPage(const Resolution& res);
  ShellEntry* topShell();
  std::vector<std::uint64_t> rootIds() const;
  void finish(PageEntry& e);
  void finishRoot(RootEntry& e);
  void changed(const std::vector<std::uint64_t>& oldRootIds, bool replaced = false);
  static async::Task<PopResult> awaitResult(std::shared_ptr<async::Completer<PopResult>> c);

  RouterConfig config_;
  std::vector<RootEntry> root_;
  std::vector<std::shared_ptr<async::Completer<PopResult>>> pendingCompletions_;
  std::deque<Request> queue_;
  bool pumping_ = false;
  bool started_ = false;
  std::uint64_t nextId_ = 1;
  std::uint64_t pushCount_ = 0;
  std::uint64_t generation_ = 0;
  RouteState empty_;
  async::StreamController<int> changes_;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<NavigatorObserver>>> observers_;
  std::vector<std::pair<std::uint64_t, std::function<bool()>>> backHandlers_;
  std::vector<std::pair<std::uint64_t, LeaveGuard>> leaveGuards_;
  std::uint64_t nextHandle_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  async::Liveness liveness_;
};

}  // namespace sorvani::router
