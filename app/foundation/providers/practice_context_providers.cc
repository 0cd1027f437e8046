/*
 * Derives the practice context from the router's location and lets the storage bucket follow it.
 * The route binder reads its source once, sets the context from the current location, then repeats
 * that on each router event; the notifier passes on real changes, which rebuild the watched bucket
 * and run the source's switch callback. The order inside the binder matters: first setting, router
 * subscription, then the context listener.
 */
#include "app/foundation/providers/practice_context_providers.h"

namespace sorvani::app {

void PracticeContextNotifier::setContext(PracticeContext context) {
  // Moving from "/exams/1" to "/exams/2" sets exams again; without this test each such move would
  // publish a change and rebuild the bucket.
  if (state() != context) setState(context);
}

const container::NotifierProvider<PracticeContextNotifier> practiceContextProvider(container::Options{
    "practiceContextProvider"});

const container::Provider<PracticeStorageBucket> activePracticeStorageBucketProvider(
    [](container::Ref& ref) {
      return ref.watch(practiceContextProvider) == PracticeContext::exams ? PracticeStorageBucket::forExams()
                                                                          : PracticeStorageBucket::forModule();
    },
    container::Options{"activePracticeStorageBucketProvider"});

const container::Provider<PracticeStorageBucket> modulePracticeStorageBucketProvider(
    [](container::Ref&) { return PracticeStorageBucket::forModule(); },
    container::Options{"modulePracticeStorageBucketProvider"});

PracticeContext practiceContextForLocation(const std::string& location) {
  // Without "?" or "#" the search gives npos and substr keeps the whole string; "/exams?tab=1" is
  // cut to "/exams".
  std::string path = location.substr(0, location.find_first_of("?#"));
  if (path.empty()) path = "/home";
  // The slash in the prefix keeps a sibling such as "/examsarchive" out, which counts as module.
  if (path == "/exams" || path.rfind("/exams/", 0) == 0) return PracticeContext::exams;
  return PracticeContext::module;
}

const container::Provider<PracticeContextRouteSource> practiceContextRouteSourceProvider(
    [](container::Ref&) { return PracticeContextRouteSource{}; },
    container::Options{"practiceContextRouteSourceProvider"});

const container::Provider<bool> practiceContextRouteBinderProvider(
    [](container::Ref& ref) {
      auto source = ref.read(practiceContextRouteSourceProvider);
      std::shared_ptr<router::Router> router = source.watchRouter ? source.watchRouter(ref) : nullptr;
      auto& notifier = ref.read(practiceContextProvider.notifier());
      // Without a router the location is the empty string, which reads as "/home" and so gives the
      // module context.
      auto sync = [router, &notifier] {
        notifier.setContext(practiceContextForLocation(router ? router->location() : std::string()));
      };
      sync();
      if (router) {
        auto sub = std::make_shared<async::Subscription>(router->listen(sync));
        ref.onDispose([sub] { sub->cancel(); });
      }
      // Registered after the first setting, so start-up invalidates nothing.
      container::Ref copy = ref;
      ref.listen(practiceContextProvider, [copy, onSwitched = source.onContextSwitched](const PracticeContext* previous,
                                                                                        const PracticeContext& next) {
        if (!previous || *previous == next || !copy.mounted()) return;
        if (onSwitched) onSwitched(copy.container());
      });
      return true;
    },
    container::Options{"practiceContextRouteBinderProvider"});

}  // namespace sorvani::app
