// Reading and Sprachbausteine costs (run under an X server, e.g. xvfb-run):
//   reading_bench [--benchmark_filter=...]
//
// DecodeReadingPayload / DecodeSprachbausteinePayload: a full model test from JSON text.
// FirstFrameReadingPart/k: decode, build the layout and panes of part k (1..3) in a window
//   and run the loop until the first draw of the panes.
// FirstFrameGapFill/k: the same for the gap-fill sheet of part k (1..2).
// SaveWithStoredAttempts/N: one reading attempt with answers and corrections stored into a
//   part that already holds N attempts, until durably on disk.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <gtkmm.h>

#include "app/foundation/extensions/context_ext.h"
#include "app/l10n/locale_provider.h"
#include "app/storage/session/app_container.h"
#include "app/features/reading/data/reading_attempts_local_storage.h"
#include "app/features/reading/domain/reading_corrections.h"
#include "app/features/reading/presentation/reading_teil_layout.h"
#include "app/features/sprachbausteine/presentation/luckentext_body.h"
#include "sorvani/async/run.h"
#include "sorvani/prefs/preference_store.h"

using namespace sorvani;
using namespace sorvani::app;
using Json = nlohmann::json;

namespace {

// The number keeps texts with different i apart, and the same i gives the same text again wherever
// it is used.
std::string sentence(int i) {
  return "Die Gemeindebibliothek öffnet ab dem ersten Dezember auch sonntags, Nummer " + std::to_string(i) +
         ", damit Berufstätige mehr Zeit zum Lesen finden und Familien gemeinsam kommen können.";
}

// One part per kind, with ids 1 to 3, the ids FirstFrameReadingPart looks up. The counts fix the
// size of each sheet: 5 texts with 10 titles, 6 questions with 3 options, 7 situations with 10
// announcements.
std::string readingJson() {
  Json teile = Json::array();
  Json t1 = {{"id", "1"}, {"kind", "textTitle"}, {"label", "Teil 1"}, {"instruction", sentence(0)}};
  // A key read for the first time is null, and push_back turns it into an array, so the lists here
  // need no set-up.
  for (int i = 1; i <= 5; ++i)
    t1["texts"].push_back({{"id", std::to_string(i)}, {"body", sentence(i) + sentence(i + 1)}});
  for (int i = 0; i < 10; ++i)
    t1["titles"].push_back({{"id", std::string(1, char('A' + i))}, {"content", sentence(i)}});
  // Text 1 goes with title A and text 5 with E; titles F to J are left over as wrong choices.
  for (int i = 1; i <= 5; ++i) t1["correctMatches"][std::to_string(i)] = std::string(1, char('A' + i - 1));
  Json t2 = {
      {"id", "2"}, {"kind", "emailMcq"}, {"subject", "Betreff"}, {"content", sentence(1) + sentence(2) + sentence(3)}};
  for (int q = 0; q < 6; ++q) {
    Json question = {{"id", "q" + std::to_string(q)}, {"content", sentence(q)}, {"correctOptionId", "a"}};
    for (const char* o : {"a", "b", "c"}) question["options"].push_back({{"id", o}, {"content", sentence(q)}});
    t2["questions"].push_back(question);
  }
  Json t3 = {{"id", "3"}, {"kind", "situationAnnouncement"}};
  for (int i = 1; i <= 7; ++i) t3["situations"].push_back({{"id", std::to_string(i)}, {"content", sentence(i)}});
  for (int i = 0; i < 10; ++i) {
    t3["announcements"].push_back(
        {{"id", std::string(1, char('A' + i))}, {"title", "Anzeige"}, {"content", sentence(i)}});
  }
  teile = {t1, t2, t3};
  return Json{{"contentRevision", "r"}, {"issuedAt", "x"}, {"teile", teile}}.dump();
}

// Part 1 has 6 gaps, each with its own three options; part 2 has 10 gaps that share one word bank.
std::string sprachJson() {
  auto teil = [](int gaps, bool bank) {
    Json t = {{"label", "Teil"}, {"instruction", sentence(0)}, {"body", ""}};
    std::string body;
    for (int g = 1; g <= gaps; ++g) {
      // The marker in the text carries the gap's id: gap 3 leaves "-3-" in the body and is the
      // entry with id "3". The two must stay equal.
      body += sentence(g) + " -" + std::to_string(g) + "- ";
      Json gap = {{"id", std::to_string(g)}};
      if (bank) {
        gap["correctWordId"] = "w" + std::to_string(g);
      } else {
        for (const char* o : {"a", "b", "c"}) gap["options"].push_back({{"id", o}, {"content", "Wort"}});
        gap["correctOptionId"] = "a";
      }
      t["gaps"].push_back(gap);
      // The bank holds one word per gap, w1 for gap 1 and so on. All words read the same, so only
      // the ids tell them apart.
      if (bank) t["wordBank"].push_back({{"id", "w" + std::to_string(g)}, {"content", "Wort"}});
    }
    t["body"] = body;
    return t;
  };
  return Json{{"contentRevision", "r"}, {"teil1", teil(6, false)}, {"teil2", teil(10, true)}}.dump();
}

void DecodeReadingPayload(benchmark::State& state) {
  // Built outside the loop, so only parsing the text and decoding the result are timed.
  const std::string text = readingJson();
  for (auto _ : state) benchmark::DoNotOptimize(parseReadingExercisePayload(Json::parse(text)));
  // Bytes over all iterations, from which the library reports throughput next to the time.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeReadingPayload);

void DecodeSprachbausteinePayload(benchmark::State& state) {
  const std::string text = sprachJson();
  for (auto _ : state) benchmark::DoNotOptimize(SprachbausteineExercisePayload::fromJson(Json::parse(text)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeSprachbausteinePayload);

// Runs the loop until `w` has drawn once.
void untilDrawn(Gtk::Window& window, Gtk::Widget& w) {
  bool drawn = false;
  // The handler is connected to run before the widget's own drawing and returns false, so that the
  // drawing still goes ahead. The flag is raised as the draw begins, but the loop gets control
  // back only once the draw is over.
  auto conn = w.signal_draw().connect(
      [&](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      false);
  // The window outlives the iterations and stays shown, so only the first pass of a run also pays
  // for mapping it.
  window.add(w);
  window.show_all();
  async::runUntil([&] { return drawn; }, std::chrono::seconds(10));
  // The handler refers to a local flag, so it has to go before this function returns.
  conn.disconnect();
  // A window holds one child: it must be empty before the next iteration adds its own, and the
  // caller deletes the widget next.
  window.remove();
}

void FirstFrameReadingPart(benchmark::State& state) {
  const std::string text = readingJson();
  const std::string id = std::to_string(state.range(0));
  Gtk::Window window;
  window.set_default_size(1280, 720);
  for (auto _ : state) {
    auto payload = parseReadingExercisePayload(Json::parse(text));
    const auto& slot = *payload.slotById(id);
    Gtk::Widget* source = nullptr;
    Gtk::Widget* answers = nullptr;
    // The kind that was decoded picks the pair of panes, not the id. The last branch takes what is
    // left, and std::get throws if that is another kind.
    if (auto* s = std::get_if<ReadingTeilSlotTextTitle>(&slot)) {
      source = Gtk::manage(new ReadingTeil1SourcePane(s->data, {}, "-", {}));
      answers = Gtk::manage(new ReadingTeil1AnswerPane(s->data, {}, {}));
    } else if (auto* s = std::get_if<ReadingTeilSlotEmailMcq>(&slot)) {
      source = Gtk::manage(new ReadingTeil2SourcePane(s->data));
      answers = Gtk::manage(new ReadingTeil2AnswerPane(s->data, {}, false, false, {}));
    } else {
      const auto& d = std::get<ReadingTeilSlotSituationAnnouncement>(slot).data;
      source = Gtk::manage(new ReadingTeil3SourcePane(d, {}, "-", {}));
      answers = Gtk::manage(new ReadingTeil3AnswerPane(d, {}, {}));
    }
    // The panes are managed and belong to the container that takes them in. The layout is not, so
    // it survives its removal from the window and is deleted here; building and deleting both
    // count towards the time.
    auto* layout = new ReadingTeilLayout(false, "Quelle", "Antworten", nullptr, *source, *answers);
    untilDrawn(window, *layout);
    delete layout;
  }
}
BENCHMARK(FirstFrameReadingPart)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void FirstFrameGapFill(benchmark::State& state) {
  const std::string text = sprachJson();
  Gtk::Window window;
  window.set_default_size(1280, 720);
  for (auto _ : state) {
    auto payload = SprachbausteineExercisePayload::fromJson(Json::parse(text));
    // Argument 2 picks the word bank sheet, anything else the one with options.
    auto* body = new LuckentextBody(state.range(0) == 2 ? payload.teil2 : payload.teil1, {}, false,
                                    [](const std::string&, const std::string&) {});
    untilDrawn(window, *body);
    delete body;
  }
}
BENCHMARK(FirstFrameGapFill)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void SaveWithStoredAttempts(benchmark::State& state) {
  // mkdtemp writes the final name into this array, so it can't be a string literal.
  char tmpl[] = "/tmp/reading-bench-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  prefs::PreferenceStore store(dir / "p.json");
  // The storage gets a pointer to the store, so the store is declared first and destroyed last.
  ReadingAttemptsLocalStorage attempts(PracticeStorageBucket{}, &store);
  auto payload = parseReadingExercisePayload(Json::parse(readingJson()));
  ReadingAnswers answers = {{"1", "A"}, {"2", "B"}, {"3", "C"}, {"4", "D"}, {"5", "E"}};
  // Worked out once and copied into each attempt, which keeps the correcting itself out of the
  // timing.
  auto rows = buildReadingCorrections(answers, lookupAppLocalizations("de"), payload, "1");
  auto append = [&](int i) {
    CorrectedAttemptAppend<ReadingCorrectionItem> a;
    a.teilId = "1";
    a.attempt.id = "attempt-" + std::to_string(i);
    a.attempt.date = "2026-12-14T10:00:00.000Z";
    a.attempt.score = 80;
    a.answers = TextMap(answers.begin(), answers.end());
    a.corrections = rows;
    a.correctCount = 4;
    a.total = 5;
    return async::runUntilDone(attempts.appendAttempt(std::move(a)), std::chrono::minutes(2));
  };
  // Filling up happens before the timed loop. With N = 10 it stores attempt-0 to attempt-9, and
  // the timed appends start at attempt-11, so no id comes twice.
  for (int i = 0; i < state.range(0); ++i) append(i);
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) append(++n);
  std::filesystem::remove_all(dir);
}
// Each timed append adds to the store, so the fixed count limits how far it grows from N during
// the measurement.
BENCHMARK(SaveWithStoredAttempts)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // GTK is shown only the program's name; the benchmark flags stay in argc for
  // benchmark::Initialize.
  int gtkArgc = 1;
  auto app = Gtk::Application::create(gtkArgc, argv, "app.sorvani.ReadingBench", Gio::APPLICATION_NON_UNIQUE);
  (void)app;
  // The application is never run, so GTK is started by hand. gtk_init ends the program when no
  // display can be opened.
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  appContainer().read(localeProvider.notifier()).changeLocale({"de"});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
