#pragma once
// Average progress of a module over its parts (the attempt stores and the screens use it).

#include <algorithm>
#include <cmath>
#include <vector>

#include "sorvani/async/task.h"

namespace sorvani::app {

// Awaits each item's progress (percent) one after the other, in list order, and returns
// the mean rounded half away from zero, clamped to 0..100; 0 for an empty list.
// `progressOf(item)` returns a Task of a number.
template <class T, class F>
async::Task<int> averageLatestTeilProgress(std::vector<T> items, F progressOf) {
  if (items.empty()) co_return 0;
  double sum = 0;
  for (auto& item : items) sum += static_cast<double>(co_await progressOf(item));
  double mean = sum / static_cast<double>(items.size());
  co_return static_cast<int>(std::clamp(std::round(mean), 0.0, 100.0));
}

}  // namespace sorvani::app
