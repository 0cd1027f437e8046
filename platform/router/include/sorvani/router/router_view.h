#pragma once
// Shows a Router's stacks with gtkmm: a stack of root pages, and for the shell a host that
// keeps one navigator per branch alive side by side. The view is also the root overlay on
// which transient cards (snack bars) are placed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <gtkmm.h>

#include "sorvani/async/stream.h"
#include "sorvani/router/router.h"

namespace sorvani::router {

class RouterView;
class ShellHost;

// What the shell's builder receives: the branch switcher and the branch content widget.
class StatefulNavigationShell {
 public:
  StatefulNavigationShell(Router& router, ShellHost& host) : router_(router), host_(host) {}
  int currentIndex() const;
  void goBranch(int index, bool initialLocation = false) { router_.goBranch(index, initialLocation); }
  // The branches' navigators, one shown at a time. The shell widget places it once.
  Gtk::Widget& content();
  const RouteState& state() const { return router_.currentState(); }
  Router& router() { return router_; }
  // Called after the shown location changed (the shell's widgets are in place by then).
  [[nodiscard]] async::Subscription listen(std::function<void()> fn);

 private:
  Router& router_;
  ShellHost& host_;
};

class RouterView : public Gtk::Overlay {
 public:
  using ErrorBuilder = std::function<Gtk::Widget*(const RouteState&)>;

  explicit RouterView(Router& router);
  ~RouterView() override;

  Router& router() { return router_; }
  // The root navigator: the most recently created view that still exists.
  static RouterView* root();

  void setErrorBuilder(ErrorBuilder builder) { errorBuilder_ = std::move(builder); }
  // Brings the widgets in line with the router at once (normally done on idle).
  void syncNow();
  // The widget of the visible page, or null.
  Gtk::Widget* visiblePage();
  // The widget of a page entry if it has been built.
  Gtk::Widget* pageWidget(std::uint64_t id);

  // Fired after the widgets changed.
  [[nodiscard]] async::Subscription onSynced(std::function<void()> fn);

  // Destroys every built page and shell now, before the router leaves them: nothing of theirs
  // (a push that completes, a listener of the route) runs once the navigation commits. Shows
  // nothing until the router's next change.
  void dropPages();

  // Builds every built page again in its place on an idle turn (after a change of
  // language, say), the stacks and what they show unchanged; a page for which keep()
  // answers true stays as it is.
  using KeepPage = std::function<bool(Gtk::Widget&)>;
  void rebuildPagesSoon(KeepPage keep);

 private:
  friend class ShellHost;
  Gtk::Widget* buildPage(const PageEntry& e);
  void scheduleSync();
  bool onButton(GdkEventButton* ev);
  void rebuildPages(const KeepPage& keep);

  Router& router_;
  Gtk::Stack stack_;
  std::map<std::uint64_t, Gtk::Widget*> pages_;
  std::map<std::uint64_t, std::unique_ptr<ShellHost>> shells_;
  ErrorBuilder errorBuilder_;
  async::Subscription routerSub_;
  async::StreamController<int> synced_;
  sigc::connection idle_;
  sigc::connection rebuildIdle_;
  bool dropped_ = false;  // until the router's next change
};

class ShellHost {
 public:
  ShellHost(RouterView& view, const ShellEntry& entry);
  ~ShellHost();
  Gtk::Widget* widget() { return widget_; }
  Gtk::Widget& content() { return content_; }
  void sync(const ShellEntry& entry);
  void rebuildPages(const ShellEntry& entry, const RouterView::KeepPage& keep);
  int current() const { return current_; }
  Gtk::Widget* visiblePage();
  Gtk::Widget* pageWidget(std::uint64_t id);
  async::Subscription listen(std::function<void()> fn) {
    return changed_.listen([fn = std::move(fn)](const int&) { fn(); });
  }
  void notify() { changed_.add(0); }

 private:
  RouterView& view_;
  StatefulNavigationShell nav_;
  Gtk::Stack content_;
  std::vector<Gtk::Stack*> branches_;  // managed, children of content_; null until visited
  std::map<std::uint64_t, Gtk::Widget*> pages_;
  std::uint64_t visible_ = 0;
  int current_ = -1;
  Gtk::Widget* widget_ = nullptr;
  async::StreamController<int> changed_;
};

// A plain page for a location nothing serves (or a redirect chain that went wrong).
Gtk::Widget* defaultErrorPage(const RouteState& state);

}  // namespace sorvani::router
