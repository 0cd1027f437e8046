/*
 * Maps a topic onto the properties of the general theme card and returns that card at a fixed 220
 * by 330, the size the carousel counts on when it places cards.
 */
#include "app/features/speaking/presentation/widgets/speaking_topic_card.h"

#include "app/features/speaking/domain/speaking_models.h"
#include "app/features/speaking/domain/speaking_topics.h"
#include "app/ui/widgets/speaking_theme_topic_card.h"

namespace sorvani::app {

Gtk::Widget* speakingTopicCard(const VessaTopic& t, bool selected, std::function<void()> onTap) {
  SpeakingThemeTopicCardProps p;
  p.title = t.title;
  // The first position is the subtitle; the second stands in when the first is blank.
  p.subtitle = speakingTrim(t.positionA).empty() ? speakingTrim(t.positionB) : speakingTrim(t.positionA);
  p.imagePath = SpeakingVessaTopicImage::forTopicId(t.id);
  p.stars = SpeakingVessaTopicDifficulty::starsFor(t);
  p.maxStars = 5;
  p.isSelected = selected;
  // Has to be read before the handler is moved away in the next statement.
  p.isTappable = static_cast<bool>(onTap);
  p.onTap = std::move(onTap);
  auto* card = Gtk::make_managed<SpeakingThemeTopicCard>(p);
  card->set_size_request(220, 330);
  card->set_name("speaking-topic-card");
  return card;
}

}  // namespace sorvani::app
