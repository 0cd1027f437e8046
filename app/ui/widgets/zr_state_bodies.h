#pragma once
// Page bodies for lists: empty or failed (with retry), the choice between loading, error,
// empty and data, and the large count-down ring before an exercise.

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

enum class EmptyStateReason { noData, noConnection, loadFailed };

class ZrEmptyStateBody : public Gtk::Box {
 public:
  explicit ZrEmptyStateBody(EmptyStateReason reason, std::function<void()> onRetry = {});
  EmptyStateReason reason() const { return reason_; }
  Gtk::Widget* retryButton() { return retry_; }

 private:
  EmptyStateReason reason_;
  Gtk::Widget* retry_ = nullptr;
};

// Picks the body for an asynchronously loaded list. Builders return managed widgets.
template <class T>
struct ZrAsyncStateBuilders {
  std::function<void()> onRetry;
  std::function<Gtk::Widget*()> loading;
  std::function<Gtk::Widget*(std::function<void()> onRetry)> empty;
  std::function<Gtk::Widget*(std::exception_ptr error, std::function<void()> onRetry)> error;
  std::function<Gtk::Widget*(const std::vector<T>& items)> data;
};

template <class T>
Gtk::Widget* buildZrAsyncStateBody(const container::AsyncValue<std::vector<T>>& value,
                                   const ZrAsyncStateBuilders<T>& b) {
  return value.when(
      [&](const std::vector<T>& items) -> Gtk::Widget* {
        if (items.empty()) return b.empty(b.onRetry);
        return b.data(items);
      },
      [&]() -> Gtk::Widget* { return b.loading(); },
      [&](std::exception_ptr e) -> Gtk::Widget* { return b.error(e, b.onRetry); });
}

// A holder that swaps its body whenever it is given a new value.
template <class T>
class ZrAsyncStateBody : public Gtk::Bin {
 public:
  explicit ZrAsyncStateBody(ZrAsyncStateBuilders<T> builders) : builders_(std::move(builders)) {}
  void setValue(const container::AsyncValue<std::vector<T>>& value) {
    if (auto* old = get_child()) {
      remove();
      delete old;
    }
    if (auto* w = buildZrAsyncStateBody(value, builders_)) {
      add(*w);
      w->show();
    }
  }

 private:
  ZrAsyncStateBuilders<T> builders_;
};

// Fraction of the ring: seconds / total, clamped to 0..1.
double countdownFraction(int seconds, int totalSeconds);

class ZrNumericCountdownDisplay : public Gtk::DrawingArea {
 public:
  explicit ZrNumericCountdownDisplay(int seconds, int totalSeconds = 3, double diameter = 160, double strokeWidth = 6);
  void setSeconds(int seconds);
  int seconds() const { return seconds_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  int seconds_, total_;
  double diameter_, stroke_;
};

}  // namespace sorvani::app
