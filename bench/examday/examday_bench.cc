// Exam day: what an autosave of a block with 200 answered items costs the main loop (the
// answer, the device copy's encoding and the body of the save request, all synchronous),
// reading such a copy back when a block opens, and the time from opening a block to its
// first painted frame beside a baseline (the same page frame holding one label).
//
// The frame benchmarks need an X display: xvfb-run -a build/bin/examday_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <gtkmm.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/storage/session/app_container.h"
#include "app/foundation/theme/app_theme.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/features/exam_day/data/exam_answers_local_storage.h"
#include "app/features/exam_day/data/exam_day_repository.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/features/exam_day/presentation/exam_day_block_page.h"
#include "app/features/reading/presentation/reading_exam_views.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_exam_views.h"
#include "app/features/writing/presentation/writing_exam_views.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

ExamAnswers answers200() {
  ExamAnswers a;
  for (int i = 0; i < 200; ++i)
    a["LESEN_" + std::to_string(i % 5 + 1)]["item-" + std::to_string(i)] = "choice-" + std::to_string(i % 7);
  return a;
}

// One change: the copy's text and the save request's body, as setAnswer and flush build them.
void BM_AutosaveStall200(benchmark::State& state) {
  auto a = answers200();
  for (auto _ : state) {
    a["LESEN_1"]["item-0"] = "choice-x";
    benchmark::DoNotOptimize(ExamAnswersLocalStorage::encode(a));
    benchmark::DoNotOptimize(ExamDayRepository::answersBody(a).dump());
  }
}
BENCHMARK(BM_AutosaveStall200)->Unit(benchmark::kMicrosecond);

void BM_DecodeCopy200(benchmark::State& state) {
  const auto text = ExamAnswersLocalStorage::encode(answers200());
  for (auto _ : state) benchmark::DoNotOptimize(ExamAnswersLocalStorage::decode(text));
}
BENCHMARK(BM_DecodeCopy200)->Unit(benchmark::kMicrosecond);

// ---- opening a block: to its first painted frame ----

using Clock = std::chrono::steady_clock;

const char* kServerNow = "2026-12-15T09:00:00.000Z";
const char* kDeadline = "2026-12-15T10:30:00.000Z";

// The papers of the development back end: two reading parts and two gap-fill parts; one
// writing task.
nlohmann::json sectionsOf(ExamBlockId block) {
  if (block == ExamBlockId::schreiben)
    return nlohmann::json::parse(R"({"SCHREIBEN": {"id": "exam-schreiben-1", "part": 1,
      "title": "Eine Beschwerde schreiben",
      "intro": "Sie haben im Internet einen Wasserkocher bestellt. Er ist nach einer Woche kaputt gegangen.",
      "taskInstructions": "Schreiben Sie eine E-Mail an den Kundenservice (etwa 100 Wörter).",
      "bulletPoints": ["Was ist passiert?", "Was erwarten Sie?", "Bis wann?"],
      "closingReminder": "Vergessen Sie Anrede und Gruß nicht."}})");
  return nlohmann::json::parse(R"({
    "LESEN": {"contentRevision": "exam-lesen-r1", "teile": [
      {"id": "1", "kind": "textTitle", "label": "Teil 1",
       "instruction": "Lesen Sie die Texte und die Überschriften. Welche Überschrift passt zu welchem Text?",
       "texts": [
         {"id": "1", "von": "", "an": "", "content": "", "body": "Die Stadtbücherei bleibt wegen Renovierung bis Ende März geschlossen. Ausgeliehene Bücher können im Rathaus abgegeben werden."},
         {"id": "2", "von": "", "an": "", "content": "", "body": "Ab nächster Woche fährt die Straßenbahn am Wochenende alle zehn Minuten, auch nachts bis ein Uhr."},
         {"id": "3", "von": "", "an": "", "content": "", "body": "Der Chor der Musikschule sucht neue Stimmen. Proben sind donnerstags um 19 Uhr, Noten lesen ist nicht nötig."}],
       "titles": [{"id": "A", "content": "Bücher woanders zurückgeben"}, {"id": "B", "content": "Öfter unterwegs am Wochenende"},
                  {"id": "C", "content": "Sängerinnen und Sänger willkommen"}, {"id": "D", "content": "Neue Bücherei eröffnet"},
                  {"id": "E", "content": "Straßenbahn fährt nicht mehr"}],
       "correctMatches": {"1": "A", "2": "B", "3": "C"}},
      {"id": "2", "kind": "emailMcq", "label": "Teil 2",
       "instruction": "Lesen Sie die E-Mail und wählen Sie die richtige Lösung.",
       "cautionNote": "Es gibt jeweils nur eine richtige Lösung.", "sender": "Jana Köhler", "receiver": "Tobias Brandt",
       "date": "2. Dezember", "subject": "Treffen am Freitag", "quotedThread": "",
       "content": "Hallo Tobias,\n\nwir treffen uns am Freitag um 18 Uhr am Eingang des Stadtparks. Bitte bring eine Decke mit, ich kümmere mich um das Essen.\n\nViele Grüße\nJana",
       "questions": [
         {"id": "q1", "content": "Wann ist das Treffen?", "correctOptionId": "a",
          "options": [{"id": "a", "content": "Freitag, 18 Uhr"}, {"id": "b", "content": "Samstag, 18 Uhr"}, {"id": "c", "content": "Freitag, 16 Uhr"}]},
         {"id": "q2", "content": "Was soll Tobias mitbringen?", "correctOptionId": "b",
          "options": [{"id": "a", "content": "Essen"}, {"id": "b", "content": "Eine Decke"}, {"id": "c", "content": "Getränke"}]}]}]},
    "SPRACHBAUSTEINE": {
      "teil1": {"label": "Teil 1", "instruction": "Wählen Sie für jede Lücke das passende Wort.",
        "body": "Liebe Frau Berger,\n\nvielen Dank -1- Ihre Einladung. Leider kann ich am Samstag nicht kommen, -2- ich arbeiten muss.\n\nMit freundlichen Grüßen",
        "gaps": [{"id": "1", "options": [{"id": "a", "content": "für"}, {"id": "b", "content": "an"}, {"id": "c", "content": "mit"}]},
                 {"id": "2", "options": [{"id": "a", "content": "weil"}, {"id": "b", "content": "denn"}, {"id": "c", "content": "obwohl"}]}],
        "wordBank": []},
      "teil2": {"label": "Teil 2", "instruction": "Wählen Sie aus den Wörtern.",
        "body": "Ich -3- seit zwei Jahren in Köln und arbeite -4- Krankenpfleger.",
        "gaps": [{"id": "3", "options": []}, {"id": "4", "options": []}],
        "wordBank": [{"id": "A", "content": "wohne"}, {"id": "B", "content": "als"}, {"id": "C", "content": "wie"}, {"id": "D", "content": "lebt"}]}}})");
}

// A client that answers at once with the paper: what is measured is the page, not a network.
class InstantRepository : public ExamDayRepository {
 public:
  InstantRepository() : ExamDayRepository(nullptr, std::make_shared<ExamDayLocalStorage>()) {}
  async::Task<ExamAttempt> getAttempt(std::string attemptId) override {
    nlohmann::json j{{"id", attemptId}, {"serverNow", kServerNow}, {"blocks", nlohmann::json::array()}};
    int position = 1;
    for (const char* wire : {"LESEN_SPRACHBAUSTEINE", "HOEREN", "SCHREIBEN"})
      j["blocks"].push_back({{"block", wire},
                             {"position", position++},
                             {"minutes", 90},
                             {"state", "RUNNING"},
                             {"deadlineAt", kDeadline}});
    co_return ExamAttempt::fromJson(j);
  }
  async::Task<ExamBlockTimer> startBlock(std::string, ExamBlockId) override { co_return ExamBlockTimer{}; }
  async::Task<ExamBlockContent> getBlock(std::string, ExamBlockId block) override {
    nlohmann::json j{{"block", examBlockWire(block)}, {"serverNow", kServerNow},
                     {"deadlineAt", kDeadline},       {"startedAt", kServerNow},
                     {"sections", sectionsOf(block)}, {"savedAnswers", nlohmann::json::object()}};
    co_return *ExamBlockContent::fromJson(j);
  }
  async::Task<void> saveAnswers(std::string, ExamBlockId, ExamAnswers) override { co_return; }
};

// No copy on this device: the block opens as the first time.
class NoCopies : public ExamAnswersLocalStorage {
 public:
  std::optional<ExamAnswers> read(const std::string&, const std::string&) override { return std::nullopt; }
  async::Task<void> write(std::string, std::string, ExamAnswers) override { co_return; }
  async::Task<void> clear(std::string, std::string) override { co_return; }
};

// One window for every run, as the app has one; the frame clock's after-paint ends a run once
// the watched widget has been drawn.
struct FrameRig {
  container::Container container{{examDayRepositoryProvider.overrideWithValue(std::make_shared<InstantRepository>()),
                                  examAnswersStorageProvider.overrideWithValue(std::make_shared<NoCopies>()),
                                  readingExamViewsOverride(), sprachbausteineExamViewsOverride(),
                                  writingExamViewsOverride()}};
  AppContainerBinding bindContainer{container};  // the pages reach it as the app container
  Gtk::Window window;
  Gtk::Box slot{Gtk::ORIENTATION_VERTICAL, 0};
  std::string watched;  // the widget name whose first draw counts
  bool drawn = false, painted = false;
  Clock::time_point end;

  static FrameRig& get() {
    static FrameRig* rig = [] {
      gtk_init(nullptr, nullptr);
      Gtk::Main::init_gtkmm_internals();
      return new FrameRig();
    }();
    return *rig;
  }

  FrameRig() {
    ensureZrStyles();
    AppThemeController::instance().apply(AppTheme::light(), false);
    window.set_default_size(1280, 720);
    window.add(slot);
    window.show_all();
    AppScope::instance().setRootWidget(&window);
    // Whether the watched widget was among what the window just drew.
    window.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
          if (watched.empty() || drawn) return false;
          if (auto* w = find(&window); w && w->get_is_drawable()) drawn = true;
          return false;
        },
        true);
    g_signal_connect(gdk_window_get_frame_clock(window.get_window()->gobj()), "after-paint",
                     G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                       auto* rig = static_cast<FrameRig*>(self);
                       if (rig->drawn && !rig->painted) {
                         rig->painted = true;
                         rig->end = Clock::now();
                       }
                     }),
                     this);
    async::runUntil([] { return false; }, std::chrono::milliseconds(300));
  }

  Gtk::Widget* find(Gtk::Widget* w) const {
    if (w->get_name() == watched) return w;
    if (auto* c = dynamic_cast<Gtk::Container*>(w))
      for (auto* child : c->get_children())
        if (auto* hit = find(child)) return hit;
    return nullptr;
  }

  // Builds the page, shows it and runs the loop until the frame that painted `name`; the time
  // in seconds, or a negative value when nothing was painted.
  double open(const std::function<Gtk::Widget*()>& build, const std::string& name) {
    watched = name;
    drawn = painted = false;
    const auto start = Clock::now();
    auto* page = build();
    slot.pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
    page->show_all();
    async::runUntil([this] { return painted; }, std::chrono::seconds(10));
    const double seconds = painted ? std::chrono::duration<double>(end - start).count() : -1;
    watched.clear();
    slot.remove(*page);
    delete page;
    async::runUntil([] { return false; }, std::chrono::milliseconds(20));
    return seconds;
  }
};

void firstFrame(benchmark::State& state, const std::function<Gtk::Widget*()>& build, const std::string& name) {
  auto& rig = FrameRig::get();
  for (int i = 0; i < 3; ++i) rig.open(build, name);  // fonts, styles, icon caches
  double worst = 0;
  for (auto _ : state) {
    const double s = rig.open(build, name);
    if (s < 0) {
      state.SkipWithError(("no frame painted " + name).c_str());
      return;
    }
    worst = std::max(worst, s);
    state.SetIterationTime(s);
  }
  state.counters["max_ms"] = worst * 1000;
}

void BM_PlainPageFirstFrame(benchmark::State& state) {
  firstFrame(
      state,
      [] {
        auto* page = new ExamDayFrame("bench-plain", "Lesen und Sprachbausteine");
        page->setBody(zrLabel("Ein einfacher Text auf einer einfachen Seite.", {"zr-body-medium"}));
        return page;
      },
      "bench-plain");
}
BENCHMARK(BM_PlainPageFirstFrame)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_OpenBlockFirstFrame(benchmark::State& state, ExamBlockId block, const char* body) {
  firstFrame(
      state, [block] { return new ExamDayBlockPage(FrameRig::get().container, "bench-attempt", block); }, body);
}
// What is watched is the paper itself (the first reading part, the writing panel): a block
// that shows its loading or "no paper" state never counts.
BENCHMARK_CAPTURE(BM_OpenBlockFirstFrame, LesenSprachbausteine, ExamBlockId::lesenSprachbausteine, "exam-part-LESEN_1")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenBlockFirstFrame, Schreiben, ExamBlockId::schreiben, "exam-writing-text")
    ->UseManualTime()
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
