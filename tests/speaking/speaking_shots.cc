// speaking_shots --section S --theme light|dark --size WxH --lang de|en|fr --out file.png
//   Renders one speaking screen with sample data into a window and saves a screenshot.
//   Sections: hub, config, prep, timed, countdown, shell, result, correction, unavailable,
//   vessa, mode, pick, spin, landed, sandbox. Needs an X server (Xvfb) and SORVANI_DATA_DIR
//   pointing at the bundle's data. A tool, not a test: it presses buttons directly.

#include <gtkmm.h>

#include <cstdio>
#include <functional>
#include <iostream>

#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/locale_provider.h"
#include "app/ui/router/page_registry.h"
#include "app/storage/session/app_container.h"
#include "app/foundation/theme/app_theme.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/features/speaking/presentation/pages/speaking_config_page.h"
#include "app/features/speaking/presentation/pages/speaking_exercise_page.h"
#include "app/features/speaking/presentation/pages/speaking_stt_sandbox_page.h"
#include "app/features/speaking/presentation/widgets/speaking_standard_call_shell.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/ui/widgets/zr_button_base.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// Each JSON literal goes through the same fromJson mapping and then the image fallback. The three
// parts differ in the keys they carry: part 1 has a description, topic points and progress, part 2
// a preparation time of 90 seconds but no description, part 3 not even a topicTitle. A malformed
// literal makes nlohmann's parse throw, and nothing here catches it.
std::vector<SpeakingExerciseType> sampleParts() {
  std::vector<SpeakingExerciseType> out;
  for (
      const char* j : {
          R"({"id":"1","part":1,"title":"Gemeinsam etwas planen","topicTitle":"Aufgabe: Ein Abschiedsfest für eine Kollegin",
               "topicDescription":"Eine Kollegin verlässt nach zehn Jahren die Firma. Planen Sie gemeinsam ein kleines Fest.",
               "topicPoints":["Wann und wo?","Essen und Getränke","Geschenk","Wer lädt ein?"],"durationMinutes":5,"progress":64})",
          R"({"id":"2","part":2,"title":"Ein Thema präsentieren","topicTitle":"Homeoffice – Fluch oder Segen?","durationMinutes":4,"prepDurationSeconds":90})",
          R"({"id":"3","part":3,"title":"Über ein Thema sprechen","durationMinutes":3})"})
    out.push_back(speakingTypeWithImageFallback(SpeakingExerciseType::fromJson(nlohmann::json::parse(j))));
  return out;
}

std::vector<VessaTopic> sampleTopics() {
  return {{"b1-t2-001",
           "Handyverbot an Schulen",
           "Handys stören den Unterricht.",
           "Handys sind ein Lernwerkzeug.",
           {"Was denken Sie?"}},
          {"b1-t2-002", "Vier-Tage-Woche", "Mehr Freizeit macht zufriedener.", "Die Arbeit bleibt liegen.", {}},
          {"b1-t2-003",
           "Fleischlose Kantine",
           "Weniger Fleisch schützt das Klima.",
           "Jeder entscheidet selbst.",
           {"a", "b"}}};
}

// Builds the list newest first by counting down: the first entry is s5 with 2026-12-06, score 72
// and 280 seconds, the last is s0 with 2026-12-01, score 48 and 180 seconds. The date gets its
// zero from the literal "2026-12-0", so i + 1 has to stay a single digit.
std::vector<ExerciseAttempt> sampleAttempts() {
  std::vector<ExerciseAttempt> out;
  const int scores[] = {48, 55, 61, 58, 66, 72};
  for (int i = 5; i >= 0; --i) {
    ExerciseAttempt a;
    a.id = "s" + std::to_string(i);
    a.date = "2026-12-0" + std::to_string(i + 1) + "T10:00:00Z";
    a.score = scores[i];
    a.feedback = "Gut.";
    a.durationSeconds = 180 + i * 20;
    out.push_back(a);
  }
  return out;
}

// Depth-first search that tests a widget before its children, so with duplicate names the first
// one met in child order wins. A null root or an unmatched name yields nullptr.
Gtk::Widget* findNamed(Gtk::Widget* w, const std::string& name) {
  if (!w) return nullptr;
  if (w->get_name() == name) return w;
  if (auto* c = dynamic_cast<Gtk::Container*>(w))
    for (auto* ch : c->get_children())
      if (auto* f = findNamed(ch, name)) return f;
  return nullptr;
}

// Two unrelated button classes are tried in turn, since each has its own call to trigger it. A
// name that is not found and a widget that is no button end in the same message, because
// dynamic_cast of nullptr is nullptr too. The run then carries on to the screenshot.
void press(Gtk::Widget* root, const std::string& name) {
  auto* w = findNamed(root, name);
  if (auto* b = dynamic_cast<ZrButtonBase*>(w)) b->activate();
  else if (auto* b2 = dynamic_cast<Gtk::Button*>(w)) b2->clicked();
  else std::cerr << "no button " << name << "\n";
}

void pump(int ms) {
  // The condition is constantly false, so only the time limit can end the wait.
  async::runUntil([] { return false; }, std::chrono::milliseconds(ms));
}

}  // namespace

int main(int argc, char** argv) {
  std::string section = "hub", theme = "light", lang = "de", out = "shot.png";
  // These defaults survive a partly readable --size, as sscanf fills only what it matches: "800"
  // gives 800x720.
  int width = 1280, height = 720;
  // Arguments are read as flag and value pairs. An unknown flag is skipped along with its value,
  // and a last flag without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--section") section = v;
    else if (a == "--theme") theme = v;
    else if (a == "--lang") lang = v;
    else if (a == "--out") out = v;
    else if (a == "--size") std::sscanf(v.c_str(), "%dx%d", &width, &height);
  }
  // Without a Gtk::Main object, gtkmm's type wrappers must be set up by hand before any widget is
  // made. GTK gets no arguments because the command line belongs to this tool.
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  ensureZrStyles();
  AppThemeController::instance().apply(theme == "dark" ? AppTheme::dark() : AppTheme::light(), false);
  // The locale is set in the application's own container, not in the local one holding the sample
  // data below.
  appContainer().read(localeProvider.notifier()).changeLocale({lang});

  // The attempt keys match the ids in sampleParts: part "1" has a history, part "2" an empty one.
  // Being declared before the window, the container is also destroyed after it.
  container::Container cont({speakingExerciseTypesProvider.overrideWithValue(sampleParts()),
                             speakingAttemptsProvider("1").overrideWithValue(sampleAttempts()),
                             speakingAttemptsProvider("2").overrideWithValue({}),
                             speakingVessaTopicsProvider.overrideWithValue(sampleTopics())});
  registerSpeakingPages(cont);
  // Has to be set before the page is built further down. This is all that separates "timed" from
  // "prep", which builds the same page, and the id equals the partId passed there.
  if (section == "timed") cont.read(speakingSessionConfigProvider.notifier()).set(SpeakingSessionConfig{"1", true});
  if (section == "result" || section == "correction") {
    SpeakingPendingEvaluation p;
    p.typeId = "1";
    p.durationSeconds = 205;
    p.result = SpeakingEvaluationMapper::fromJson(nlohmann::json::parse(R"({
      "evaluationText":"Sie sprechen verständlich und bleiben beim Thema.",
      "scores":{"grammar":70,"vocabulary":66,"coherence":78,"overall":72},
      "strengths":"Gute Verknüpfung mit: weil, deshalb.",
      "areas_for_improvement":"Variieren Sie Ihren Wortschatz.",
      "corrections":[{"original":"habe gegeht","corrected":"bin gegangen","explanation":"Perfekt mit sein.","errorType":"grammar"}]})"));
    cont.read(speakingPendingEvaluationProvider.notifier()).set(p);
  }

  Gtk::Window window;
  window.set_default_size(width, height);
  // Resizable: a fixed window would take the content's natural width (long wrapping lines).
  window.resize(width, height);
  window.move(0, 0);
  AppScope::instance().setRootWidget(&window);
  auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  zrAddClasses(*frame, {"zr-page"});
  window.add(*frame);

  PageArgs args;
  // "unavailable" opens the same result page as "result", but for the part with no attempts and
  // with no pending evaluation set.
  args.texts["partId"] = section == "unavailable" ? "2" : "1";
  args.flags["previewOnly"] = false;
  // The final else takes vessa, mode, pick, spin and landed, which start from one page and are
  // told apart by the presses below. An unknown section name ends up there too.
  Gtk::Widget* content = nullptr;
  if (section == "hub") content = buildRegisteredPage("speaking", args);
  else if (section == "config") content = buildRegisteredPage("speakingConfig", args);
  else if (section == "prep" || section == "timed" || section == "countdown")
    content = buildRegisteredPage("speakingExercise", args);
  else if (section == "result" || section == "correction" || section == "unavailable")
    content = buildRegisteredPage("speakingEvaluationResult", args);
  else if (section == "sandbox") content = buildRegisteredPage("speakingSttSandbox", args);
  else if (section == "shell") {
    // The shell is filled straight from props instead of coming from the page registry, so the
    // call state shown is fixed here.
    SpeakingStandardCallShellProps p;
    p.thread = {{"1", true, "Guten Tag! Worüber möchten Sie sprechen?"}, {"2", false, "Über ein Abschiedsfest."}};
    p.timerLabel = "02:14";
    p.micOn = true;
    p.liveConnected = true;
    p.topicTitle = "Ein Abschiedsfest für eine Kollegin";
    p.topicDescription = "Planen Sie gemeinsam ein kleines Fest.";
    auto* s = Gtk::make_managed<SpeakingStandardCallShell>(p);
    s->set_margin_start(24);
    s->set_margin_end(24);
    s->set_margin_top(12);
    s->set_margin_bottom(12);
    content = s;
  } else content = buildRegisteredPage("speakingVessaLive", args);
  content->set_vexpand(true);
  frame->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
  window.show_all();
  // Gives the window time to be mapped and drawn before buttons are pressed or pixels are read.
  pump(1200);
  if (section == "countdown") {
    press(content, "speaking-ready");
    pump(600);
  }
  if (section == "correction") {
    press(content, "practice-result-see-correction");
    pump(400);
  }
  // Shared first step of four sections. "mode" stops here, while the blocks below press buttons
  // that belong to the next step, so this one must stay ahead of them.
  if (section == "mode" || section == "pick" || section == "spin" || section == "landed") {
    press(content, "speaking-vessa-start");
    pump(700);
  }
  if (section == "pick") {
    press(content, "speaking-mode-choose");
    pump(900);
    press(content, "speaking-pick-right");
    pump(900);
  }
  if (section == "spin" || section == "landed") {
    press(content, "speaking-mode-random");
    // Both sections press the same button and differ only in the moment of capture: 800 ms for
    // "spin", 3500 ms for "landed".
    pump(section == "spin" ? 800 : 3500);
  }
  auto gdkw = window.get_window();
  // The size comes from the realized window, so the image follows what the window really got, not
  // what --size asked for. The call returns a new reference, released below after saving, or null
  // on failure.
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdkw->gobj(), 0, 0, gdkw->get_width(), gdkw->get_height());
  if (!pb) {
    std::cerr << "no pixels\n";
    return 1;
  }
  gdk_pixbuf_save(pb, out.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  return 0;
}
