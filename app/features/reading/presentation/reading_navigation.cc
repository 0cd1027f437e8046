/*
 * Moves between the reading pages through the root router, choosing on each call between the exams
 * routes and reading's own by the current location. A freshly saved result replaces the current
 * page, while stored results and new exercises are pushed on top of it.
 */
#include "app/features/reading/presentation/reading_navigation.h"

#include "app/ui/router/app_router.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/ui/utils/prep_tips_navigation.h"

namespace sorvani::app {

namespace {
// The exams catalogue names the reading module "lesen" in its module routes.
constexpr const char* kExamsModule = "lesen";
}  // namespace

bool readingIsUnderExams() {
  // With no router the answer is false, the same as for a location outside the exams.
  auto* r = rootRouter();
  return r && practiceContextForLocation(r->location()) == PracticeContext::exams;
}

void openReadingResultAfterSave(const std::string& type, const std::string& attemptId, ReadingResultArgs args) {
  auto* r = rootRouter();
  if (!r) return;
  if (readingIsUnderExams()) {
    // Replaced rather than pushed, so that going back does not return to the exercise just saved.
    // The args travel with the route, and as only one branch runs they are moved once.
    r->replaceNamed("examsModuleResult", {{"module", kExamsModule}, {"teilId", type}}, {{"attemptId", attemptId}},
                    std::move(args));
  } else {
    r->replaceNamed("readingResult", {}, {{"type", type}, {"attemptId", attemptId}}, std::move(args));
  }
}

void openReadingStoredResult(const std::string& type, const std::string& attemptId) {
  auto* r = rootRouter();
  if (!r) return;
  if (readingIsUnderExams()) {
    (void)r->pushNamed("examsModuleResult", {{"module", kExamsModule}, {"teilId", type}},
                       {{"type", type}, {"attemptId", attemptId}});
  } else {
    (void)r->pushNamed("readingResult", {}, {{"type", type}, {"attemptId", attemptId}});
  }
}

void startReadingExercise(const std::string& type, bool timed) {
  auto* r = rootRouter();
  if (!r) return;
  if (readingIsUnderExams()) {
    (void)r->pushNamed("examsModuleExercise", {{"module", kExamsModule}, {"teilId", type}},
                       {{"timed", timed ? "true" : "false"}});
  } else {
    (void)r->pushNamed("readingExercise", {}, {{"type", type}, {"timed", timed ? "true" : "false"}});
  }
}

void leaveReadingResult() {
  auto* r = rootRouter();
  if (!r) return;
  // Tested before canPop(), so inside the exams leaving leads to the catalogue even when there is
  // a page to pop.
  if (readingIsUnderExams()) {
    r->goNamed("exams");
  } else if (r->canPop()) {
    r->pop();
  } else {
    r->goNamed("reading");
  }
}

void openReadingTips(const std::string& type) { PrepTipsNavigation::openForModule(nullptr, "lesen", type); }

}  // namespace sorvani::app
