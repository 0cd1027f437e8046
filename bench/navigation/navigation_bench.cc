// navigation_bench [--runs N] [--width W --height H]
// For each run: router.go(location) -> the new page is built, laid out and painted; the
// time is taken at the frame clock's "after-paint" that follows the page's first draw.
// The guard runs (with a session that answers at once) as it does in the app.
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <numeric>

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "app/ui/router/zr_router_guards.h"
#include "app/foundation/theme/app_theme.h"
#include "app/foundation/theme/theme_controller.h"
#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;
using Clock = std::chrono::steady_clock;

namespace {

// One measurement's record. The draw handler sets drawn, the after-paint handler then sets painted
// and end, so end holds a time only once painted is true.
struct Probe {
  Clock::time_point start;
  bool drawn = false;
  bool painted = false;
  Clock::time_point end;
};
// The measurement in progress, or null between measurements. The signal handlers stay connected
// throughout, so this pointer alone decides whether they record anything.
Probe* g_probe = nullptr;

// Connected ahead of the default draw handler (the false argument), and the handler returns false
// so that GTK goes on to draw the page. The flag therefore marks the start of the page's drawing,
// and the after-paint signal marks the end of its frame.
Gtk::Widget* instrument(Gtk::Widget* page) {
  page->signal_draw().connect(
      [](const Cairo::RefPtr<Cairo::Context>&) {
        if (g_probe) g_probe->drawn = true;
        return false;
      },
      false);
  return page;
}

// The index in each id keeps the ids distinct although the five module names repeat: i = 0 gives
// horen-0, i = 5 gives horen-5.
std::vector<ExerciseType> twentyTypes() {
  std::vector<ExerciseType> out;
  const char* modules[] = {"horen", "lesen", "sprechen", "schreiben", "sprachbausteine"};
  for (int i = 0; i < 20; ++i) {
    ExerciseType t;
    t.id = std::string(modules[i % 5]) + "-" + std::to_string(i);
    t.part = i % 3 + 1;
    t.title = "Globalverstehen " + std::to_string(i + 1);
    t.subtitle = "Hören Sie kurze Texte und beantworten Sie die Fragen.";
    t.progress = (i * 17) % 120;
    out.push_back(t);
  }
  return out;
}

// Interpolates linearly between the two nearest ranks. With 40 values, p = 0.9 gives idx 35.1, so
// the result is v[35] plus a tenth of the step to v[36]. It sorts its own copy, leaving the
// caller's order alone, and needs at least one value.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  double idx = p * (v.size() - 1);
  auto lo = static_cast<std::size_t>(idx);
  // With p = 1 or a single value, lo is already the last index, and lo + 1 would read past the
  // end.
  auto hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (idx - lo);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 40, width = 1280, height = 720;
  // Options are read as name and value pairs. An unknown name is skipped together with its value,
  // and a last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--runs") runs = std::atoi(argv[i + 1]);
    if (a == "--width") width = std::atoi(argv[i + 1]);
    if (a == "--height") height = std::atoi(argv[i + 1]);
  }
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  ensureZrStyles();
  AppThemeController::instance().apply(AppTheme::light(), false);

  auto& reg = PageRegistry::instance();
  PageRegistration plain;
  plain.build = [](const PageArgs& a) -> Gtk::Widget* {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->pack_start(*zrLabel("Eintrag " + a.text("entryId"), {"zr-title-large"}), Gtk::PACK_SHRINK);
    box->pack_start(*zrLabel("Ein einfacher Text auf einer einfachen Seite.", {"zr-body-medium"}), Gtk::PACK_SHRINK);
    return instrument(box);
  };
  reg.add("vocabEntry", plain);
  auto types = twentyTypes();
  PageRegistration hub;
  // The list is captured by value, so generating it stays out of the timing while building the
  // page from it counts.
  hub.build = [types](const PageArgs&) -> Gtk::Widget* {
    ZrModuleExerciseTypePageProps s;
    s.exerciseTypes = ExerciseTypesValue::data(types);
    s.data.title = "Hören";
    s.data.eyebrow = "ÜBEN";
    s.data.moduleKey = "horen";
    s.data.partLabelBuilder = [](int n) { return "Teil " + std::to_string(n); };
    s.data.progressLabel = "Fortschritt";
    return instrument(Gtk::make_managed<ZrModuleExerciseTypePage>(s));
  };
  reg.add("listeningConfig", hub);

  container::Container container({routerSessionReadersProvider.overrideWithValue(
      {[](container::Container&) -> async::Task<bool> { co_return true; },
       [](container::Container&) -> async::Task<bool> { co_return true; }})});
  router::Router router(buildAppRouterConfig(&container));
  Gtk::Window window;
  window.set_default_size(width, height);
  router::RouterView view(router);
  window.add(view);
  window.show_all();
  AppScope::instance().setRootWidget(&window);
  // The GdkWindow, and with it the frame clock, exists only once the window is realized, so this
  // must follow show_all.
  auto clock = gdk_window_get_frame_clock(window.get_window()->gobj());
  g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer) {
                     // A frame painted after the navigation starts but before the new page draws
                     // is passed over. Later frames leave the first recorded time alone.
                     if (g_probe && g_probe->drawn && !g_probe->painted) {
                       g_probe->painted = true;
                       g_probe->end = Clock::now();
                     }
                   }),
                   nullptr);
  router.go("/home");
  async::runUntil([&] { return !router.navigating(); });
  // The condition is never true, so this runs the loop for the full 300 ms and lets pending
  // startup work finish before the first measurement.
  async::runUntil([] { return false; }, std::chrono::milliseconds(300));

  // Returns the milliseconds from the go call to the end of the page's first frame, or -1 if none
  // is painted within ten seconds.
  auto measure = [&](const std::string& location) {
    Probe p;
    g_probe = &p;
    p.start = Clock::now();
    router.go(location);
    async::runUntil([&] { return p.painted; }, std::chrono::seconds(10));
    // The probe is a local of this call, so the pointer must be cleared before returning or a
    // later frame would write through it.
    g_probe = nullptr;
    if (!p.painted) return -1.0;
    return std::chrono::duration<double, std::milli>(p.end - p.start).count();
  };

  struct Series {
    const char* name;
    std::function<std::string(int)> location;
    std::vector<double> ms;
  };
  std::vector<Series> series = {
      {"plain page (/vocab/entry/N)", [](int i) { return "/vocab/entry/" + std::to_string(i); }, {}},
      {"hub template, 20 cards, desktop grid", [](int i) { return "/listening/config?type=" + std::to_string(i); }, {}},
  };
  // The series take turns within each round, so slow drift of the machine affects both. With 40
  // runs, i goes from 0 to 42 and rounds 3 to 42 are kept; failed measurements are dropped, which
  // can leave fewer samples.
  for (int i = 0; i < runs + 3; ++i) {
    for (auto& s : series) {
      double ms = measure(s.location(i));
      if (i >= 3 && ms >= 0) s.ms.push_back(ms);  // the first three warm up caches
    }
  }
  std::printf("navigation_bench: %dx%d, %d runs each (after 3 warm-up runs)\n", width, height, runs);
  for (auto& s : series) {
    // The mean, the percentiles and the maximum below all need at least one sample.
    if (s.ms.empty()) {
      std::printf("  %-40s no frame painted\n", s.name);
      continue;
    }
    double mean = std::accumulate(s.ms.begin(), s.ms.end(), 0.0) / s.ms.size();
    std::printf("  %-40s median %6.2f ms  p90 %6.2f ms  max %6.2f ms  mean %6.2f ms\n", s.name, percentile(s.ms, 0.5),
                percentile(s.ms, 0.9), *std::max_element(s.ms.begin(), s.ms.end()), mean);
  }
  return 0;
}
