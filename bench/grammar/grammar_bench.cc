// Grammar: the Markdown of a long lesson (parsed, and built into labels and drawn), and the
// frame times of a card while its answer effect plays (the card in a 1280 x 720 window
// drawn offscreen at 60 points of the 2 s effect, the same drawing the screen gets; the
// slowest frame is reported as max_ms).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <gtkmm.h>

#include "app/features/grammar_daily/presentation/grammar_mcq_card.h"
#include "app/features/grammar_daily/presentation/grammar_markdown.h"

using namespace sorvani::app;

namespace {

// Guarded by a static flag because several benchmarks in one process call it and only the first
// call may do the work. gtk_init gets no arguments, so the command line stays with the benchmark
// library. No Gtk::Main object is created, so gtkmm's wrapper types are registered by hand.
void initGtk() {
  static bool done = false;
  if (done) return;
  done = true;
  gtk_init(nullptr, nullptr);
  Gtk::Main::init_gtkmm_internals();
}

// Each section repeats the same mix of emphasis, link, image, entities, code, nested list and
// table, with only its number changing, so the text grows in step with `sections`.
std::string longLesson(int sections) {
  std::string md = "## Wo? oder Wohin?\n\n";
  for (int i = 0; i < sections; ++i) {
    md +=
        "### Abschnitt " + std::to_string(i + 1) +
        "\n\nDer **Dativ** antwortet auf *Wo?*, der **Akkusativ** auf "
        "*Wohin?*: Ich sitze im Garten; ich gehe in den Garten. [mehr](https://example.invalid/x) ![Bild](x.png) "
        "&amp; `im` &lt;b&gt;\n\n- auf dem Tisch\n- auf den Tisch\n  - unter das Sofa\n\n| Wo? | Wohin? |\n|---|---|\n"
        "| im | ins |\n| am | ans |\n\n";
  }
  return md;
}

void BM_MarkdownParseLongLesson(benchmark::State& state) {
  const auto md = longLesson(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(grammarMarkdownBlocks(md));
  state.counters["kB"] = md.size() / 1024.0;
}
// The larger lesson has ten times the sections, so a time that grows far more than tenfold points
// to worse than linear parsing.
BENCHMARK(BM_MarkdownParseLongLesson)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

// Window and widgets are made anew in each iteration, so the time covers building, layout, drawing
// and teardown; only the target surface is reused.
void BM_MarkdownBuildAndDrawLongLesson(benchmark::State& state) {
  initGtk();
  const auto md = longLesson(static_cast<int>(state.range(0)));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 800, 720);
  for (auto _ : state) {
    Gtk::OffscreenWindow win;
    win.set_default_size(800, 720);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->add(*buildGrammarMarkdown(md));
    win.add(*scroller);
    win.show_all();
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(win.gobj()), cr->cobj());
  }
}
BENCHMARK(BM_MarkdownBuildAndDrawLongLesson)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void effectFrames(benchmark::State& state, bool correct) {
  initGtk();
  Gtk::OffscreenWindow win;
  win.set_default_size(1280, 720);
  GrammarMcqCardProps p;
  p.prompt = "Das Buch liegt auf ___ Tisch.";
  p.options = {"den", "dem", "der", "des"};
  p.selected = correct ? "dem" : "den";
  p.title = "Wählen Sie die richtige Form";
  auto* card = Gtk::make_managed<GrammarMcqCard>(p);
  win.add(*card);
  win.show_all();
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  // The card is laid out unanswered first, and the verdict arrives through update().
  card->update(p.selected, correct, "dem", std::string("Wo? → Dativ: **dem** Tisch - Ort - keine Bewegung"));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1280, 720);
  double worst = 0;
  constexpr int kFrames = 60;
  // One iteration is a whole pass of 60 frames, so the reported time is per pass, not per frame.
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      auto start = std::chrono::steady_clock::now();
      // Dividing by kFrames - 1 includes both ends: frame 0 gives 0 and frame 59 gives 59/59 = 1.
      // Without the cast, integer division would give 0 for all but the last.
      card->fx().showEffectAt(static_cast<double>(f) / (kFrames - 1));
      while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
      auto cr = Cairo::Context::create(surface);
      gtk_widget_draw(GTK_WIDGET(win.gobj()), cr->cobj());
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, ms);
    }
  }
  state.counters["max_ms"] = worst;
  // A plain total, not a rate: 3 iterations report 180.
  state.counters["frames"] = benchmark::Counter(static_cast<double>(kFrames) * state.iterations());
}

void BM_AnswerEffectFramesCorrect(benchmark::State& s) { effectFrames(s, true); }
void BM_AnswerEffectFramesWrong(benchmark::State& s) { effectFrames(s, false); }
BENCHMARK(BM_AnswerEffectFramesCorrect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnswerEffectFramesWrong)->Unit(benchmark::kMillisecond);

}  // namespace

// The macro's main does not start GTK, hence the initGtk call in each benchmark that draws.
BENCHMARK_MAIN();
