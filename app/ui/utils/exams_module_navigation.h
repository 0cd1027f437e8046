#pragma once
// How a practice module's screen moves when it is shown inside the exams catalogue (below
// "/exams"): the catalogue hosts the module's configuration, exercise and result screens on
// its own routes, so the learner stays in the catalogue's branch and returns to it at the end.
//
// The context is the calling screen's own route (the state it was built from), not
// whatever page is on top now. A screen keeps the context it was built with:
//   ctx_ = ExamsNavContext::of(args);          // from its PageArgs
//   if (ExamsModuleNavigation::isUnderExams(ctx_)) ExamsModuleNavigation::pushExercise(ctx_, timed, type_);

#include <any>
#include <optional>
#include <string>

#include "sorvani/router/route.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

struct PageArgs;

struct ExamsNavContext {
  // None when no router is above the screen (its route state cannot be read).
  router::Router* router = nullptr;
  std::optional<router::RouteState> state;

  static ExamsNavContext of(const PageArgs& args);
  static ExamsNavContext of(const router::RouteState& state);
  // The visible page's route: for a screen that is being built it is that screen's own.
  static ExamsNavContext current();
};

struct ExamsOpenResultOptions {
  std::any extra;
  std::optional<std::string> moduleId;
  std::optional<std::string> teilId;
  bool replace = true;
};

class ExamsModuleNavigation {
 public:
  static bool isUnderExams(const ExamsNavContext& ctx);
  static std::string moduleIdOf(const ExamsNavContext& ctx);
  static std::string teilIdOf(const ExamsNavContext& ctx, const std::optional<std::string>& fallback = std::nullopt);
  // Pushes the exercise on the branch's stack; the caller stays below it.
  static void pushExercise(const ExamsNavContext& ctx, bool timed, const std::string& fallbackTeilId);
  // Replaces the caller by the result (default) or pushes it on top.
  static void openResult(const ExamsNavContext& ctx, const router::Params& query, ExamsOpenResultOptions options = {});
  // Back to the catalogue as the only page of the branch.
  static void goToCatalog(const ExamsNavContext& ctx);
};

}  // namespace sorvani::app
