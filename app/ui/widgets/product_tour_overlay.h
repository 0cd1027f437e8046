#pragma once
// The guided tour on screen. Pages mark their tour targets with one line
// (productTourShowcaseTarget); the host around the app shell dims the window except the
// current target, shows the tooltip beside it, follows resizes and scrolling, and turns
// the learner's Next and Skip into the coordinator's next and skip.
//
//   productTourShowcaseTarget(*content, product_tour_keys::horenIntro);
//   productTourShowcaseTarget(*content, product_tour_keys::horenType);
//   productTourFabShowcaseTarget(*checkButton, product_tour_keys::horenExercise);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/product_tour_tooltip.h"
#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

// Marks `widget` as the target of `key` (a widget may carry several keys) and returns it.
// The mark is invisible: with the tour inactive the widget is shown unchanged.
Gtk::Widget& productTourShowcaseTarget(Gtk::Widget& widget, const std::string& key);
// The same for a floating check button: its tooltip goes above it and it is scrolled into view.
Gtk::Widget& productTourFabShowcaseTarget(Gtk::Widget& widget, const std::string& key);
bool isProductTourTarget(Gtk::Widget& widget, const std::string& key);
// The module page templates mark their content for the toured modules ("horen", "lesen",
// "schreiben", "sprachbausteine"): the part list with its intro and type keys, the
// configuration with its config key. Other modules are left unmarked.
void markModuleHubTourTargets(Gtk::Widget& list, const std::optional<std::string>& moduleKey);
void markModuleConfigTourTarget(Gtk::Widget& content, const std::optional<std::string>& moduleKey);
// The first mapped widget under `root` (internal children included) marked with `key`.
Gtk::Widget* findProductTourTarget(Gtk::Widget& root, const std::string& key);

// A second press of Next within the double-click interval after an accepted one belongs
// to the same double click and is ignored (event times in ms).
bool productTourAcceptsPress(std::optional<std::uint32_t> lastAccepted, std::uint32_t now, std::uint32_t doubleClickMs);

// The step index of a target key, -1 when no step has it.
int productTourStepIndexOfKey(const std::string& key);

// Where the tooltip goes: below the target when it fits, else above, else inside the
// window's lower edge; centred without a target; always inside the window's margins (as far
// as its height lets it). Sizes in the host's coordinates.
struct ProductTourRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ProductTourRect&) const = default;
};
// `tooltipHeight` is what the panel asks for, `leastHeight` the least it can be shown in: the
// panel is placed with the height it will have, so that it never reaches past the window.
ProductTourRect productTourTooltipRect(int hostWidth, int hostHeight, std::optional<ProductTourRect> target,
                                       int tooltipHeight, int leastHeight, bool preferAbove);

// The overlay layer: runs through an ordered list of target keys.
class GuidedOverlay {
 public:
  struct Callbacks {
    std::function<void(int index, const std::string& key)> onComplete;
    std::function<void()> onDismiss;
  };
  explicit GuidedOverlay(Gtk::Overlay& host);
  ~GuidedOverlay();
  GuidedOverlay(const GuidedOverlay&) = delete;
  GuidedOverlay& operator=(const GuidedOverlay&) = delete;

  void registerCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
  void unregister() { callbacks_ = {}; }
  void start(std::vector<std::string> keys);
  std::optional<std::string> activeKey() const;
  // Completes the current target and moves to the next; after the last one the sequence ends.
  void completeCurrent();
  // Ends the running sequence and tells the dismissal callback.
  void dismiss();
  // Ends the running sequence quietly (the tour ended elsewhere).
  void stop();

  // For tests and the state probe: the widget highlighted now (null when none is found).
  Gtk::Widget* currentTarget() const { return target_; }
  ProductTourTooltip* tooltip() const { return tooltip_.get(); }

 private:
  void showCurrent();
  void clearTooltip();
  void track();
  // Follows the target in the frames the window paints anyway (a scroll, a resize, a page
  // coming in): a still step asks the frame clock for nothing.
  void followFrames(bool on);
  bool draw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool place(Gtk::Widget* child, Gdk::Rectangle& r);
  bool onScroll(GdkEventScroll* ev);
  // (x, y) in the dim's coordinates lies on the current target, a check button that takes
  // the learner's click.
  bool onPressableTarget(double x, double y) const;
  void scrollIntoView(Gtk::Widget& target);
  bool acceptPress();

  Gtk::Overlay& host_;
  Gtk::DrawingArea dim_;
  Gtk::Box* tooltipHolder_ = nullptr;
  std::unique_ptr<ProductTourTooltip> tooltip_;
  // Tooltips taken down from inside their own click: deleted on the next idle turn.
  std::vector<std::unique_ptr<ProductTourTooltip>> retired_;
  sigc::connection reap_;
  Callbacks callbacks_;
  std::vector<std::string> keys_;
  int index_ = -1;
  Gtk::Widget* target_ = nullptr;  // weak: cleared when the widget goes
  std::optional<ProductTourRect> rect_;
  bool scrolled_ = false;
  GdkFrameClock* clock_ = nullptr;
  gulong afterPaint_ = 0;
  sigc::connection place_, realize_, unrealize_;
  std::optional<std::uint32_t> lastPress_;
  bool pressOnButton_ = false;
};

}  // namespace sorvani::app
