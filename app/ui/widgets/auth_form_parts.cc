/*
 * Holds the entrance animation of the account forms and the forms' small widgets.
 * EntranceAnimation waits until its widget is mapped, then calls apply on each frame with a
 * progress that ends at 1. AuthFormEntrance turns that through entranceInterval into a separate
 * eased progress for header, body and actions, and EntranceBin turns its own into an offset and,
 * if asked, a fade. With animations off, the end state is applied at once.
 */
#include "app/ui/widgets/auth_form_parts.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

// No settings object counts as animations off.
bool animationsEnabled() {
  auto settings = Gtk::Settings::get_default();
  if (!settings) return false;
  return settings->property_gtk_enable_animations().get_value();
}

// Fast at first and slow towards the end: 0.5 gives 1 - 0.125 = 0.875.
double entranceEaseOutCubic(double t) {
  t = std::clamp(t, 0.0, 1.0);
  double u = 1 - t;
  return 1 - u * u * u;
}

// Eased progress within one part of the whole run: for 0.2 to 0.68, a t of 0.44 is halfway and
// gives 0.875. The early returns also keep an empty interval from dividing by zero.
double entranceInterval(double t, double begin, double end) {
  if (t <= begin) return 0;
  if (t >= end) return 1;
  return entranceEaseOutCubic((t - begin) / (end - begin));
}

void EntranceBin::setProgress(double p) {
  progress_ = std::clamp(p, 0.0, 1.0);
  if (fade_ == Fade::yes) set_opacity(progress_);
  // The offset is worked out in on_size_allocate, so a new progress shows only after a new
  // allocation.
  queue_resize();
}

void EntranceBin::on_size_allocate(Gtk::Allocation& a) {
  set_allocation(a);
  if (auto* c = get_child(); c && c->get_visible()) {
    Gtk::Allocation inner = a;
    // The child keeps its size and is only moved down: at progress 0.5, fraction 0.05 and height
    // 200 it sits 5 pixels lower, at progress 1 in its place.
    inner.set_y(a.get_y() + static_cast<int>(std::lround((1 - progress_) * slideFraction_ * a.get_height())));
    c->size_allocate(inner);
    // The child is drawn where it is on its way in, also where it passes our edge.
    GdkRectangle own = *a.gobj(), child, both;
    gtk_widget_get_clip(c->gobj(), &child);
    gdk_rectangle_union(&own, &child, &both);
    gtk_widget_set_clip(GTK_WIDGET(gobj()), &both);
  }
}

// Calls apply with 0 before it returns, so whatever apply touches must be constructed earlier. The
// guard's cleanup ends the map handler and the tick callback, since both capture this.
EntranceAnimation::EntranceAnimation(Gtk::Widget& widget, int durationMs, std::function<void(double)> apply)
    : widget_(widget), durationMs_(durationMs), apply_(std::move(apply)), guard_(widget, [this] {
        map_.disconnect();
        if (tick_) widget_.remove_tick_callback(tick_);
        tick_ = 0;
      }) {
  apply_(0);
  if (widget_.get_mapped()) {
    begin();
  } else {
    map_ = widget_.signal_map().connect([this] {
      map_.disconnect();
      begin();
    });
  }
}

EntranceAnimation::~EntranceAnimation() = default;

void EntranceAnimation::finish() {
  if (tick_ && guard_.widgetAlive()) widget_.remove_tick_callback(tick_);
  tick_ = 0;
  finished_ = true;
  apply_(1);
}

// finished_ is cleared first, or begin would return at once. If a tick callback is still running,
// begin adds no second one; the running one sees the negative start_ and counts from its next
// frame.
void EntranceAnimation::restart() {
  finished_ = false;
  start_ = -1;
  apply_(0);
  begin();
}

void EntranceAnimation::begin() {
  if (finished_) return;
  if (!animationsEnabled()) {
    finish();
    return;
  }
  if (tick_ || !guard_.widgetAlive()) return;
  tick_ = widget_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    auto now = clock->get_frame_time();
    if (start_ < 0) start_ = now;
    // Frame times are in microseconds: 260000 into a 520 ms run gives 0.5.
    double t = static_cast<double>(now - start_) / (durationMs_ * 1000.0);
    if (t >= 1) {
      // Returning false removes the callback, so the id is cleared here to keep finish and the
      // guard from removing it again.
      tick_ = 0;
      finished_ = true;
      apply_(1);
      return false;
    }
    apply_(t);
    return true;
  });
}

AuthFormHeader::AuthFormHeader(const std::string& title, const std::optional<std::string>& subtitle, bool wide)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
  title_.set_text(title);
  title_.set_name("auth_form_header_title");
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("auth-form-title");
  pack_start(title_, Gtk::PACK_SHRINK);
  // A missing and an empty subtitle are treated alike: the label stays unpacked and takes no room
  // or spacing.
  if (subtitle && !subtitle->empty()) {
    subtitle_.set_text(*subtitle);
    subtitle_.set_name("auth_form_header_subtitle");
    subtitle_.set_line_wrap(true);
    subtitle_.get_style_context()->add_class("auth-form-subtitle");
    pack_start(subtitle_, Gtk::PACK_SHRINK);
  }
  setWide(wide);
  show_all_children();
}

void AuthFormHeader::setWide(bool wide) {
  for (auto* l : {&title_, &subtitle_}) {
    l->set_xalign(wide ? 0.0f : 0.5f);
    l->set_justify(wide ? Gtk::JUSTIFY_LEFT : Gtk::JUSTIFY_CENTER);
  }
}

AuthFormAccountPrompt::AuthFormAccountPrompt(const std::string& prompt, const std::string& linkName,
                                             const std::string& linkLabel, std::function<void()> action, bool wide)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), link_(linkName, linkLabel, AuthButtonKind::tertiary) {
  prompt_.set_text(prompt);
  prompt_.get_style_context()->add_class("auth-prompt-text");
  prompt_.set_line_wrap(true);
  link_.signal_clicked().connect([action] { action(); });
  prompt_.set_valign(Gtk::ALIGN_CENTER);
  link_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(prompt_, Gtk::PACK_SHRINK);
  pack_start(link_, Gtk::PACK_SHRINK);
  setWide(wide);
  show_all_children();
}

void AuthFormAccountPrompt::setWide(bool wide) { set_halign(wide ? Gtk::ALIGN_START : Gtk::ALIGN_CENTER); }

AuthFormFieldLink::AuthFormFieldLink(const std::string& name, const std::string& label, std::function<void()> action)
    : MaxWidthBin(400), button_(name, label, AuthButtonKind::tertiary) {
  button_.set_halign(Gtk::ALIGN_END);
  button_.signal_clicked().connect([action] { action(); });
  add(button_);
  show_all_children();
}

AuthFormEntrance::AuthFormEntrance(Gtk::Widget& header, Gtk::Widget& body, Gtk::Widget& actions)
    : MaxWidthBin(400), animation_(*this, 520, [this](double t) {
        // Runs first from within animation_'s constructor, so the three bins must be declared
        // before animation_.
        header_.setProgress(entranceInterval(t, 0.0, 0.42));
        body_.setProgress(entranceInterval(t, 0.2, 0.68));
        actions_.setProgress(entranceInterval(t, 0.35, 1.0));
      }) {
  get_style_context()->add_class("auth-form");
  header_.add(header);
  body_.add(body);
  actions_.add(actions);
  column_.pack_start(header_, Gtk::PACK_SHRINK);
  column_.pack_start(body_, Gtk::PACK_SHRINK);
  column_.pack_start(actions_, Gtk::PACK_SHRINK);
  column_.set_valign(Gtk::ALIGN_CENTER);
  add(column_);
  show_all_children();
}

}  // namespace sorvani::app
