// Shows one reading or Sprachbausteine screen against a running dev back end, in a given
// language, theme and window size, for screenshots (`import -window root`). Not a test:
// it sets the screen's state through the same calls its panes make.
//
//   reading_preview <screen> <light|dark> <width> <height> <base url> <access token>
//   screens: reading1 reading2 reading3 (each with "-review"), sprach1 sprach2 (each with
//   "-review"), reading-result, sprach-result, reading-hub, sprach-config

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include <gtkmm.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/network/api_client.h"
#include "app/network/api_interceptor.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/features/reading/domain/reading_providers.h"
#include "app/features/reading/presentation/reading_exercise_page.h"
#include "app/features/reading/presentation/reading_result_page.h"
#include "app/features/reading/reading_feature.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_exercise_page.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_result_page.h"
#include "app/features/sprachbausteine/sprachbausteine_feature.h"
#include "app/ui/practice_module/practice_config_page.h"
#include "app/ui/practice_module/practice_hub_page.h"
#include "app/ui/widgets/correction_result_view.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/prefs/preference_store.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {
// Builds one screen by name in an undecorated window and wires it to a running back end through
// the app's own HTTP client, with preferences kept in a new temporary directory. Root widget,
// theme and styles are set before the page is constructed. Exercise pages keep a typed pointer,
// through which a half-second timer enters answers once the window is up. The same timer then
// prints a line for the screenshot script and closes the window, which ends the run.
class Token : public AuthTokenStore {
 public:
  explicit Token(std::string t) : t_(std::move(t)) {}
  async::Task<std::optional<std::string>> getAuthToken() override { co_return t_; }
  // There is nothing to refresh with: the token from the command line serves for the whole run,
  // and the two writers below drop what they are given.
  async::Task<std::optional<std::string>> getRefreshToken() override { co_return std::nullopt; }
  async::Task<void> updateAuthTokens(std::string, std::string) override { co_return; }
  async::Task<void> clearUserData() override { co_return; }

 private:
  std::string t_;
};

std::vector<ExerciseAttempt> sampleAttempts() {
  std::vector<ExerciseAttempt> out;
  int scores[] = {40, 55, 70, 60, 85};
  for (int i = 0; i < 5; ++i) {
    ExerciseAttempt a;
    a.id = "a" + std::to_string(i);
    a.date = "2026-12-0" + std::to_string(i + 1) + "T10:00:00.000Z";
    a.score = scores[i];
    out.push_back(a);
  }
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  // Six arguments plus the program name make seven.
  if (argc < 7) {
    std::cerr << "usage: reading_preview <screen> <light|dark> <width> <height> <base url> <token>\n";
    return 2;
  }
  std::string screen = argv[1];
  bool dark = std::string(argv[2]) == "dark";
  int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
  // mkdtemp writes the final name over the X's, so this must be a writable array. A new directory
  // per run means no preferences are left from an earlier one.
  char tmpl[] = "/tmp/reading-preview-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  prefs::PreferenceStore store(dir / "preferences.json");
  // The global instance points at this local. It is declared before the window and the container,
  // so it is destroyed after them.
  prefs::PreferenceStore::setInstance(&store);

  // GTK is told of the program name alone. Otherwise the application would try to handle the
  // screen name and the other arguments itself.
  int gtkArgc = 1;
  // Non-unique lets several previews run side by side instead of handing over to the one already
  // running.
  auto app = Gtk::Application::create(gtkArgc, argv, "app.sorvani.ReadingPreview", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_default_size(width, height);
  window.move(0, 0);
  window.set_decorated(false);
  AppScope::instance().setRootWidget(&window);
  AppThemeController::instance().apply(dark ? AppTheme::dark() : AppTheme::light(), false);
  ensureZrStyles();

  auto client = http::HttpClient::create(ApiClient::clientOptions(argv[5]));
  auto interceptor = std::make_shared<ApiInterceptor>(std::make_shared<Token>(argv[6]));
  interceptor->attach(client);
  client->addInterceptor(interceptor);
  client->addInterceptor(std::make_shared<NetworkErrorInterceptor>());
  auto queue = std::make_shared<OfflineSubmitQueue>(&store);
  container::Container c(
      {readingRepositoryProvider.overrideWithValue(std::make_shared<ReadingRepositoryImpl>(
           client, queue, [&] { return std::make_shared<ReadingAttemptsLocalStorage>(); }, [] { return true; },
           &store)),
       sprachbausteineRepositoryProvider.overrideWithValue(std::make_shared<SprachbausteineRepositoryImpl>(
           client, queue, [&] { return std::make_shared<SprachbausteineAttemptsLocalStorage>(); }, [] { return true; },
           &store))});

  // The suffix has 7 characters, and something must stand before it. "reading2-review" has 15, so
  // the base becomes "reading2"; a bare "-review" is left whole and matches no screen.
  bool review = screen.size() > 7 && screen.substr(screen.size() - 7) == "-review";
  std::string base = review ? screen.substr(0, screen.size() - 7) : screen;
  // At most one of these two is set. The timer uses them to tell which page to drive, and both
  // stay null for result, hub and config screens.
  ReadingExercisePage* reading = nullptr;
  SprachbausteineExercisePage* sprach = nullptr;
  Gtk::Widget* page = nullptr;
  // Exactly one character may follow the prefix: "reading2" gives part "2", while "reading-hub"
  // has 11 characters and falls through to the later branches.
  if (base.rfind("reading", 0) == 0 && base.size() == 8) {
    page = reading = Gtk::manage(new ReadingExercisePage(c, base.substr(7), true));
  } else if (base.rfind("sprach", 0) == 0 && base.size() == 7) {
    // Same scheme with a prefix of 6, so "sprach1" gives part "1".
    page = sprach = Gtk::manage(new SprachbausteineExercisePage(c, base.substr(6), true));
  } else if (base == "reading-result" || base == "reading-result-correction") {
    // The 60, 3 and 5 agree with the loop below, which marks items 0 to 2 of 5 as correct. Change
    // them together or the two tabs contradict each other.
    ReadingResultArgs args{"1", true, 60, 3, 5, 125, "Solide Leistung: bleiben Sie dran und variieren Sie die Texte.",
                           {}};
    for (int i = 0; i < 5; ++i) {
      ReadingCorrectionItem r;
      r.prompt = i == 1 ? "Ab dem ersten Dezember öffnet die Gemeindebibliothek auch sonntags von zehn bis vierzehn "
                          "Uhr. Damit reagiert die Leitung…"
                        : "Text " + std::to_string(i + 1);
      r.userAnswerLabel = i < 3 ? "Längere Öffnungszeiten am Wochenende" : "Keine Antwort";
      r.expectedAnswerLabel = "Helfer für junge Sportler gesucht";
      r.isCorrect = i < 3;
      args.corrections.push_back(r);
    }
    auto* resultPage = readingResultPage(c, args);
    if (base == "reading-result-correction") resultPage->view().select(PracticeResultTab::correction);
    page = resultPage;
  } else if (base == "sprach-result" || base == "sprach-result-correction") {
    // 2 of 6 is 33 percent, rounded down. The plain result screen leaves the list of corrections
    // empty.
    SprachbausteineResultArgs args{"1", true, 33, 2, 6, 300, "Noch schwach: prüfen Sie jede Lücke im Kontext.", {}};
    if (base == "sprach-result-correction") {
      for (int i = 0; i < 3; ++i) {
        SprachbausteineCorrectionItem r;
        r.prompt = "Lücke " + std::to_string(i + 1);
        r.userAnswerLabel = i == 0 ? "an der" : "Keine Antwort";
        // The long compound has no space to break at, which shows how a row copes with a word
        // wider than its column.
        r.expectedAnswerLabel = i == 0 ? "an der" : "Kinderbetreuungsmöglichkeitenverwaltungsvorschrift";
        r.isCorrect = i == 0;
        args.corrections.push_back(r);
      }
    }
    auto* resultPage = sprachbausteineResultPage(c, args);
    if (base == "sprach-result-correction") resultPage->view().select(PracticeResultTab::correction);
    page = resultPage;
  } else if (base == "reading-hub") {
    page = Gtk::make_managed<PracticeHubPage>(c, std::make_shared<const PracticeModuleDescriptor>(readingModule()));
  } else if (base == "sprach-config") {
    page = Gtk::make_managed<PracticeConfigPage>(
        c, std::make_shared<const PracticeModuleDescriptor>(sprachbausteineModule()), "1");
  }
  // An unknown screen name ends with the same exit code as a usage error, before a window appears.
  if (!page) return 2;
  window.add(*page);
  window.show_all();
  (void)sampleAttempts;
  int step = 0;
  // The handler captures main's locals by reference. That holds because run() below does not
  // return until the window has closed.
  Glib::signal_timeout().connect(
      [&] {
        ++step;
        // The second tick comes about one second after start, which gives the exercise time to
        // load before answers are entered.
        if (step == 2 && reading) {
          // The same calls go to the page whichever reading part is shown.
          reading->tapLeft("1");
          reading->tapRight("A");
          reading->tapRight("C");
          reading->tapLeft("2");
          reading->tapLeft("3");
          reading->choose("q1", "a");
          reading->choose("q2", "c");
          if (!review) reading->tapLeft("4");
          // Checking comes last, since it has to find the answers already entered.
          if (review) reading->checkAnswers();
        }
        if (step == 2 && sprach) {
          sprach->chooseGap("1", "a");
          sprach->chooseGap("2", "c");
          sprach->chooseGap("7", "w1");
          sprach->chooseGap("8", "w7");
          if (review) sprach->onFabPressed();
        }
        // endl flushes, so a script reading through a pipe sees the line at once, about two
        // seconds in.
        if (step == 4) std::cout << "ready" << std::endl;
        // About six seconds in, the window closes by itself. The false returned on this same tick
        // removes the timer.
        if (step == 12) window.close();
        return step < 12;
      },
      500);
  return app->run(window);
}
