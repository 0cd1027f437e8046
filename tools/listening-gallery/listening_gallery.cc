// listening_gallery --page hub|config|training|exam|review|result|progress [--theme light|dark]
//                   [--lang de|en|fr] [--size WxH]
// The listening pages over the sample content (an in-memory repository stands in for the
// back end), for screenshots: tools/listening-gallery/screenshots.sh.

#include <cstdio>
#include <iostream>

#include <gtkmm.h>

#include "app/l10n/locale_provider.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/storage/session/app_container.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/features/listening/data/listening_mock_data.h"
#include "app/features/listening/domain/listening_providers.h"
#include "app/features/listening/domain/listening_scoring.h"
#include "app/features/listening/listening_module.h"
#include "app/features/listening/presentation/pages/listening_exercise_page.h"
#include "app/features/listening/presentation/pages/listening_result_page.h"
#include "app/features/listening/presentation/widgets/listening_result_view.h"
#include "app/ui/practice_module/practice_config_page.h"
#include "app/ui/practice_module/practice_hub_page.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/run.h"
#include "sorvani/router/router_view.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// Shows one listening page over fixed sample data, with the widgets in the state wanted for a
// screenshot. This repository takes the place of the app's own through a provider override, so the
// pages run their normal code and get answers at once, without a server. main then builds the page
// named on the command line inside a router, and for the exercise pages a timer enters two answers
// after the countdown. The question ids here, in the result sample and in the timer have to agree.
class SampleRepository : public ListeningRepository {
 public:
  async::Task<ListeningExerciseTypesResult> getExerciseTypes(int) override {
    co_return ListeningExerciseTypesResult{ListeningMockData::exerciseTypes()};
  }
  async::Task<ListeningExercisePayload> getExercise(std::string teilId, int) override {
    auto p = ListeningMockData::exercisePayloadFor(teilId);
    // Adds a question without answer options to the sample exercise. Its id has an entry in
    // fetchAnswerKey, where the answer is a sign and not an option letter.
    p.questions.push_back({"q13", "Der Mann kommt heute später nach Hause.", {}});
    co_return p;
  }
  async::Task<ListeningAudioPlay> playAudio(std::string audioId) override {
    // The .invalid domain is reserved and never resolves, so no sound is fetched. The id is passed
    // back as it came.
    co_return ListeningAudioPlay{audioId, "https://cdn.invalid/a.mp3", 1, std::nullopt};
  }
  async::Task<ListeningSubmitResult> fetchAnswerKey(ListeningAnswerKeyRequest) override {
    co_return ListeningSubmitResult{{{"q11", "b"}, {"q12", "a"}, {"q13", "+"}}, std::nullopt, std::nullopt};
  }
  // Nothing is stored, so an attempt finished in the gallery does not turn up in getAttempts.
  async::Task<void> saveAttempt(ListeningSubmitPayload) override { co_return; }
  // Returns a long history: the pending attempt, then the mock attempts, then eleven generated
  // ones.
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) override {
    auto a = ListeningMockData::attemptsFor(teilId);
    int scores[] = {40, 55, 72, 48, 90, 66, 61, 80, 58, 75, 83};
    // The count has to match the length of scores. Dates run from 2025-01-01 to 2025-01-11 and
    // durations from 500 to 600 seconds in steps of 10.
    for (int i = 0; i < 11; ++i) {
      ExerciseAttempt x;
      x.id = "g" + std::to_string(i);
      char d[32];
      std::snprintf(d, sizeof d, "2025-01-%02dT10:00:00Z", i + 1);
      x.date = d;
      x.score = scores[i];
      x.durationSeconds = 500 + 10 * i;
      a.push_back(x);
    }
    ExerciseAttempt pending;
    pending.id = "p1";
    pending.date = "2025-03-05T10:00:00Z";
    pending.feedback = "pending";
    // Put in front because it has the latest date of those made here; it carries no score or
    // duration of its own.
    a.insert(a.begin(), pending);
    co_return a;
  }
  async::Task<void> syncAttemptsFromRemote(std::string) override { co_return; }
  async::Task<std::optional<ListeningAttemptDetail>> getAttemptDetail(std::string, std::string) override {
    co_return std::nullopt;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string page = "result", theme = "light", lang = "de";
  int width = 1280, height = 720;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--page") page = next();
    else if (a == "--theme") theme = next();
    else if (a == "--lang") lang = next();
    else if (a == "--size") std::sscanf(next().c_str(), "%dx%d", &width, &height);
  }
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  ensureZrStyles();
  AppThemeController::instance().apply(theme == "dark" ? AppTheme::dark() : AppTheme::light(), false);

  // The override is given when the container is made, before anything reads the provider, so no
  // page can get hold of another repository.
  container::Container c({listeningRepositoryProvider.overrideWithValue(std::make_shared<SampleRepository>())});
  c.read(localeProvider.notifier()).changeLocale({lang});
  AppContainerBinding bindContainer(c);  // the shared widgets (the texts, the router) reach it as the app container

  ListeningResultArgs args;
  args.type = "1";
  // 2 of 3 is 66.7 percent, rounded to 67. The score is set by hand, so it has to be changed
  // together with the two counts below.
  args.score = 67;
  args.correctCount = 2;
  args.totalQuestions = 3;
  args.durationSeconds = 125;
  args.remark = listeningSyntheticScoreRemark(lookupAppLocalizations(lang), 2, 3);
  // Runs the coroutine to its end right here, since the main loop has not started. The temporary
  // repository lives until the end of the statement, long enough for the call.
  args.questions = async::runUntilDone(SampleRepository().getExercise("1", 1)).questions;
  args.answers = {{"q11", "b"}, {"q12", "c"}};
  args.answerKey = {{"q11", "b"}, {"q12", "a"}, {"q13", "+"}};

  const auto module = std::make_shared<const PracticeModuleDescriptor>(listeningModuleDescriptor());
  router::RouterConfig rc;
  router::GoRoute r;
  r.path = "/";
  // Set by the route's builder, and only for the three exercise pages; for the others it stays
  // null, which the timer checks.
  ListeningExercisePage* exercise = nullptr;
  // Captures by reference, so the container, args, page and exercise have to outlive the router;
  // they are declared before it for that reason.
  r.builder = router::plainPage([&](const router::RouteState&) -> Gtk::Widget* {
    if (page == "hub") return Gtk::make_managed<PracticeHubPage>(c, module);
    if (page == "config") return Gtk::make_managed<PracticeConfigPage>(c, module, "1");
    if (page == "training" || page == "exam" || page == "review") {
      // Training, exam and review share one page. Only exam passes true; review differs from
      // training just by the check that the timer starts.
      exercise = Gtk::make_managed<ListeningExercisePage>(c, module, "1", page == "exam");
      return exercise;
    }
    // Also reached by an unknown page name, so a mistyped name shows the result page.
    auto* p = Gtk::make_managed<ListeningResultPage>(c, module, args);
    if (page == "progress") p->view()->select(PracticeResultTab::progress);
    if (page == "correction") p->view()->select(PracticeResultTab::correction);
    return p;
  });
  rc.routes.push_back(r);
  router::Router router(rc);
  // Declared after the router, so it is destroyed first, together with the view that refers to the
  // router.
  Gtk::Window window;
  window.set_default_size(width, height);
  window.move(0, 0);
  AppScope::instance().setRootWidget(&window);
  auto* view = Gtk::make_managed<router::RouterView>(router);
  router.start();
  window.add(*view);
  window.show_all();
  // Past the countdown: answer two questions; the review also checks.
  Glib::signal_timeout().connect_once(
      [&] {
        if (!exercise) return;
        exercise->controller().setAnswer("q11", "b");
        exercise->controller().setAnswer("q12", "c");
        // Started after both answers are set, so that the check covers them. spawn lets the
        // callback return while the check runs on.
        if (page == "review") async::spawn(exercise->controller().check(), "gallery check");
      },
      3600);
  window.signal_hide().connect([] { gtk_main_quit(); });
  gtk_main();
  return 0;
}
