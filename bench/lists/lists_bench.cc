// lists_bench [--runs 5]           every case below, each in processes of its own, side by side
//                                  (each figure the median of the runs)
// lists_bench catalogue|hub COUNT  one case: a line of figures
//
// The exams catalogue and a practice hub (the listening parts, as the hub template shows them
// in a 1280 x 720 window) with COUNT parts: the time from handing the page its list to the end
// of the first frame painted with it, the longest the main loop went without polling (building
// included) until the page is quiet, the resident memory the page added once quiet, what it
// leaves after it is gone (as after leaving the page), and the rows it built.
//
// Needs an X display: xvfb-run -a build/bin/lists_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/features/exams/domain/exams_service.h"
#include "app/features/exams/presentation/exams_page.h"
#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "sorvani/async/run.h"
#include "support/app_session.h"

using namespace sorvani;
using namespace sorvani::app;
using Clock = std::chrono::steady_clock;

namespace {

double rssMb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

// The main loop's busy stretches: from one poll's return to the next poll.
struct Blocks {
  static inline Clock::time_point woke = Clock::now();
  static inline Clock::time_point lastBusy = Clock::now();
  static inline double longestMs = 0;
  static gint poll(GPollFD* fds, guint n, gint timeout) {
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - woke).count();
    longestMs = std::max(longestMs, ms);
    if (ms > 5) lastBusy = now;
    const gint r = g_poll(fds, n, timeout);
    woke = Clock::now();
    return r;
  }
};

std::vector<ExamCatalogItem> catalogue(int count) {
  std::vector<ExamCatalogItem> items;
  for (int i = 0; i < count; ++i) {
    ExamCatalogItem it;
    it.moduleId = "horen";
    it.modelltestId = 1 + i % 2;
    it.teilId = std::to_string(i + 1);
    it.id = "horen-mt" + std::to_string(it.modelltestId) + "-t" + it.teilId;
    it.title = "Teil " + std::to_string(i + 1) + ": Durchsagen am Bahnhof";
    it.durationMinutes = 20;
    it.status = i % 3 == 0 ? ExamItemStatus::completed : ExamItemStatus::neverOpened;
    if (it.status == ExamItemStatus::completed) it.scorePercent = i % 101;
    items.push_back(std::move(it));
  }
  return items;
}

std::vector<ExerciseType> parts(int count) {
  std::vector<ExerciseType> out;
  for (int i = 0; i < count; ++i) {
    ExerciseType t;
    t.id = "teil-" + std::to_string(i + 1);
    t.part = 1 + i % 3;
    t.title = "Durchsagen am Bahnhof " + std::to_string(i + 1);
    t.subtitle = "Kurze Texte, fünf Aufgaben";
    t.progress = i % 101;
    out.push_back(std::move(t));
  }
  return out;
}

std::size_t countNamed(Gtk::Widget& w, const std::function<bool(const std::string&)>& match) {
  std::size_t n = match(w.get_name()) ? 1 : 0;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* ch : c->get_children()) n += countNamed(*ch, match);
  return n;
}

// The children of the container of that name below `w` (the hub's cards).
std::size_t childrenOf(Gtk::Widget& w, const std::string& name) {
  auto* c = dynamic_cast<Gtk::Container*>(&w);
  if (!c) return 0;
  if (w.get_name() == name) return c->get_children().size();
  for (auto* ch : c->get_children())
    if (std::size_t n = childrenOf(*ch, name)) return n;
  return 0;
}

// One case: prints "paint block memory left rows".
int runCase(const std::string& kind, int count) {
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  const bool isCatalogue = kind == "catalogue";
  auto items = catalogue(count);
  auto types = parts(count);
  auto session = std::make_unique<sorvani::testing::TestAppSession>(
      std::vector<container::Override>{examsCatalogProvider.overrideWithValue(catalogue(3))});
  auto window = std::make_unique<Gtk::Window>();
  window->set_default_size(1280, 720);
  window->show_all();
  {
    // A first page of the same kind warms the styles, fonts and pictures, as the app's earlier
    // pages have.
    Gtk::Widget* warm = nullptr;
    if (isCatalogue) {
      warm = Gtk::make_managed<ExamsPage>(session->container());
    } else {
      ZrModuleExerciseTypePageProps p;
      p.data.moduleKey = "horen";
      p.exerciseTypes = ExerciseTypesValue::data(parts(3));
      warm = Gtk::make_managed<ZrModuleExerciseTypePage>(p);
    }
    window->add(*warm);
    warm->show_all();
    async::runUntil([] { return false; }, std::chrono::milliseconds(500));
    window->remove();
    delete warm;
    if (isCatalogue) {
      session.reset();
      session = std::make_unique<sorvani::testing::TestAppSession>(
          std::vector<container::Override>{examsCatalogProvider.overrideWithValue(items)});
      // The answer is in: what the data side holds is not the page's.
      (void)session->container().read(examsCatalogProvider);
    }
    async::runUntil([] { return false; }, std::chrono::milliseconds(200));
  }
  const double before = rssMb();

  g_main_context_set_poll_func(nullptr, &Blocks::poll);
  Gtk::Widget* page = nullptr;
  ZrModuleExerciseTypePage* hub = nullptr;
  Clock::time_point start, painted;
  bool built = false;
  // Built on the loop, so that the building counts as one of its blocks.
  Glib::signal_idle().connect_once([&] {
    start = Clock::now();
    if (isCatalogue) {
      page = Gtk::make_managed<ExamsPage>(session->container());
    } else {
      ZrModuleExerciseTypePageProps p;
      p.data.title = "Hören";
      p.data.moduleKey = "horen";
      p.data.progressLabel = "Fortschritt";
      p.data.partLabelBuilder = [](int n) { return "Teil " + std::to_string(n); };
      hub = Gtk::make_managed<ZrModuleExerciseTypePage>(p);
      page = hub;
    }
    window->add(*page);
    page->show_all();
    // The part list arrives as the provider hands it to the hub.
    if (hub) hub->setExerciseTypes(ExerciseTypesValue::data(types));
    built = true;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
    static Clock::time_point* out = &painted;
    *out = {};
    g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) {
                       if (out->time_since_epoch().count() == 0) *out = Clock::now();
                     }),
                     nullptr);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
  });
  Blocks::woke = Clock::now();
  Blocks::longestMs = 0;
  // Quiet: no busy stretch for half a second (the page builds nothing more unless scrolled).
  async::runUntil(
      [&] {
        return built && painted.time_since_epoch().count() != 0 &&
               Clock::now() - Blocks::lastBusy > std::chrono::milliseconds(500);
      },
      std::chrono::minutes(30));
  const double paintMs = std::chrono::duration<double, std::milli>(painted - start).count();
  const double longest = Blocks::longestMs;
  const double shown = rssMb();
  const std::size_t rows = isCatalogue
                               ? countNamed(*page, [](const std::string& n) { return n.rfind("exams-row-", 0) == 0; })
                               : childrenOf(*page, "zr-hub-grid");
  window->remove();
  delete page;
  async::runUntil([] { return false; }, std::chrono::milliseconds(300));
  const double left = rssMb();
  std::printf("%.1f %.1f %.1f %.1f %zu\n", paintMs, longest, shown - before, left - before, rows);
  return 0;
}

struct Figures {
  double paint = -1, block = -1, memory = -1, left = -1;
  long rows = -1;
};

Figures spawnCase(const char* self, const std::string& kind, int count) {
  std::string n = std::to_string(count);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>(kind.c_str()), n.data(), nullptr};
  gchar* out = nullptr;
  gint status = 0;
  Figures f;
  if (g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, nullptr, &status, nullptr) && out) {
    std::sscanf(out, "%lf %lf %lf %lf %ld", &f.paint, &f.block, &f.memory, &f.left, &f.rows);
  }
  g_free(out);
  return f;
}

// Each figure's median over `runs` processes: a shared machine's stray pauses fall out.
Figures medianCase(const char* self, const std::string& kind, int count, int runs) {
  std::vector<Figures> all;
  for (int i = 0; i < runs; ++i) all.push_back(spawnCase(self, kind, count));
  auto median = [&](auto field) {
    std::vector<double> v;
    for (const auto& f : all) v.push_back(static_cast<double>(f.*field));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  Figures m;
  m.paint = median(&Figures::paint);
  m.block = median(&Figures::block);
  m.memory = median(&Figures::memory);
  m.left = median(&Figures::left);
  m.rows = static_cast<long>(median(&Figures::rows));
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--runs") != 0) return runCase(argv[1], std::atoi(argv[2]));
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int counts[] = {10, 1000, 10000};
  std::printf("%-10s %-22s %12s %12s %12s %14s\n", "list", "figure", "10 parts", "1,000 parts", "10,000 parts",
              "1,000->10,000");
  for (const char* kind : {"catalogue", "hub"}) {
    Figures f[3];
    for (int i = 0; i < 3; ++i) f[i] = medianCase(argv[0], kind, counts[i], runs);
    struct Row {
      const char* name;
      double Figures::*field;
    };
    for (const Row& r : {Row{"paint (ms)", &Figures::paint}, Row{"longest block (ms)", &Figures::block},
                         Row{"memory, shown (MB)", &Figures::memory}, Row{"memory, left (MB)", &Figures::left}}) {
      const double a = f[1].*r.field, b = f[2].*r.field;
      std::printf("%-10s %-22s %12.1f %12.1f %12.1f %13.2fx\n", kind, r.name, f[0].*r.field, a, b,
                  a > 0.05 ? b / a : 0.0);
    }
    std::printf("%-10s %-22s %12ld %12ld %12ld\n", kind, "rows built", f[0].rows, f[1].rows, f[2].rows);
  }
  return 0;
}
