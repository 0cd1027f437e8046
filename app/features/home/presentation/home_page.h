#pragma once
// The screen of "/home": the learner's progress as a dashboard, with its loading, error and
// refresh states. A refresh keeps the dashboard on screen until the new answer is there; on
// the first load a cached answer is shown at once while the request runs behind it.

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/models/home_data.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class HomeDashboardView;

class HomePage : public Gtk::Box {
 public:
  explicit HomePage(container::Container& c);
  ~HomePage() override;

  enum class View { skeleton, error, dashboard };
  View view() const { return view_; }
  HomeDashboardView* dashboard() { return dashboard_; }
  // Invalidates the learner and the progress; the dashboard stays until the answer is there.
  void refresh();

 private:
  void onData(const container::AsyncValue<HomeData>& v);
  void showSkeleton();
  void showError();
  void showDashboard(const HomeData& data);
  void setContent(Gtk::Widget* w);
  std::string displayName() const;
  void navigateToModule(const std::string& moduleId);

  container::Container& c_;
  View view_ = View::skeleton;
  Gtk::Box* holder_ = nullptr;
  HomeDashboardView* dashboard_ = nullptr;
  std::optional<HomeData> shown_;
  std::string language_;
  bool entranceDone_ = false;
  async::Subscription languageSub_;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
