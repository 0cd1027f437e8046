// The dashboard with a progress answer whose every text is 20,000 characters long, from
// setData to the laid-out window, beside the same dashboard with the usual answer; and one
// plain wrapped label of N characters without a space, for what Pango's line breaking costs
// as a text grows (the reason server text is cut before it reaches a label).
//
// Needs an X display: xvfb-run -a build/bin/dashboard_layout_bench

#include <benchmark/benchmark.h>

#include <gtkmm.h>

#include "app/features/home/presentation/home_dashboard_view.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

nlohmann::json usualAnswer() {
  return nlohmann::json::parse(R"({
    "readiness":{"score":64,"ready":true},"weeklyChange":-5,
    "skills":{"hoeren":58,"lesen":71,"schreiben":62,"sprachbausteine":49,"sprechen":null},
    "attemptsTotal":23,"attemptsBelowThreshold":7,"streakDays":4,"streakRecord":11,
    "sessionOfDay":{"moduleId":"hoeren","teil":2,"durationMinutes":12,"mode":"exam"}})");
}

HomeData answerWithTexts(std::size_t length) {
  auto answer = usualAnswer();
  const std::string text = length ? std::string(length, 'W') : std::string("lesen");
  answer["sessionOfDay"]["moduleId"] = length ? text : "hoeren";
  for (int i = 0; i < 15; ++i)
    answer["attempts"].push_back({{"moduleId", text}, {"teil", 1}, {"score", 40 + i}, {"mode", "exam"}});
  return HomeData::fromProgressMe(answer);
}

// From building the content to the window's layout done.
template <class Build>
void layOut(benchmark::State& state, Build build) {
  for (auto _ : state) {
    Gtk::Window window;
    window.set_default_size(1280, 720);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    window.add(*scroll);
    window.show_all();
    async::drainPending();
    auto start = std::chrono::steady_clock::now();
    scroll->add(*build());
    scroll->show_all();
    async::drainPending();
    int min = 0, nat = 0;
    window.get_preferred_height(min, nat);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void BM_DashboardUsualAnswer(benchmark::State& state) {
  auto data = answerWithTexts(0);
  layOut(state, [&] { return Gtk::make_managed<HomeDashboardView>("Dana", data, "de", HomeDashboardActions{}); });
}
BENCHMARK(BM_DashboardUsualAnswer)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DashboardTexts20000(benchmark::State& state) {
  auto data = answerWithTexts(20000);
  layOut(state, [&] { return Gtk::make_managed<HomeDashboardView>("Dana", data, "de", HomeDashboardActions{}); });
}
BENCHMARK(BM_DashboardTexts20000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WrappedLabel(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'W');
  layOut(state, [&] {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_line_wrap(true);
    l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    return l;
  });
}
BENCHMARK(BM_WrappedLabel)->Arg(300)->Arg(1000)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
