/*
 * Builds the three button weights around one Gtk::Button held by the base class. Each constructor
 * applies the given colours, places the button inside a width box, adds the caption and then calls
 * paintContent(), which needs both the finished caption and the colour kept by applyColors().
 * Rule-based widths are not stored as numbers: the box asks the rule again when its width is
 * measured. Only the primary button has setters; they edit its props and then refresh the button
 * from them.
 */
#include "app/ui/widgets/zr_buttons.h"

#include <cmath>
#include <limits>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {
// An explicit width skips both the share and the cap, so 600 stays 600 and infinity stays
// infinite. Otherwise a desktop window of 1500 gives 300, and one of 2500 gives 500, cut to 400. A
// non-desktop window of 400 gives 360 with the share 0.9 and 280 with 0.7.
double baseWidth(double windowWidth, double narrowShare, std::optional<double> explicitWidth) {
  if (explicitWidth) return *explicitWidth;
  double share = isDesktopWidth(windowWidth) ? 0.2 : narrowShare;
  return std::min(windowWidth * share, 400.0);
}

// A width box that takes its natural width from the rule and may be narrowed by its parent.
class RuleBox : public Gtk::Bin {
 public:
  std::function<double()> rule;
  // When true the rule is ignored and the child's own widths are reported. setWidthRule() also
  // sets it for infinite widths, where the parent's allocation decides.
  bool wrap = true;

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = natural = 0;
    const Gtk::Widget* c = get_child();
    if (c && c->get_visible()) c->get_preferred_width(minimum, natural);
    if (wrap || !rule) return;
    // Only the natural width follows the rule; the minimum stays the child's, so a tight parent
    // can still squeeze the box. With a child minimum of 120, a rule of 256.4 gives 256 and a rule
    // of 80 gives 120. The finite check matters because lround() has no usable result for infinity
    // or NaN.
    double w = rule();
    if (std::isfinite(w)) natural = std::max(minimum, static_cast<int>(std::lround(w)));
  }
  // The child receives the whole allocation, so the button is as wide as the box and not just as
  // wide as its caption.
  void on_size_allocate(Gtk::Allocation& a) override {
    set_allocation(a);
    if (auto* c = get_child()) c->size_allocate(a);
  }
};
}  // namespace

double zrPrimaryButtonWidth(double windowWidth, std::optional<double> explicitWidth) {
  return baseWidth(windowWidth, 0.9, explicitWidth);
}

double zrSecondaryButtonWidth(double windowWidth, std::optional<double> explicitWidth) {
  return baseWidth(windowWidth, 0.7, explicitWidth);
}

ZrButtonBase::ZrButtonBase() {
  ensureZrStyles();
  set_has_window(false);
  add(button_);
  // Setting the flag explicitly, even to false, stops GTK from deriving it from the button's
  // children, so an expanding caption cannot stretch the button.
  button_.set_hexpand(false);
}

// Absent colours are left out of the rule and so keep their stylesheet values. fg_ is stored only
// once the provider has loaded; if the CSS is rejected it stays empty and paintContent() does
// nothing.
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
  // The priority lies above the application level, so these colours win over stylesheets installed
  // at that level.
  button_.get_style_context()->add_provider(colors_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  fg_ = fg;
}

// Must run after the caption is in place, and again after each rebuild, because the provider is
// attached to the widgets that exist at that moment.
void ZrButtonBase::paintContent() {
  if (!fg_) return;
  // A widget's own provider reaches only that widget: give every part of the caption one.
  auto css = Gtk::CssProvider::create();
  try {
    css->load_from_data("* { color: " + fg_->css() + "; }");
  } catch (const Glib::Error&) {
    return;
  }
  // A std::function is used so that the lambda can call itself for nested containers. The style
  // contexts hold their own references to the provider, so it outlives this call.
  std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& w) {
    w.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
    if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
      for (auto* ch : c->get_children()) walk(*ch);
    }
  };
  if (auto* child = button_.get_child()) walk(*child);
}

// The button must leave this control first: a Gtk::Bin holds one child, and a widget can have only
// one parent.
void ZrButtonBase::setWidthRule(std::function<double()> rule, bool shrinkWrap, bool infinite) {
  // The width box sits between this control and the button.
  remove();
  auto* box = Gtk::make_managed<RuleBox>();
  box->rule = std::move(rule);
  box->wrap = shrinkWrap || infinite;
  box->add(button_);
  add(*box);
  box->show();
  // Alignment makes the rule visible: a centred widget gets its natural width when there is room,
  // while a filling one takes all the width offered and would ignore the rule.
  if (infinite) {
    set_halign(Gtk::ALIGN_FILL);
    set_hexpand(true);
  } else {
    set_halign(Gtk::ALIGN_CENTER);
  }
  // The rule box caches its request: it must be the one told.
  zrOnWindowWidthChanged(*this, [box](double) { box->queue_resize(); });
}

ZrPrimaryButton::ZrPrimaryButton(ZrPrimaryButtonProps props) : props_(std::move(props)) {
  set_name("zr-primary-button");
  zrAddClasses(button_, {"zr-kit-primary"});
  applyColors(props_.backgroundColor, props_.foregroundColor, std::nullopt);
  bool infinite = props_.width && std::isinf(*props_.width);
  auto width = props_.width;
  // The window width is read inside the rule, so a resize after a window change yields the new
  // width. The explicit width is captured once and does not change.
  setWidthRule([this, width] { return zrPrimaryButtonWidth(zrWindowWidth(*this), width); }, props_.shrinkWrap,
               infinite);
  // The handler looks at props_ at click time, so setLoading() and setOnPressed() take effect
  // without reconnecting the signal.
  button_.signal_clicked().connect([this] {
    if (!props_.isLoading && props_.onPressed) props_.onPressed();
  });
  rebuildContent();
  show_all_children();
}

// Shared by the constructor, setLoading() and setLabel(). The caption is either a spinner or a row
// of icon, label and icon, and sensitivity and the loading class are set from the same props so
// that they agree with it.
void ZrPrimaryButton::rebuildContent() {
  if (auto* old = button_.get_child()) {
    button_.remove();
    delete old;
  }
  button_.get_accessible()->set_name(props_.label);
  button_.set_sensitive(props_.onPressed && !props_.isLoading);
  auto ctx = button_.get_style_context();
  if (props_.isLoading) ctx->add_class("zr-loading");
  else ctx->remove_class("zr-loading");
  std::optional<Color> fg = props_.foregroundColor;
  if (props_.isLoading) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(24, 24);
    spinner->start();
    spinner->set_name("zr-primary-button-spinner");
    button_.add(*spinner);
  } else {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_halign(Gtk::ALIGN_CENTER);
    if (!props_.leadingIcon.empty())
      row->pack_start(*Gtk::make_managed<ZrIconGlyph>(props_.leadingIcon, 20, fg), Gtk::PACK_SHRINK);
    auto* label = zrLabel(props_.label);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    row->pack_start(*label, Gtk::PACK_SHRINK);
    if (!props_.trailingIcon.empty())
      row->pack_start(*Gtk::make_managed<ZrIconGlyph>(props_.trailingIcon, 20, fg), Gtk::PACK_SHRINK);
    button_.add(*row);
  }
  paintContent();
  // The widgets were just created and GTK widgets start hidden, so a rebuild after construction
  // would otherwise leave an empty button.
  button_.show_all();
}

void ZrPrimaryButton::setLoading(bool loading) {
  if (loading == props_.isLoading) return;
  props_.isLoading = loading;
  rebuildContent();
}

// While loading, the new text reaches only the accessible name; the visible label appears when
// setLoading(false) rebuilds the caption.
void ZrPrimaryButton::setLabel(const std::string& label) {
  props_.label = label;
  rebuildContent();
}

// The caption does not depend on the callback, so only sensitivity is updated. An empty function
// disables the button.
void ZrPrimaryButton::setOnPressed(std::function<void()> onPressed) {
  props_.onPressed = std::move(onPressed);
  button_.set_sensitive(props_.onPressed && !props_.isLoading);
}

ZrSecondaryButton::ZrSecondaryButton(ZrSecondaryButtonProps props) : props_(std::move(props)) {
  set_name("zr-secondary-button");
  zrAddClasses(button_, {"zr-kit-secondary"});
  applyColors(props_.backgroundColor, props_.foregroundColor, props_.borderColor);
  bool infinite = props_.width && std::isinf(*props_.width);
  auto width = props_.width;
  setWidthRule([this, width] { return zrSecondaryButtonWidth(zrWindowWidth(*this), width); }, props_.shrinkWrap,
               infinite);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_halign(Gtk::ALIGN_CENTER);
  if (!props_.leadingIcon.empty()) {
    row->pack_start(*Gtk::make_managed<ZrIconGlyph>(props_.leadingIcon, 20, props_.foregroundColor), Gtk::PACK_SHRINK);
  }
  row->pack_start(*zrLabel(props_.label), Gtk::PACK_SHRINK);
  button_.add(*row);
  paintContent();
  button_.get_accessible()->set_name(props_.label);
  button_.set_sensitive(static_cast<bool>(props_.onPressed));
  // This class has no setters, so a copy taken at construction stays current.
  auto cb = props_.onPressed;
  button_.signal_clicked().connect([cb] {
    if (cb) cb();
  });
  show_all_children();
}

ZrTertiaryButton::ZrTertiaryButton(ZrTertiaryButtonProps props) : props_(std::move(props)) {
  set_name("zr-tertiary-button");
  zrAddClasses(button_, {"zr-kit-tertiary"});
  applyColors(std::nullopt, props_.color, std::nullopt);
  auto width = props_.width;
  // A given width is used as it is, with no window share and no 400 cap; an infinite one fills the
  // parent.
  if (width) {
    bool infinite = std::isinf(*width);
    setWidthRule([width] { return *width; }, false, infinite);
  } else {
    // At most 400 wide: its own width otherwise.
    remove();
    auto* box = Gtk::make_managed<ZrConstrainedBox>(400);
    box->add(button_);
    add(*box);
    set_halign(Gtk::ALIGN_CENTER);
  }
  auto* label = zrLabel(props_.label);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  button_.add(*label);
  paintContent();
  button_.get_accessible()->set_name(props_.label);
  button_.set_sensitive(static_cast<bool>(props_.onPressed));
  auto cb = props_.onPressed;
  button_.signal_clicked().connect([cb] {
    if (cb) cb();
  });
  show_all_children();
}

}  // namespace sorvani::app
