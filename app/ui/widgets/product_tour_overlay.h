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

// Where the tooltip goes: below the target when it fits, else above, else inside the
// window's lower edge; centred without a target. Sizes in the host's coordinates.
struct ProductTourRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ProductTourRect&) const = default;
};
ProductTourRect productTourTooltipRect(int hostWidth, int hostHeight, std::optional<ProductTourRect> target,
                                       int tooltipHeight, bool preferAbove);

struct ProductTourTooltipProps {
  std::string title;
  std::string description;
  int stepNumber = 1;
  int totalSteps = kProductTourStepCount;
  std::function<void()> onNext;
  std::function<void()> onSkip;
  bool isLast = false;
};

// The panel: step label, title, description, Skip and Next / "Got it".
class ProductTourTooltip : public Gtk::Box {
 public:
  explicit ProductTourTooltip(ProductTourTooltipProps props);
  Gtk::Button& nextButton() { return *next_; }
  Gtk::Button& skipButton() { return *skip_; }

 private:
  ProductTourTooltipProps props_;
  Gtk::Button* next_ = nullptr;
  Gtk::Button* skip_ = nullptr;
};

// The tooltip of one step, with the step's own texts.
std::unique_ptr<ProductTourTooltip> buildProductTourStepTooltip(int stepIndex, std::function<void()> onNext,
                                                                std::function<void()> onSkip);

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
  bool tick();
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
  guint tickId_ = 0;
  sigc::connection place_;
  std::optional<std::uint32_t> lastPress_;
  bool pressOnButton_ = false;
};

// Wraps the app shell: registers the overlay, starts the sequence of the current step's
// page, navigates from step to step and resets the shell's branches when the tour ends.
class ProductTourShowcaseHost : public Gtk::Overlay {
 public:
  ProductTourShowcaseHost(router::StatefulNavigationShell& nav, Gtk::Widget& shell, container::Container& c);
  ~ProductTourShowcaseHost() override;

  // Starts the overlay on the page of the current step when it is shown and nothing runs
  // (or when forced: a start or a replay).
  void maybeStart(bool forceRestart = false);
  GuidedOverlay& overlay() { return overlay_; }
  std::optional<int> lastNavigatedIndex() const { return lastNavigated_; }

 private:
  void onState(const ProductTourState* previous, const ProductTourState& next);
  void navigateTo(int stepIndex);
  void resetShell();
  bool tick();

  router::StatefulNavigationShell& nav_;
  container::Container& c_;
  GuidedOverlay overlay_;
  std::optional<int> lastNavigated_;
  std::optional<int> completedThrough_;
  bool forceNext_ = false;
  guint tickId_ = 0;
  sigc::connection navigate_;
  async::Subscription state_;
};

// Wraps one page: starts that page's keys when its route is the current step's.
class ProductTourShowcaseStarter : public Gtk::Box {
 public:
  ProductTourShowcaseStarter(container::Container& c, std::string routeName, std::vector<std::string> keys,
                             Gtk::Widget& page);

 private:
  void maybeStart();
  container::Container& c_;
  std::string routeName_;
  std::vector<std::string> keys_;
};

}  // namespace sorvani::app
