#pragma once
// The pick step's band of topic cards: dragged or stepped by the arrows, it settles on the
// nearest card; a tap on the centred card chooses it.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_live.h"

namespace sorvani::app {

class SpeakingTopicCarousel : public Gtk::EventBox {
 public:
  using OnSettled = std::function<void(int)>;
  SpeakingTopicCarousel(std::vector<VessaTopic> topics, int position, std::function<bool()> enabled,
                        OnSettled onSettled, std::function<void(const std::string&)> onSelect);
  ~SpeakingTopicCarousel() override;
  int position() const;
  void goTo(int target);

 protected:
  // The band takes the width it is given; the cards off screen do not widen it.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  bool on_button_press_event(GdkEventButton* e) override;
  bool on_motion_notify_event(GdkEventMotion* e) override;
  bool on_button_release_event(GdkEventButton*) override;

 private:
  // A fixed container with a window of its own: the cards beside the band are clipped.
  class ClippedFixed : public Gtk::Fixed {
   public:
    ClippedFixed() { set_has_window(true); }
  };

  // A drag ends where it was let go: on the nearest card. True when it was a drag, not a tap.
  bool endDrag();

  // 55 % of the band; never narrower than a card, so that neighbours do not overlap it.
  double pageWidth() const;
  void animateTo(int target);
  Gtk::Widget* makeCard(int idx);

  // The card drawn as selected follows the position.
  void remakeCard(int idx);
  void settle(int target);
  void place();

  std::vector<VessaTopic> topics_;
  int position_;
  double shown_;
  std::function<bool()> enabled_;
  OnSettled onSettled_;
  std::function<void(const std::string&)> onSelect_;
  ClippedFixed layout_;
  std::vector<Gtk::Widget*> cards_;
  sigc::connection anim_;
  bool dragging_ = false, moved_ = false;
  double dragStartX_ = 0, dragStartShown_ = 0;
};

}  // namespace sorvani::app
