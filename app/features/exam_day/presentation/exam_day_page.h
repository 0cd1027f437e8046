#pragma once
// The exam-day list: the learner's sessions and what each card offers.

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

// What a session card offers.
enum class ExamSessionAction { none, start, resume, result };
ExamSessionAction examSessionAction(const ExamSessionSummary& s);

// The cards are built a page at a time: a list of a hundred sessions (the most the
// repository keeps) is screens long, and each card is a dozen widgets. "More" adds the next
// page below, in the answer's order.
class ExamDayPage : public ExamDayFrame {
 public:
  static constexpr std::size_t kCardsPerPage = 12;

  explicit ExamDayPage(container::Container& c);
  ~ExamDayPage() override;
  // An explicit refresh: waits for the server and shows its answer.
  void refresh();

 private:
  container::Container& c_;
  void onSessions(const container::AsyncValue<std::vector<ExamSessionSummary>>& v);
  void render(const std::vector<ExamSessionSummary>& list);
  Gtk::Widget* header();
  Gtk::Widget* sessionCard(const ExamSessionSummary& s, bool grid);
  void addCards(std::size_t count);
  void open(std::string sessionId);
  void updateBadge(std::int64_t unread);
  async::Task<void> runRefresh();

  std::optional<std::vector<ExamSessionSummary>> shown_;
  std::optional<std::string> opening_;
  int columns_ = 0;
  // Cards built: at least a page; kept across rebuilds so that "more" presses hold.
  std::size_t cardsShown_ = kCardsPerPage;
  std::size_t built_ = 0;
  int cellHeight_ = 0;
  Gtk::Grid* grid_ = nullptr;
  ZrMoreButton* more_ = nullptr;
  bool refreshing_ = false;
  Gtk::Label* badge_ = nullptr;
  async::Subscription sessionsSub_, notesSub_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
