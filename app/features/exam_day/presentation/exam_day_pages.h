#pragma once
// The exam-day screens: the session list, the attempt overview, the oral part, the result
// and the notifications. The block page lives in exam_day_block_page.h.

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

namespace sorvani::app {

// What a session card offers.
enum class ExamSessionAction { none, start, resume, result };
ExamSessionAction examSessionAction(const ExamSessionSummary& s);

class ExamDayPage : public ExamDayFrame {
 public:
  ExamDayPage();
  ~ExamDayPage() override;
  // An explicit refresh: waits for the server and shows its answer.
  void refresh();

 private:
  void onSessions(const container::AsyncValue<std::vector<ExamSessionSummary>>& v);
  void render(const std::vector<ExamSessionSummary>& list);
  Gtk::Widget* header();
  Gtk::Widget* sessionCard(const ExamSessionSummary& s, bool grid);
  void open(std::string sessionId);
  void updateBadge(std::int64_t unread);
  async::Task<void> runRefresh();

  std::optional<std::vector<ExamSessionSummary>> shown_;
  std::optional<std::string> opening_;
  int columns_ = 0;
  bool refreshing_ = false;
  Gtk::Label* badge_ = nullptr;
  async::Subscription sessionsSub_, notesSub_;
  async::Liveness alive_;
};

class ExamDayAttemptPage : public ExamDayFrame {
 public:
  explicit ExamDayAttemptPage(std::string attemptId);
  ~ExamDayAttemptPage() override;

 private:
  void onAttempt(const container::AsyncValue<ExamAttempt>& v);
  void render();
  void tick();
  void openBlock(ExamBlockView block);

  std::string attemptId_;
  std::optional<ExamAttempt> attempt_;
  ExamServerClock clock_;
  std::vector<std::pair<Gtk::Label*, DateTime>> countdowns_;
  async::Timer tick_;
  async::Subscription sub_;
  bool mobile_ = false;
  async::Liveness alive_;
};

class ExamDayResultPage : public ExamDayFrame {
 public:
  explicit ExamDayResultPage(std::string attemptId);
  ~ExamDayResultPage() override;
  static std::string fmt(double v);

 private:
  void onQuery(const container::AsyncValue<ExamResultQuery>& v);
  Gtk::Widget* released(const ExamResult& r);
  std::string attemptId_;
  bool shown_ = false;
  async::Subscription sub_;
  async::Liveness alive_;
};

class ExamDayNotificationsPage : public ExamDayFrame {
 public:
  ExamDayNotificationsPage();
  ~ExamDayNotificationsPage() override;
  // Title and second line of a notification.
  static std::pair<std::string, std::string> lines(const ExamNotification& n);

 private:
  void onValue(const container::AsyncValue<ExamNotifications>& v);
  void openNotification(ExamNotification n);
  async::Task<void> runOpen(ExamNotification n);
  async::Subscription sub_;
  async::Liveness alive_;
};

class ExamDaySpeakingPage : public ExamDayFrame {
 public:
  static constexpr int kMaxTranscript = 10000;
  explicit ExamDaySpeakingPage(std::string attemptId);
  ~ExamDaySpeakingPage() override;
  static std::string sentKey(const std::string& attemptId) { return "exam_day_speaking_sent_" + attemptId; }
  // The sent parts read from the stored list; reading stops at the first entry that is no number.
  static std::vector<int> readSent(const std::optional<std::vector<std::string>>& stored);

 private:
  async::Task<void> startUp();
  void render();
  Gtk::Widget* microphonePanel();
  Gtk::Widget* typedPanel();
  void startListening();
  async::Task<void> stopListening();
  void review();
  async::Task<void> runReview(std::string transcript);
  async::Task<void> send(std::string transcript);
  void markSent(int part);
  void advance();

  std::string attemptId_;
  std::vector<int> sent_;  // in the order they were sent
  int current_ = 1;
  bool ready_ = false;
  // The speaking module's recognition (none without its override); available once it said so
  // within the time allowed.
  std::shared_ptr<SpeechToTextService> stt_;
  bool available_ = false;
  bool listening_ = false;
  bool stopping_ = false;
  std::vector<std::string> segments_;  // the final results of the current recording
  bool sending_ = false;
  Glib::RefPtr<Gtk::TextBuffer> buffer_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
