#pragma once
// The parts of the template that a module whose attempts keep their correction (reading,
// Sprachbausteine) fills the same way: its descriptor's common entries, whether an attempt has
// a correction, and its results (the result page, and its arguments rebuilt from a stored
// attempt).

#include <functional>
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

// The descriptor's hasCorrection: the attempt's detail through `service` says.
template <class Service>
std::function<async::Task<bool>(container::Container&, std::string, std::string)> correctedHasCorrection(
    const container::Provider<std::shared_ptr<Service>>& service) {
  return [s = &service](container::Container& c, std::string part, std::string attemptId) {
    return correctedAttemptHasCorrection(*s, c, std::move(part), std::move(attemptId));
  };
}

// What the descriptor of a corrected module holds alike: its history and the hub's reload, the
// parts' retry (the week's model test, then `types`), the correction check through `service`,
// `Page` as its exercise page, and `sessionEndBinder` read once at registration.
template <class Page, class Service, class TypesResult>
void describeCorrectedModule(PracticeModuleDescriptor& d, const container::Provider<std::shared_ptr<Service>>& service,
                             const container::FutureProvider<TypesResult>& types, const AttemptsFamily& attempts,
                             const container::Provider<bool>& refreshOnReconnect,
                             const container::Provider<std::shared_ptr<async::Subscription>>& sessionEndBinder) {
  d.attempts = &attempts;
  d.refreshOnReconnect = &refreshOnReconnect;
  d.retryParts = [t = &types](container::Container& c) {
    retryFailedModelltestOfTheWeek(c);
    c.invalidate(*t);
  };
  d.hasCorrection = correctedHasCorrection(service);
  d.exercisePage = [](container::Container& c, const std::string& part, bool timed) -> Gtk::Widget* {
    return Gtk::make_managed<Page>(c, part, timed);
  };
  d.onRegister = [b = &sessionEndBinder](container::Container& c) { c.read(*b); };
}

// `argsOf(part, detail, content or null, l10n)` makes the arguments; an attempt that holds
// only its answers gets its rows from the content, when that loads. `module` names the
// module in the log.
template <class Payload, class Args, class Service, class ArgsOf>
async::Task<std::optional<Args>> correctedStoredResult(const container::Provider<std::shared_ptr<Service>>& service,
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
  co_return argsOf(part, *detail, payload ? &*payload : nullptr, AppScope::instance().l10n());
}

// Registers the module with its results: its result page `page(c, args)`, and a stored
// attempt's arguments rebuilt through `service` (`argsOf` as for correctedStoredResult).
template <class Payload, class Args, class Service, class ArgsOf, class PageOf>
void registerCorrectedModule(container::Container& container, const PracticeModuleDescriptor& module,
                             const container::Provider<std::shared_ptr<Service>>& service, ArgsOf argsOf, PageOf page) {
  PracticeResults<Args> r;
  r.page = [page](container::Container& c, const Args& args) -> Gtk::Widget* { return page(c, args); };
  // The descriptor lives as long as the process: its name can stand in the log's calls.
  r.load = [s = &service, name = module.name.c_str(), argsOf](container::Container& c, std::string part,
                                                              std::string attemptId) {
    return correctedStoredResult<Payload, Args>(*s, name, argsOf, c, std::move(part), std::move(attemptId));
  };
  registerPracticeModule(container, module, std::move(r));
}

}  // namespace sorvani::app
