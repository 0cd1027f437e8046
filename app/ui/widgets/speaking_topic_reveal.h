#pragma once
// The portrait card of a speaking topic, and the full-screen reveal that spins through the
// topic pictures before showing the drawn topic.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

// A deterministic hash of a text (the same text always gives the same value).
std::int32_t speakingTopicTextHash(const std::string& text);
int speakingTopicStarsForText(const std::string& text);  // 1..5
// The picture of the drawn topic: its own when the app has it, else one of the 60 topic
// pictures chosen by the title.
std::string speakingTopicFinalPicture(const std::string& topicId, const std::string& title);
const std::vector<std::string>& speakingTopicSpinPictures();

struct SpeakingThemeTopicCardProps {
  std::string title;
  std::string imagePath;
  std::string subtitle;
  int stars = 0;
  int maxStars = 5;  // always drawn as five
  bool isSelected = false;
  bool isTappable = false;
  std::function<void()> onTap;
};

class SpeakingThemeTopicCard : public Gtk::DrawingArea {
 public:
  explicit SpeakingThemeTopicCard(SpeakingThemeTopicCardProps props);
  ~SpeakingThemeTopicCard() override;
  const SpeakingThemeTopicCardProps& props() const { return props_; }
  int filledStars() const;
  double scale() const { return scale_; }
  // What a click does (nothing unless tappable).
  void tap();

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_release_event(GdkEventButton* ev) override;
  bool on_key_press_event(GdkEventKey* ev) override;

 private:
  SpeakingThemeTopicCardProps props_;
  Glib::RefPtr<Gdk::Pixbuf> pix_;
  bool pixFailed_ = false;
  double scale_;
  async::Liveness liveness_;
};

struct SpeakingTopicRevealProps {
  std::string title;
  std::string topicId;
  std::string subtitle;
  std::vector<std::string> bulletPoints;
  std::string spinningCaption;
  std::string skipLabel;
  std::chrono::milliseconds revealDelay{2200};
  std::chrono::milliseconds maxWait{4000};
  std::function<void()> onComplete;
};

class SpeakingTopicReveal : public Gtk::EventBox {
 public:
  explicit SpeakingTopicReveal(SpeakingTopicRevealProps props);
  ~SpeakingTopicReveal() override;
  // New inputs; a different title or topic id starts the reveal again.
  void update(SpeakingTopicRevealProps props);
  bool done() const { return done_; }
  int spinIndex() const { return spinIndex_; }
  void skip() { complete(); }
  SpeakingThemeTopicCard* card() { return card_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void start();
  void complete();
  void render();
  void showCard();
  SpeakingTopicRevealProps props_;
  bool done_ = false;
  int spinIndex_ = 0;
  async::Timer spin_, reveal_, fallback_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label caption_;
  Gtk::Stack cards_;
  Gtk::Box bullets_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box skipHolder_{Gtk::ORIENTATION_VERTICAL, 0};
  SpeakingThemeTopicCard* card_ = nullptr;
  std::vector<Gtk::Widget*> oldCards_;
  int cardSerial_ = 0;
};

}  // namespace sorvani::app
