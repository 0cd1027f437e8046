/*
 * Mirrors the router's stacks in GTK widgets, matched by entry id. A router change schedules one
 * idle run of syncNow, which builds the top entry if it has no widget yet, shows it, and deletes
 * widgets whose ids have left the stack. A ShellHost does the same inside a shell, with a nested
 * Gtk::Stack for each branch that has been shown. Covered pages keep their widgets, and those not
 * yet built wait until they come to the top. Rebuilding replaces widgets without touching the
 * router.
 */
#include "sorvani/router/router_view.h"

#include <algorithm>
#include <set>

namespace sorvani::router {

namespace {
// The newest view is the root. When it is destroyed, the most recently created view still alive
// takes its place.
RouterView* g_root = nullptr;
std::vector<RouterView*> g_views;
}  // namespace

int StatefulNavigationShell::currentIndex() const { return host_.current(); }

Gtk::Widget& StatefulNavigationShell::content() { return host_.content(); }

async::Subscription StatefulNavigationShell::listen(std::function<void()> fn) { return host_.listen(std::move(fn)); }

Gtk::Widget* defaultErrorPage(const RouteState& state) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_name("router-error-page");
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_valign(Gtk::ALIGN_CENTER);
  // Tells the cases apart by the start of the message, so the wording in Router::resolve matters
  // here. A text such as "too many redirects: ..." gets the arrow, while "no route for /x" gets
  // 404.
  bool loop = state.error && (state.error->rfind("redirect", 0) == 0 || state.error->rfind("too many", 0) == 0);
  auto* code = Gtk::make_managed<Gtk::Label>(loop ? "\u21BB" : "404");
  code->get_style_context()->add_class("router-error-code");
  Pango::AttrList attrs;
  auto scale = Pango::Attribute::create_attr_scale(3.0);
  attrs.insert(scale);
  code->set_attributes(attrs);
  auto* where = Gtk::make_managed<Gtk::Label>();
  where->set_text(state.uri);  // plain text: a location is never markup
  where->set_selectable(true);
  where->set_line_wrap(true);
  box->pack_start(*code, Gtk::PACK_SHRINK);
  box->pack_start(*where, Gtk::PACK_SHRINK);
  box->get_accessible()->set_name(loop ? "Redirect loop" : "Page not found");
  box->show_all();
  return box;
}

RouterView::RouterView(Router& router) : router_(router) {
  set_name("router-view");
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  stack_.set_hhomogeneous(false);
  stack_.set_vhomogeneous(false);
  add(stack_);
  stack_.show();
  routerSub_ = router_.listen([this] {
    // Any navigation ends the state left by dropPages, so the widgets are built again on the next
    // sync.
    dropped_ = false;
    scheduleSync();
  });
  add_events(Gdk::BUTTON_PRESS_MASK);
  signal_button_press_event().connect(sigc::mem_fun(*this, &RouterView::onButton), false);
  g_views.push_back(this);
  g_root = this;
  // The router may have navigated before this view began to listen, and that change will not be
  // announced again.
  if (!router_.rootStack().empty()) scheduleSync();
}

RouterView::~RouterView() {
  // The idle callbacks and the router subscription capture this, so they are cut before anything
  // is torn down.
  idle_.disconnect();
  rebuildIdle_.disconnect();
  routerSub_.cancel();
  std::erase(g_views, this);
  if (g_root == this) g_root = g_views.empty() ? nullptr : g_views.back();
  shells_.clear();
  for (auto& [id, w] : pages_) delete w;
  pages_.clear();
}

RouterView* RouterView::root() { return g_root; }

async::Subscription RouterView::onSynced(std::function<void()> fn) {
  return synced_.listen([fn = std::move(fn)](const int&) { fn(); });
}

void RouterView::scheduleSync() {
  // Several changes before the idle run share one sync, which reads only the final stack.
  if (idle_.connected()) return;
  // Before the next redraw, and never inside the handler that asked to navigate.
  idle_ = Glib::signal_idle().connect(
      [this] {
        syncNow();
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

namespace {
// Puts a new build of `entry` where `old` was in `stack`, under the same name and shown if
// `old` was.
Gtk::Widget* replacePage(Gtk::Stack& stack, Gtk::Widget* old, std::uint64_t id,
                         const std::function<Gtk::Widget*()>& build) {
  // Has to be read before the delete, after which the stack no longer shows the old widget.
  bool shown = stack.get_visible_child() == old;
  // Deleted before the new one is added, because both use the id as their child name and names in
  // a Gtk::Stack should be unique.
  delete old;
  auto* w = build();
  stack.add(*w, std::to_string(id));
  if (shown) stack.set_visible_child(*w);
  return w;
}
}  // namespace

void RouterView::rebuildPagesSoon(KeepPage keep) {
  // A newer call replaces a waiting one, so only the latest keep is applied.
  rebuildIdle_.disconnect();
  // Never inside the handler that changed what the pages show: that handler may be a page's.
  rebuildIdle_ = Glib::signal_idle().connect(
      [this, keep = std::move(keep)] {
        rebuildPages(keep);
        return false;
      },
      Glib::PRIORITY_HIGH_IDLE);
}

void RouterView::rebuildPages(const KeepPage& keep) {
  // Brings widgets and entries into line first, so the loop does not rebuild pages that have
  // already left. Pages without a widget are skipped, as they will be built fresh when shown.
  syncNow();
  for (const auto& entry : router_.rootStack()) {
    if (const auto* page = entry.page()) {
      auto it = pages_.find(page->id);
      if (it == pages_.end() || keep(*it->second)) continue;
      it->second = replacePage(stack_, it->second, page->id, [this, page] { return buildPage(*page); });
    } else if (const auto* sh = entry.shell()) {
      if (auto it = shells_.find(sh->id); it != shells_.end()) it->second->rebuildPages(*sh, keep);
    }
  }
  // syncNow has already signalled once, but before the replacements; this second signal lets
  // listeners pick up the new widgets.
  synced_.add(0);
}

Gtk::Widget* RouterView::buildPage(const PageEntry& e) {
  Gtk::Widget* w = nullptr;
  if (e.isError) {
    w = errorBuilder_ ? errorBuilder_(e.state) : defaultErrorPage(e.state);
  } else if (e.build) {
    w = e.build();
  }
  // A builder may return null. An empty box stands in, so callers can add the result to a stack
  // without checking.
  if (!w) w = Gtk::make_managed<Gtk::Box>();
  // Pages arrive after the window was shown; parts meant to stay hidden use no_show_all.
  w->show_all();
  return w;
}

// Deletes the widgets but leaves the router's stack alone. The flag makes syncNow do nothing until
// the next router change, so a direct call does not bring the pages back.
void RouterView::dropPages() {
  idle_.disconnect();
  rebuildIdle_.disconnect();
  dropped_ = true;
  shells_.clear();
  for (auto& [id, w] : pages_) delete w;
  pages_.clear();
}

void RouterView::syncNow() {
  // Also called directly by rebuildPages, in which case a sync still waiting in the idle queue
  // would only repeat the work.
  idle_.disconnect();
  if (dropped_) return;
  const auto& root = router_.rootStack();
  std::set<std::uint64_t> live;
  Gtk::Widget* top = nullptr;
  for (std::size_t i = 0; i < root.size(); ++i) {
    const auto& entry = root[i];
    bool isTop = i + 1 == root.size();
    live.insert(entry.id());
    if (const auto* page = entry.page()) {
      auto it = pages_.find(page->id);
      // Only the top entry is built. After a go to /a/b, the page for /a has no widget until a pop
      // uncovers it.
      if (it == pages_.end() && isTop) {
        auto* w = buildPage(*page);
        stack_.add(*w, std::to_string(page->id));
        it = pages_.emplace(page->id, w).first;
      }
      if (isTop && it != pages_.end()) top = it->second;
    } else {
      const auto* sh = entry.shell();
      auto it = shells_.find(sh->id);
      if (it == shells_.end() && isTop) {
        it = shells_.emplace(sh->id, std::make_unique<ShellHost>(*this, *sh)).first;
        stack_.add(*it->second->widget(), std::to_string(sh->id));
      }
      if (it != shells_.end()) {
        // Shells below the top are synced too, so pages that left their branches lose their
        // widgets even while the shell is covered.
        it->second->sync(*sh);
        if (isTop) top = it->second->widget();
      }
    }
  }
  // Done before stale widgets are deleted, so the stack moves straight to the new page and not to
  // some other child when the old one goes.
  if (top) stack_.set_visible_child(*top);
  for (auto it = pages_.begin(); it != pages_.end();) {
    if (!live.count(it->first)) {
      delete it->second;
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = shells_.begin(); it != shells_.end();) {
    if (!live.count(it->first)) it = shells_.erase(it);
    else ++it;
  }
  // Shell listeners are told only after every stack is settled and the stale widgets are gone.
  for (auto& [id, host] : shells_) host->notify();
  synced_.add(0);
}

Gtk::Widget* RouterView::visiblePage() {
  const auto& root = router_.rootStack();
  if (root.empty()) return nullptr;
  const auto& top = root.back();
  if (top.page()) return pageWidget(top.id());
  auto it = shells_.find(top.id());
  return it == shells_.end() ? nullptr : it->second->visiblePage();
}

Gtk::Widget* RouterView::pageWidget(std::uint64_t id) {
  if (auto it = pages_.find(id); it != pages_.end()) return it->second;
  for (auto& [sid, host] : shells_) {
    if (auto* w = host->pageWidget(id)) return w;
  }
  return nullptr;
}

bool RouterView::onButton(GdkEventButton* ev) {
  if (ev->type == GDK_BUTTON_PRESS && ev->button == 8) {  // the mouse's back button
    router_.handleBack();
    // The press counts as handled even if there was nothing to go back to, so it does not travel
    // on to other widgets.
    return true;
  }
  return false;
}

ShellHost::ShellHost(RouterView& view, const ShellEntry& entry) : view_(view), nav_(view.router(), *this) {
  content_.set_name("shell-branches");
  content_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  content_.set_hhomogeneous(false);
  content_.set_vhomogeneous(false);
  content_.set_hexpand(true);
  content_.set_vexpand(true);
  content_.show();
  branches_.assign(entry.branches.size(), nullptr);
  // Set before the builder runs, because the builder receives nav_ and may ask it for the current
  // index. The branch stacks are still empty then; sync fills them.
  current_ = entry.current;
  widget_ = entry.route->builder ? entry.route->builder(nav_, view.router().currentState()) : nullptr;
  if (!widget_) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->pack_start(content_, true, true);
    widget_ = box;
  }
  widget_->show();
}

ShellHost::~ShellHost() {
  // The shell widget goes first: it holds the branch content, which is ours.
  delete widget_;
  widget_ = nullptr;
}

void ShellHost::sync(const ShellEntry& entry) {
  current_ = entry.current;
  std::set<std::uint64_t> live;
  for (std::size_t b = 0; b < entry.branches.size(); ++b) {
    const auto& stack = entry.branches[b];
    // Collects ids from every branch, before hidden ones are skipped below, so that the cleanup
    // does not delete pages of branches off screen.
    for (const auto& p : stack) live.insert(p.id);
    bool shown = static_cast<int>(b) == entry.current;
    // A branch gets its stack when first shown. With branch 0 on screen and branch 1 never
    // visited, only the top page of branch 0 is built, however many pages branch 1 holds.
    if (stack.empty() || (!shown && !branches_[b])) continue;
    if (!branches_[b]) {
      auto* nav = Gtk::make_managed<Gtk::Stack>();
      nav->set_name("branch-" + std::to_string(b));
      nav->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
      nav->set_hhomogeneous(false);
      nav->set_vhomogeneous(false);
      content_.add(*nav, std::to_string(b));
      nav->show();
      branches_[b] = nav;
    }
    const auto& top = stack.back();
    auto it = pages_.find(top.id);
    if (it == pages_.end() && shown) {
      auto* w = view_.buildPage(top);
      branches_[b]->add(*w, std::to_string(top.id));
      it = pages_.emplace(top.id, w).first;
    }
    // A hidden branch also moves to its top page if that has a widget. If not, it stays as it was
    // until the branch is shown and the page is built.
    if (it != pages_.end()) branches_[b]->set_visible_child(*it->second);
  }
  for (auto it = pages_.begin(); it != pages_.end();) {
    if (!live.count(it->first)) {
      delete it->second;
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  if (entry.current >= 0 && entry.current < static_cast<int>(branches_.size()) && branches_[entry.current]) {
    content_.set_visible_child(*branches_[entry.current]);
    const auto& stack = entry.branches[entry.current];
    visible_ = stack.empty() ? 0 : stack.back().id;
  }
}

void ShellHost::rebuildPages(const ShellEntry& entry, const RouterView::KeepPage& keep) {
  for (std::size_t b = 0; b < entry.branches.size() && b < branches_.size(); ++b) {
    if (!branches_[b]) continue;
    for (const auto& page : entry.branches[b]) {
      auto it = pages_.find(page.id);
      if (it == pages_.end() || keep(*it->second)) continue;
      it->second = replacePage(*branches_[b], it->second, page.id, [this, &page] { return view_.buildPage(page); });
    }
  }
  // The shell widget itself is kept, so its listeners are told in case they depend on the pages
  // just replaced.
  notify();
}

// Null as long as the page on top of the current branch has no widget.
Gtk::Widget* ShellHost::visiblePage() { return pageWidget(visible_); }

Gtk::Widget* ShellHost::pageWidget(std::uint64_t id) {
  auto it = pages_.find(id);
  return it == pages_.end() ? nullptr : it->second;
}

}  // namespace sorvani::router
