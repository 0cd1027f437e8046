#pragma once
// The four cards of the home dashboard, each a view over one HomeData in one language; the
// page decides their layout, whether they are expanded and what their buttons do.

#include <functional>
#include <string>

#include <gtkmm.h>

#include "app/models/home_data.h"

namespace sorvani::app {

// Installs the dashboard's stylesheet once.
void ensureHomeStyles();

// A label in the small upper-case style of eyebrows and figure captions.
Gtk::Label* homeSmallCaps(const std::string& text, std::initializer_list<const char*> classes = {});

struct HomeSessionCardProps {
  std::string language = "de";
  bool details = true;
  bool secondButton = true;
  std::function<void()> onStart;
  std::function<void()> onSecond;
};

class HomeDashboardSessionCard : public Gtk::Box {
 public:
  HomeDashboardSessionCard(const HomeData& data, HomeSessionCardProps props);
};

class HomeDashboardGoalCard : public Gtk::Box {
 public:
  // `desktop`: with the week dots and the streak hint.
  HomeDashboardGoalCard(const HomeData& data, const std::string& language, bool desktop);
};

// The header of a collapsible card: title, optional trailing part, chevron; a button only
// when collapsible.
struct HomeCollapsibleProps {
  std::string language = "de";
  bool expanded = true;
  bool collapsible = false;
  std::function<void()> onToggle;
};

class HomeDashboardSkillsCard : public Gtk::Box {
 public:
  HomeDashboardSkillsCard(const HomeData& data, HomeCollapsibleProps props);
  Gtk::Revealer& body() { return *revealer_; }

 private:
  Gtk::Revealer* revealer_ = nullptr;
};

class HomeDashboardAttemptsCard : public Gtk::Box {
 public:
  HomeDashboardAttemptsCard(const HomeData& data, HomeCollapsibleProps props,
                            std::function<void(const std::string& moduleId)> onOpenModule);
  Gtk::Revealer& body() { return *revealer_; }

 private:
  Gtk::Revealer* revealer_ = nullptr;
};

// A horizontal bar: the track, a part filled to `percent`, and optionally a 2-wide marker at
// `marker` percent in the secondary colour.
class HomeBar : public Gtk::DrawingArea {
 public:
  HomeBar(int height, std::optional<int> percent, std::optional<int> marker);
  std::optional<int> percent() const { return percent_; }
  std::optional<int> marker() const { return marker_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::optional<int> percent_;
  std::optional<int> marker_;
};

}  // namespace sorvani::app
