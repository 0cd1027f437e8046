#pragma once
// Holds back work that has no part in the first frame but would run before it and delay it
// (the first reachability check loads the proxy modules and opens a connection, about 10 ms
// of the main loop), until that frame is on screen.

#include <gtk/gtk.h>
#include <sigc++/connection.h>

#include <chrono>
#include <functional>
#include <vector>

#include "sorvani/async/timer.h"

namespace sorvani::app {

class FirstPaintGate {
 public:
  // Opens in an idle after `widget` is first painted, or after `limit` if it is not painted by
  // then (a window started minimised). Without a widget it is open from the start.
  FirstPaintGate(GtkWidget* widget, std::chrono::milliseconds limit);
  ~FirstPaintGate();
  FirstPaintGate(const FirstPaintGate&) = delete;
  FirstPaintGate& operator=(const FirstPaintGate&) = delete;

  // Runs `fn` once the gate is open: at once if it is.
  void whenOpen(std::function<void()> fn);
  bool isOpen() const { return open_; }

 private:
  static gboolean onDraw(GtkWidget*, cairo_t*, gpointer self);
  void openNow();

  GtkWidget* widget_ = nullptr;
  gulong drawHandler_ = 0;
  sigc::connection afterPaint_;
  async::Timer limit_;
  bool open_ = false;
  std::vector<std::function<void()>> waiting_;
};

}  // namespace sorvani::app
