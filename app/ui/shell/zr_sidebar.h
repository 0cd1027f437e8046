#pragma once
// The sidebar of the shell: logo, items, the learner and the sign-out entry.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm.h>

#include "app/models/user_model.h"
#include "app/ui/shell/shell_nav_items.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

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
