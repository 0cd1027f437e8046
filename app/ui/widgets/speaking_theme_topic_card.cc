/*
 * Paints a topic card with Cairo and handles its clicks and keys. The constructor chooses the
 * picture source: an asset is looked up at once, while a network picture is fetched by a coroutine
 * that stores it and asks for a redraw. Until a picture is there, on_draw() paints a placeholder
 * icon in its place. Mouse and keyboard both end in tap(), which decides whether anything happens.
 */
#include "app/ui/widgets/speaking_theme_topic_card.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/ui/widgets/ascii_trim.h"
#include "app/models/logging/log.h"
#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/network_pixbuf.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// An unselected card is painted at 1/1.1 of its size, so a width of 220 appears as 200; the
// requested size stays the same.
SpeakingThemeTopicCard::SpeakingThemeTopicCard(SpeakingThemeTopicCardProps props)
    : props_(std::move(props)), scale_(props_.isSelected ? 1.0 : 1.0 / 1.1) {
  set_name("speaking-topic-card");
  set_size_request(220, 330);
  get_accessible()->set_name(shownText(props_.title));
  if (!asciiTrimmed(props_.subtitle).empty())
    get_accessible()->set_description(shownText(props_.subtitle, kShownParagraphMaxChars));
  // A drawing area doesn't receive button events unless it asks for them.
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  set_can_focus(props_.isTappable && props_.onTap);
  zrRedrawOnStyle(*this);
  std::string source = asciiTrimmed(props_.imagePath);
  if (isNetworkPath(source)) {
    auto alive = liveness_.token();
    // The coroutine takes its inputs as parameters, not captures: parameters are kept in the
    // coroutine's frame, while captures would die with the local lambda during the wait.
    auto load = [](SpeakingThemeTopicCard* self, async::LivenessToken alive, std::string url) -> async::Task<void> {
      Glib::RefPtr<Gdk::Pixbuf> pix;
      try {
        pix = co_await loadNetworkPixbuf(url);
      } catch (...) {
        log::swallowed("speaking", "loading a topic picture (the card keeps its placeholder)");
      }
      // The card may have been destroyed during the wait, so the token must be tested before self
      // is touched.
      if (!alive) co_return;
      self->pix_ = pix;
      self->pixFailed_ = !pix;
      self->queue_draw();
    };
    async::spawn(load(this, alive, source), "topic picture");
  } else {
    pix_ = source.empty() ? Glib::RefPtr<Gdk::Pixbuf>() : zrAssetPixbuf(source);
    pixFailed_ = !pix_;
  }
}

// Tells a picture load that is still waiting not to touch this card.
SpeakingThemeTopicCard::~SpeakingThemeTopicCard() { liveness_.kill(); }

int SpeakingThemeTopicCard::filledStars() const { return std::clamp(props_.stars, 0, 5); }

void SpeakingThemeTopicCard::tap() {
  if (props_.isTappable && props_.onTap) props_.onTap();
}

bool SpeakingThemeTopicCard::on_button_release_event(GdkEventButton* ev) {
  if (ev->button == 1) tap();
  // A card that isn't tappable returns false, which lets the click travel on to its parent.
  return props_.isTappable;
}

bool SpeakingThemeTopicCard::on_key_press_event(GdkEventKey* ev) {
  if (ev->keyval == GDK_KEY_Return || ev->keyval == GDK_KEY_KP_Enter || ev->keyval == GDK_KEY_space) {
    tap();
    return props_.isTappable;
  }
  return false;
}

bool SpeakingThemeTopicCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto s = zrColorsOf(*this);
  double W = get_allocated_width(), H = get_allocated_height();
  double w = std::min(W, 220.0 * std::max(1.0, W / 220.0)), h = H;
  cr->save();
  // Moves the origin to the centre, scales, then moves back, so the card shrinks evenly towards
  // its middle.
  cr->translate(W / 2, H / 2);
  cr->scale(scale_, scale_);
  cr->translate(-w / 2, -h / 2);
  zrRoundedRect(cr, 0, 0, w, h, 16);
  // The inner save keeps the rounded clip to the contents; the border is stroked after its restore
  // and isn't cut by it.
  cr->save();
  cr->clip();
  zrSetSource(cr, s.surface);
  cr->paint();
  double picH = h * 0.7;
  if (pix_) {
    zrPaintPixbuf(cr, pix_, 0, 0, w, picH, true);
  } else {
    zrSetSource(cr, s.surface);
    cr->rectangle(0, 0, w, picH);
    cr->fill();
    zrPaintIcon(cr, "zr-topic-symbolic", 40, s.primary, w / 2, picH / 2);
  }
  int filled = filledStars();
  for (int i = 0; i < 5; ++i) {
    // Centres are an 8 pixel margin plus half of a 20 pixel icon: x runs 18, 38, 58, 78, 98.
    double cx = 8 + 10 + i * 20, cy = picH - 8 - 10;
    if (i < filled) zrPaintIcon(cr, "zr-star-symbolic", 20, s.primary, cx, cy);
    else zrPaintIcon(cr, "zr-star-outline-symbolic", 20, s.onSurface.withOpacity(0.45), cx, cy);
  }
  if (props_.isSelected) zrPaintIcon(cr, "zr-check-circle-symbolic", 20, s.primary, w - 8 - 10, 8 + 10);
  // Lower part: title and description.
  double tx = 16, ty = picH + 8, tw = w - 32;
  auto title = zrTextLayout(*this, props_.title, 16, 700);
  title->set_width(static_cast<int>(tw * PANGO_SCALE));
  title->set_wrap(Pango::WRAP_WORD_CHAR);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  // In Pango a negative height counts lines per paragraph: at most two here and three for the
  // subtitle, then an ellipsis.
  title->set_height(-2);
  zrSetSource(cr, s.onSurface);
  cr->move_to(tx, ty);
  title->show_in_cairo_context(cr);
  int tW, tH;
  title->get_pixel_size(tW, tH);
  if (!asciiTrimmed(props_.subtitle).empty()) {
    auto sub = zrTextLayout(*this, props_.subtitle, 12, 400);
    sub->set_width(static_cast<int>(tw * PANGO_SCALE));
    sub->set_wrap(Pango::WRAP_WORD_CHAR);
    sub->set_ellipsize(Pango::ELLIPSIZE_END);
    sub->set_height(-3);
    sub->set_line_spacing(1.35f);
    zrSetSource(cr, s.onSurfaceVariant);
    // Uses the measured title height, so the subtitle moves up under a one-line title.
    cr->move_to(tx, ty + tH + 4);
    sub->show_in_cairo_context(cr);
  }
  cr->restore();
  // The inset is half the line width (1 for a line of 2, 0.5 for a line of 1), which keeps the
  // whole stroke inside the card.
  zrRoundedRect(cr, props_.isSelected ? 1 : 0.5, props_.isSelected ? 1 : 0.5, w - (props_.isSelected ? 2 : 1),
                h - (props_.isSelected ? 2 : 1), 16);
  if (props_.isSelected) {
    zrSetSource(cr, s.primary);
    cr->set_line_width(2);
  } else {
    zrSetSource(cr, s.outlineVariant, 0.55);
    cr->set_line_width(1);
  }
  cr->stroke();
  cr->restore();
  // Drawn after the outer restore, so the focus ring follows the full allocation and not the
  // scaled card.
  if (has_visible_focus()) {
    zrRoundedRect(cr, 2, 2, W - 4, H - 4, 16);
    zrSetSource(cr, s.primary, 0.8);
    cr->set_line_width(2);
    cr->stroke();
  }
  return true;
}

}  // namespace sorvani::app
