/*
 * Declares the reveal and its inputs. It starts spinning on construction and can be reused for
 * another topic through update(). Destroying it early cancels the timers, and onComplete isn't
 * called.
 */
#pragma once
// The full-screen reveal that spins through the topic pictures before showing the drawn topic.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/widgets/speaking_theme_topic_card.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

struct SpeakingTopicRevealProps {
  std::string title;
  std::string topicId;
  std::string subtitle;
  std::vector<std::string> bulletPoints;
  std::string spinningCaption;
  std::string skipLabel;
  // Counted from the start of the spin, as is maxWait; the shorter one ends it.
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
  // Has no effect once the topic is revealed, as complete() returns early.
  void skip() { complete(); }
  // Don't keep this pointer: each render or spin step makes a new card, and the old one is
  // deleted.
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
  // Their callbacks capture this, so the destructor cancels all three.
  async::Timer spin_, reveal_, fallback_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label caption_;
  Gtk::Stack cards_;
  Gtk::Box bullets_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Box skipHolder_{Gtk::ORIENTATION_VERTICAL, 0};
  SpeakingThemeTopicCard* card_ = nullptr;
  // Replaced cards that are still children of cards_ until their crossfade ends.
  std::vector<Gtk::Widget*> oldCards_;
  // Not reset by update(), so names stay unique across topics.
  int cardSerial_ = 0;
};

}  // namespace sorvani::app
