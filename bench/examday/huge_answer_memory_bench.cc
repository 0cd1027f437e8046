// huge_answer_memory_bench [--runs N] [--progress-rows N]
//
// What the pages that read huge server answers cost the app's memory, and whether it comes
// back once the learner has left them: the built bundle, signed in against tools/dev-backend,
//   - the dashboard, refreshed while "/api/progress/me" holds 20,000-character texts (170
//     attempt rows, about 3.5 MB; --progress-rows 16 gives an answer of about 340 KB), then
//     left for the exam-day list;
//   - the exam-day session list with a 3.5 MB "/api/exams/sessions" (its second visit: the
//     first fills the device's copy, which the list shows first), then left for the dashboard;
//   - the exam-day notifications with a 3.5 MB "/api/me/notifications", then left back to
//     the list.
// For each: the app's heap in use (malloc's own figure, through the state probe) and its
// resident set before opening, at the peak seen while the page loads and paints, and after
// leaving it (the page gone, the loop still for a while; the app does not trim malloc's free
// memory). The shell keeps each branch's page as it was left, so "after" still holds the
// page's widgets; what it must not hold is the answer. And the time from the learner's action to the probe seeing the
// page painted with the answer, probe rounds included. Medians over the runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_flows.h"

using namespace sorvani::testing;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const std::string kHuge(20000, 'W');

nlohmann::json hugeProgress(int rows) {
  nlohmann::json a = {{"readiness", {{"score", 64}, {"ready", true}}},
                      {"skills", {{"hoeren", 58}, {"lesen", 71}, {"schreiben", 62}, {"sprachbausteine", 49}}},
                      {"streakDays", 77},
                      {"streakRecord", 80},
                      {"sessionOfDay", {{"moduleId", kHuge}, {"teil", 2}, {"mode", "exam"}}},
                      {"attempts", nlohmann::json::array()}};
  for (int i = 0; i < rows; ++i)
    a["attempts"].push_back({{"moduleId", kHuge}, {"teil", 1}, {"score", 40 + i % 50}, {"mode", "exam"}});
  return a;
}

nlohmann::json hugeSessions() {
  auto list = nlohmann::json::array();
  for (int i = 0; i < 175; ++i)
    list.push_back({{"sessionId", "huge-" + std::to_string(i)},
                    {"name", kHuge},
                    {"level", "B1"},
                    {"status", "OPEN"},
                    {"opensAt", "2026-01-10T09:00:00.000Z"},
                    {"closesAt", "2030-01-10T12:00:00.000Z"}});
  return list;
}

nlohmann::json hugeNotifications() {
  auto list = nlohmann::json::array();
  for (int i = 0; i < 175; ++i)
    list.push_back({{"id", "huge-note-" + std::to_string(i)},
                    {"kind", "EXAM_PUBLISHED"},
                    {"payload", {{"name", kHuge}, {"sessionId", "huge-" + std::to_string(i)}}},
                    {"readAt", nullptr},
                    {"createdAt", "2026-12-15T09:00:00.000Z"}});
  return {{"notifications", list}, {"unread", 175}};
}

double mib(long bytes) { return bytes / (1024.0 * 1024.0); }

struct Sample {
  AppMemory before, peak, after;
  double paintMs = -1;
};

// Polls until `shown`, keeping the highest heap and resident set seen on the way.
bool watchUntil(RealApp& app, const std::function<bool(const AppState&)>& shown, AppMemory& peak,
                std::chrono::milliseconds limit = 30s) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    auto m = app.memory();
    peak.heapInUse = std::max(peak.heapInUse, m.heapInUse);
    peak.rssKb = std::max(peak.rssKb, m.rssKb);
    if (shown(app.state())) {
      m = app.memory();
      peak.heapInUse = std::max(peak.heapInUse, m.heapInUse);
      peak.rssKb = std::max(peak.rssKb, m.rssKb);
      return true;
    }
  }
  return false;
}

// After leaving: the loop still, then a second more for late frees.
AppMemory settled(RealApp& app) {
  app.waitStill();
  std::this_thread::sleep_for(1s);
  app.waitStill();
  return app.memory();
}

bool shownId(const AppState& s, const std::string& id) {
  if (s.find(id)) return true;
  for (const auto& t : s.texts)
    if (t.id == id && !t.visible.empty()) return true;
  return false;
}

// A session card's name from the huge answer (its first characters).
bool showsHugeName(const AppState& s) {
  for (const auto& t : s.texts)
    if (t.text.rfind("WWWWWWWWWW", 0) == 0 && !t.visible.empty()) return true;
  return false;
}

void report(const char* name, std::vector<Sample> v) {
  if (v.empty()) {
    std::printf("%-14s no sample\n", name);
    return;
  }
  auto median = [&](auto get) {
    std::vector<double> xs;
    for (const auto& s : v) xs.push_back(get(s));
    std::sort(xs.begin(), xs.end());
    return xs[xs.size() / 2];
  };
  std::printf(
      "%-14s heap MiB before %6.1f  peak %6.1f  after %6.1f | RSS MiB before %6.1f  peak %6.1f  after %6.1f"
      " | paint %6.0f ms (n=%zu)\n",
      name, median([](const Sample& s) { return mib(s.before.heapInUse); }),
      median([](const Sample& s) { return mib(s.peak.heapInUse); }),
      median([](const Sample& s) { return mib(s.after.heapInUse); }),
      median([](const Sample& s) { return s.before.rssKb / 1024.0; }),
      median([](const Sample& s) { return s.peak.rssKb / 1024.0; }),
      median([](const Sample& s) { return s.after.rssKb / 1024.0; }), median([](const Sample& s) { return s.paintMs; }),
      v.size());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3, progressRows = 170;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--progress-rows")) progressRows = std::max(0, std::atoi(argv[++i]));
  }

  DevBackend backend;
  std::vector<Sample> dashboard, sessions, notifications;
  for (int r = 0; r < runs; ++r) {
    backend.reset();
    auto app = startApp(backend, Start::signedIn);
    if (!app->waitRoute("/home", 30s)) {
      std::fprintf(stderr, "no dashboard after sign-in\n");
      return 1;
    }
    app->waitStill();

    // The exam-day list with a usual answer first, so that each page has been built once.
    app->click("Prüfungstag");
    app->waitRoute("/exam-day");
    app->waitStill();

    // Dashboard: refreshed with the huge answer.
    backend.post("/__dev/progress", {{"body", hugeProgress(progressRows)}});
    app->click("Startseite");
    app->waitRoute("/home");
    Sample d;
    d.before = settled(*app);
    d.peak = d.before;
    auto t0 = Clock::now();
    app->click("home-refresh");
    const std::string lastRow = "home-attempt-" + std::to_string(std::max(0, progressRows - 1));
    if (watchUntil(
            *app, [&](const AppState& s) { return shownId(s, lastRow); }, d.peak))
      d.paintMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    app->click("Prüfungstag");
    app->waitRoute("/exam-day");
    d.after = settled(*app);
    dashboard.push_back(d);

    // The exam-day list: it shows the device's copy first and brings it up to date behind, so
    // one visit with the huge answer fills the copy; the next one is measured.
    backend.fault({{"path", "/api/exams/sessions"}, {"status", 200}, {"body", hugeSessions()}});
    app->click("Startseite");
    app->waitRoute("/home");
    app->click("Prüfungstag");
    app->waitRoute("/exam-day");
    settled(*app);
    app->click("Startseite");
    app->waitRoute("/home");
    Sample l;
    l.before = settled(*app);
    l.peak = l.before;
    t0 = Clock::now();
    app->click("Prüfungstag");
    if (watchUntil(
            *app, [](const AppState& s) { return showsHugeName(s); }, l.peak))
      l.paintMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    app->click("Startseite");
    app->waitRoute("/home");
    l.after = settled(*app);
    sessions.push_back(l);

    // Notifications: opened from the list with the huge answer.
    backend.fault({{"path", "/api/me/notifications"}, {"status", 200}, {"body", hugeNotifications()}});
    app->click("Prüfungstag");
    app->waitRoute("/exam-day");
    Sample n;
    n.before = settled(*app);
    n.peak = n.before;
    t0 = Clock::now();
    app->click("exam-day-notifications");
    if (watchUntil(
            *app, [](const AppState& s) { return shownId(s, "exam-notification-huge-note-0"); }, n.peak))
      n.paintMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    app->click("Startseite");
    app->waitRoute("/home");
    n.after = settled(*app);
    notifications.push_back(n);
    backend.del("/__dev/faults");
  }
  report("dashboard", dashboard);
  report("exam-day list", sessions);
  report("notifications", notifications);
  return 0;
}
