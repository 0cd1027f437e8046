/*
 * Turns a module's descriptor into entries of the page table and moves between the pages
 * registered there. registerModule() puts the descriptor into one shared, constant object that the
 * page factories hold on to. The navigation functions look at the router's current location on
 * each call, and choose either the shared exams routes, which carry the module's key, or the
 * module's own routes. Without a root router they do nothing, apart from openPracticeTips(), which
 * leaves navigation to the tips' own helper.
 */
#include "app/ui/practice_module/practice_module.h"

#include <cctype>

#include "app/ui/router/app_router.h"
#include "app/ui/practice_module/practice_config_page.h"
#include "app/ui/practice_module/practice_hub_page.h"
#include "app/ui/practice_module/practice_stored_result_loader.h"
#include "app/foundation/providers/practice_context_providers.h"
#include "app/ui/utils/prep_tips_navigation.h"

namespace sorvani::app {

namespace {

using Descriptor = std::shared_ptr<const PracticeModuleDescriptor>;

// The factory keeps a share of the descriptor, so it stays valid as long as the page table holds
// the entry. The container is a plain pointer and must outlive the table's use of it.
PageFactoryFn pageOf(container::Container* c, Descriptor d,
                     std::function<Gtk::Widget*(container::Container&, const Descriptor&, const PageArgs&)> build) {
  return [c, d, build](const PageArgs& a) { return build(*c, d, a); };
}

}  // namespace

// The suffixes are parts of catalogue keys and do not always follow the enumerator: noAttemptsHint
// gives "FirstExercise", so "reading" looks up "readingFirstExercise". Renaming an enumerator is
// harmless, changing a suffix needs new catalogue keys.
const char* practiceTextSuffix(PracticeText text) {
  switch (text) {
    case PracticeText::hubEyebrow: return "HubEyebrow";
    case PracticeText::hubTitle: return "HubTitle";
    case PracticeText::hubSubtitle: return "HubSubtitle";
    case PracticeText::hubProgress: return "ProgressLabel";
    case PracticeText::hubStateTitle: return "HubStateTitle";
    case PracticeText::configUnderDevelopment: return "ConfigUnderDevelopment";
    case PracticeText::configNetworkError: return "ConfigNetworkError";
    case PracticeText::configRetry: return "Retry";
    case PracticeText::configTitle: return "ConfigTitle";
    case PracticeText::modeTraining: return "ModeTraining";
    case PracticeText::modeTimed: return "ModeTimed";
    case PracticeText::trainingDescription: return "TrainingDescription";
    case PracticeText::timedDescription: return "TimedDescription";
    case PracticeText::history: return "History";
    case PracticeText::noAttempts: return "NoAttempts";
    case PracticeText::noAttemptsHint: return "FirstExercise";
    case PracticeText::start: return "Start";
    case PracticeText::startUnderExams: return "ViewExercise";
    case PracticeText::duration: return "Duration";
    case PracticeText::noCorrectionStored: return "NoCorrectionStored";
    case PracticeText::leave: return "Back";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so the compiler
  // can warn when a new text lacks its suffix.
  return "";
}

std::string PracticeModuleDescriptor::textKey(PracticeText t) const {
  // An entry in textKeys is the whole key, used without the module's name in front.
  if (auto it = textKeys.find(t); it != textKeys.end()) return it->second;
  return name + practiceTextSuffix(t);
}

std::string PracticeModuleDescriptor::route(PracticeRoute r) const {
  if (auto it = routes.find(r); it != routes.end()) return it->second;
  switch (r) {
    case PracticeRoute::hub: return name;
    case PracticeRoute::config: return name + "Config";
    case PracticeRoute::exercise: return name + "Exercise";
    case PracticeRoute::result: return name + "Result";
    case PracticeRoute::storedResult: {
      std::string capitalised = name;
      // Only the first letter changes. An empty name has none and gives "examsResultLoader".
      if (!capitalised.empty()) capitalised[0] = static_cast<char>(std::toupper(capitalised[0]));
      return "exams" + capitalised + "ResultLoader";
    }
  }
  return "";
}

namespace practice_detail {

void registerModule(container::Container& container, PracticeModuleDescriptor descriptor, ErasedResults results) {
  auto d = std::make_shared<const PracticeModuleDescriptor>(std::move(descriptor));
  auto* c = &container;
  // Runs before the first page is added, so what the module sets up here exists before any of its
  // pages can be opened.
  if (d->onRegister) d->onRegister(container);
  auto& reg = PageRegistry::instance();
  reg.add(d->route(PracticeRoute::hub),
          {pageOf(c, d,
                  [](container::Container& c, const Descriptor& d, const PageArgs&) -> Gtk::Widget* {
                    auto* hub = Gtk::make_managed<PracticeHubPage>(c, d);
                    // Called once the template's constructor is done, so the module can add to a
                    // complete hub. The configuration's hook below works the same way.
                    if (d->onHubBuilt) d->onHubBuilt(*hub, c);
                    return hub;
                  }),
           {},
           {}});
  reg.add(d->route(PracticeRoute::config),
          {pageOf(c, d,
                  [](container::Container& c, const Descriptor& d, const PageArgs& a) -> Gtk::Widget* {
                    const std::string part = a.text("partId");
                    auto* config = Gtk::make_managed<PracticeConfigPage>(c, d, part);
                    if (d->onConfigBuilt) d->onConfigBuilt(*config, c, part);
                    return config;
                  }),
           {},
           {}});
  reg.add(d->route(PracticeRoute::exercise),
          {pageOf(c, d,
                  [](container::Container& c, const Descriptor& d, const PageArgs& a) {
                    // exercisePage is called without a test, and an empty std::function throws, so
                    // each module has to set it.
                    return d->exercisePage(c, a.text("partId"), a.flag("timed"));
                  }),
           {},
           {}});
  // A module registered without results gets neither this route nor the stored one below.
  if (results.page) {
    // This page is built from the route's extra, not from ids, so it does not go through pageOf().
    // partOf lets the part be read out of the same type-erased extra.
    reg.add(d->route(PracticeRoute::result),
            {[c, page = results.page](const PageArgs& a) { return page(*c, a.extra()); }, results.partOf, {}});
  }
  if (results.load) {
    reg.add(d->route(PracticeRoute::storedResult),
            {pageOf(c, d,
                    [results](container::Container& c, const Descriptor& d, const PageArgs& a) -> Gtk::Widget* {
                      return Gtk::make_managed<PracticeStoredResultLoader>(
                          c, d, results, a.text("partId"), a.text("attemptId"), a.text("fallbackRouteName"));
                    }),
             {},
             {}});
  }
}

void openResultAfterSave(const PracticeModuleDescriptor& d, const std::string& part, const std::string& attemptId,
                         std::any args) {
  auto* r = rootRouter();
  if (!r) return;
  if (practiceIsUnderExams()) {
    // Replaces the exercise instead of pushing on top of it, so that going back from the result
    // does not lead into the attempt just saved. The result travels along in `args`.
    r->replaceNamed("examsModuleResult", {{"module", d.exams()}, {"teilId", part}}, {{"attemptId", attemptId}},
                    std::move(args));
  } else {
    r->replaceNamed(d.route(PracticeRoute::result), {}, {{"type", part}, {"attemptId", attemptId}}, std::move(args));
  }
}

}  // namespace practice_detail

bool practiceIsUnderExams() {
  auto* r = rootRouter();
  // Without a router the answer is false, which means the practice area.
  return r && practiceContextForLocation(r->location()) == PracticeContext::exams;
}

// Pushes, unlike openResultAfterSave(), so the page with the history stays underneath. No result
// arguments are passed, only the part and the attempt's id.
void openPracticeStoredResult(const PracticeModuleDescriptor& d, const std::string& part,
                              const std::string& attemptId) {
  auto* r = rootRouter();
  if (!r) return;
  if (practiceIsUnderExams()) {
    (void)r->pushNamed("examsModuleResult", {{"module", d.exams()}, {"teilId", part}},
                       {{"type", part}, {"attemptId", attemptId}});
  } else {
    (void)r->pushNamed(d.route(PracticeRoute::result), {}, {{"type", part}, {"attemptId", attemptId}});
  }
}

void startPracticeExercise(const PracticeModuleDescriptor& d, const std::string& part, bool timed) {
  auto* r = rootRouter();
  if (!r) return;
  // The choice of mode travels as text; the exercise factory reads it back with flag("timed").
  if (practiceIsUnderExams()) {
    (void)r->pushNamed("examsModuleExercise", {{"module", d.exams()}, {"teilId", part}},
                       {{"timed", timed ? "true" : "false"}});
  } else {
    (void)r->pushNamed(d.route(PracticeRoute::exercise), {}, {{"type", part}, {"timed", timed ? "true" : "false"}});
  }
}

void leavePracticeResult(const PracticeModuleDescriptor& d) {
  auto* r = rootRouter();
  if (!r) return;
  if (practiceIsUnderExams()) {
    r->goNamed("exams");
  } else if (r->canPop()) {
    r->pop();
  } else {
    r->goNamed(d.route(PracticeRoute::hub));
  }
}

void openPracticeTips(const PracticeModuleDescriptor& d, const std::string& part) {
  // Uses tips(), not the module's name: a module named "reading" with key "lesen" and no tipsKey
  // opens the tips for "lesen".
  PrepTipsNavigation::openForModule(nullptr, d.tips(), part);
}

}  // namespace sorvani::app
