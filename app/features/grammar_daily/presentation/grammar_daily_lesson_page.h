#pragma once
// The lesson of the day: its picture under a collapsing header, the rule, notes and examples,
// and the button that completes it.

#include <optional>

#include <gtkmm.h>

#include "app/features/grammar_daily/domain/grammar_daily_service.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ZrPrimaryButton;

class GrammarDailyLessonPage : public Gtk::Box {
 public:
  explicit GrammarDailyLessonPage(container::Container& c);

 private:
  void show(const container::AsyncValue<GrammarDailyTopic>& v);
  void showTopic(const GrammarDailyTopic& topic);
  static async::Task<void> finish(container::Container* c, GrammarDailyLessonPage* self, async::LivenessToken alive,
                                  bool completed);
  container::Container& c_;
  Gtk::Box* body_ = nullptr;
  ZrPrimaryButton* button_ = nullptr;
  bool busy_ = false;
  std::optional<GrammarDailyTopic> topic_;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
