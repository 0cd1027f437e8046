#pragma once
// The body of a list page that is empty or failed to load, with a retry button.

#include <functional>

#include <gtkmm.h>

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

}  // namespace sorvani::app
