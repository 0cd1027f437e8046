/*
 * Declares the page and the row type that passes level data from loading to display.
 * grammarLevelRows needs no widget, so it can be called without a page.
 */
#pragma once
// The multiple-choice levels: one tile per level, closed ones dimmed under a lock.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/grammar_daily/domain/grammar_daily_service.h"
#include "app/models/exercise_type.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

struct GrammarLevelRow {
  ExerciseType type;
  bool locked = false;
  bool resume = false;
};

// The rows of the levels page from what the service gave.
std::vector<GrammarLevelRow> grammarLevelRows(const std::vector<GrammarPracticeLevel>& levels,
                                              const std::set<std::string>& completed,
                                              const std::vector<std::int64_t>& poolSizes,
                                              const std::vector<int>& storedProgress);

class GrammarQcmLevelsPage : public Gtk::Box {
 public:
  explicit GrammarQcmLevelsPage(container::Container& c);

 private:
  // Takes the page as a pointer plus a token, since the page may be destroyed while the load is
  // suspended.
  static async::Task<void> load(container::Container* c, GrammarQcmLevelsPage* self, async::LivenessToken alive);
  void showRows(const std::vector<GrammarLevelRow>& rows);
  void startLoad();
  void updateHeadline();
  container::Container& c_;
  Gtk::Box* body_ = nullptr;
  // Points into the content of body_ and must be reset whenever that content is deleted.
  Gtk::Label* headline_ = nullptr;
  std::optional<std::string> topicTitle_;
  bool loading_ = false;
  // Declared last, so it is destroyed before the other members.
  async::Liveness liveness_;
};

}  // namespace sorvani::app
