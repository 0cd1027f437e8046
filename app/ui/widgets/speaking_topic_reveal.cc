/*
 * Runs the reveal of a drawn topic: cards spin until a timer or the skip button reaches
 * complete(), which shows the final card and then calls onComplete. start() arms the timers, and
 * render() rebuilds the caption, card, bullets and skip button from done_ and props_. Each new
 * card is crossfaded in by showCard(), and the card it replaces is deleted once it is no longer
 * being painted.
 */
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/speaking_topic_reveal.h"

#include <string>
#include <utility>

#include "app/ui/widgets/speaking_topic_pictures.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/zr_tertiary_button.h"

namespace sorvani::app {

SpeakingTopicReveal::SpeakingTopicReveal(SpeakingTopicRevealProps props) : props_(std::move(props)) {
  ensureZrStyles();
  set_name("speaking-topic-reveal");
  set_visible_window(false);
  set_app_paintable(true);
  set_hexpand(true);
  set_vexpand(true);
  column_.set_valign(Gtk::ALIGN_CENTER);
  column_.set_margin_start(24);
  column_.set_margin_end(24);
  column_.set_margin_top(24);
  column_.set_margin_bottom(24);
  zrAddClasses(caption_, {"zr-label-large", "zr-muted"});
  caption_.set_justify(Gtk::JUSTIFY_CENTER);
  caption_.set_line_wrap(true);
  caption_.set_name("speaking-topic-caption");
  column_.pack_start(caption_, Gtk::PACK_SHRINK);
  cards_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  cards_.set_transition_duration(150);
  cards_.set_size_request(-1, 440);
  cards_.set_margin_top(16);
  cards_.set_hhomogeneous(false);
  cards_.set_vhomogeneous(false);
  // A replaced card is still painted during the crossfade, so it is removed and deleted when the
  // transition stops running.
  cards_.property_transition_running().signal_changed().connect([this] {
    if (cards_.get_transition_running()) return;
    for (auto* w : oldCards_) {
      cards_.remove(*w);
      delete w;
    }
    oldCards_.clear();
  });
  column_.pack_start(cards_, Gtk::PACK_SHRINK);
  bullets_.set_margin_top(16);
  bullets_.set_name("speaking-topic-bullets");
  // Keeps show_all_children() from showing the bullets and the skip holder; render() alone sets
  // their visibility, and therefore shows their children one by one.
  bullets_.set_no_show_all(true);
  skipHolder_.set_no_show_all(true);
  column_.pack_start(bullets_, Gtk::PACK_SHRINK);
  skipHolder_.set_margin_top(24);
  column_.pack_start(skipHolder_, Gtk::PACK_SHRINK);
  add(column_);
  show_all_children();
  // Must come last, because it renders into the widgets set up above.
  start();
}

SpeakingTopicReveal::~SpeakingTopicReveal() {
  // Leaving cancels everything without calling onComplete.
  spin_.cancel();
  reveal_.cancel();
  fallback_.cancel();
}

void SpeakingTopicReveal::update(SpeakingTopicRevealProps props) {
  bool changed = props.title != props_.title || props.topicId != props_.topicId;
  props_ = std::move(props);
  // For the same topic the timers and done_ are left alone, so new texts or callbacks take effect
  // without restarting the spin.
  if (!changed) {
    render();
    return;
  }
  spin_.cancel();
  reveal_.cancel();
  fallback_.cancel();
  // With done_ back to false, complete() can run once more for the new topic.
  done_ = false;
  spinIndex_ = 0;
  start();
}

void SpeakingTopicReveal::start() {
  const auto& pictures = speakingTopicSpinPictures();
  // With a single picture there is nothing to cycle through, so the first card stays until the
  // reveal.
  if (pictures.size() > 1) {
    spin_.periodic(std::chrono::milliseconds(150), [this] {
      if (done_) return;
      // Wraps at the end of the list: with three pictures the index goes 0, 1, 2, 0.
      spinIndex_ = (spinIndex_ + 1) % static_cast<int>(speakingTopicSpinPictures().size());
      showCard();
    });
  }
  // Both timers lead to complete(), and the first to fire cancels the other. With the defaults
  // that is the 2200 ms one; maxWait caps a longer revealDelay.
  reveal_.once(props_.revealDelay, [this] { complete(); });
  fallback_.once(props_.maxWait, [this] { complete(); });
  render();
}

void SpeakingTopicReveal::complete() {
  if (done_) return;  // at most once per topic
  spin_.cancel();
  reveal_.cancel();
  fallback_.cancel();
  // Set before render(), which reads it to choose the final look. The callback comes after, when
  // the final card is already in place.
  done_ = true;
  render();
  if (props_.onComplete) props_.onComplete();
}

void SpeakingTopicReveal::showCard() {
  SpeakingThemeTopicCardProps c;
  if (done_) {
    c.title = props_.title;
    c.subtitle = props_.subtitle;
    c.imagePath = speakingTopicFinalPicture(props_.topicId, props_.title);
    c.stars = speakingTopicStarsForText(props_.title);
    c.isSelected = true;
  } else {
    c.title = "\u2026";
    c.imagePath = speakingTopicSpinPictures()[spinIndex_ % speakingTopicSpinPictures().size()];
    // Hashing the index gives each spin position its own repeatable star count.
    c.stars = speakingTopicStarsForText("spin-" + std::to_string(spinIndex_));
  }
  c.isTappable = false;
  auto* card = Gtk::make_managed<SpeakingThemeTopicCard>(c);
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  if (card_) oldCards_.push_back(card_);
  card_ = card;
  // The serial keeps stack names unique: index 0 can come round again while the previous card of
  // that index is still a child, giving spin-0#1 and spin-0#4.
  std::string name =
      (done_ ? "final-" + props_.title : "spin-" + std::to_string(spinIndex_)) + "#" + std::to_string(++cardSerial_);
  cards_.add(*card, name);
  // A GtkStack child has to be visible itself before it can become the visible child.
  card->show();
  cards_.set_visible_child(*card);
  // If no transition started, the running property doesn't change and its handler isn't called, so
  // the replaced cards are dropped here.
  if (!cards_.get_transition_running()) {
    for (auto* w : oldCards_) {
      cards_.remove(*w);
      delete w;
    }
    oldCards_.clear();
  }
}

void SpeakingTopicReveal::render() {
  setShownText(caption_, done_ ? props_.title : props_.spinningCaption);
  showCard();
  clearBox(bullets_);
  if (done_) {
    for (const auto& p : props_.bulletPoints) {
      auto* l = zrLabel("\u2022 " + p, {"zr-body-small"});
      l->set_justify(Gtk::JUSTIFY_CENTER);
      l->set_line_wrap(true);
      bullets_.pack_start(*l, Gtk::PACK_SHRINK);
      l->show();
    }
  }
  // Hiding the empty box also removes its top margin from the layout.
  bullets_.set_visible(done_ && !props_.bulletPoints.empty());
  clearBox(skipHolder_);
  if (!done_) {
    ZrTertiaryButtonProps b;
    b.label = props_.skipLabel;
    b.onPressed = [this] { complete(); };
    auto* skip = Gtk::make_managed<ZrTertiaryButton>(b);
    skip->set_name("speaking-topic-skip");
    skipHolder_.pack_start(*skip, Gtk::PACK_SHRINK);
    skip->show();
  }
  skipHolder_.set_visible(!done_);
}

bool SpeakingTopicReveal::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Slightly translucent, so what lies behind the reveal still shows faintly.
  zrSetSource(cr, zrColorsOf(*this).surface, 0.96);
  cr->paint();
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace sorvani::app
