#pragma once
// The exams catalogue: its page on "/exams" and the three module routes below it, which
// show the practice modules' own configuration, exercise and result screens.

#include <string>

#include "app/ui/router/page_registry.h"
#include "sorvani/container/container.h"

namespace Gtk {
class Widget;
}

namespace sorvani::app {

void registerExamsFeature(container::Container& container);

// The module screens the catalogue's routes show, by catalogue module id; an unknown module
// gets the page with only a back arrow to the catalogue.
Gtk::Widget* examsConfigPageForModule(const std::string& moduleId, const std::string& teilId, const PageArgs& route);
Gtk::Widget* examsExercisePageForModule(const std::string& moduleId, const std::string& teilId, bool timed,
                                        const PageArgs& route);
Gtk::Widget* examsResultPageForModule(const std::string& moduleId, const PageArgs& route, const std::string& teilId);

// Which registered page a module route shows, and with what; none for the back page. For
// tests of the choice without building the module's screen.
struct ExamsRoutedPage {
  std::string key;
  PageArgs args;
};
std::optional<ExamsRoutedPage> examsConfigRoute(const std::string& moduleId, const std::string& teilId,
                                                const PageArgs& route);
std::optional<ExamsRoutedPage> examsExerciseRoute(const std::string& moduleId, const std::string& teilId, bool timed,
                                                  const PageArgs& route);
std::optional<ExamsRoutedPage> examsResultRoute(const std::string& moduleId, const PageArgs& route,
                                                const std::string& teilId);

}  // namespace sorvani::app
