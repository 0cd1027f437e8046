#include "app/foundation/utils/first_paint_gate.h"

#include <glibmm/main.h>

#include <utility>

namespace sorvani::app {

FirstPaintGate::FirstPaintGate(GtkWidget* widget, std::chrono::milliseconds limit) {
  if (!widget) {
    open_ = true;
    return;
  }
  widget_ = GTK_WIDGET(g_object_ref(widget));
  // After the widget's own drawing: the idle then runs once the frame is finished.
  drawHandler_ = g_signal_connect_after(widget_, "draw", G_CALLBACK(&FirstPaintGate::onDraw), this);
  limit_.once(limit, [this] { openNow(); });
}

FirstPaintGate::~FirstPaintGate() {
  afterPaint_.disconnect();
  if (widget_) {
    if (drawHandler_) g_signal_handler_disconnect(widget_, drawHandler_);
    g_object_unref(widget_);
  }
}

gboolean FirstPaintGate::onDraw(GtkWidget*, cairo_t*, gpointer self) {
  auto* gate = static_cast<FirstPaintGate*>(self);
  if (!gate->open_ && !gate->afterPaint_.connected())
    gate->afterPaint_ = Glib::signal_idle().connect([gate] {
      gate->openNow();
      return false;
    });
  return FALSE;
}

void FirstPaintGate::openNow() {
  if (open_) return;
  open_ = true;
  if (drawHandler_) g_signal_handler_disconnect(widget_, std::exchange(drawHandler_, 0));
  afterPaint_.disconnect();
  limit_.cancel();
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
