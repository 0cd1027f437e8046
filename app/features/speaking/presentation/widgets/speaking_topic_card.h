#pragma once
// One topic of the AI partner's list as a card: its picture, title, stance and stars.

#include <functional>

#include <gtkmm.h>

#include "app/features/speaking/domain/speaking_live.h"

namespace sorvani::app {

// Drawn as the current choice when `selected`; tappable only with `onTap`.
Gtk::Widget* speakingTopicCard(const VessaTopic& t, bool selected, std::function<void()> onTap);

}  // namespace sorvani::app
