#pragma once
// The practice hub: one card per skill, each opening that module's branch. Holds no state and
// loads nothing.

#include <string>
#include <vector>

#include <gtkmm.h>

#include "sorvani/async/liveness.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

struct UebenSkill {
  std::string id;
  std::string title;
  std::string imagePath;
  std::string routeName;
  std::string analyticsSkill;  // always equal to id
  std::string icon;
};

// The six cards in their order, with titles in the current language.
std::vector<UebenSkill> uebenSkills();

class UebenHubPage : public Gtk::Box {
 public:
  explicit UebenHubPage(container::Container& c);

  // 0 for the list of narrow windows, else the grid's columns.
  int columns() const { return columns_; }

 private:
  void render();
  void open(const UebenSkill& skill);
  static async::Task<void> logAndGo(container::Container* c, async::LivenessToken alive, UebenSkill skill);

  container::Container& container_;
  int columns_ = -1;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
