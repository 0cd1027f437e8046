#pragma once
// The result of a reading attempt: score, correction rows and the part's history.

#include <string>

#include <gtkmm.h>

#include "app/features/reading/data/reading_repository.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ReadingResultView;

class ReadingResultPage : public Gtk::ScrolledWindow {
 public:
  ReadingResultPage(container::Container& c, ReadingResultArgs args);
  ReadingResultView& view() { return *view_; }

 private:
  ReadingResultView* view_ = nullptr;
};

// The arguments of a result rebuilt from a stored attempt; rows are rebuilt from the
// answers when the attempt holds none.
ReadingResultArgs readingResultArgsFromDetail(const std::string& type, const ReadingAttemptDetail& detail,
                                              const ReadingExercisePayload* payload, const AppLocalizations& l10n);

}  // namespace sorvani::app
