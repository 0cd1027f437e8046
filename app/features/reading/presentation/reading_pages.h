#pragma once
// The pages around the reading exercise: the hub of the parts, the configuration of one
// part, the result page and the loader that rebuilds a result from a stored attempt.

#include <string>

#include <gtkmm.h>

#include "app/features/reading/data/reading_repository.h"
#include "app/ui/widgets/zr_module_pages.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ReadingResultView;

class ReadingExerciseTypePage : public Gtk::Box {
 public:
  explicit ReadingExerciseTypePage(container::Container& c);
  ZrModuleExerciseTypePage& templatePage() { return *page_; }

 private:
  ZrModuleExerciseTypePage* page_ = nullptr;
  async::Liveness liveness_;
};

class ReadingConfigPage : public Gtk::Box {
 public:
  ReadingConfigPage(container::Container& c, std::string type);
  ZrModuleConfigPage& templatePage() { return *page_; }

 private:
  static async::Task<void> openAttempt(container::Container* c, ReadingConfigPage* self, async::LivenessToken alive,
                                       std::string type, std::string attemptId);
  ZrModuleConfigPage* page_ = nullptr;
  std::string type_;
  async::Liveness liveness_;
};

class ReadingResultPage : public Gtk::ScrolledWindow {
 public:
  ReadingResultPage(container::Container& c, ReadingResultArgs args);
  ReadingResultView& view() { return *view_; }

 private:
  ReadingResultView* view_ = nullptr;
};

// Reads the stored attempt and shows its result, or says that it has no correction.
class ReadingStoredResultLoader : public Gtk::Box {
 public:
  ReadingStoredResultLoader(container::Container& c, std::string type, std::string attemptId, std::string backRoute);

 private:
  static async::Task<void> load(container::Container* c, ReadingStoredResultLoader* self, async::LivenessToken alive,
                                std::string type, std::string attemptId);
  void showUnavailable();
  std::string backRoute_;
  async::Liveness liveness_;
};

// The arguments of a result rebuilt from a stored attempt; rows are rebuilt from the
// answers when the attempt holds none.
ReadingResultArgs readingResultArgsFromDetail(const std::string& type, const ReadingAttemptDetail& detail,
                                              const ReadingExercisePayload* payload, const AppLocalizations& l10n);

}  // namespace sorvani::app
