/*
 * Maps the catalogue's configuration, exercise and result routes to pages that the practice
 * modules have registered. Each route works in two steps: a route function picks a page key and
 * its arguments without creating a widget, then build makes that page, or the back page when
 * nothing was picked. registerExamsFeature enters the catalogue page and the three routes in
 * PageRegistry. The practice pages are looked up there by key when a route is opened, so this code
 * needs none of their classes.
 */
#include "app/features/exams/exams_feature.h"

#include <gtkmm.h>

#include "app/ui/router/route_fallback_pages.h"
#include "app/features/exams/presentation/exams_page.h"

namespace sorvani::app {

namespace {

// Registry keys of one module that can be practised from the catalogue. The struct does not own
// the texts, so they must stay valid for the whole run, as string literals do.
struct ModulePages {
  const char* config;
  const char* exercise;
  const char* result;  // the in-memory result page (acceptExtra decides)
  const char* loader;  // the stored-attempt result loader
};

// The result points to a function-local static, so callers may keep it. Null covers unknown ids
// and also "schreiben" and "sprechen_teile", which the route functions handle themselves because
// their pages take other arguments.
const ModulePages* practisedModule(const std::string& moduleId) {
  static const ModulePages horen{"listeningConfig", "listeningExercise", "listeningResult",
                                 page_keys::examsListeningResultLoader};
  static const ModulePages lesen{"readingConfig", "readingExercise", "readingResult",
                                 page_keys::examsReadingResultLoader};
  static const ModulePages spb{"sprachbausteineConfig", "sprachbausteineExercise", "sprachbausteineResult",
                               page_keys::examsSprachbausteineResultLoader};
  if (moduleId == "horen") return &horen;
  if (moduleId == "lesen") return &lesen;
  if (moduleId == "sprachbausteine") return &spb;
  return nullptr;
}

// The module's pages read the part from "partId"; the route state stays the catalogue's, so
// the screen knows it is shown below "/exams".
PageArgs withPart(const PageArgs& route, const std::string& teilId) {
  // Starts from empty arguments instead of a copy, so the route's own texts and flags, such as
  // "module" and "teilId", do not reach the module's page.
  PageArgs a;
  a.state = route.state;
  a.texts["partId"] = teilId;
  return a;
}

// Lets the target page decide whether it can show the extra. An empty extra, an unregistered key,
// a page without acceptExtra and a refusal all give false, and examsResultRoute then picks no
// page.
bool acceptsExtra(const std::string& key, const std::any& extra) {
  if (!extra.has_value()) return false;
  const auto* reg = PageRegistry::instance().find(key);
  return reg && reg->acceptExtra && reg->acceptExtra(extra).has_value();
}

Gtk::Widget* build(const std::optional<ExamsRoutedPage>& page) {
  if (!page) return buildRouteBackPage("exams");
  return buildRegisteredPage(page->key, page->args);
}

}  // namespace

std::optional<ExamsRoutedPage> examsConfigRoute(const std::string& moduleId, const std::string& teilId,
                                                const PageArgs& route) {
  if (const auto* m = practisedModule(moduleId)) return ExamsRoutedPage{m->config, withPart(route, teilId)};
  if (moduleId == "schreiben") return ExamsRoutedPage{"writingConfig", withPart(route, teilId)};
  if (moduleId == "sprechen_teile") return ExamsRoutedPage{"speakingConfig", withPart(route, teilId)};
  return std::nullopt;
}

std::optional<ExamsRoutedPage> examsExerciseRoute(const std::string& moduleId, const std::string& teilId, bool timed,
                                                  const PageArgs& route) {
  PageArgs a = withPart(route, teilId);
  if (const auto* m = practisedModule(moduleId)) {
    a.flags["timed"] = timed;
    return ExamsRoutedPage{m->exercise, a};
  }
  // Writing and speaking are only looked at from the catalogue, whatever "timed" says.
  if (moduleId == "schreiben") {
    a.flags["timed"] = false;
    a.flags["viewOnly"] = true;
    return ExamsRoutedPage{"writingExercise", a};
  }
  if (moduleId == "sprechen_teile") {
    a.flags["timed"] = false;
    a.flags["previewOnly"] = true;
    return ExamsRoutedPage{"speakingExercise", a};
  }
  return std::nullopt;
}

std::optional<ExamsRoutedPage> examsResultRoute(const std::string& moduleId, const PageArgs& route,
                                                const std::string& teilId) {
  const auto& s = route.state;
  const std::string attemptId = s.queryParameter("attemptId");
  const std::string type = s.queryParameter("type");
  if (const auto* m = practisedModule(moduleId)) {
    // A stored attempt wins over an in-memory result: the result shown is the one kept.
    if (!attemptId.empty()) {
      PageArgs a = withPart(route, teilId);
      a.texts["attemptId"] = attemptId;
      a.texts["fallbackRouteName"] = "exams";
      return ExamsRoutedPage{m->loader, a};
    }
    if (acceptsExtra(m->result, s.extra)) {
      // The state goes along whole because the extra just accepted is part of it; partId is not
      // set here.
      PageArgs a;
      a.state = s;
      return ExamsRoutedPage{m->result, a};
    }
    return std::nullopt;
  }
  if (moduleId == "schreiben") {
    // The "type" query parameter wins over the path's part: type "2" with teilId "5" gives partId
    // "2", and without a type it is "5". Unlike above, an empty attemptId does not stop the page
    // from being chosen; it is passed on as it is.
    PageArgs a = withPart(route, type.empty() ? teilId : type);
    a.texts["attemptId"] = attemptId;
    a.flags["embedded"] = false;
    return ExamsRoutedPage{"writingCorrectionResult", a};
  }
  if (moduleId == "sprechen_teile") {
    return ExamsRoutedPage{"speakingEvaluationResult", withPart(route, type.empty() ? teilId : type)};
  }
  return std::nullopt;
}

Gtk::Widget* examsConfigPageForModule(const std::string& moduleId, const std::string& teilId, const PageArgs& route) {
  return build(examsConfigRoute(moduleId, teilId, route));
}

Gtk::Widget* examsExercisePageForModule(const std::string& moduleId, const std::string& teilId, bool timed,
                                        const PageArgs& route) {
  return build(examsExerciseRoute(moduleId, teilId, timed, route));
}

Gtk::Widget* examsResultPageForModule(const std::string& moduleId, const PageArgs& route, const std::string& teilId) {
  return build(examsResultRoute(moduleId, route, teilId));
}

void registerExamsFeature(container::Container& container) {
  // The page factory keeps this pointer, so the container must outlive every later building of the
  // "exams" page.
  auto* c = &container;
  auto& reg = PageRegistry::instance();
  reg.add("exams", {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<ExamsPage>(*c); }, {}, {}});
  // The arguments are used twice: "module" and "teilId" choose the page, and the whole set is
  // passed as the route so that withPart can carry its state over.
  reg.add("examsModuleConfig", {[](const PageArgs& a) -> Gtk::Widget* {
                                  return examsConfigPageForModule(a.text("module"), a.text("teilId"), a);
                                },
                                {},
                                {}});
  reg.add("examsModuleExercise", {[](const PageArgs& a) -> Gtk::Widget* {
                                    return examsExercisePageForModule(a.text("module"), a.text("teilId"),
                                                                      a.flag("timed"), a);
                                  },
                                  {},
                                  {}});
  reg.add("examsModuleResult", {[](const PageArgs& a) -> Gtk::Widget* {
                                  return examsResultPageForModule(a.text("module"), a, a.text("teilId"));
                                },
                                {},
                                {}});
}

}  // namespace sorvani::app
