/*
 * Shows a picture from an asset or the network, with a spinner while loading and a fallback
 * picture or icon on failure. The constructor settles an asset at once and starts a coroutine for
 * a network source. Either way the outcome lands in state_ and pix_, which on_draw() reads to
 * choose between picture, spinner and icon.
 */
#include "app/ui/widgets/zr_app_image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/ui/widgets/ascii_trim.h"
#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/network_pixbuf.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// The app:: qualifier is needed: without it the name would find this method and recurse.
bool ZrAppImage::isNetworkPath(const std::string& source) { return app::isNetworkPath(source); }

ZrAppImage::ZrAppImage(ZrAppImageProps props) : props_(std::move(props)) {
  set_name("zr-app-image");
  zrRedrawOnStyle(*this);
  std::string source = asciiTrimmed(props_.source);
  if (source.empty()) {
    fail();
  } else if (isNetworkPath(source)) {
    state_ = State::loading;
    startSpinner();
    async::spawn(loadNetwork(this, liveness_.token(), source), "network picture");
  } else if ((pix_ = zrAssetPixbuf(source))) {
    state_ = State::loaded;  // an asset that is there shows at once
  } else {
    fail();
  }
}

ZrAppImage::~ZrAppImage() {
  // A waiting load must see a dead token, and the tick callback holds a raw pointer to this
  // object, so both are ended here.
  liveness_.kill();
  stopSpinner();
}

async::Task<void> ZrAppImage::loadNetwork(ZrAppImage* self, async::LivenessToken alive, std::string url) {
  Glib::RefPtr<Gdk::Pixbuf> pix;
  bool ok = true;
  try {
    pix = co_await loadNetworkPixbuf(url);
  } catch (...) {
    ok = false;
  }
  // Nothing of self may be used before this test, as the widget can be destroyed during the wait.
  if (!alive) co_return;
  self->stopSpinner();
  if (ok && pix) {
    self->pix_ = pix;
    self->state_ = State::loaded;
    self->queue_draw();
  } else {
    self->fail();
  }
}

void ZrAppImage::fail() {
  stopSpinner();
  // A fallback asset that can't be loaded is treated like none: the state becomes failed and the
  // placeholder icon is drawn.
  if (props_.errorFallbackAsset) {
    if (auto pix = zrAssetPixbuf(*props_.errorFallbackAsset)) {
      pix_ = pix;
      state_ = State::fallback;
      queue_draw();
      return;
    }
  }
  pix_.reset();
  state_ = State::failed;
  queue_draw();
}

void ZrAppImage::startSpinner() {
  // An id of 0 means no callback is installed, so a second call can't add another.
  if (spinnerTick_) return;
  spinnerTick_ = gtk_widget_add_tick_callback(
      GTK_WIDGET(gobj()),
      [](GtkWidget* w, GdkFrameClock* clock, gpointer data) -> gboolean {
        auto* self = static_cast<ZrAppImage*>(data);
        // The frame time is in microseconds, which makes one turn per second: 250000 gives a
        // quarter turn. Taking the angle from the clock keeps the speed independent of the frame
        // rate.
        self->spinnerAngle_ = std::fmod(gdk_frame_clock_get_frame_time(clock) / 1e6 * 2 * M_PI, 2 * M_PI);
        gtk_widget_queue_draw(w);
        return G_SOURCE_CONTINUE;
      },
      this, nullptr);
}

void ZrAppImage::stopSpinner() {
  if (spinnerTick_) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), spinnerTick_);
  // Clearing the id makes repeated calls harmless; fail() and the destructor may both come here
  // after a load has ended.
  spinnerTick_ = 0;
}

bool ZrAppImage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = get_allocated_width(), h = get_allocated_height();
  auto s = zrColorsOf(*this);
  cr->save();
  if (props_.radius > 0) {
    // Capped at half the shorter side so the corner arcs can't overlap: a radius of 30 on a 40 by
    // 100 picture becomes 20.
    double r = std::min(props_.radius, std::min(w, h) / 2);
    cr->begin_new_sub_path();
    cr->arc(w - r, r, r, -M_PI / 2, 0);
    if (props_.roundBottom) {
      cr->arc(w - r, h - r, r, 0, M_PI / 2);
      cr->arc(r, h - r, r, M_PI / 2, M_PI);
    } else {
      // Square lower corners, for a picture that is rounded at the top alone.
      cr->line_to(w, h);
      cr->line_to(0, h);
    }
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->clip();
  }
  if ((state_ == State::loaded || state_ == State::fallback) && pix_) {
    zrPaintPixbuf(cr, pix_, 0, 0, w, h, props_.cover);
  } else {
    zrSetSource(cr, props_.placeholderBackground.value_or(s.surfaceContainerHighest));
    cr->paint();
    if (state_ == State::loading) {
      // 20 x 20 circular indicator, stroke 2, muted.
      zrSetSource(cr, s.onSurfaceVariant);
      cr->set_line_width(2);
      cr->set_line_cap(Cairo::LINE_CAP_ROUND);
      // Radius 9 plus half the stroke reaches 10, hence the 20 pixel size; the arc covers three
      // quarters of the circle.
      cr->arc(w / 2, h / 2, 9, spinnerAngle_, spinnerAngle_ + 1.5 * M_PI);
      cr->stroke();
    } else {
      zrPaintIcon(cr, props_.placeholderIcon, props_.placeholderIconSize,
                  props_.placeholderIconColor.value_or(s.onSurfaceVariant), w / 2, h / 2);
    }
  }
  cr->restore();
  return true;
}

}  // namespace sorvani::app
