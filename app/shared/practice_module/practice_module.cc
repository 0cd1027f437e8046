/*
 * Registers the pages of a practice module and moves between its exercise, result and hub pages.
 * Registration puts the descriptor into a shared constant object, which the page factories hold on
 * to. The functions that open an exercise or a result look at the current location: under the
 * exams area they use the common exam routes with the module's name, elsewhere the descriptor's
 * own routes. Without a root router they do nothing.
 */
#include "app/shared/practice_module/practice_module.h"

#include "app/core/router/app_router.h"
#include "app/shared/practice_module/practice_config_page.h"
#include "app/shared/practice_module/practice_hub_page.h"
#include "app/shared/practice_module/practice_stored_result_loader.h"
#include "app/shared/providers/practice_context_providers.h"
#include "app/shared/utils/prep_tips_navigation.h"

namespace sorvani::app {

namespace {

using Descriptor = std::shared_ptr<const PracticeModuleDescriptor>;

// The factory the module gave, else the template's page.
PageFactoryFn pageOf(container::Container* c, Descriptor d, const PracticePageFactory& own,
                     std::function<Gtk::Widget*(container::Container&, const Descriptor&, const PageArgs&)> fallback) {
  // The container is held as a plain pointer, so it must outlive the registered factories.
  if (own) return [c, own](const PageArgs& a) { return own(*c, a); };
  return [c, d, fallback](const PageArgs& a) { return fallback(*c, d, a); };
}

}  // namespace

void registerPracticeModule(container::Container& container, PracticeModuleDescriptor descriptor) {
  auto d = std::make_shared<const PracticeModuleDescriptor>(std::move(descriptor));
  auto* c = &container;
  // The value read is dropped; the read is there to bring the provider to life before the pages
  // can be opened.
  if (d->providers.sessionEndBinder) container.read(*d->providers.sessionEndBinder);
  if (d->onRegister) d->onRegister(container);
  auto& reg = PageRegistry::instance();
  const auto& r = d->routes;
  // An empty route name means that the module has no such page, and nothing is registered for it.
  if (!r.hub.empty()) {
    reg.add(r.hub, {pageOf(c, d, d->pages.hub,
                           [](container::Container& c, const Descriptor& d, const PageArgs&) -> Gtk::Widget* {
                             return Gtk::make_managed<PracticeHubPage>(c, d);
                           }),
                    {},
                    {}});
  }
  if (!r.config.empty()) {
    reg.add(r.config, {pageOf(c, d, d->pages.config,
                              [](container::Container& c, const Descriptor& d, const PageArgs& a) -> Gtk::Widget* {
                                return Gtk::make_managed<PracticeConfigPage>(c, d, a.text("partId"));
                              }),
                       {},
                       {}});
  }
  // There is no template for an exercise, so the factory is required too: with the empty fallback,
  // opening the page would throw std::bad_function_call.
  if (!r.exercise.empty() && d->pages.exercise) {
    reg.add(r.exercise, {pageOf(c, d, d->pages.exercise, {}), {}, {}});
  }
  if (!r.result.empty() && d->resultPage) {
    // The result page is built from the route's extra value, not from text arguments as the stored
    // result is.
    reg.add(r.result, {[c, d](const PageArgs& a) { return d->resultPage(*c, a.extra()); }, d->resultPartOf, {}});
  }
  if (!r.storedResult.empty()) {
    reg.add(r.storedResult,
            {pageOf(c, d, d->pages.storedResult,
                    [](container::Container& c, const Descriptor& d, const PageArgs& a) -> Gtk::Widget* {
                      return Gtk::make_managed<PracticeStoredResultLoader>(c, d, a.text("partId"), a.text("attemptId"),
                                                                           a.text("fallbackRouteName"));
                    }),
             {},
             {}});
  }
}

// Judged by the current location at each call; without a router the answer is no.
bool practiceIsUnderExams() {
  auto* r = rootRouter();
  return r && practiceContextForLocation(r->location()) == PracticeContext::exams;
}

// Replaces the current page, so that going back from the result does not lead into the exercise
// just handed in.
void openPracticeResultAfterSave(const PracticeModuleDescriptor& d, PracticeSubmitRecord record) {
  auto* r = rootRouter();
  if (!r) return;
  if (practiceIsUnderExams()) {
    // Only resultArgs is moved out of the record, so part and attemptId can still be read in the
    // same call. For part "2" the exam route gets teilId "2", while the module's own route gets
    // type "2".
    r->replaceNamed("examsModuleResult", {{"module", d.exams()}, {"teilId", record.part}},
                    {{"attemptId", record.attemptId}}, std::move(record.resultArgs));
  } else {
    r->replaceNamed(d.routes.result, {}, {{"type", record.part}, {"attemptId", record.attemptId}},
                    std::move(record.resultArgs));
  }
}

// Pushes the page, so going back returns to where the attempt was picked. No result data goes
// along, just the part and the attempt's id.
void openPracticeStoredResult(const PracticeModuleDescriptor& d, const std::string& part,
                              const std::string& attemptId) {
  auto* r = rootRouter();
  if (!r) return;
  if (practiceIsUnderExams()) {
    (void)r->pushNamed("examsModuleResult", {{"module", d.exams()}, {"teilId", part}},
                       {{"type", part}, {"attemptId", attemptId}});
  } else {
    (void)r->pushNamed(d.routes.result, {}, {{"type", part}, {"attemptId", attemptId}});
  }
}

void startPracticeExercise(const PracticeModuleDescriptor& d, const std::string& part, bool timed) {
  auto* r = rootRouter();
  if (!r) return;
  if (practiceIsUnderExams()) {
    (void)r->pushNamed("examsModuleExercise", {{"module", d.exams()}, {"teilId", part}},
                       {{"timed", timed ? "true" : "false"}});
  } else {
    (void)r->pushNamed(d.routes.exercise, {}, {{"type", part}, {"timed", timed ? "true" : "false"}});
  }
}

// The exams area is tested first and is left for its start page even if there is a page to pop.
// Elsewhere the previous page is preferred, and the hub serves when the result is the bottom page.
void leavePracticeResult(const PracticeModuleDescriptor& d) {
  auto* r = rootRouter();
  if (!r) return;
  if (practiceIsUnderExams()) {
    r->goNamed("exams");
  } else if (r->canPop()) {
    r->pop();
  } else {
    r->goNamed(d.routes.hub);
  }
}

void openPracticeTips(const PracticeModuleDescriptor& d, const std::string& part) {
  PrepTipsNavigation::openForModule(nullptr, d.tips(), part);
}

}  // namespace sorvani::app
