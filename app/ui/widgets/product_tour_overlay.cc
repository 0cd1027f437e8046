/*
 * Runs a sequence of tour steps over a window, finding each step's widget by a mark stored as
 * GObject data. start() and completeCurrent() lead to showCurrent(), which builds the tooltip and
 * calls track(); track() finds the target and stores its rectangle in rect_. That rectangle drives
 * the cut-out in draw(), the tooltip position in place() and the hit test for clicks. While a
 * sequence runs, the frame clock calls track() again after each paint, so the rectangle follows
 * the widget. target_ is registered as a GObject weak pointer, so the registration must be removed
 * before the pointer is changed or the overlay dies.
 */
#include "app/ui/widgets/product_tour_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/widgets/product_tour_styles.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

constexpr int kMargin = 16;
constexpr int kGap = 12;
constexpr int kMaxTooltipWidth = 320;
constexpr double kCutoutPad = 6;

// Each key gets its own data name, which lets one widget carry several marks without one
// overwriting another.
std::string markOf(const std::string& key) { return "sorvani-tour-target:" + key; }
const char* kFabMark = "sorvani-tour-fab";

struct FindState {
  const char* mark;
  GtkWidget* found;
};

// Depth-first search in which a parent is tested before its children. gtk_container_forall cannot
// be stopped early, so the check of found turns the remaining calls into no-ops. An unmapped
// widget ends the descent, which keeps targets on hidden pages from being picked.
void findIn(GtkWidget* w, gpointer data) {
  auto* s = static_cast<FindState*>(data);
  if (s->found || !gtk_widget_get_mapped(w)) return;
  if (g_object_get_data(G_OBJECT(w), s->mark)) {
    s->found = w;
    return;
  }
  if (GTK_IS_CONTAINER(w)) gtk_container_forall(GTK_CONTAINER(w), findIn, data);
}

Gtk::ScrolledWindow* scrollerOf(Gtk::Widget& w) {
  for (auto* p = w.get_parent(); p; p = p->get_parent()) {
    if (auto* sw = dynamic_cast<Gtk::ScrolledWindow*>(p)) return sw;
  }
  return nullptr;
}

}  // namespace

Gtk::Widget& productTourShowcaseTarget(Gtk::Widget& widget, const std::string& key) {
  // Only the presence of the data is tested later, so any non-null value would do. GLib interns
  // the name, so the temporary string may go at the end of the statement.
  g_object_set_data(G_OBJECT(widget.gobj()), markOf(key).c_str(), GINT_TO_POINTER(1));
  return widget;
}

Gtk::Widget& productTourFabShowcaseTarget(Gtk::Widget& widget, const std::string& key) {
  // This second mark does not depend on the key. It is what track(), place() and
  // onPressableTarget() look at to treat the target as a check button.
  g_object_set_data(G_OBJECT(widget.gobj()), kFabMark, GINT_TO_POINTER(1));
  return productTourShowcaseTarget(widget, key);
}

namespace {
// Intro, type and config keys of a toured module.
std::optional<std::array<const char*, 3>> moduleTourKeys(const std::optional<std::string>& moduleKey) {
  namespace k = product_tour_keys;
  // The order of the three keys is a contract with the two mark functions below: entries 0 and 1
  // go on the part list, entry 2 on the configuration. A missing or unknown module gives nullopt,
  // and they then mark nothing.
  if (!moduleKey) return std::nullopt;
  if (*moduleKey == "horen") return std::array{k::horenIntro, k::horenType, k::horenConfig};
  if (*moduleKey == "lesen") return std::array{k::lesenIntro, k::lesenType, k::lesenConfig};
  if (*moduleKey == "schreiben") return std::array{k::schreibenIntro, k::schreibenType, k::schreibenConfig};
  if (*moduleKey == "sprachbausteine") {
    return std::array{k::sprachbausteineIntro, k::sprachbausteineType, k::sprachbausteineConfig};
  }
  return std::nullopt;
}
}  // namespace

void markModuleHubTourTargets(Gtk::Widget& list, const std::optional<std::string>& moduleKey) {
  if (auto keys = moduleTourKeys(moduleKey)) {
    // Both keys go on the same widget, so the intro step and the type step highlight the same
    // list.
    productTourShowcaseTarget(list, (*keys)[0]);
    productTourShowcaseTarget(list, (*keys)[1]);
  }
}

void markModuleConfigTourTarget(Gtk::Widget& content, const std::optional<std::string>& moduleKey) {
  if (auto keys = moduleTourKeys(moduleKey)) productTourShowcaseTarget(content, (*keys)[2]);
}

bool isProductTourTarget(Gtk::Widget& widget, const std::string& key) {
  return g_object_get_data(G_OBJECT(widget.gobj()), markOf(key).c_str()) != nullptr;
}

Gtk::Widget* findProductTourTarget(Gtk::Widget& root, const std::string& key) {
  // FindState keeps a bare pointer into this string, so it has to live until the search is over.
  const std::string mark = markOf(key);
  FindState s{mark.c_str(), nullptr};
  findIn(root.gobj(), &s);
  return s.found ? Glib::wrap(s.found) : nullptr;
}

int productTourStepIndexOfKey(const std::string& key) {
  for (int i = 0; i < kProductTourStepCount; ++i) {
    if (productTourKeyOf(i) == key) return i;
  }
  return -1;
}

// For example, with a last press at 4294967290, a press at 10 and an interval of 400, the
// difference is 16 and the press is refused. A difference of exactly 400 is refused too.
bool productTourAcceptsPress(std::optional<std::uint32_t> lastAccepted, std::uint32_t now,
                             std::uint32_t doubleClickMs) {
  if (!lastAccepted) return true;
  // Event times are X server milliseconds and wrap; a difference in unsigned arithmetic
  // stays right across the wrap.
  return static_cast<std::uint32_t>(now - *lastAccepted) > doubleClickMs;
}

// For example, a window of 800 by 600, a target at (100, 100) sized 200 by 50 and a wanted height
// of 150 give a 320 wide panel at x = 200 - 160 = 40 and y = 100 + 50 + 12 = 162. Preferring above
// changes nothing there, because 100 - 12 - 150 = -62 lies over the top margin.
ProductTourRect productTourTooltipRect(int W, int H, std::optional<ProductTourRect> target, int tooltipHeight,
                                       int leastHeight, bool preferAbove) {
  ProductTourRect r;
  r.width = std::max(0, std::min(kMaxTooltipWidth, W - 2 * kMargin));
  // At most half the window, but never less than the panel needs: a very low window lets it
  // reach past half.
  r.height = std::max({0, std::min(tooltipHeight, H / 2), leastHeight});
  if (!target) {
    r.x = (W - r.width) / 2;
    r.y = (H - r.height) / 2;
    return r;
  }
  const auto& t = *target;
  const int cx = t.x + t.width / 2;
  // std::clamp needs its lower bound to be no greater than its upper one. In a window 20 wide the
  // panel width is 0 and the right limit would be 4, below the margin of 16, so the inner max
  // raises it.
  r.x = std::clamp(cx - r.width / 2, kMargin, std::max(kMargin, W - r.width - kMargin));
  const int below = t.y + t.height + kGap;
  const int above = t.y - kGap - r.height;
  const bool fitsBelow = below + r.height <= H - kMargin;
  const bool fitsAbove = above >= kMargin;
  if (preferAbove && fitsAbove) {
    r.y = above;
  } else if (fitsBelow) {
    r.y = below;
  } else if (fitsAbove) {
    r.y = above;
  } else {
    // The target fills the window: the tooltip sits over its lower part.
    r.y = std::max(kMargin, H - r.height - kMargin);
  }
  // A target outside the window (scrolled away, or not yet scrolled to) still leaves the panel
  // and its buttons inside it.
  r.y = std::clamp(r.y, kMargin, std::max(kMargin, H - r.height - kMargin));
  return r;
}

// ---- Overlay ----

GuidedOverlay::GuidedOverlay(Gtk::Overlay& host) : host_(host) {
  ensureProductTourStyles();
  dim_.set_name("tour-dim");
  dim_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK);
  dim_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return draw(cr); });
  // The page under the dim takes no clicks while a step is shown, but for a check button
  // that is the step's target: its tooltip asks the learner to press it. The wheel scrolls
  // the target's own scroller so the learner can still read it.
  dim_.signal_button_press_event().connect([this](GdkEventButton* ev) {
    // GTK reports the second press of a double click once more as GDK_2BUTTON_PRESS. That event
    // clears the flag again, so the release that follows does not activate the button a second
    // time.
    pressOnButton_ = ev->button == 1 && ev->type == GDK_BUTTON_PRESS && onPressableTarget(ev->x, ev->y);
    return true;
  });
  dim_.signal_button_release_event().connect([this](GdkEventButton* ev) {
    // Press and release must both land on the target, so dragging off it before letting go cancels
    // the click, as on an ordinary button.
    const bool click = pressOnButton_ && ev->button == 1 && onPressableTarget(ev->x, ev->y);
    pressOnButton_ = false;
    if (click) {
      if (auto* button = dynamic_cast<Gtk::Button*>(target_)) button->activate();
    }
    return true;
  });
  dim_.signal_scroll_event().connect([this](GdkEventScroll* ev) { return onScroll(ev); });
  // Keeps a show_all() on the host or its window from revealing the dim while no step is shown.
  // The tooltip holder gets the same setting.
  dim_.set_no_show_all(true);
  host_.add_overlay(dim_);
  tooltipHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  tooltipHolder_->set_name("tour-tooltip-holder");
  tooltipHolder_->set_no_show_all(true);
  host_.add_overlay(*tooltipHolder_);
  // Connected to run before GtkOverlay's default handler, so that returning true from place()
  // settles the position first.
  place_ = host_.signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& r) { return place(child, r); }, false);
  // The frame clock is the toplevel's and comes and goes with the window.
  realize_ = host_.signal_realize().connect([this] { followFrames(activeKey().has_value()); });
  // Runs before the default unrealize handler, so the clock is let go while the host is still
  // realized. The realize handler above runs after its default one for the matching reason.
  unrealize_ = host_.signal_unrealize().connect([this] { followFrames(false); }, false);
}

GuidedOverlay::~GuidedOverlay() {
  place_.disconnect();
  realize_.disconnect();
  unrealize_.disconnect();
  reap_.disconnect();
  followFrames(false);
  // Without this GObject would write null into the freed overlay when the target widget is
  // destroyed later.
  if (target_) g_object_remove_weak_pointer(G_OBJECT(target_->gobj()), reinterpret_cast<gpointer*>(&target_));
}

void GuidedOverlay::start(std::vector<std::string> keys) {
  // Any running sequence is dropped first without a callback, so an empty list simply leaves the
  // overlay idle.
  stop();
  if (keys.empty()) return;
  keys_ = std::move(keys);
  index_ = 0;
  showCurrent();
  followFrames(true);
}

std::optional<std::string> GuidedOverlay::activeKey() const {
  if (index_ < 0 || index_ >= static_cast<int>(keys_.size())) return std::nullopt;
  return keys_[static_cast<std::size_t>(index_)];
}

// lastPress_ is kept across steps on purpose of the check: the second click of a double click
// lands on the next step's tooltip, which has to refuse it. A refused press does not move
// lastPress_, so it does not lengthen the wait.
bool GuidedOverlay::acceptPress() {
  const std::uint32_t now = gtk_get_current_event_time();
  int doubleClick = 400;
  if (auto settings = Gtk::Settings::get_default()) {
    doubleClick = settings->property_gtk_double_click_time().get_value();
  }
  if (!productTourAcceptsPress(lastPress_, now, static_cast<std::uint32_t>(std::max(0, doubleClick)))) return false;
  lastPress_ = now;
  return true;
}

void GuidedOverlay::completeCurrent() {
  auto key = activeKey();
  if (!key) return;
  const int completed = index_;
  const auto sequence = keys_;
  // The index moves on before the callback runs, so activeKey() already gives the next key there,
  // or none after the last. A restart inside the callback sets the index to 0, which can never
  // equal completed + 1, so it is noticed even when the keys are the same.
  ++index_;
  clearTooltip();
  if (callbacks_.onComplete) callbacks_.onComplete(completed, *key);
  // The callback may have ended or restarted the sequence.
  if (keys_ != sequence || index_ != completed + 1) return;
  if (index_ >= static_cast<int>(keys_.size())) {
    stop();
    return;
  }
  showCurrent();
}

void GuidedOverlay::dismiss() {
  if (!activeKey()) return;
  // Stopping first means the callback finds no active key and may start a new sequence without it
  // being torn down afterwards.
  stop();
  if (callbacks_.onDismiss) callbacks_.onDismiss();
}

void GuidedOverlay::stop() {
  keys_.clear();
  index_ = -1;
  followFrames(false);
  clearTooltip();
  if (target_) g_object_remove_weak_pointer(G_OBJECT(target_->gobj()), reinterpret_cast<gpointer*>(&target_));
  target_ = nullptr;
  rect_.reset();
  dim_.hide();
}

void GuidedOverlay::clearTooltip() {
  if (tooltip_) {
    tooltipHolder_->remove(*tooltip_);
    // The tooltip is taken off the screen at once but kept alive, because this may be running
    // inside one of its own button handlers. One pending idle call clears all tooltips collected
    // by then.
    retired_.push_back(std::move(tooltip_));
    if (!reap_.connected()) {
      reap_ = Glib::signal_idle().connect([this] {
        retired_.clear();
        return false;
      });
    }
  }
  tooltipHolder_->hide();
}

void GuidedOverlay::showCurrent() {
  auto key = activeKey();
  if (!key) return;
  if (target_) g_object_remove_weak_pointer(G_OBJECT(target_->gobj()), reinterpret_cast<gpointer*>(&target_));
  target_ = nullptr;
  rect_.reset();
  // Lets track() scroll once for the new step.
  scrolled_ = false;
  const int step = productTourStepIndexOfKey(*key);
  // A key that belongs to no step has index -1, which the max turns into 0 before the tooltip is
  // built.
  tooltip_ = buildProductTourStepTooltip(
      std::max(0, step),
      [this] {
        if (acceptPress()) completeCurrent();
      },
      [this] { dismiss(); });
  tooltipHolder_->pack_start(*tooltip_, Gtk::PACK_SHRINK);
  tooltipHolder_->show();
  dim_.show();
  track();
  // track() asks for a new layout only when the rectangle changed. With no target found it stays
  // empty, yet the new tooltip still has to be placed.
  host_.queue_resize();
  dim_.queue_draw();
}

void GuidedOverlay::track() {
  auto key = activeKey();
  if (!key) return;
  // A target that was unmapped, for example by a page change, is given up and searched for again
  // by key.
  if (!target_ || !target_->get_mapped()) {
    if (target_) g_object_remove_weak_pointer(G_OBJECT(target_->gobj()), reinterpret_cast<gpointer*>(&target_));
    target_ = nullptr;
    // Search the shell only: the dim and the tooltip are the host's other children.
    if (auto* shell = host_.get_child()) target_ = findProductTourTarget(*shell, *key);
    if (target_) {
      g_object_add_weak_pointer(G_OBJECT(target_->gobj()), reinterpret_cast<gpointer*>(&target_));
      // A page that built its content again shows a new target, wherever that lies.
      scrolled_ = false;
    }
  }
  std::optional<ProductTourRect> next;
  // Mapped but not laid out yet (a page built within this frame, later on a busy machine): it
  // has no place to scroll to or point at, and the frame that lays it out comes back here.
  if (target_ && (target_->get_allocated_width() > 1 || target_->get_allocated_height() > 1)) {
    const bool fab = g_object_get_data(G_OBJECT(target_->gobj()), kFabMark) != nullptr;
    // Scrolling happens once per target. Repeating it after each frame would pull the page back
    // whenever the learner scrolls away.
    if (!scrolled_) {
      scrolled_ = true;
      auto* sw = scrollerOf(*target_);
      int x = 0, y = 0;
      bool outside = false;
      if (sw && sw->get_child() && target_->translate_coordinates(*sw->get_child(), 0, 0, x, y)) {
        const double page = sw->get_vadjustment()->get_page_size();
        // A target counts as outside only when no part of it shows; one that is partly visible is
        // left alone. A check button goes to scrollIntoView() regardless, which brings it fully
        // into view.
        outside = y + target_->get_allocated_height() < 0 || y > page;
      }
      if (fab || outside) scrollIntoView(*target_);
    }
    int x = 0, y = 0;
    if (target_->translate_coordinates(host_, 0, 0, x, y)) {
      next = ProductTourRect{x, y, target_->get_allocated_width(), target_->get_allocated_height()};
    }
  }
  // This runs after every paint, so asking for a redraw without a change would cause the next
  // frame and keep the window painting forever.
  if (next != rect_) {
    rect_ = next;
    dim_.queue_draw();
    host_.queue_resize();
  }
}

void GuidedOverlay::followFrames(bool on) {
  // Whatever moves the target (or brings it in) repaints the window; after that frame the
  // cut-out and the tooltip move with it, and a frame is asked for only when they did.
  GdkFrameClock* clock = on && host_.get_realized() ? gtk_widget_get_frame_clock(GTK_WIDGET(host_.gobj())) : nullptr;
  // Asking again for the clock already followed does nothing, so the handler is never connected
  // twice. The reference taken below keeps the old clock valid until its handler is disconnected.
  if (clock == clock_) return;
  if (clock_) {
    g_signal_handler_disconnect(clock_, afterPaint_);
    g_object_unref(clock_);
  }
  clock_ = clock;
  afterPaint_ = 0;
  if (!clock_) return;
  g_object_ref(clock_);
  afterPaint_ =
      g_signal_connect_swapped(clock_, "after-paint", G_CALLBACK(+[](GuidedOverlay* self) { self->track(); }), this);
}

void GuidedOverlay::scrollIntoView(Gtk::Widget& target) {
  auto* sw = scrollerOf(target);
  if (!sw || !sw->get_child()) return;
  int x = 0, y = 0;
  if (!target.translate_coordinates(*sw->get_child(), 0, 0, x, y)) return;
  auto adj = sw->get_vadjustment();
  const double page = adj->get_page_size();
  const int h = target.get_allocated_height();
  double value = adj->get_value();
  // A target above the view, or taller than it, is aligned by its top edge; one below it by its
  // bottom edge. With a page of 400, y = 500 and h = 60 the value grows by 500 + 60 - 400 + 16 =
  // 176, and with y = -30 it shrinks by 46. Both leave a margin of 16 unless the clamp cuts the
  // move short.
  if (y < 0 || h > page) {
    value += y - kMargin;
  } else if (y + h > page) {
    value += y + h - page + kMargin;
  } else {
    return;
  }
  adj->set_value(std::clamp(value, adj->get_lower(), std::max(adj->get_lower(), adj->get_upper() - page)));
}

bool GuidedOverlay::onPressableTarget(double x, double y) const {
  if (!target_ || !rect_ || !g_object_get_data(G_OBJECT(target_->gobj()), kFabMark)) return false;
  auto* button = dynamic_cast<Gtk::Button*>(target_);
  if (!button || !button->is_sensitive() || !button->get_mapped()) return false;
  int hx = 0, hy = 0;
  if (!const_cast<Gtk::DrawingArea&>(dim_).translate_coordinates(host_, static_cast<int>(x), static_cast<int>(y), hx,
                                                                 hy))
    return false;
  // The right and bottom edges are exclusive: x = 100 with a width of 50 accepts 100 to 149. The
  // padding drawn around the cut-out does not take clicks.
  return hx >= rect_->x && hx < rect_->x + rect_->width && hy >= rect_->y && hy < rect_->y + rect_->height;
}

bool GuidedOverlay::onScroll(GdkEventScroll* ev) {
  if (!target_) return true;
  auto* sw = scrollerOf(*target_);
  if (!sw) return true;
  auto adj = sw->get_vadjustment();
  double dy = 0;
  if (ev->direction == GDK_SCROLL_SMOOTH) {
    // Smooth scrolling delivers fractions, so a delta of 0.5 moves 30 pixels where a full wheel
    // step moves 60. Horizontal directions leave dy at 0, and the event is consumed either way.
    dy = ev->delta_y * 60;
  } else if (ev->direction == GDK_SCROLL_UP) {
    dy = -60;
  } else if (ev->direction == GDK_SCROLL_DOWN) {
    dy = 60;
  }
  const double page = adj->get_page_size();
  adj->set_value(
      std::clamp(adj->get_value() + dy, adj->get_lower(), std::max(adj->get_lower(), adj->get_upper() - page)));
  return true;
}

bool GuidedOverlay::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double W = dim_.get_allocated_width(), H = dim_.get_allocated_height();
  const auto scheme = zrColorsOf(dim_);
  // With the even-odd rule the area inside both the window rectangle and the rounded one is
  // crossed twice and stays unpainted, which makes the hole in the dim.
  cairo_set_fill_rule(cr->cobj(), CAIRO_FILL_RULE_EVEN_ODD);
  cr->rectangle(0, 0, W, H);
  auto rounded = [&](double x, double y, double w, double h, double r) {
    // Limits the radius for small targets: one 8 high is padded to 20, so its corners get 10
    // instead of 14.
    r = std::min({r, w / 2, h / 2});
    cr->begin_new_sub_path();
    cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
    cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
  };
  if (rect_) {
    rounded(rect_->x - kCutoutPad, rect_->y - kCutoutPad, rect_->width + 2 * kCutoutPad, rect_->height + 2 * kCutoutPad,
            14);
  }
  zrSetSource(cr, Color::black(), 0.62);
  cr->fill();
  if (rect_) {
    cr->set_line_width(2);
    // fill() consumed the path, so the outline has to be built again for the border.
    rounded(rect_->x - kCutoutPad, rect_->y - kCutoutPad, rect_->width + 2 * kCutoutPad, rect_->height + 2 * kCutoutPad,
            14);
    zrSetSource(cr, scheme.primary);
    cr->stroke();
  }
  return true;
}

bool GuidedOverlay::place(Gtk::Widget* child, Gdk::Rectangle& r) {
  if (child != tooltipHolder_) return false;
  const int W = host_.get_allocated_width(), H = host_.get_allocated_height();
  // Must stay the same formula as the width in productTourTooltipRect(), since the heights
  // measured here hold only for that width.
  const int width = std::max(0, std::min(kMaxTooltipWidth, W - 2 * kMargin));
  int minH = 0, natH = 0;
  tooltipHolder_->get_preferred_height_for_width(width, minH, natH);
  const bool fab = target_ && g_object_get_data(G_OBJECT(target_->gobj()), kFabMark) != nullptr;
  const auto rect = productTourTooltipRect(W, H, rect_, natH, minH, fab);
  r = Gdk::Rectangle(rect.x, rect.y, rect.width, rect.height);
  return true;
}

}  // namespace sorvani::app
