#pragma once
// The result of one attempt, once released.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/exam_day/presentation/exam_day_ui.h"
#include "app/foundation/providers/speech_to_text.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/timer.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class ZrMoreButton;

// The section rows are built a page at a time: a grown answer lists thousands, and
// building them all holds the main loop for seconds. "More" adds the next page below.
class ExamDayResultPage : public ExamDayFrame {
 public:
  static constexpr std::size_t kSectionsPerPage = 12;

  ExamDayResultPage(container::Container& c, std::string attemptId);
  ~ExamDayResultPage() override;
  static std::string fmt(double v);

 private:
  container::Container& c_;
  void onQuery(const container::AsyncValue<ExamResultQuery>& v);
  Gtk::Widget* released(const ExamResult& r);
  void addSections(std::size_t count);
  std::string attemptId_;
  bool shown_ = false;
  std::vector<ExamSectionResult> sections_;
  // Rows built: at least a page; kept across rebuilds so that "more" presses hold.
  std::size_t sectionsShown_ = kSectionsPerPage;
  std::size_t sectionsBuilt_ = 0;
  Gtk::Box* sectionsList_ = nullptr;
  ZrMoreButton* sectionsMore_ = nullptr;
  async::Subscription sub_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
