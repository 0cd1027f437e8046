/*
 * Connects the vocabulary to the app at start-up: its share of the session wipe, two binders and
 * the page factories. The factories run later, when a page is asked for, and build a GTK widget
 * from the container and that page's arguments.
 */
#include "app/features/vocab/vocab_feature.h"

#include "app/features/vocab/data/vocab_local_storage.h"
#include "app/storage/session/session_wipe.h"
#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "app/features/vocab/domain/vocab_service.h"
#include "app/features/vocab/presentation/pages/vocab_entry_page.h"
#include "app/features/vocab/presentation/pages/vocab_flashcards_page.h"
#include "app/features/vocab/presentation/pages/vocab_home_page.h"
#include "app/features/vocab/presentation/pages/vocab_quiz_page.h"
#include "app/features/vocab/presentation/pages/vocab_quiz_result_page.h"
#include "app/features/vocab/presentation/vocab_ui.h"

namespace sorvani::app {

void registerVocabFeature(container::Container& container) {
  addSessionWipeShare(container, vocabSessionWipeShare());
  // The value read is dropped; the read itself is what matters here.
  container.read(vocabSessionEndBinderProvider);
  // Uploads pending statuses on every reconnection, for the life of the container.
  container.read(vocabReconnectBinderProvider);

  // The factories copy this pointer and may run long after this function has returned, so the
  // container must outlive their use through the registry.
  auto* c = &container;
  auto& registry = PageRegistry::instance();
  registry.add("vocabHome",
               {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<VocabHomePage>(*c); }, {}, {}});
  registry.add("vocabEntry", {[c](const PageArgs& a) -> Gtk::Widget* {
                                return Gtk::make_managed<VocabEntryPage>(*c, a.text("entryId"));
                              },
                              {},
                              {}});
  // "pos" is read as optional, so the quiz can be asked for without a part of speech.
  registry.add("vocabQuiz", {[c](const PageArgs& a) -> Gtk::Widget* {
                               return Gtk::make_managed<VocabQuizPage>(*c, a.optional("pos"));
                             },
                             {},
                             {}});
  registry.add("vocabFlashcards", {[c](const PageArgs& a) -> Gtk::Widget* {
                                     return Gtk::make_managed<VocabFlashcardsPage>(*c, a.optional("pos"));
                                   },
                                   {},
                                   {}});
  registry.add("vocabQuizResult", {[c](const PageArgs& a) -> Gtk::Widget* {
                                     // The result travels as a typed object in extra, not as text.
                                     // The pointer form of any_cast gives null instead of throwing
                                     // when extra is empty or holds another type, and then no page
                                     // is built.
                                     const auto* args = std::any_cast<VocabQuizResultArgs>(&a.extra());
                                     if (!args) return nullptr;
                                     return Gtk::make_managed<VocabQuizResultPage>(*c, *args);
                                   },
                                   [](const std::any& extra) -> std::optional<std::string> {
                                     // Tests for the same type as the factory above, so the two
                                     // must change together.
                                     if (std::any_cast<VocabQuizResultArgs>(&extra)) return std::string();
                                     return std::nullopt;
                                   },
                                   {}});
}

}  // namespace sorvani::app
