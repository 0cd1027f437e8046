#pragma once
// The parts of the template that a module whose attempts keep their correction (reading,
// Sprachbausteine) fills the same way: whether an attempt has a correction, the result
// page's arguments rebuilt from a stored attempt, and the module's pages.

#include <any>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/models/logging/log.h"
#include "app/ui/practice_module/practice_module.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

template <class Service>
async::Task<bool> correctedAttemptHasCorrection(const container::Provider<std::shared_ptr<Service>>& service,
                                                container::Container& c, std::string part, std::string attemptId) {
  auto detail = co_await c.read(service)->getAttemptDetail(part, attemptId);
  co_return detail && detail->hasCorrige();
}

// `argsOf(part, detail, content or null, l10n)` makes the arguments; an attempt that holds
// only its answers gets its rows from the content, when that loads. `module` names the
// module in the log.
template <class Payload, class Service, class ArgsOf>
async::Task<std::optional<std::any>> correctedStoredResult(const container::Provider<std::shared_ptr<Service>>& service,
                                                           const char* module, ArgsOf argsOf, container::Container& c,
                                                           std::string part, std::string attemptId) {
  auto s = c.read(service);
  auto detail = co_await s->getAttemptDetail(part, attemptId);
  if (!detail || !detail->hasCorrige()) co_return std::nullopt;
  std::optional<Payload> payload;
  if (detail->corrections.empty() && !detail->answers.empty()) {
    try {
      // The attempt does not record its model test: this week's is the one most likely
      // answered (and its content is the one cached).
      const int modelltest = co_await c.future(activeTrainingModelltestNumberProvider);
      payload = co_await s->getExercise(modelltest);
    } catch (...) {
      log::swallowed(module, "loading the exercise of a stored attempt");  // the result shows without rows
    }
  }
  co_return std::any(argsOf(part, *detail, payload ? &*payload : nullptr, AppScope::instance().l10n()));
}

// Fills the descriptor's stored-result calls (through `service`; `argsOf` as for
// correctedStoredResult) and its pages: the hub (HubPage(c)), the configuration
// (ConfigPage(c, part)), the exercise (ExercisePage(c, part, timed)) and the result
// (ResultPage(c, args)).
template <class Payload, class Args, class HubPage, class ConfigPage, class ExercisePage, class ResultPage,
          class Service, class ArgsOf>
void describeCorrectedPractice(PracticeModuleDescriptor& d,
                               const container::Provider<std::shared_ptr<Service>>& service, const char* module,
                               ArgsOf argsOf) {
  const auto* s = &service;
  d.providers.hasCorrection = [s](container::Container& c, std::string part, std::string attemptId) {
    return correctedAttemptHasCorrection(*s, c, std::move(part), std::move(attemptId));
  };
  d.providers.loadStoredResult = [s, module, argsOf](container::Container& c, std::string part, std::string attemptId) {
    return correctedStoredResult<Payload>(*s, module, argsOf, c, std::move(part), std::move(attemptId));
  };
  d.pages.hub = [](container::Container& c, const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<HubPage>(c); };
  d.pages.config = [](container::Container& c, const PageArgs& a) -> Gtk::Widget* {
    return Gtk::make_managed<ConfigPage>(c, a.text("partId"));
  };
  d.pages.exercise = [](container::Container& c, const PageArgs& a) -> Gtk::Widget* {
    return Gtk::make_managed<ExercisePage>(c, a.text("partId"), a.flag("timed"));
  };
  d.resultPage = [](container::Container& c, const std::any& extra) -> Gtk::Widget* {
    const auto* args = std::any_cast<Args>(&extra);
    return Gtk::make_managed<ResultPage>(c, args ? *args : Args{});
  };
  d.resultPartOf = practiceResultPartOf<Args>();
}

}  // namespace sorvani::app
