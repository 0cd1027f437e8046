#pragma once
// The oral part of an attempt: spoken or typed, each part sent once.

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

class ExamDaySpeakingPage : public ExamDayFrame {
 public:
  static constexpr int kMaxTranscript = 10000;
  static constexpr int kTypedMinLines = 4;
  static constexpr int kTypedMaxLines = 10;
  ExamDaySpeakingPage(container::Container& c, std::string attemptId);
  ~ExamDaySpeakingPage() override;
  static std::string sentKey(const std::string& attemptId) { return "exam_day_speaking_sent_" + attemptId; }
  // The sent parts read from the stored list; reading stops at the first entry that is no number.
  static std::vector<int> readSent(const std::optional<std::vector<std::string>>& stored);

 private:
  container::Container& c_;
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
  // Writes the sent parts under the attempt's key; a failed write is not reported.
  static void storeSent(const std::string& attemptId, const std::vector<int>& sent);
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
