/*
 * Chooses between the module's own routes and the exams catalogue's by looking up, at each call,
 * which practice context the root router's location belongs to. Nothing is remembered between
 * calls, so the same function can lead to different routes as the user moves. Functions that
 * navigate through the root router return quietly when there is none.
 */
#include "app/features/sprachbausteine/presentation/sprachbausteine_navigation.h"

#include "app/ui/router/app_router.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/ui/utils/prep_tips_navigation.h"

namespace sorvani::app {

namespace {
// The exams catalogue names the module "sprachbausteine" in its module routes.
constexpr const char* kExamsModule = "sprachbausteine";
}  // namespace

// Also false when there is no root router, so callers check the router themselves before they pick
// a route.
bool sprachbausteineIsUnderExams() {
  auto* r = rootRouter();
  return r && practiceContextForLocation(r->location()) == PracticeContext::exams;
}

void openSprachbausteineResultAfterSave(const std::string& type, const std::string& attemptId,
                                        SprachbausteineResultArgs args) {
  auto* r = rootRouter();
  if (!r) return;
  if (sprachbausteineIsUnderExams()) {
    // Replaces the current route instead of pushing, so going back from the result does not land
    // on the finished exercise.
    r->replaceNamed("examsModuleResult", {{"module", kExamsModule}, {"teilId", type}}, {{"attemptId", attemptId}},
                    std::move(args));
  } else {
    r->replaceNamed("sprachbausteineResult", {}, {{"type", type}, {"attemptId", attemptId}}, std::move(args));
  }
}

void openSprachbausteineStoredResult(const std::string& type, const std::string& attemptId) {
  auto* r = rootRouter();
  if (!r) return;
  if (sprachbausteineIsUnderExams()) {
    (void)r->pushNamed("examsModuleResult", {{"module", kExamsModule}, {"teilId", type}},
                       {{"type", type}, {"attemptId", attemptId}});
  } else {
    (void)r->pushNamed("sprachbausteineResult", {}, {{"type", type}, {"attemptId", attemptId}});
  }
}

void startSprachbausteineExercise(const std::string& type, bool timed) {
  auto* r = rootRouter();
  if (!r) return;
  if (sprachbausteineIsUnderExams()) {
    (void)r->pushNamed("examsModuleExercise", {{"module", kExamsModule}, {"teilId", type}},
                       {{"timed", timed ? "true" : "false"}});
  } else {
    (void)r->pushNamed("sprachbausteineExercise", {}, {{"type", type}, {"timed", timed ? "true" : "false"}});
  }
}

void leaveSprachbausteineResult() {
  auto* r = rootRouter();
  if (!r) return;
  // Under the exams the way out is the catalogue itself, whatever lies on the stack. Elsewhere the
  // previous page is preferred, and the module's hub is used when there is nothing to pop.
  if (sprachbausteineIsUnderExams()) {
    r->goNamed("exams");
  } else if (r->canPop()) {
    r->pop();
  } else {
    r->goNamed("sprachbausteine");
  }
}

void openSprachbausteineTips(const std::string& type) {
  PrepTipsNavigation::openForModule(nullptr, "sprachbausteine", type);
}

}  // namespace sorvani::app
