/*
 * Declares the topic card and its inputs. A card keeps the props it was built with and has no
 * setter, so a changed topic or selection needs a new card.
 */
#pragma once
// The portrait card of a speaking topic.

#include <functional>
#include <string>

#include <gtkmm.h>

#include "sorvani/async/liveness.h"

namespace sorvani::app {

struct SpeakingThemeTopicCardProps {
  std::string title;
  std::string imagePath;
  std::string subtitle;
  int stars = 0;
  int maxStars = 5;  // always drawn as five
  bool isSelected = false;
  // A tap, like keyboard focus, needs both this flag and a non-empty onTap.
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
  // Killed in the destructor; a picture load holds its token and checks it before writing to the
  // card.
  async::Liveness liveness_;
};

}  // namespace sorvani::app
