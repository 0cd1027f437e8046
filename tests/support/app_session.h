#pragma once
// A container bound as the app's container for one test, and a record of the session
// events published on it. Code without a container of its own (the HTTP layer's session
// end, the static session functions) reaches this one while the fixture lives.
//
//   TestAppSession session({sessionLocalWipeProvider.overrideWithValue(countingWipe)});
//   ... EXPECT_EQ(session.ends(SessionEndReason::revoked), 1);

#include <memory>
#include <vector>

#include "app/storage/session/app_container.h"
#include "app/storage/session/session_events.h"
#include "sorvani/container/container.h"

namespace sorvani::testing {

class TestAppSession {
 public:
  explicit TestAppSession(std::vector<container::Override> overrides = {})
      : container_(std::make_unique<container::Container>(std::move(overrides))),
        binding_(std::make_unique<app::AppContainerBinding>(*container_)) {
    sub_ = events().subscribe([this](const app::SessionEvent& e) { seen_.push_back(e); });
  }
  ~TestAppSession() {
    sub_.cancel();
    binding_.reset();
    container_.reset();
  }

  container::Container& container() { return *container_; }
  app::SessionEvents& events() { return *container_->read(app::sessionEventsProvider); }
  const std::vector<app::SessionEvent>& seen() const { return seen_; }
  int ends(app::SessionEndReason reason) const {
    int n = 0;
    for (const auto& e : seen_) n += e.kind == app::SessionEventKind::ended && e.reason == reason;
    return n;
  }
  void clear() { seen_.clear(); }

 private:
  std::unique_ptr<container::Container> container_;
  std::unique_ptr<app::AppContainerBinding> binding_;
  async::Subscription sub_;
  std::vector<app::SessionEvent> seen_;
};

}  // namespace sorvani::testing
