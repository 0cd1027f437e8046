#include "app/features/grammar_daily/grammar_daily_feature.h"

#include "app/features/grammar_daily/data/grammar_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/storage/session/session_events.h"
#include "app/features/grammar_daily/domain/grammar_daily_service.h"
#include "app/features/grammar_daily/presentation/grammar_pages.h"

namespace sorvani::app {

namespace {

// Lives as long as the container: a session end stops the grammar's requests and drops its
// slots (the next learner gets a fresh repository).
const container::Provider<std::shared_ptr<async::Subscription>> grammarSessionEndBinderProvider(
    [](container::Ref& ref) {
      container::Container* c = &ref.container();
      auto sub = ref.read(sessionEventsProvider)->subscribe([c](const SessionEvent& e) {
        if (e.kind == SessionEventKind::ended || e.kind == SessionEventKind::userChanged) endGrammarSession(*c);
      });
      return std::make_shared<async::Subscription>(std::move(sub));
    },
    container::Options{"grammarSessionEndBinderProvider"});

}  // namespace

void registerGrammarDailyFeature(container::Container& container) {
  addSessionWipeShare(container, grammarSessionWipeShare());
  (void)container.read(grammarSessionEndBinderProvider);
  registerGrammarPages(container);
}

}  // namespace sorvani::app
