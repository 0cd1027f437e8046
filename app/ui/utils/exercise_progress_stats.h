#pragma once
// Turns a part's attempt history into what the progress views draw, and formats an
// attempt's time for the attempt lists. Pure functions, no state.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace sorvani::app {

struct ExerciseProgressPoint {
  int score = 0;  // clamped to 0..100
  std::optional<std::string> date;
  std::optional<std::string> dateLabel;
  bool operator==(const ExerciseProgressPoint&) const = default;
};

class ExerciseProgressStats {
 public:
  // Undated points first, then dated ones oldest first.
  template <class Attempt>
  static std::vector<ExerciseProgressPoint> pointsAscending(const std::vector<Attempt>& attempts) {
    std::vector<ExerciseProgressPoint> points;
    points.reserve(attempts.size());
    for (const auto& a : attempts) {
      ExerciseProgressPoint p;
      p.score = static_cast<int>(std::clamp<long long>(static_cast<long long>(a.score), 0, 100));
      p.date = a.date;
      p.dateLabel = a.dateLabel;
      points.push_back(std::move(p));
    }
    sortAscending(points);
    return points;
  }
  static void sortAscending(std::vector<ExerciseProgressPoint>& points);

  // The last 10 points (all of them when there are 10 or fewer).
  static std::vector<ExerciseProgressPoint> chartPoints(const std::vector<ExerciseProgressPoint>& points);
  static std::optional<int> best(const std::vector<int>& scores);
  static std::optional<int> latest(const std::vector<int>& scores);
  static std::optional<int> delta(const std::vector<int>& scores);
  static std::vector<int> scoresOf(const std::vector<ExerciseProgressPoint>& points);
  static int nearestIndex(int count, double x, double width);
  // "dd/MM/yyyy · HH:mm" in local time for an ISO-8601 date; else the label, the raw date
  // text, or the fallback.
  static std::string formatWhen(const std::optional<std::string>& date, const std::optional<std::string>& label,
                                const std::string& fallback);
  // Microseconds since the epoch of an ISO-8601 date-time (a date alone is local midnight).
  static std::optional<long long> parseIso8601(const std::string& text);
};

}  // namespace sorvani::app
