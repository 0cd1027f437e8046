/*
 * Shows topic cards in a row that can be dragged, stepped or tapped, with a fractional index
 * saying which point of the row lies at the centre. Drags and animations change that index and
 * place() turns it into pixel positions. The settled index changes only in settle(), at the end of
 * an animation, which then reports it to the owner.
 */
#include "app/features/speaking/presentation/widgets/speaking_topic_carousel.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/features/speaking/presentation/widgets/speaking_topic_card.h"

namespace sorvani::app {

namespace {

double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }

}  // namespace

SpeakingTopicCarousel::SpeakingTopicCarousel(std::vector<VessaTopic> topics, int position,
                                             std::function<bool()> enabled, OnSettled onSettled,
                                             std::function<void(const std::string&)> onSelect)
    : topics_(std::move(topics)),
      position_(position),
      shown_(position),
      enabled_(std::move(enabled)),
      onSettled_(std::move(onSettled)),
      onSelect_(std::move(onSelect)) {
  set_name("speaking-topic-carousel");
  set_size_request(-1, 440);
  set_hexpand(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
  layout_.set_hexpand(true);
  add(layout_);
  for (std::size_t i = 0; i < topics_.size(); ++i) {
    cards_.push_back(makeCard(static_cast<int>(i)));
    // The x of 0 is provisional; the first size allocation moves the card to its place.
    layout_.put(*cards_.back(), 0, 8);
  }
  // Its own allocation: the cards are placed by hand inside it.
  signal_size_allocate().connect([this](Gtk::Allocation&) { place(); });
}

// The timer callback uses this object, so it must not outlive it.
SpeakingTopicCarousel::~SpeakingTopicCarousel() { anim_.disconnect(); }

int SpeakingTopicCarousel::position() const { return position_; }

void SpeakingTopicCarousel::goTo(int target) {
  // The empty check also protects the clamp below, whose upper bound would be -1.
  if (!enabled_() || topics_.empty()) return;
  target = std::clamp(target, 0, static_cast<int>(topics_.size()) - 1);
  animateTo(target);
}

void SpeakingTopicCarousel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 220;
  natural = 220;
}

bool SpeakingTopicCarousel::on_button_press_event(GdkEventButton* e) {
  if (!enabled_() || e->button != 1) return false;
  dragging_ = true;
  dragStartX_ = e->x_root;
  dragStartShown_ = shown_;
  moved_ = false;
  // Passes the press on; whether it is a tap or a drag is decided by the movement that follows.
  return false;
}

bool SpeakingTopicCarousel::on_motion_notify_event(GdkEventMotion* e) {
  if (!dragging_ || !enabled_()) return false;
  double dx = e->x_root - dragStartX_;
  // Up to 6 pixels count as a shaky tap. Once passed, the gesture stays a drag even if the pointer
  // returns.
  if (std::abs(dx) > 6) moved_ = true;
  if (!moved_) return false;
  anim_.disconnect();
  // With pages of 550 pixels, dragging 275 to the left adds 0.5. The row can be pulled 0.3 past
  // either end: for five topics from -0.3 to 4.3.
  shown_ = std::clamp(dragStartShown_ - dx / pageWidth(), -0.3, topics_.size() - 0.7);
  place();
  return true;
}

bool SpeakingTopicCarousel::on_button_release_event(GdkEventButton*) { return endDrag(); }

bool SpeakingTopicCarousel::endDrag() {
  if (!dragging_) return false;
  dragging_ = false;
  if (!moved_) return false;
  animateTo(static_cast<int>(std::lround(std::clamp(shown_, 0.0, topics_.size() - 1.0))));
  return true;
}

// A band of 1000 pixels gives 550; one of 300 gives 228, a card plus a gap of 8.
double SpeakingTopicCarousel::pageWidth() const { return std::max(228.0, get_allocated_width() * 0.55); }

void SpeakingTopicCarousel::animateTo(int target) {
  anim_.disconnect();
  double from = shown_;
  auto start = std::chrono::steady_clock::now();
  anim_ = Glib::signal_timeout().connect(
      [this, from, target, start] {
        // Progress follows the clock, not the number of ticks, so late ticks do not stretch the
        // half second.
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 0.5;
        t = std::clamp(t, 0.0, 1.0);
        shown_ = from + (target - from) * easeOutCubic(t);
        place();
        if (t < 1) return true;
        settle(target);
        return false;
      },
      16);
}

Gtk::Widget* SpeakingTopicCarousel::makeCard(int idx) {
  auto* card = speakingTopicCard(topics_[idx], idx == position_, [this, idx] {
    if (!enabled_()) return;
    if (idx == position_) onSelect_(topics_[idx].id);
    else goTo(idx);
  });
  // A drag mostly starts on a card, which holds the pointer until the release: its motion
  // has to reach the band, and its release ends the drag before the card takes it as a tap.
  card->add_events(Gdk::BUTTON_MOTION_MASK);
  card->signal_button_release_event().connect([this](GdkEventButton*) { return endDrag(); }, false);
  return card;
}

// A card's selected look is fixed when it is built, so it is replaced. This runs from the
// animation timer, not from within the card's own tap.
void SpeakingTopicCarousel::remakeCard(int idx) {
  if (idx < 0 || idx >= static_cast<int>(cards_.size())) return;
  auto* old = cards_[idx];
  layout_.remove(*old);
  delete old;
  cards_[idx] = makeCard(idx);
  layout_.put(*cards_[idx], 0, 8);
  cards_[idx]->show_all();
}

void SpeakingTopicCarousel::settle(int target) {
  int previous = position_;
  // Set before the cards are remade, because makeCard() compares against it.
  position_ = target;
  if (previous != target) {
    remakeCard(previous);
    remakeCard(target);
  }
  shown_ = target;
  place();
  onSettled_(target);
}

void SpeakingTopicCarousel::place() {
  double w = get_allocated_width();
  double page = pageWidth();
  for (std::size_t i = 0; i < cards_.size(); ++i) {
    // For a band of 1000, a page of 550 and card 1 centred, card 1 gets centre 500 and x 390, card
    // 2 centre 1050 and x 940, so its edge peeks in.
    double centre = w / 2 + (static_cast<double>(i) - shown_) * page;
    int x = static_cast<int>(std::lround(centre - 110));
    layout_.move(*cards_[i], x, 8);
    if (layout_.get_realized()) {
      // Applied now: the band may not be allocated again while only its children move.
      Gtk::Allocation a(x, 8, 220, 330);
      cards_[i]->size_allocate(a);
    }
  }
  layout_.queue_draw();
}

}  // namespace sorvani::app
