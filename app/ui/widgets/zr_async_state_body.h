#pragma once
// The choice between loading, error, empty and data for an asynchronously loaded list.

#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include <gtkmm.h>

#include "sorvani/container/container.h"

namespace sorvani::app {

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

}  // namespace sorvani::app
