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
#include "app/ui/shell/zr_sidebar.h"
#include "app/models/user_model.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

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

}  // namespace sorvani::app
