// attempts_card_bench COUNT [all]
//
// The dashboard with a progress answer of COUNT attempts: the time from setData to the laid-out
// window, the resident memory before, at its peak and after the dashboard is gone
// (as after leaving home). With "all" the attempts card builds every row at once (how it was
// built before its rows came a page at a time); run each case in a process of its own.
//
// Needs an X display: xvfb-run -a build/bin/attempts_card_bench 35714

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "app/features/home/presentation/home_dashboard_attempts_card.h"
#include "app/features/home/presentation/home_dashboard_view.h"
#include "sorvani/async/run.h"

using namespace sorvani;
using namespace sorvani::app;

namespace {

// "VmRSS" or "VmHWM" of this process, in MB.
double statusMb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
  return -1;
}

HomeData answerWithAttempts(int count) {
  nlohmann::json answer = {{"streakDays", 4}, {"attemptsTotal", count}};
  answer["attempts"] = nlohmann::json::array();
  for (int i = 0; i < count; ++i)
    answer["attempts"].push_back({{"moduleId", i % 2 ? "lesen" : "horen"},
                                  {"teil", 1 + i % 3},
                                  {"score", i % 101},
                                  {"relativeTimeKey", "thisWeek"},
                                  {"mode", "exam"}});
  return HomeData::fromProgressMe(answer);
}

}  // namespace

int main(int argc, char** argv) {
  Gtk::Main::init_gtkmm_internals();
  gtk_init(nullptr, nullptr);
  const int count = argc > 1 ? std::atoi(argv[1]) : 35714;
  const bool all = argc > 2 && !std::strcmp(argv[2], "all");
  auto data = answerWithAttempts(count);
  {
    // A first dashboard warms the styles and fonts, as the app's first page has.
    Gtk::Window warm;
    warm.add(*Gtk::make_managed<HomeDashboardView>("Dana", answerWithAttempts(3), "de", HomeDashboardActions{}));
    warm.show_all();
    async::drainPending();
  }
  async::drainPending();
  const double before = statusMb("VmRSS:");
  auto window = std::make_unique<Gtk::Window>();
  window->set_default_size(1280, 720);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  window->add(*scroll);
  window->show_all();
  async::drainPending();
  const auto start = std::chrono::steady_clock::now();
  if (all) {
    HomeCollapsibleProps props;
    scroll->add(*Gtk::make_managed<HomeDashboardAttemptsCard>(data, props, nullptr, data.attempts.size()));
  } else {
    scroll->add(*Gtk::make_managed<HomeDashboardView>("Dana", data, "de", HomeDashboardActions{}));
  }
  scroll->show_all();
  async::drainPending();
  int min = 0, nat = 0;
  window->get_preferred_height(min, nat);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double shown = statusMb("VmRSS:");
  window.reset();
  async::drainPending();
  const double after = statusMb("VmRSS:");
  std::printf(
      "%d attempts, %s: laid out in %.0f ms; RSS %.1f MB before, %.1f MB shown (peak %.1f), %.1f MB "
      "after it is gone\n",
      count, all ? "every row" : "the dashboard", ms, before, shown, statusMb("VmHWM:"), after);
  return 0;
}
