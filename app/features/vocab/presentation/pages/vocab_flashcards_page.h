#pragma once
// The swipe deck: the week's words of one part of speech as flip cards. A card goes right
// ("I know it") or left ("Review again") by a pointer drag past 0.28 of the width or a
// flick faster than 900 px/s, by the two buttons, or by the arrow keys; space or enter
// turns it over. Each decision stores the word's status when its fly-out ends.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/vocab/domain/vocab_service.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/liveness.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

class VocabScaffold;

// Pure rules of the deck, shared by the page, its tests and its benchmark.
struct VocabDeckRules {
  static constexpr double kThresholdFactor = 0.28;
  static constexpr double kFlingVelocity = 900;
  static constexpr int kSettleMs = 260;
  static constexpr int kFlipMs = 520;
  static constexpr double kFlyOut = 1.4;
  static double threshold(double width) { return kThresholdFactor * width; }
  // clamp(dx / threshold, -1, 1); 0 for a deck without width.
  static double dragProgress(double dx, double width);
  // +1, -1 or 0 (cancel) for a release.
  static int releaseDirection(double dx, double velocity, double width);
  // The card's rotation in radians (0 without width).
  static double rotation(double dx, double width);
  // The deck of a pass: the non-known words of the list, or the whole list when all are known.
  static std::vector<VocabEntry> buildDeck(const VocabOfTheWeek& week, std::optional<VocabPos> pos);
};

// The top card and the one behind it, drawn with Cairo while they move or turn; at rest
// the back face shows its real controls.
class VocabSwipeCardArea;

class VocabFlashcardsPage : public Gtk::Bin {
 public:
  VocabFlashcardsPage(container::Container& c, std::optional<std::string> pos);
  ~VocabFlashcardsPage() override;

  // Decisions (also what the buttons and keys do).
  void commit(int direction);
  void toggleFlip();
  // State the tests read.
  int cardIndex() const { return index_; }
  int knownCount() const { return known_; }
  int reviewCount() const { return review_; }
  bool flipped() const { return flipped_; }
  bool committing() const { return committing_; }
  double dragOffset() const { return dragX_; }
  const std::optional<std::vector<VocabEntry>>& deck() const { return deck_; }
  // Pointer drag, in the card area's pixels.
  void dragBegin();
  void dragUpdate(double dx);
  void dragEnd(double velocity);
  double deckWidth() const;

 private:
  container::Container& c_;
  friend class VocabSwipeCardArea;
  void onWeek(const container::AsyncValue<VocabOfTheWeek>& v);
  void render();
  void cancel();
  void settle();
  void advance(int direction);
  void restart();
  bool onKey(GdkEventKey* e);

  std::optional<VocabPos> pos_;
  VocabScaffold* scaffold_ = nullptr;
  std::optional<VocabOfTheWeek> week_;
  std::optional<std::vector<VocabEntry>> deck_;
  int index_ = 0;
  int known_ = 0;
  int review_ = 0;
  bool flipped_ = false;
  double dragX_ = 0;
  double dragStart_ = 0;
  bool committing_ = false;
  int pending_ = 0;
  double startX_ = 0, endX_ = 0;
  ZrTween settle_;
  VocabSwipeCardArea* area_ = nullptr;
  Gtk::Label* position_ = nullptr;
  Gtk::Label* tally_ = nullptr;
  Gtk::ProgressBar* progress_ = nullptr;
  async::Subscription sub_;
  async::Liveness alive_;
};

}  // namespace sorvani::app
