/*
 * Reads the module and part from a screen's route and moves the root router between the exam
 * pages. A context pairs the router with a route state; the queries read that state, and the moves
 * feed the ids they find into named routes. Without a router the moves do nothing and isUnderExams
 * is false, so callers need no check of their own.
 */
#include "app/ui/utils/exams_module_navigation.h"

#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

namespace {

// A page built as the ancestor of a deeper location keeps the whole navigation's path and
// values; its own are those its route pattern names and the part of the path it matched.
std::optional<std::string> ownParameter(const router::RouteState& s, const std::string& key) {
  // With the pattern "/exams/:module", "teilId" is refused even if the parameters hold a value for
  // it. An empty pattern skips this test and the parameters alone decide.
  if (!s.fullPath.empty() && s.fullPath.find(":" + key) == std::string::npos) return std::nullopt;
  auto it = s.pathParameters.find(key);
  if (it == s.pathParameters.end()) return std::nullopt;
  return it->second;
}

// The task is passed as a parameter so that the coroutine's frame owns it while suspended; a
// capture would die with the temporary lambda. The pop result is dropped.
void awaitPush(async::Task<router::PopResult> push) {
  async::spawn([](async::Task<router::PopResult> t) -> async::Task<void> { co_await std::move(t); }(std::move(push)),
               "exams module navigation");
}

}  // namespace

ExamsNavContext ExamsNavContext::of(const PageArgs& args) { return of(args.state); }

ExamsNavContext ExamsNavContext::of(const router::RouteState& state) {
  ExamsNavContext c;
  c.router = rootRouter();
  if (c.router) c.state = state;
  return c;
}

ExamsNavContext ExamsNavContext::current() {
  ExamsNavContext c;
  c.router = rootRouter();
  if (c.router) c.state = c.router->currentState();
  return c;
}

bool ExamsModuleNavigation::isUnderExams(const ExamsNavContext& ctx) {
  if (!ctx.router || !ctx.state) return false;
  // Falls back to the path when no matched location is set. The slash in the prefix matters:
  // "/exams/a" counts, "/examsother" does not.
  const std::string& p = ctx.state->matchedLocation.empty() ? ctx.state->path : ctx.state->matchedLocation;
  return p == "/exams" || p.rfind("/exams/", 0) == 0;
}

std::string ExamsModuleNavigation::moduleIdOf(const ExamsNavContext& ctx) {
  return ctx.state ? ownParameter(*ctx.state, "module").value_or("") : std::string();
}

std::string ExamsModuleNavigation::teilIdOf(const ExamsNavContext& ctx, const std::optional<std::string>& fallback) {
  if (ctx.state) {
    // A value from the route wins even when it is empty; the fallback serves only when the route
    // has none of its own.
    if (auto own = ownParameter(*ctx.state, "teilId")) return *own;
  }
  return fallback.value_or("");
}

void ExamsModuleNavigation::pushExercise(const ExamsNavContext& ctx, bool timed, const std::string& fallbackTeilId) {
  if (!ctx.router) return;
  awaitPush(ctx.router->pushNamed("examsModuleExercise",
                                  {{"module", moduleIdOf(ctx)}, {"teilId", teilIdOf(ctx, fallbackTeilId)}},
                                  {{"timed", timed ? "true" : "false"}}));
}

void ExamsModuleNavigation::openResult(const ExamsNavContext& ctx, const router::Params& query,
                                       ExamsOpenResultOptions options) {
  if (!ctx.router) return;
  // Ids given in the options win over those of the route, which are read only when an option is
  // unset.
  router::Params path{{"module", options.moduleId ? *options.moduleId : moduleIdOf(ctx)},
                      {"teilId", options.teilId ? *options.teilId : teilIdOf(ctx)}};
  if (options.replace) {
    ctx.router->replaceNamed("examsModuleResult", path, query, std::move(options.extra));
  } else {
    awaitPush(ctx.router->pushNamed("examsModuleResult", path, query, std::move(options.extra)));
  }
}

void ExamsModuleNavigation::goToCatalog(const ExamsNavContext& ctx) {
  if (ctx.router) ctx.router->goNamed("exams");
}

}  // namespace sorvani::app
