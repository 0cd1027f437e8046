#pragma once
// The result of a grammar session: score, remark, corrections and the attempts so far.

#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/grammar_daily/domain/grammar_daily_service.h"
#include "app/models/correction_item.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class GrammarDailyResultPage : public Gtk::Box {
 public:
  GrammarDailyResultPage(container::Container& c, std::optional<GrammarDailyResultArgs> args,
                         std::optional<std::string> attemptId, std::optional<std::string> level);

 private:
  void showResult(const GrammarDailyResultArgs& r);
  void showUnavailable();
  void showLoading();
  void back(const std::optional<GrammarDailyResultArgs>& r) const;
  void clear();
  container::Container& c_;
  std::optional<std::string> attemptId_, level_;
};

// Labels of the result's correction rows.
std::vector<ReadingCorrectionItem> grammarCorrectionRows(const GrammarDailyResultArgs& r);
// The remark shown: the result's own, else by the score.
std::string grammarResultRemark(const GrammarDailyResultArgs& r);

}  // namespace sorvani::app
