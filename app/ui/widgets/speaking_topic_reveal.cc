#include "app/ui/widgets/speaking_topic_reveal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/foundation/constants/app_assets.h"
#include "app/models/logging/log.h"
#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/network_pixbuf.h"
#include "app/ui/widgets/zr_tertiary_button.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_paint.h"

namespace sorvani::app {

std::int32_t speakingTopicTextHash(const std::string& text) {
  std::uint32_t h = 2166136261u;  // FNV-1a over the UTF-8 bytes
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<std::int32_t>(h);
}

namespace {
long long absHash(const std::string& text) { return std::llabs(static_cast<long long>(speakingTopicTextHash(text))); }
std::string trimmed(const std::string& s) {
  auto b = s.find_first_not_of(" \t\n\r\f\v");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\n\r\f\v");
  return s.substr(b, e - b + 1);
}
}  // namespace

int speakingTopicStarsForText(const std::string& text) { return static_cast<int>(absHash(text) % 5) + 1; }

const std::vector<std::string>& speakingTopicSpinPictures() {
  static const std::vector<std::string> pictures = [] {
    auto list = AppAssets::sprechenVessaTopicImages();
    if (list.empty()) list.push_back(AppAssets::sprechenHubVessa);
    return list;
  }();
  return pictures;
}

std::string speakingTopicFinalPicture(const std::string& topicId, const std::string& title) {
  std::string id = trimmed(topicId);
  if (!id.empty()) {
    std::string own = AppAssets::sprechenVessaTopicImage(id);
    if (AppAssets::isBundledModuleImage(own)) return own;
  }
  const auto& topics = AppAssets::sprechenVessaTopicImages();
  if (topics.empty()) return AppAssets::sprechenHubVessa;
  return topics[absHash(title) % static_cast<long long>(topics.size())];
}

// ---------------------------------------------------------------------------------------

SpeakingThemeTopicCard::SpeakingThemeTopicCard(SpeakingThemeTopicCardProps props)
    : props_(std::move(props)), scale_(props_.isSelected ? 1.0 : 1.0 / 1.1) {
  set_name("speaking-topic-card");
  set_size_request(220, 330);
  get_accessible()->set_name(props_.title);
  if (!trimmed(props_.subtitle).empty()) get_accessible()->set_description(props_.subtitle);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  set_can_focus(props_.isTappable && props_.onTap);
  zrRedrawOnStyle(*this);
  std::string source = trimmed(props_.imagePath);
  if (isNetworkPath(source)) {
    auto alive = liveness_.token();
    auto load = [](SpeakingThemeTopicCard* self, async::LivenessToken alive, std::string url) -> async::Task<void> {
      Glib::RefPtr<Gdk::Pixbuf> pix;
      try {
        pix = co_await loadNetworkPixbuf(url);
      } catch (...) {
        log::swallowed("speaking", "loading a topic picture (the card keeps its placeholder)");
      }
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

SpeakingThemeTopicCard::~SpeakingThemeTopicCard() { liveness_.kill(); }

int SpeakingThemeTopicCard::filledStars() const { return std::clamp(props_.stars, 0, 5); }

void SpeakingThemeTopicCard::tap() {
  if (props_.isTappable && props_.onTap) props_.onTap();
}

bool SpeakingThemeTopicCard::on_button_release_event(GdkEventButton* ev) {
  if (ev->button == 1) tap();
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
  cr->translate(W / 2, H / 2);
  cr->scale(scale_, scale_);
  cr->translate(-w / 2, -h / 2);
  zrRoundedRect(cr, 0, 0, w, h, 16);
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
  title->set_height(-2);
  zrSetSource(cr, s.onSurface);
  cr->move_to(tx, ty);
  title->show_in_cairo_context(cr);
  int tW, tH;
  title->get_pixel_size(tW, tH);
  if (!trimmed(props_.subtitle).empty()) {
    auto sub = zrTextLayout(*this, props_.subtitle, 12, 400);
    sub->set_width(static_cast<int>(tw * PANGO_SCALE));
    sub->set_wrap(Pango::WRAP_WORD_CHAR);
    sub->set_ellipsize(Pango::ELLIPSIZE_END);
    sub->set_height(-3);
    sub->set_line_spacing(1.35f);
    zrSetSource(cr, s.onSurfaceVariant);
    cr->move_to(tx, ty + tH + 4);
    sub->show_in_cairo_context(cr);
  }
  cr->restore();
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
  if (has_visible_focus()) {
    zrRoundedRect(cr, 2, 2, W - 4, H - 4, 16);
    zrSetSource(cr, s.primary, 0.8);
    cr->set_line_width(2);
    cr->stroke();
  }
  return true;
}

// ---------------------------------------------------------------------------------------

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
  bullets_.set_no_show_all(true);
  skipHolder_.set_no_show_all(true);
  column_.pack_start(bullets_, Gtk::PACK_SHRINK);
  skipHolder_.set_margin_top(24);
  column_.pack_start(skipHolder_, Gtk::PACK_SHRINK);
  add(column_);
  show_all_children();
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
  if (!changed) {
    render();
    return;
  }
  spin_.cancel();
  reveal_.cancel();
  fallback_.cancel();
  done_ = false;
  spinIndex_ = 0;
  start();
}

void SpeakingTopicReveal::start() {
  const auto& pictures = speakingTopicSpinPictures();
  if (pictures.size() > 1) {
    spin_.periodic(std::chrono::milliseconds(150), [this] {
      if (done_) return;
      spinIndex_ = (spinIndex_ + 1) % static_cast<int>(speakingTopicSpinPictures().size());
      showCard();
    });
  }
  reveal_.once(props_.revealDelay, [this] { complete(); });
  fallback_.once(props_.maxWait, [this] { complete(); });
  render();
}

void SpeakingTopicReveal::complete() {
  if (done_) return;  // at most once per topic
  spin_.cancel();
  reveal_.cancel();
  fallback_.cancel();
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
    c.stars = speakingTopicStarsForText("spin-" + std::to_string(spinIndex_));
  }
  c.isTappable = false;
  auto* card = Gtk::make_managed<SpeakingThemeTopicCard>(c);
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  if (card_) oldCards_.push_back(card_);
  card_ = card;
  std::string name =
      (done_ ? "final-" + props_.title : "spin-" + std::to_string(spinIndex_)) + "#" + std::to_string(++cardSerial_);
  cards_.add(*card, name);
  card->show();
  cards_.set_visible_child(*card);
  if (!cards_.get_transition_running()) {
    for (auto* w : oldCards_) {
      cards_.remove(*w);
      delete w;
    }
    oldCards_.clear();
  }
}

void SpeakingTopicReveal::render() {
  caption_.set_text(done_ ? props_.title : props_.spinningCaption);
  showCard();
  for (auto* w : bullets_.get_children()) {
    bullets_.remove(*w);
    delete w;
  }
  if (done_) {
    for (const auto& p : props_.bulletPoints) {
      auto* l = zrLabel("\u2022 " + p, {"zr-body-small"});
      l->set_justify(Gtk::JUSTIFY_CENTER);
      l->set_line_wrap(true);
      bullets_.pack_start(*l, Gtk::PACK_SHRINK);
      l->show();
    }
  }
  bullets_.set_visible(done_ && !props_.bulletPoints.empty());
  for (auto* w : skipHolder_.get_children()) {
    skipHolder_.remove(*w);
    delete w;
  }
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
  zrSetSource(cr, zrColorsOf(*this).surface, 0.96);
  cr->paint();
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace sorvani::app
