// Vocabulary: generator time for a week of 500 words, decoding of that week's answer, and
// the frame time of the swipe deck while a card is dragged and while it turns (drawn
// offscreen, the same drawing the screen gets).

#include <benchmark/benchmark.h>

#include <gtkmm.h>

#include "app/storage/session/app_container.h"
#include "app/features/vocab/domain/vocab_json_mapper.h"
#include "app/features/vocab/domain/vocab_quiz_generator.h"
#include "app/features/vocab/domain/vocab_service.h"
#include "app/features/vocab/presentation/pages/vocab_flashcards_page.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// Builds the JSON of one week with n words dealt in turn over the five lists: word i goes to list
// i % 5, so 500 words give 100 per list. The index is part of both id and lemma, which keeps them
// distinct within the week.
nlohmann::json weekJson(int n) {
  nlohmann::json w = {{"modelltestNumber", 9}, {"title", "bench"}};
  const char* lists[] = {"nouns", "verbs", "adjectives", "adverbs", "prepositions"};
  const char* pos[] = {"noun", "verb", "adj", "adv", "prep"};
  // Creates all five lists first, so a list that receives no word (n below 5) is an empty array
  // instead of a missing key.
  for (auto* l : lists) w[l] = nlohmann::json::array();
  for (int i = 0; i < n; ++i) {
    const int k = i % 5;
    std::string lemma = "Wort" + std::to_string(i) + "stamm";
    nlohmann::json e = {{"id", "g-" + std::to_string(i)},
                        {"lemma", lemma},
                        {"pos", pos[k]},
                        {"senses",
                         {{{"sortOrder", 1},
                           {"meaningFr", "sens " + std::to_string(i)},
                           {"exampleDe", "Hier steht " + lemma + " im Satz."}}}}};
    // Noun indexes are multiples of 5, so i % 3 still varies the article: 0, 5 and 10 give der,
    // das and die. The comma operator keeps both assignments under the one if.
    if (k == 0) e["article"] = i % 3 == 0 ? "der" : i % 3 == 1 ? "die" : "das", e["plural"] = lemma + "e";
    if (k == 1) e["auxiliary"] = i % 2 ? "haben" : "sein", e["partizipIi"] = "ge" + lemma + "t";
    if (k == 2) e["comparative"] = lemma + "er";
    if (k == 4) e["governsCase"] = "dat";
    w[lists[k]].push_back(e);
  }
  return w;
}

void BM_Generate500(benchmark::State& state) {
  gtk_init(nullptr, nullptr);
  auto week = VocabJsonMapper::weekFromJson(weekJson(500));
  auto all = week.all();
  // The fixed seed starts every run from the same random state, which keeps timings comparable.
  std::mt19937 r(1);
  for (auto _ : state) {
    auto qs = VocabQuizGenerator::generate(
        {}, [](const std::string& c) { return c; }, all, r, week.nouns);
    benchmark::DoNotOptimize(qs);
  }
}
BENCHMARK(BM_Generate500)->Unit(benchmark::kMillisecond);

void BM_DecodeWeek500(benchmark::State& state) {
  // Built once outside the loop, so the timing covers decoding and not the building of the input.
  auto j = weekJson(500);
  for (auto _ : state) benchmark::DoNotOptimize(VocabJsonMapper::weekFromJson(j));
}
BENCHMARK(BM_DecodeWeek500)->Unit(benchmark::kMillisecond);

// One frame of the deck: the page drawn at 1280 x 720 onto an image surface.
void deckFrames(benchmark::State& state, bool flip) {
  Gtk::Main::init_gtkmm_internals();
  auto week = VocabJsonMapper::weekFromJson(weekJson(50));
  container::Container c({vocabOfTheWeekProvider.overrideWithValue(week)});
  AppContainerBinding bindContainer(c);  // the page reaches it as the app container
  Gtk::OffscreenWindow win;
  win.set_default_size(1280, 720);
  auto* page = Gtk::make_managed<VocabFlashcardsPage>(appContainer(), std::string("noun"));
  win.add(*page);
  win.show_all();
  async::runUntil([&] { return page->deck().has_value(); }, std::chrono::seconds(5));
  // The predicate is never true, so this simply runs for the 300 ms limit and start-up work can
  // settle before frames are timed.
  async::runUntil([] { return false; }, std::chrono::milliseconds(300));
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, 1280, 720);
  auto cr = Cairo::Context::create(surface);
  int i = 0;
  page->dragBegin();
  for (auto _ : state) {
    if (flip) {
      // A turn starts on frames 0, 30, 60 and so on; the frames between draw whatever state the
      // turn has reached.
      if (i % 30 == 0) page->toggleFlip();
      async::drainPending();
    } else {
      // The offset climbs by one per frame from -100 to 99, then starts over: i = 199 gives 99, i
      // = 200 gives -100.
      page->dragUpdate((i % 200) - 100);
    }
    // Draws synchronously into the image, so a frame's cost is measured without waiting for a
    // display refresh.
    gtk_widget_draw(GTK_WIDGET(win.gobj()), cr->cobj());
    ++i;
  }
}
void BM_DeckDragFrame(benchmark::State& s) { deckFrames(s, false); }
void BM_DeckFlipFrame(benchmark::State& s) { deckFrames(s, true); }
BENCHMARK(BM_DeckDragFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeckFlipFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
