#pragma once
// The frame around every page of the shell branches: a bottom bar on narrow windows, a
// sidebar sliding over the page on medium ones, a fixed sidebar on wide ones.

#include <utility>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/ui/shell/shell_nav_items.h"
#include "app/models/user_model.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

class ZrSidebar;

// What the shell needs from the layers above it; the root overrides shellServicesProvider
// with them. Missing entries: no learner, sign-out only ends the session, no tour host.
// Sign-out ends with the signed-out event of the container's session stream.
struct ShellServices {
  // The stored learner (watched: the sidebar follows its changes).
  const container::FutureProvider<std::optional<UserModel>>* userProvider = nullptr;
  // Ends the session (the sign-in state holder's sign-out); must not fail.
  std::function<async::Task<void>(container::Container&)> logout;
  // Wraps the shell in the product tour host, which may switch and reset branches.
  std::function<Gtk::Widget*(router::StatefulNavigationShell&, Gtk::Widget& shell)> wrapInTourHost;
  // Records the tab event before a bottom-bar switch (default: the analytics service).
  std::function<async::Task<void>(container::Container*, std::string label)> logTabSelected;
};

// Default: no services.
extern const container::Provider<ShellServices> shellServicesProvider;
// The services of `container`, or of the app's container when it is null.
ShellServices shellServicesOf(container::Container* container);

class ZrAppShell : public Gtk::Bin {
 public:
  ZrAppShell(router::StatefulNavigationShell& nav, container::Container* container);
  ~ZrAppShell() override;

  ShellForm form() const { return form_; }
  bool sidebarOpen() const { return open_; }
  void setSidebarOpen(bool open);
  // What a click on a bottom-bar item does.
  async::Task<void> onNavTap(int itemIndex);
  int highlightedItem() const { return highlighted_; }
  // For tests: the widget of the bottom-bar item, the menu button, the sidebar.
  Gtk::Button* bottomBarItem(int index);
  Gtk::Button& menuButton() { return menuButton_; }
  ZrSidebar* sidebar() { return sidebar_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void applyForm(ShellForm form);
  void rebuildItems();
  void updateHighlight();
  void detachAll();

  router::StatefulNavigationShell& nav_;
  container::Container* container_;
  ShellForm form_ = ShellForm::fixedSidebar;
  bool formApplied_ = false;
  bool open_ = false;
  int highlighted_ = 0;
  bool sidebarSynced_ = false;
  std::vector<ShellNavItem> items_;

  Gtk::Overlay overlay_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box topBar_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button menuButton_;
  Gtk::Box bottomBar_{Gtk::ORIENTATION_HORIZONTAL};
  std::vector<Gtk::Button*> barItems_;
  Gtk::EventBox scrim_;
  ZrSidebar* sidebar_ = nullptr;  // owned below

  sigc::connection pendingForm_;
  async::Subscription navSub_;
  async::Subscription backSub_;
  async::Subscription langSub_;
  async::Subscription themeSub_;  // icon colours follow the theme
  async::Liveness liveness_;
  std::unique_ptr<Gtk::Widget> sidebarOwner_;
};

// The sidebar: logo, items, the learner and the sign-out entry. 280 wide.
class ZrSidebar : public Gtk::Box {
 public:
  ZrSidebar(router::StatefulNavigationShell& nav, container::Container* container);
  ~ZrSidebar() override;
  void setCloseAction(std::function<void()> close) { close_ = std::move(close); }
  void setItems(const std::vector<ShellNavItem>& items, int highlighted);
  // Moves the highlight without rebuilding the items.
  void setHighlighted(int highlighted);
  void setLearner(const std::optional<UserModel>& user);
  Gtk::Button* item(int index);
  Gtk::Button& signOut() { return signOut_; }
  const std::string& initials() const { return initials_; }
  const std::string& nameLine() const { return name_; }
  const std::string& levelLine() const { return level_; }
  async::Task<void> runSignOut();

 private:
  void refreshLearner();
  // Icons are painted in colours of the theme: set again whenever it changes.
  void recolorIcons();
  router::StatefulNavigationShell& nav_;
  container::Container* container_;
  std::function<void()> close_;
  std::optional<UserModel> user_;
  std::string initials_, name_, level_;
  Gtk::Box header_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::ScrolledWindow scroll_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 4};
  std::vector<Gtk::Button*> items_;
  std::vector<ShellNavItem> shownItems_;
  int highlighted_ = -1;
  Gtk::Box learner_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Button signOut_;
  class ZrIconGlyph* signOutGlyph_ = nullptr;
  async::Subscription userSub_;
  async::Subscription themeSub_;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
