/*
 * Declares a box that hosts the generic config page for one level and refills it after a load.
 */
#pragma once
// A level's configuration: its duration and cards, and the two ways to start (timed or not).

#include <cstdint>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/features/grammar_daily/domain/grammar_daily_service.h"
#include "app/ui/practice_module/zr_module_config_page.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class GrammarQcmConfigPage : public Gtk::Box {
 public:
  GrammarQcmConfigPage(container::Container& c, std::string level);

 private:
  // What one load found. When `locked` is set the other fields keep their defaults and are not
  // read.
  struct Bundle {
    std::optional<GrammarPracticeLevel> level;
    std::int64_t nextIndex = 0;
    std::int64_t total = 0;
    int progress = 0;
    bool locked = false;
  };
  // `self` may be used only while `alive` holds.
  static async::Task<void> load(container::Container* c, GrammarQcmConfigPage* self, async::LivenessToken alive,
                                std::string level);
  void startLoad();
  void apply(const Bundle& b);
  void redirectLocked();
  container::Container& c_;
  std::string level_;
  // Null once a locked level has emptied the box, so test it before use.
  ZrModuleConfigPage* page_ = nullptr;
  bool redirectScheduled_ = false;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
