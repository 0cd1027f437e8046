/*
 * Starts a named route push as a spawned task, and maps the exercise types, with their loading and
 * error states, onto the value the module templates take.
 */
#include "app/features/listening/presentation/listening_page_support.h"

#include "app/core/router/app_router.h"
#include "sorvani/async/task.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

void listeningPushNamed(const std::string& name, router::Params query, std::any extra) {
  // Without a root router nothing happens. The values go in as parameters, not captures:
  // parameters live in the coroutine's frame, while the lambda object dies with this statement.
  if (auto* r = rootRouter())
    async::spawn(
        [](router::Router* r, std::string n, router::Params q, std::any e) -> async::Task<void> {
          router::Params path;
          co_await r->pushNamed(n, path, q, std::move(e));
        }(r, name, std::move(query), std::move(extra)),
        "listening navigation");
}

ExerciseTypesValue listeningExerciseTypesValue(const container::AsyncValue<ListeningExerciseTypesResult>& types) {
  return types.when([](const ListeningExerciseTypesResult& r) { return ExerciseTypesValue::data(r.types); },
                    [] { return ExerciseTypesValue::loading(); },
                    [](std::exception_ptr e) { return ExerciseTypesValue::error(e); });
}

}  // namespace sorvani::app
