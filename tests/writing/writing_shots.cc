// writing_shots --section S --theme light|dark --size WxH --lang de|en|fr --out file.png
//   Renders one writing screen with sample data into a window and saves a screenshot.
//   Sections: verdict, correction, progress, prep, exercise, hub, config. Needs an X server
//   (Xvfb) and SORVANI_DATA_DIR pointing at the bundle's data. A tool, not a test.

#include <gtkmm.h>

#include <cstdio>
#include <iostream>

#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/locale_provider.h"
#include "app/storage/session/app_container.h"
#include "app/ui/router/page_registry.h"
#include "app/foundation/theme/app_theme.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/features/writing/presentation/pages/writing_exercise_page.h"
#include "app/features/writing/presentation/writing_result_view.h"
#include "app/features/writing/writing_feature.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// Fills one writing screen with sample data, shows it in a GTK window and saves the window's
// pixels as a PNG. The result sections get their correction and attempts directly as view
// properties; the other sections are built from the page registry and take the same samples
// through provider overrides. The order in main matters: toolkit and styles, then theme and
// language, then the page registration, then the window and its content. The capture comes last,
// after a wait that gives the window time to be laid out and drawn.
WritingExercisePayload sampleTask() {
  WritingExercisePayload p;
  p.id = "schreiben-mt1-teil1";
  p.part = 1;
  p.title = "E-Mail";
  p.intro = "Sie haben eine Einladung zu einer Geburtstagsfeier bekommen.";
  p.stimulus = WritingStimulus{"Einladung",
                               "Liebe Freunde, am Samstag feiere ich meinen Geburtstag im Garten.",
                               {"Grillen ab 18 Uhr", "Musik und Tanz"},
                               "Bitte antwortet bis Donnerstag.",
                               WritingStimulusContact{"Ilka", {"Gartenweg 4", "12345 Musterstadt"}}};
  p.taskInstructions = "Schreiben Sie eine E-Mail mit etwa 80 Wörtern an Ilka.";
  p.bulletPoints = {"Bedanken Sie sich für die Einladung.", "Sagen Sie, ob Sie kommen können.",
                    "Fragen Sie, was Sie mitbringen sollen."};
  p.closingReminder = "Vergessen Sie die Anrede und den Gruß nicht.";
  return p;
}

// Goes through the tolerant reader instead of setting fields, so the sample may mix errorType with
// error_type. Keep the parts in step when editing: the equal and insert texts of the diff, joined
// in order, give exactly the corrected text.
WritingCorrectionResult sampleCorrection() {
  return WritingCorrectionPayloadMapper::fromPayload(nlohmann::json::parse(R"({
    "attemptId":"a1","status":"completed","score":72,"feedback":"Gut strukturiert. Achten Sie auf den Akkusativ.",
    "corrected_text":"Liebe Ilka, vielen Dank für die Einladung. Ich habe einen Kuchen gebacken und komme gerne.",
    "diff":[{"op":"delete","text":"libe"},{"op":"insert","text":"Liebe"},{"op":"equal","text":" Ilka, vielen Dank für die Einladung. Ich habe "},
            {"op":"delete","text":"ein"},{"op":"insert","text":"einen"},{"op":"equal","text":" Kuchen gebacken und komme gerne"},{"op":"insert","text":"."}],
    "corrections":[{"original":"libe","corrected":"Liebe","explanation":"Rechtschreibung und Großschreibung am Satzanfang.","errorType":"spelling"},
                   {"original":"ein","corrected":"einen","explanation":"Akkusativ maskulin: einen","error_type":"grammar"}],
    "duration_seconds":1325,"points_addressed":3})"));
}

std::vector<ExerciseAttempt> sampleAttempts() {
  std::vector<ExerciseAttempt> out;
  // Ordered from oldest to newest with one dip, from 61 to 58. The last value matches the score of
  // the sample correction, so the progress and verdict tabs agree.
  const int scores[] = {48, 55, 61, 58, 66, 72};
  for (int i = 0; i < 6; ++i) {
    ExerciseAttempt a;
    a.id = "s" + std::to_string(i);
    // The fixed "0" before the day gives a valid two-digit day for at most nine attempts.
    a.date = "2026-12-0" + std::to_string(i + 1) + "T10:00:00Z";
    a.score = scores[i];
    a.feedback = "Gut.";
    // Runs from 900 to 1200 seconds, that is 15 to 20 minutes in steps of one minute.
    a.durationSeconds = 900 + i * 60;
    out.push_back(a);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string section = "verdict", theme = "light", lang = "de", out = "shot.png";
  // These stay in force for whatever sscanf does not match: "--size 800" changes the width and
  // leaves the height at 720.
  int width = 1280, height = 720;
  // Arguments are read in pairs. A last flag without a value is ignored, and an unknown flag is
  // skipped together with its value.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--section") section = v;
    else if (a == "--theme") theme = v;
    else if (a == "--lang") lang = v;
    else if (a == "--out") out = v;
    else if (a == "--size") std::sscanf(v.c_str(), "%dx%d", &width, &height);
  }
  // Needed because the C function gtk_init() is called directly: it starts GTK but does not set up
  // the gtkmm wrappers. The null arguments keep GTK from seeing this tool's own options.
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  ensureZrStyles();
  // Any theme name other than "dark" gives the light one.
  AppThemeController::instance().apply(theme == "dark" ? AppTheme::dark() : AppTheme::light(), false);
  // The language is set before a widget is built, so the labels are created in it.
  appContainer().read(localeProvider.notifier()).changeLocale({lang});

  auto task = sampleTask();
  std::vector<ExerciseType> types{exerciseTypesWithModuleImageFallback({exerciseTypeFromWritingPayload(task)})};
  types[0].progress = 72;
  // The overrides are keyed by "1", the part of the sample task and the partId passed to the pages
  // below; a page asking for another part would not get these values. The container is declared
  // before the window and is therefore destroyed after it.
  container::Container cont({writingExercisePayloadProvider("1").overrideWithValue(task),
                             writingExerciseTypesProvider.overrideWithValue(types),
                             writingAttemptsProvider("1").overrideWithValue(sampleAttempts())});
  registerWritingPages(cont);

  Gtk::Window window;
  window.set_default_size(width, height);
  window.set_size_request(width, height);
  // Resizable: a fixed window takes its content's natural width, wider than asked for.
  window.set_resizable(true);
  window.move(0, 0);
  AppScope::instance().setRootWidget(&window);
  auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  zrAddClasses(*frame, {"zr-page"});
  window.add(*frame);

  Gtk::Widget* content = nullptr;
  if (section == "verdict" || section == "correction" || section == "progress") {
    WritingResultViewProps p;
    p.result = sampleCorrection();
    p.attempts = sampleAttempts();
    // The callbacks do nothing, since nobody presses a button here.
    p.onLeave = [] {};
    p.onRetry = [] {};
    p.onOpenTips = [] {};
    // The enclosing condition admits three names, so the last branch can only mean "progress".
    p.initialTab = section == "verdict"      ? WritingResultTab::verdict
                   : section == "correction" ? WritingResultTab::correction
                                             : WritingResultTab::progress;
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto* v = Gtk::make_managed<WritingResultView>(p);
    // Below a width of 600 the side margins shrink from 24 to 16, which gives the narrow picture
    // more room for text.
    v->set_margin_start(width < 600 ? 16 : 24);
    v->set_margin_end(width < 600 ? 16 : 24);
    v->set_margin_top(16);
    scroll->add(*v);
    content = scroll;
  } else {
    PageArgs args;
    args.texts["partId"] = "1";
    args.flags["timed"] = true;
    args.flags["viewOnly"] = false;
    // Every name not listed here ends at the configuration page, a misspelled section included.
    const char* key = section == "prep"       ? "writingPrep"
                      : section == "exercise" ? "writingExercise"
                      : section == "hub"      ? "writing"
                                              : "writingConfig";
    content = buildRegisteredPage(key, args);
  }
  content->set_vexpand(true);
  frame->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
  window.show_all();
  // The condition is never met, so this lasts for the full time limit. Without the wait the
  // capture could come before the first drawing.
  async::runUntil([] { return false; }, std::chrono::milliseconds(1500));
  if (section == "exercise") {
    // The text goes in once the page is on screen, and the second wait lets it be drawn. If the
    // content is some other widget, the picture is still taken, just without the text.
    if (auto* page = dynamic_cast<WritingExercisePage*>(content))
      page->buffer()->set_text("Liebe Ilka,\n\nvielen Dank für die Einladung! Ich komme gerne am Samstag.");
    async::runUntil([] { return false; }, std::chrono::milliseconds(500));
  }
  // The underlying window exists once show_all() has realized the widget, so this can't move up to
  // where the window is created.
  auto gdkw = window.get_window();
  // Takes the real size of the window, which may differ from the one asked for. The caller owns
  // the returned pixbuf, hence the unref after saving.
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdkw->gobj(), 0, 0, gdkw->get_width(), gdkw->get_height());
  if (!pb) {
    std::cerr << "no pixels\n";
    return 1;
  }
  gdk_pixbuf_save(pb, out.c_str(), "png", nullptr, nullptr);
  g_object_unref(pb);
  std::cout << "saved " << out << "\n";
  return 0;
}
