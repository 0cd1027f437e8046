/*
 * Holds functions back until a widget has been drawn or a time limit has passed, then runs them in
 * the order they came. The draw handler queues an idle; that idle or the timeout, whichever is
 * first, calls openNow. A gate without a widget is open from the start, and an open gate does not
 * close again.
 */
#include "app/core/utils/first_paint_gate.h"

#include <utility>

namespace sorvani::app {

FirstPaintGate::FirstPaintGate(GtkWidget* widget, std::chrono::milliseconds limit) {
  if (!widget) {
    open_ = true;
    return;
  }
  // The gate's own reference keeps the widget valid for the disconnect in the destructor.
  widget_ = GTK_WIDGET(g_object_ref(widget));
  // After the widget's own drawing: the idle then runs once the frame is finished.
  drawHandler_ = g_signal_connect_after(widget_, "draw", G_CALLBACK(&FirstPaintGate::onDraw), this);
  limit_ = g_timeout_add(
      static_cast<guint>(limit.count()),
      [](gpointer self) -> gboolean {
        auto* gate = static_cast<FirstPaintGate*>(self);
        // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first and openNow does
        // not remove it as well.
        gate->limit_ = 0;
        gate->openNow();
        return G_SOURCE_REMOVE;
      },
      this);
}

FirstPaintGate::~FirstPaintGate() {
  // The callbacks hold a bare pointer to the gate, so they must be gone before it is. Functions
  // still waiting are dropped without being run.
  if (idle_) g_source_remove(idle_);
  if (limit_) g_source_remove(limit_);
  if (widget_) {
    if (drawHandler_) g_signal_handler_disconnect(widget_, drawHandler_);
    g_object_unref(widget_);
  }
}

gboolean FirstPaintGate::onDraw(GtkWidget*, cairo_t*, gpointer self) {
  auto* gate = static_cast<FirstPaintGate*>(self);
  // Further draws before the idle runs do not queue a second one.
  if (!gate->idle_ && !gate->open_) {
    gate->idle_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* g = static_cast<FirstPaintGate*>(data);
          g->idle_ = 0;
          g->openNow();
          return G_SOURCE_REMOVE;
        },
        gate);
  }
  return FALSE;
}

void FirstPaintGate::openNow() {
  if (open_) return;
  // Set before the functions run, so a whenOpen call made inside one of them runs its function at
  // once.
  open_ = true;
  if (drawHandler_) g_signal_handler_disconnect(widget_, std::exchange(drawHandler_, 0));
  if (idle_) g_source_remove(std::exchange(idle_, 0));
  if (limit_) g_source_remove(std::exchange(limit_, 0));
  // A waiting function may queue another: run them in order until none is left.
  while (!waiting_.empty()) {
    auto waiting = std::exchange(waiting_, {});
    for (auto& fn : waiting) fn();
  }
}

void FirstPaintGate::whenOpen(std::function<void()> fn) {
  if (open_) {
    fn();
    return;
  }
  waiting_.push_back(std::move(fn));
}

}  // namespace sorvani::app
