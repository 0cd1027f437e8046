/*
 * Turns navigation calls into changes of one root stack, whose entries are stand-alone pages or
 * shells with a page stack per branch. Requests to go, push, replace, refresh or switch branch are
 * queued, and a single pump coroutine resolves each one through redirects and route matching
 * before committing it. A pop skips the queue and edits the stack at once, so the pump must look
 * at the stack afresh after waiting. Both paths end in changed, which informs observers, then
 * listeners, then callers whose pages left without a result. Ids stay with reused entries, so
 * comparing ids tells what is new.
 */
#include "sorvani/router/router.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "sorvani/async/timer.h"

namespace sorvani::router {

using async::Completer;
using async::LivenessToken;
using async::Subscription;
using async::Task;

// An entry is either a page or a shell, so without a page the shell pointer is used unchecked.
// Both kinds take their ids from nextId_, so one comparison works across the whole root stack.
std::uint64_t RootEntry::id() const {
  if (auto* p = page()) return p->id;
  return shell()->id;
}

Router::Router(RouterConfig config) : config_(std::move(config)) {
  // No Subscription is handed out for observers from the config, so they stay registered for the
  // router's whole life.
  for (auto& o : config_.observers) observers_.emplace_back(nextHandle_++, std::make_shared<NavigatorObserver>(o));
}

Router::~Router() {
  *alive_ = false;
  // The pump and resolve carry tokens from here and test them after waiting, so a coroutine that
  // wakes later returns before it touches the router's members.
  liveness_.kill();
  // Pages still waiting for a result are told that they are gone.
  for (auto& e : root_) finishRoot(e);
  // finishRoot only collects completers. Completing them from a local list keeps the loop
  // independent of the member.
  auto pending = std::move(pendingCompletions_);
  for (auto& c : pending) c->complete(PopResult{});
}

void Router::start() {
  if (started_) return;
  started_ = true;
  go(config_.initialLocation);
}

void Router::go(std::string location, std::any extra) {
  enqueue({Kind::Go, std::move(location), std::move(extra), nullptr});
}

void Router::goNamed(const std::string& name, const Params& pathParameters, const Params& queryParameters,
                     std::any extra) {
  go(namedLocation(name, pathParameters, queryParameters), std::move(extra));
}

// The task ends when the pushed page leaves the stack. If pop removes that page, its result is
// passed on; a page that leaves through go, replace or the router's destruction yields an empty
// PopResult.
Task<PopResult> Router::push(std::string location, std::any extra) {
  auto c = std::make_shared<Completer<PopResult>>();
  enqueue({Kind::Push, std::move(location), std::move(extra), c});
  return awaitResult(c);
}

Task<PopResult> Router::pushNamed(const std::string& name, const Params& pathParameters, const Params& queryParameters,
                                  std::any extra) {
  return push(namedLocation(name, pathParameters, queryParameters), std::move(extra));
}

void Router::replace(std::string location, std::any extra) {
  enqueue({Kind::Replace, std::move(location), std::move(extra), nullptr});
}

void Router::replaceNamed(const std::string& name, const Params& pathParameters, const Params& queryParameters,
                          std::any extra) {
  replace(namedLocation(name, pathParameters, queryParameters), std::move(extra));
}

// Carries no location because the pump reads the current one when the request's turn comes, after
// earlier requests have been committed.
void Router::refresh() { enqueue({Kind::Refresh, {}, {}, nullptr}); }

void Router::goBranch(int index, bool initialLocation) {
  // Back to the branch on screen as it is: nothing is left.
  const ShellEntry* sh = topShell();
  // Indexing branches with the caller's index is valid here because the earlier test has already
  // shown it equal to current.
  const bool stays = sh && index == sh->current && !initialLocation && !sh->branches[index].empty();
  std::weak_ptr<bool> alive = alive_;
  // A guard that returns true takes over the decision and may call the closure later. The closure
  // then queues the switch without asking the guards again, and does nothing if the router is
  // gone.
  if (!stays && held([this, alive, index, initialLocation] {
        if (!alive.expired()) enqueueBranch(index, initialLocation);
      }))
    return;
  enqueueBranch(index, initialLocation);
}

// The index is not checked here. The pump checks it against the shell that is on top when the
// request is handled, which may differ from the one on top now.
void Router::enqueueBranch(int index, bool initialLocation) {
  Request r{Kind::Branch, {}, {}, nullptr};
  r.branch = index;
  r.initial = initialLocation;
  enqueue(std::move(r));
}

std::string Router::namedLocation(const std::string& name, const Params& pathParameters,
                                  const Params& queryParameters) const {
  return locationForName(config_.routes, name, pathParameters, queryParameters);
}

Task<PopResult> Router::awaitResult(std::shared_ptr<Completer<PopResult>> c) { co_return co_await c->wait(); }

// One pump serves the whole queue, so requests commit in the order they were made. While pumping_
// is set, a new request is only appended and the running loop picks it up.
void Router::enqueue(Request r) {
  queue_.push_back(std::move(r));
  if (!pumping_) {
    pumping_ = true;
    async::spawn(pump(this, liveness_.token()), "router navigation");
  }
}

Task<void> Router::pump(Router* self, LivenessToken alive) {
  // Never commit inside the caller: a page may ask to leave from its own signal handler.
  co_await async::yieldToLoop();
  if (!alive) co_return;
  while (!self->queue_.empty()) {
    // Taken off the queue before any wait, since requests may be appended while this one is being
    // resolved.
    Request r = std::move(self->queue_.front());
    self->queue_.pop_front();
    std::string location = r.location;
    std::any extra = r.extra;
    if (r.kind == Kind::Refresh) {
      location = self->location();
      extra = self->currentState().extra;
      if (location.empty()) continue;
    } else if (r.kind == Kind::Branch) {
      ShellEntry* sh = self->topShell();
      if (!sh || r.branch < 0 || r.branch >= static_cast<int>(sh->route->branches.size())) {
        // Without a shell on screen there is no branch to show.
        const StatefulShellRoute* shell = nullptr;
        // The loop does not stop at a match, so with several stateful shells among the top-level
        // routes the last one is used.
        for (const auto& base : self->config_.routes) {
          if (auto* s = std::get_if<StatefulShellRoute>(&base)) shell = s;
        }
        if (!shell || r.branch < 0 || r.branch >= static_cast<int>(shell->branches.size())) continue;
        location = branchDefaultLocation(shell->branches[r.branch]);
        r.kind = Kind::Go;
      } else if (r.initial || sh->branches[r.branch].empty()) {
        location = branchDefaultLocation(sh->route->branches[r.branch]);
        r.kind = Kind::Go;
      } else {
        // The branch's top page is resolved again rather than shown directly, so that redirects
        // get a say. If they now lead elsewhere, the request is committed below as a go.
        const auto& top = sh->branches[r.branch].back();
        location = top.location;
        extra = top.state.extra;
      }
    }
    Resolution res = co_await self->resolve(location, extra, alive);
    if (!alive) co_return;
    if (r.kind == Kind::Refresh) {
      if (res.location == location && !res.error) continue;  // nothing to change
      r.kind = Kind::Go;
    }
    if (r.kind == Kind::Branch) {
      // The shell is looked up again because a pop may have changed the stack during the wait; the
      // earlier pointer could dangle.
      ShellEntry* sh = self->topShell();
      if (sh && res.location == location && !res.error && r.branch < static_cast<int>(sh->branches.size()) &&
          !sh->branches[r.branch].empty()) {
        auto oldIds = self->rootIds();
        // Switching branch changes only the index. The pages keep their ids, and the root ids stay
        // equal too, so observers hear of no push while listeners are still notified.
        sh->current = r.branch;
        self->changed(oldIds);
        continue;
      }
      r.kind = Kind::Go;
    }
    self->commit(r, std::move(res));
  }
  // There is no wait between the last empty test and this line, so a request cannot slip in
  // unseen; the next enqueue starts a new pump.
  self->pumping_ = false;
}

// Each round matches one location and asks for a redirect, and a redirect starts the next round
// with the new location but the same extra. The result describes the last location reached, with
// either a match or an error. It changes nothing in the router, so the caller can drop it after a
// wait.
Task<Router::Resolution> Router::resolve(std::string location, std::any extra, LivenessToken alive) {
  std::vector<std::string> history{location};
  std::string loc = location;
  for (;;) {
    Location parsed = Location::parse(loc);
    std::string path = normalizePath(parsed.path);
    Resolution res;
    res.location = loc;
    res.match = matchPath(config_.routes, path);
    RouteState st;
    st.uri = loc;
    st.path = path;
    st.queryParameters = parsed.queryParameters();
    st.extra = extra;
    st.matchedLocation = path;
    if (!res.match.empty()) {
      st.pathParameters = res.match.pathParameters;
      st.name = res.match.leaf().name;
      st.fullPath = res.match.fullPaths.back();
      st.matchedLocation = res.match.matchedLocations.back();
    }
    std::optional<std::string> next;
    // Asked even when no route matches, so the general redirect can send an unknown path somewhere
    // else. If it throws, the location becomes an error and no route redirect is tried.
    if (config_.redirect) {
      try {
        next = co_await config_.redirect(st);
      } catch (const std::exception& e) {
        res.error = std::string("redirect failed: ") + e.what();
      } catch (...) {
        res.error = "redirect failed";
      }
      if (!alive) co_return res;
    }
    // A redirect to the location already being resolved counts as no redirect; otherwise it would
    // be reported as a loop.
    if (next && *next == loc) next.reset();
    if (!res.error && !next && !res.match.empty()) {
      // Route redirects run from the start of the chain, and the first that names a different
      // location wins. Each sees its own name and matched location, not those of the leaf.
      for (std::size_t i = 0; i < res.match.chain.size() && !next; ++i) {
        const GoRoute* route = res.match.chain[i];
        if (!route->redirect) continue;
        RouteState rs = st;
        rs.name = route->name;
        rs.fullPath = res.match.fullPaths[i];
        rs.matchedLocation = res.match.matchedLocations[i];
        auto r = route->redirect(rs);
        if (r && *r != loc) next = r;
      }
    }
    if (!res.error && !next) {
      if (res.match.empty()) res.error = "no route for " + path;
      else if (!res.match.leaf().builder) res.error = "route without a page: " + path;
    }
    if (res.error || !next) {
      st.error = res.error;
      res.state = std::move(st);
      co_return res;
    }
    std::string chain;
    for (const auto& h : history) chain += h + " => ";
    chain += *next;
    if (std::find(history.begin(), history.end(), *next) != history.end()) {
      // With a limit of 2, /a => /b => /c is followed. At /c the history holds 3 entries, so a
      // further redirect to /d meets 2 >= 2 and fails. A target already in the history is reported
      // as a loop before the limit is considered.
      res.error = "redirect loop: " + chain;
    } else if (static_cast<int>(history.size()) - 1 >= config_.redirectLimit) {
      res.error = "too many redirects: " + chain;
    }
    if (res.error) {
      st.error = res.error;
      res.state = std::move(st);
      co_return res;
    }
    history.push_back(*next);
    loc = *next;
  }
}

std::vector<std::uint64_t> Router::rootIds() const {
  std::vector<std::uint64_t> ids;
  for (const auto& e : root_) ids.push_back(e.id());
  return ids;
}

// Refresh and Branch requests have been turned into Go or dealt with by the pump before they get
// here.
void Router::commit(const Request& r, Resolution res) {
  switch (r.kind) {
    case Kind::Go: commitGo(std::move(res)); break;
    case Kind::Push: commitPush(r, std::move(res)); break;
    case Kind::Replace: {
      auto oldIds = rootIds();
      ShellEntry* sh = topShell();
      std::size_t depth = sh ? sh->branches[sh->current].size() : root_.size();
      // With a single page there is nothing underneath to keep, so replacing is the same as going.
      // The depth is that of the current branch when a shell is on top, and of the root stack
      // otherwise.
      if (depth <= 1) {
        commitGo(std::move(res));
        break;
      }
      bool rootReplace = !sh;
      if (sh) {
        // finish only sets the completer aside. Its caller is woken by changed, once the
        // replacement is in place.
        finish(sh->branches[sh->current].back());
        sh->branches[sh->current].pop_back();
      } else {
        finishRoot(root_.back());
        root_.pop_back();
      }
      Request p = r;
      p.kind = Kind::Push;
      // Passing the ids marks this as a replacement for the observers. Inside a shell the pointer
      // stays null, because the root entry itself is not replaced.
      commitPush(p, std::move(res), rootReplace ? &oldIds : nullptr);
      break;
    }
    default: break;
  }
}

PageEntry Router::errorPage(const Resolution& res) {
  PageEntry e;
  e.id = nextId_++;
  e.state = res.state;
  e.state.error = res.error.value_or("no route for " + res.state.path);
  e.key = "error:" + res.location;
  e.location = res.location;
  e.explicitKey = true;
  e.isError = true;
  return e;
}

// Builds one page for each matched route that has a builder, parents first, and takes over an
// entry from reuse where the keys agree. A reused entry keeps its id, state and result. The
// builder runs in either case, because only its Page reveals whether there is an explicit key.
std::vector<PageEntry> Router::chainPages(const Resolution& res, const std::vector<PageEntry>& reuse) {
  std::vector<PageEntry> out;
  const auto& m = res.match;
  for (std::size_t i = 0; i < m.chain.size(); ++i) {
    const GoRoute* route = m.chain[i];
    if (!route->builder) continue;
    RouteState s = res.state;
    s.name = route->name;
    s.fullPath = m.fullPaths[i];
    s.matchedLocation = m.matchedLocations[i];
    Page page = route->builder(s);
    bool explicitKey = page.key.has_value();
    std::string key = explicitKey ? *page.key : s.matchedLocation;
    bool leaf = i + 1 == m.chain.size();
    auto it = std::find_if(reuse.begin(), reuse.end(), [&](const PageEntry& e) {
      if (e.key != key || e.explicitKey != explicitKey || e.isError) return false;
      // Parents are reused on the key alone: going from /a/b to /a/c keeps the page for /a. The
      // leaf is stricter: /a?x=1 and /a share the key /a, but their locations differ, so a new
      // page is made.
      if (explicitKey || !leaf) return true;
      // A leaf page built by `go` is the same page only for the same location and no extra.
      return e.location == s.uri && !s.extra.has_value() && !e.state.extra.has_value();
    });
    if (it != reuse.end()) {
      out.push_back(*it);
      continue;
    }
    PageEntry e;
    e.id = nextId_++;
    e.location = leaf ? s.uri : s.matchedLocation;
    e.state = std::move(s);
    e.key = key;
    e.explicitKey = explicitKey;
    e.build = std::move(page.build);
    out.push_back(std::move(e));
  }
  return out;
}

// Makes the page for a push, with a new id every time and no reuse. Without a key of its own,
// pushing /item twice gives /item-p1 and /item-p2. Marking these as explicit keeps a later go to
// /item, whose key is not explicit, from taking over a pushed page.
PageEntry Router::leafPage(const Resolution& res, std::shared_ptr<Completer<PopResult>> result) {
  const auto& m = res.match;
  RouteState s = res.state;
  s.name = m.leaf().name;
  s.fullPath = m.fullPaths.back();
  s.matchedLocation = m.matchedLocations.back();
  Page page = m.leaf().builder(s);
  PageEntry e;
  e.id = nextId_++;
  e.explicitKey = true;
  e.key = page.key ? *page.key : s.matchedLocation + "-p" + std::to_string(++pushCount_);
  e.location = s.uri;
  e.state = std::move(s);
  e.build = std::move(page.build);
  e.result = std::move(result);
  return e;
}

// Builds the next root stack beside the old one, so that pages can be carried over by id before
// the swap. A location inside a shell leaves that shell as the sole root entry; its other branches
// keep their pages.
void Router::commitGo(Resolution res) {
  auto oldIds = rootIds();
  std::vector<RootEntry> next;
  if (res.error || res.match.empty()) {
    next.push_back(RootEntry{errorPage(res)});
  } else if (!res.match.shell) {
    std::vector<PageEntry> reuse;
    for (auto& e : root_) {
      if (auto* p = e.page()) reuse.push_back(*p);
    }
    for (auto& p : chainPages(res, reuse)) next.push_back(RootEntry{std::move(p)});
  } else {
    ShellEntry sh;
    bool found = false;
    for (auto& e : root_) {
      if (auto* s = e.shell(); s && s->route == res.match.shell) {
        // A copy, so the old root stack stays whole until the swap. The copy has the same id,
        // which is why the later pass over root_ does not finish its remaining pages.
        sh = *s;
        found = true;
      }
    }
    if (!found) {
      sh.id = nextId_++;
      sh.route = res.match.shell;
      sh.branches.resize(res.match.shell->branches.size());
    }
    auto& branch = sh.branches[res.match.branch];
    auto pages = chainPages(res, branch);
    for (auto& old : branch) {
      bool kept = std::any_of(pages.begin(), pages.end(), [&](const PageEntry& p) { return p.id == old.id; });
      if (!kept) finish(old);
    }
    branch = std::move(pages);
    sh.current = res.match.branch;
    next.push_back(RootEntry{std::move(sh)});
  }
  // Whatever is not carried over leaves for good.
  for (auto& e : root_) {
    bool kept = std::any_of(next.begin(), next.end(), [&](const RootEntry& n) { return n.id() == e.id(); });
    if (!kept) finishRoot(e);
  }
  root_ = std::move(next);
  changed(oldIds);
}

void Router::commitPush(const Request& r, Resolution res, const std::vector<std::uint64_t>* replacedFrom) {
  auto oldIds = replacedFrom ? *replacedFrom : rootIds();
  if (res.error || res.match.empty()) {
    PageEntry e = errorPage(res);
    e.result = r.result;
    root_.push_back(RootEntry{std::move(e)});
  } else if (!res.match.shell) {
    root_.push_back(RootEntry{leafPage(res, r.result)});
  } else if (ShellEntry* sh = topShell(); sh && sh->route == res.match.shell) {
    auto& branch = sh->branches[res.match.branch];
    if (branch.empty()) {
      branch = chainPages(res, {});
      // chainPages also built the leaf, which is dropped so that leafPage can make it with the
      // push's result and key. For a chain of /a and /a/b, the branch becomes /a with the pushed
      // /a/b on top.
      if (!branch.empty()) branch.pop_back();
    }
    branch.push_back(leafPage(res, r.result));
    sh->current = res.match.branch;
  } else {
    bool shellBelow = std::any_of(root_.begin(), root_.end(), [](const RootEntry& e) { return e.isShell(); });
    if (shellBelow) {
      // The shell exists under a stand-alone page: show the page on its own above it.
      root_.push_back(RootEntry{leafPage(res, r.result)});
    } else {
      ShellEntry sh;
      sh.id = nextId_++;
      sh.route = res.match.shell;
      sh.branches.resize(res.match.shell->branches.size());
      auto pages = chainPages(res, {});
      if (!pages.empty()) pages.pop_back();
      pages.push_back(leafPage(res, r.result));
      sh.branches[res.match.branch] = std::move(pages);
      sh.current = res.match.branch;
      root_.push_back(RootEntry{std::move(sh)});
    }
  }
  changed(oldIds, replacedFrom != nullptr);
}

ShellEntry* Router::topShell() {
  if (root_.empty()) return nullptr;
  return root_.back().shell();
}

// Taking the completer out of the entry ensures it is queued once, even if the entry is finished
// again.
void Router::finish(PageEntry& e) {
  if (e.result) pendingCompletions_.push_back(std::exchange(e.result, nullptr));
}

void Router::finishRoot(RootEntry& e) {
  if (auto* p = e.page()) {
    finish(*p);
  } else {
    for (auto& b : e.shell()->branches) {
      for (auto& p : b) finish(p);
    }
  }
}

// Must run after root_ is in its new state. Entries whose id is not in oldIds count as new, and
// pages among them are reported; shells and pages inside branches are not.
void Router::changed(const std::vector<std::uint64_t>& oldIds, bool replaced) {
  ++generation_;
  std::vector<RouteState> pushed;
  for (const auto& e : root_) {
    if (std::find(oldIds.begin(), oldIds.end(), e.id()) != oldIds.end()) continue;
    if (auto* p = e.page()) pushed.push_back(p->state);
  }
  // Observers and states are copied because a callback may unsubscribe or navigate, which would
  // change the containers being walked.
  auto observers = observers_;
  for (const auto& s : pushed) {
    for (auto& [id, o] : observers) {
      if (replaced && o->didReplace) o->didReplace(s);
      else if (!replaced && o->didPush) o->didPush(s);
    }
  }
  changes_.add(0);
  // Waiting callers are woken last, so they find the new stack already announced. The list is
  // emptied first, so completers added by a woken caller wait for their own change.
  auto pending = std::move(pendingCompletions_);
  pendingCompletions_.clear();
  for (auto& c : pending) c->complete(PopResult{});
}

bool Router::canPop() const {
  if (root_.empty()) return false;
  if (auto* sh = root_.back().shell(); sh && sh->branches[sh->current].size() > 1) return true;
  return root_.size() > 1;
}

// Takes a page off the current branch if more than one is left there, otherwise the top root
// entry, and refuses to remove the last one. With one shell whose branch has two pages, the first
// call succeeds and the second returns false.
bool Router::pop(PopResult result) {
  if (root_.empty()) return false;
  auto oldIds = rootIds();
  if (auto* sh = root_.back().shell(); sh && sh->branches[sh->current].size() > 1) {
    PageEntry e = std::move(sh->branches[sh->current].back());
    sh->branches[sh->current].pop_back();
    changed(oldIds);
    // The completer stays out of pendingCompletions_, since changed would complete it with an
    // empty result instead of this one.
    if (e.result) e.result->complete(std::move(result));
    return true;
  }
  if (root_.size() <= 1) return false;
  RootEntry e = std::move(root_.back());
  root_.pop_back();
  std::shared_ptr<Completer<PopResult>> own;
  if (auto* p = e.page()) {
    own = std::exchange(p->result, nullptr);
    auto observers = observers_;
    for (auto& [id, o] : observers) {
      if (o->didPop) o->didPop(p->state);
    }
  } else {
    finishRoot(e);
  }
  changed(oldIds);
  if (own) own->complete(std::move(result));
  return true;
}

// Handlers are asked newest first, and the first to return true ends the search. Leave guards come
// next, and only if there is something to pop. False means that nobody handled the request and the
// stack is at its end.
bool Router::handleBack() {
  auto handlers = backHandlers_;
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
    if (it->second && it->second()) return true;
  }
  std::weak_ptr<bool> alive = alive_;
  if (canPop() && held([this, alive] {
        if (!alive.expired()) pop();
      }))
    return true;
  return pop();
}

// Asks the newest guard first and stops at the first that holds. The list is copied because a
// guard may add or cancel guards while it runs.
bool Router::held(std::function<void()> proceed) {
  auto guards = leaveGuards_;
  for (auto it = guards.rbegin(); it != guards.rend(); ++it) {
    if (it->second && it->second(proceed)) return true;
  }
  return false;
}

Subscription Router::addLeaveGuard(LeaveGuard guard) {
  auto id = nextHandle_++;
  leaveGuards_.emplace_back(id, std::move(guard));
  std::weak_ptr<bool> alive = alive_;
  // The closure may outlive the router, so it tests the weak pointer before using this. Removal
  // goes by handle because positions shift as other guards come and go.
  return Subscription([this, alive, id] {
    if (alive.expired()) return;
    std::erase_if(leaveGuards_, [id](const auto& g) { return g.first == id; });
  });
}

Subscription Router::addBackHandler(std::function<bool()> handler) {
  auto id = nextHandle_++;
  backHandlers_.emplace_back(id, std::move(handler));
  std::weak_ptr<bool> alive = alive_;
  return Subscription([this, alive, id] {
    if (alive.expired()) return;
    std::erase_if(backHandlers_, [id](const auto& h) { return h.first == id; });
  });
}

Subscription Router::listen(std::function<void()> fn) {
  return changes_.listen([fn = std::move(fn)](const int&) { fn(); });
}

Subscription Router::addObserver(NavigatorObserver observer) {
  auto id = nextHandle_++;
  observers_.emplace_back(id, std::make_shared<NavigatorObserver>(std::move(observer)));
  std::weak_ptr<bool> alive = alive_;
  return Subscription([this, alive, id] {
    if (alive.expired()) return;
    std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
  });
}

std::string Router::location() const {
  if (root_.empty()) return {};
  const auto& top = root_.back();
  if (auto* p = top.page()) return p->location;
  const auto* sh = top.shell();
  const auto& b = sh->branches[sh->current];
  return b.empty() ? std::string() : b.back().location;
}

// The reference points into the stack or to the empty state, so it must not be kept across a
// navigation; copy what is needed, as the pump does with extra.
const RouteState& Router::currentState() const {
  if (root_.empty()) return empty_;
  const auto& top = root_.back();
  if (auto* p = top.page()) return p->state;
  const auto* sh = top.shell();
  const auto& b = sh->branches[sh->current];
  if (b.empty()) return empty_;
  return b.back().state;
}

}  // namespace sorvani::router
