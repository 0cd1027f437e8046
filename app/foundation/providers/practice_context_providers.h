#pragma once
// Which place the learner practises in (the practice area or the exams catalogue under
// "/exams"), kept in step with the router, and the attempt-storage bucket that follows it.

#include <functional>
#include <memory>
#include <string>

#include "app/storage/practice_storage_bucket.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

class PracticeContextNotifier : public container::Notifier<PracticeContext> {
 public:
  // Publishes only a real change.
  void setContext(PracticeContext context);

 protected:
  PracticeContext build() override { return PracticeContext::module; }
};

extern const container::NotifierProvider<PracticeContextNotifier> practiceContextProvider;
// The bucket of the current context; rebuilt when the context changes.
extern const container::Provider<PracticeStorageBucket> activePracticeStorageBucketProvider;
// Always the practice area's bucket (the home dashboard reads its progress from there).
extern const container::Provider<PracticeStorageBucket> modulePracticeStorageBucketProvider;

// "/exams" and everything below "/exams/" is the exams catalogue; the query is ignored and
// an empty path reads as "/home".
PracticeContext practiceContextForLocation(const std::string& location);

// The binder lives below the router and the features, so the root overrides
// practiceContextRouteSourceProvider with what it needs: how to watch the app's router, and
// what to invalidate when the context switches. Default: neither.
struct PracticeContextRouteSource {
  std::function<std::shared_ptr<router::Router>(const container::Ref&)> watchRouter;
  std::function<void(container::Container&)> onContextSwitched;
};
extern const container::Provider<PracticeContextRouteSource> practiceContextRouteSourceProvider;

// No value; while built it keeps the context in step with the router's location and runs
// onContextSwitched on every switch (not for the first setting at start-up).
extern const container::Provider<bool> practiceContextRouteBinderProvider;

}  // namespace sorvani::app
