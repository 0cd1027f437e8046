#pragma once
// Feature libraries hand their pages to the route table here, by route name. A route whose
// name has no entry shows a plain page naming the route, so every path works before its
// feature exists. Entries are added at start-up (features expose a register function that
// the root calls; static initialisers in static libraries would be dropped by the linker).

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "sorvani/router/route.h"

namespace Gtk {
class Widget;
}

namespace sorvani::app {

// What the route table read for a page: path and query values under the names below,
// already defaulted ("" for an absent value, "1" for an absent grammar level), the timed
// and other flags already decided. By route name:
//   texts:     partId (query "type") on the module config/exercise/result pages; attemptId;
//              module, teilId (exams); attemptId, block (exam day); entryId; skill; level
//              (grammar, default "1"); fallbackRouteName (the three result loaders)
//   flags:     timed (query "timed" is exactly "true"); previewOnly, viewOnly, embedded
//              (always false from the routes); hostRole, fromLobby (peer call)
//   optionals: token (verifyEmail); roomId (speakingPeerJoin); sessionId, room (roomId,
//              else code), partnerNameKey, partnerName, role (speakingPeerCall); pos
//              (vocabQuiz, vocabFlashcards); attemptId, level (grammarDailyResult)
//   numbers:   teil (prepTips; 0 when the text is not a whole number)
// Result pages with an in-memory result read it from extra() (their acceptExtra decides).
//
// Each accessor throws MissingPageArgument for a key the route did not give (a misspelt or
// missing parameter fails where the page is built, in its test, instead of reading ""). A
// parameter a route may lack is an optional: optional() gives nullopt for its absent value,
// but the key itself must still be one the route names.
struct MissingPageArgument : std::logic_error {
  using std::logic_error::logic_error;
};

struct PageArgs {
  router::RouteState state;
  std::map<std::string, std::string> texts;
  std::map<std::string, std::optional<std::string>> optionals;
  std::map<std::string, bool> flags;
  std::map<std::string, long long> numbers;

  std::string text(const std::string& key) const;
  std::optional<std::string> optional(const std::string& key) const;
  bool flag(const std::string& key) const;
  long long number(const std::string& key) const;
  const std::any& extra() const { return state.extra; }
};

using PageFactoryFn = std::function<Gtk::Widget*(const PageArgs&)>;

struct PageRegistration {
  PageFactoryFn build;
  // For pages that take an in-memory extra object: none when the extra is not the page's
  // type; otherwise the part id the page key is made of ("" when the page needs none).
  std::function<std::optional<std::string>(const std::any&)> acceptExtra;
  // For pages with a checked path value (the exam-day block): false sends the route to
  // its fallback page.
  std::function<bool(const PageArgs&)> acceptArgs;
};

class PageRegistry {
 public:
  static PageRegistry& instance();
  void add(const std::string& key, PageRegistration registration);
  const PageRegistration* find(const std::string& key) const;
  void remove(const std::string& key);
  void clear();

 private:
  std::map<std::string, PageRegistration> entries_;
};

// Page keys for pages that are not route names.
namespace page_keys {
inline constexpr const char* examsListeningResultLoader = "examsListeningResultLoader";
inline constexpr const char* examsReadingResultLoader = "examsReadingResultLoader";
inline constexpr const char* examsSprachbausteineResultLoader = "examsSprachbausteineResultLoader";
}  // namespace page_keys

// Builds the registered page, or the plain page naming the key.
Gtk::Widget* buildRegisteredPage(const std::string& key, const PageArgs& args);

}  // namespace sorvani::app
