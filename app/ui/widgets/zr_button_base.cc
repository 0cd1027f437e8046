#include "app/ui/widgets/zr_button_base.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// A width box that takes its natural width from the rule and may be narrowed by its parent.
class RuleBox : public Gtk::Bin {
 public:
  std::function<double()> rule;
  bool wrap = true;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    const Gtk::Widget* c = get_child();
    if (c && c->get_visible()) c->get_preferred_width(minimum, natural);
    if (wrap || !rule) return;
    double w = rule();
    if (std::isfinite(w)) natural = std::max(minimum, static_cast<int>(std::lround(w)));
  }
  void on_size_allocate(Gtk::Allocation& a) override {
    set_allocation(a);
    if (auto* c = get_child()) c->size_allocate(a);
  }
};

}  // namespace

double zrButtonBaseWidth(double windowWidth, double narrowShare, std::optional<double> explicitWidth) {
  if (explicitWidth) return *explicitWidth;
  double share = isDesktopWidth(windowWidth) ? 0.2 : narrowShare;
  return std::min(windowWidth * share, 400.0);
}

ZrButtonBase::ZrButtonBase() {
  ensureZrStyles();
  set_has_window(false);
  add(button_);
  button_.set_hexpand(false);
}

void ZrButtonBase::applyColors(std::optional<Color> bg, std::optional<Color> fg, std::optional<Color> border) {
  if (!bg && !fg && !border) return;
  std::string css = "button {";
  if (bg) css += "background-color:" + bg->css() + ";";
  if (fg) css += "color:" + fg->css() + ";";
  if (border) css += "border-color:" + border->css() + ";";
  css += "}";
  colors_ = Gtk::CssProvider::create();
  try {
    colors_->load_from_data(css);
  } catch (const Glib::Error&) {
    return;
  }
  button_.get_style_context()->add_provider(colors_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  fg_ = fg;
}

void ZrButtonBase::paintContent() {
  if (!fg_) return;
  // A widget's own provider reaches only that widget: give every part of the caption one.
  auto css = Gtk::CssProvider::create();
  try {
    css->load_from_data("* { color: " + fg_->css() + "; }");
  } catch (const Glib::Error&) {
    return;
  }
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
    w.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
      for (auto* ch : c->get_children()) walk(*ch);
    }
  };
  if (auto* child = button_.get_child()) walk(*child);
}

void ZrButtonBase::setWidthRule(std::function<double()> rule, bool shrinkWrap, bool infinite) {
  // The width box sits between this control and the button.
  remove();
  auto* box = Gtk::make_managed<RuleBox>();
  box->rule = std::move(rule);
  box->wrap = shrinkWrap || infinite;
  box->add(button_);
  add(*box);
  box->show();
  if (infinite) {
    set_halign(Gtk::ALIGN_FILL);
    set_hexpand(true);
  } else {
    set_halign(Gtk::ALIGN_CENTER);
  }
  // The rule box caches its request: it must be the one told.
  zrOnWindowWidthChanged(*this, [box](double) { box->queue_resize(); });
}

}  // namespace sorvani::app
