/*
 * Orders attempt points by time, derives the figures and the chart selection from them, and
 * formats an attempt's time for display. Sorting comes first: the chart selection, the latest
 * score and the delta all go by position and take the end of the list as the newest. Empty input
 * gives an empty result or no value instead of an error.
 */
#include "app/ui/utils/exercise_progress_stats.h"

#include <cmath>

#include "app/models/time/iso8601.h"

#include <glib.h>

namespace sorvani::app {

namespace {
std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\n\r\f\v");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\n\r\f\v");
  return s.substr(b, e - b + 1);
}

// The instant of an ISO-8601 text, as a GDateTime for formatting (null when it does not parse).
GDateTime* parseDateTime(const std::string& raw) {
  auto us = iso8601::parseMicros(raw);
  if (!us) return nullptr;
  // Division truncates towards zero, so times before 1970 can leave a negative rest. For -1
  // microsecond, secs 0 and rest -1 become secs -1 and rest 999999, the same instant.
  std::int64_t secs = *us / 1'000'000, rest = *us % 1'000'000;
  if (rest < 0) {
    rest += 1'000'000;
    secs -= 1;
  }
  GDateTime* whole = g_date_time_new_from_unix_utc(secs);
  if (!whole) return nullptr;
  GDateTime* dt = g_date_time_add(whole, rest);
  g_date_time_unref(whole);
  return dt;
}
}  // namespace

std::optional<long long> ExerciseProgressStats::parseIso8601(const std::string& text) {
  auto us = iso8601::parseMicros(text);
  if (!us) return std::nullopt;
  return static_cast<long long>(*us);
}

// Parses each date once and sorts on the stored keys. A date that does not parse counts as
// undated, and the stable sort keeps points with equal keys in their incoming order.
void ExerciseProgressStats::sortAscending(std::vector<ExerciseProgressPoint>& points) {
  std::vector<std::pair<std::optional<long long>, ExerciseProgressPoint>> keyed;
  keyed.reserve(points.size());
  // std::move(p) is only a cast, so the date is still readable when the key is computed; the point
  // moves when the pair is built.
  for (auto& p : points) keyed.emplace_back(p.date ? parseIso8601(*p.date) : std::nullopt, std::move(p));
  // Undated points compare equal to each other and sort before dated ones.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first && b.first) return *a.first < *b.first;
    if (!a.first && b.first) return true;
    return false;
  });
  points.clear();
  for (auto& [k, p] : keyed) points.push_back(std::move(p));
}

std::vector<ExerciseProgressPoint> ExerciseProgressStats::chartPoints(
    const std::vector<ExerciseProgressPoint>& points) {
  if (points.size() <= 10) return points;
  // With 12 points this keeps indexes 2 to 11.
  return {points.end() - 10, points.end()};
}

std::optional<int> ExerciseProgressStats::best(const std::vector<int>& scores) {
  if (scores.empty()) return std::nullopt;
  return *std::max_element(scores.begin(), scores.end());
}

std::optional<int> ExerciseProgressStats::latest(const std::vector<int>& scores) {
  if (scores.empty()) return std::nullopt;
  return scores.back();
}

// The last score minus the one before: 60 then 75 gives 15, and a drop gives a negative number.
// Fewer than two scores have no delta.
std::optional<int> ExerciseProgressStats::delta(const std::vector<int>& scores) {
  if (scores.size() < 2) return std::nullopt;
  return scores[scores.size() - 1] - scores[scores.size() - 2];
}

std::vector<int> ExerciseProgressStats::scoresOf(const std::vector<ExerciseProgressPoint>& points) {
  std::vector<int> out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back(p.score);
  return out;
}

// Maps a horizontal position to the nearest of `count` evenly spaced points, the first at 0 and
// the last at `width`. With 5 points over 200 the step is 50, so x 130 gives 2.6 and index 3,
// while x 260 gives 5 and is clamped to 4. The clamp comes before the cast, so a far-off x cannot
// overflow the int.
int ExerciseProgressStats::nearestIndex(int count, double x, double width) {
  if (count <= 1 || width <= 0) return 0;
  double step = width / (count - 1);
  double idx = std::round(x / step);  // halves away from zero
  if (!std::isfinite(idx)) return 0;
  return static_cast<int>(std::clamp(idx, 0.0, static_cast<double>(count - 1)));
}

std::string ExerciseProgressStats::formatWhen(const std::optional<std::string>& date,
                                              const std::optional<std::string>& label, const std::string& fallback) {
  if (date && !date->empty()) {
    // A date that does not parse is not lost: it falls through to the label, and without a usable
    // label its trimmed text is shown as it came.
    if (GDateTime* dt = parseDateTime(*date)) {
      GDateTime* local = g_date_time_to_local(dt);
      gchar* s = g_date_time_format(local, "%d/%m/%Y \u00B7 %H:%M");
      std::string out = s ? s : "";
      g_free(s);
      g_date_time_unref(local);
      g_date_time_unref(dt);
      if (!out.empty()) return out;
    }
  }
  if (label) {
    auto t = trim(*label);
    if (!t.empty()) return t;
  }
  if (date) {
    auto t = trim(*date);
    if (!t.empty()) return t;
  }
  return fallback;
}

}  // namespace sorvani::app
