/*
 * Draws one call tile: a stack of four contents (spinner, connecting profile, video, avatar) with
 * badges, a camera button and a name bar laid over it. The constructor builds the widgets once;
 * update() then asks speakingPeerTileLayout what to show and sets visibility, texts and flags to
 * match. The video widget arrives separately through setVideo(), which does not switch the stack,
 * so update() has to follow it before the video appears. The avatar and the connecting drawing
 * share paintAvatar() and read the theme's colours at each draw.
 */
#include "app/features/speaking_peer/presentation/call_media_panel.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/theme/zr_app_gradients.h"
#include "app/ui/widgets/zr_colors.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app::peer {

namespace {

// Channels run from 0 to 255 while Cairo wants 0 to 1. `alpha` multiplies the colour's own: 0.5 on
// an opaque colour gives 0.5.
void source(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double alpha = 1.0) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, alpha * c.alpha() / 255.0);
}

// The avatar: a circle in the brand gradient with the initials, 0.36 of its size, centred.
void paintAvatar(Gtk::Widget& w, const Cairo::RefPtr<Cairo::Context>& cr, double cx, double cy, double size,
                 const std::string& initials) {
  const auto scheme = zrColorsOf(w);
  const auto gradient = ZrAppGradients::fromColorScheme(scheme).brandGradient;
  const double r = size / 2;
  auto pattern = Cairo::LinearGradient::create(cx - r, cy - r, cx + r, cy + r);
  const auto n = gradient.colors.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Color c = gradient.colors[i];
    // Stops are spread evenly: three colours land at 0, 0.5 and 1. A single colour goes to 0,
    // which avoids dividing by n - 1 = 0.
    pattern->add_color_stop_rgba(n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0, c.red() / 255.0,
                                 c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
  }
  cr->save();
  cr->arc(cx, cy, r, 0, 2 * M_PI);
  cr->set_source(pattern);
  cr->fill();
  auto layout = w.create_pango_layout(speakingPeerAvatarInitials(initials));
  Pango::FontDescription font;
  font.set_weight(Pango::WEIGHT_SEMIBOLD);
  // An absolute size does not depend on the font DPI: an avatar of 150 gets letters of 54. The
  // floor of 1 keeps a tile with hardly any space from asking for a zero size.
  font.set_absolute_size(std::max(1.0, size * 0.36) * PANGO_SCALE);
  layout->set_font_description(font);
  int tw = 0, th = 0;
  layout->get_pixel_size(tw, th);
  source(cr, scheme.primaryContainer ? scheme.onPrimaryContainer : scheme.onPrimary);
  cr->move_to(cx - tw / 2.0, cy - th / 2.0);
  layout->show_in_cairo_context(cr);
  cr->restore();
}

// A round dark badge with an icon: the camera or the microphone is off.
Gtk::Widget* badge(const std::string& name, const std::string& icon) {
  auto* b = Gtk::make_managed<Gtk::Box>();
  b->set_name(name);
  b->get_style_context()->add_class("speaking-peer-status-badge");
  auto* glyph = Gtk::make_managed<ZrIconGlyph>(icon, 20, Color::white());
  // show_all passes over the badge and so over its children; with the glyph shown here,
  // set_visible on the box is enough later.
  glyph->show();
  b->pack_start(*glyph, Gtk::PACK_SHRINK);
  b->set_margin_top(8);
  b->set_valign(Gtk::ALIGN_START);
  b->set_no_show_all(true);
  return b;
}

}  // namespace

// Draws its child mirrored left to right: the own front camera looks like a mirror.
class SpeakingPeerCallMediaPanel::Mirror : public Gtk::EventBox {
 public:
  Mirror() { set_visible_window(false); }
  bool mirror = false;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (!mirror) return Gtk::EventBox::on_draw(cr);
    cr->save();
    // Flipping alone would put the picture at negative x, outside the tile. With the shift, x = 30
    // in a tile 200 wide lands at 200 - 30 = 170.
    cr->translate(get_allocated_width(), 0);
    cr->scale(-1, 1);
    bool handled = Gtk::EventBox::on_draw(cr);
    cr->restore();
    return handled;
  }
};

// The tile filled with the highest surface colour and an avatar in its centre.
class SpeakingPeerCallMediaPanel::Avatar : public Gtk::DrawingArea {
 public:
  std::string initials;
  bool compact = false;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    source(cr, zrColorsOf(*this).surfaceContainerHighest);
    cr->paint();
    // The large avatar is 150, or 0.8 of the tile's shorter side if that is less: 120 for a side
    // of 150. The compact one takes 0.7 of that side, about 67 in a tile of 96 by 128.
    const double size = std::min(compact ? 0.7 * std::min(w, h) : 150.0, 0.8 * std::min(w, h));
    paintAvatar(*this, cr, w / 2, h / 2, size, initials);
    return true;
  }
};

// The partner's avatar with a spinner around it and two rings pulsing out of it, one half a
// period after the other; the drawing scales down to fit the tile.
class SpeakingPeerCallMediaPanel::Connecting : public Gtk::DrawingArea {
 public:
  std::string initials;
  Connecting() {
    set_size_request(-1, 96);
    auto settings = Gtk::Settings::get_default();
    // With animations switched off in the GTK settings no tick is added and t_ stays 0, so the
    // rings and the arc are drawn standing still.
    if (!settings || settings->property_gtk_enable_animations().get_value()) {
      add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& frames) {
        // Frame time is in microseconds, so t_ runs from 0 to just under 1 every 1.8 seconds. It
        // follows the clock, not a count of ticks, so dropped frames do not slow the motion.
        t_ = static_cast<double>(frames->get_frame_time() % 1'800'000) / 1'800'000.0;
        queue_draw();
        return true;
      });
    }
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width(), h = get_allocated_height();
    // The drawing is laid out for a square of 252: the widest ring has radius 96 * 1.28 = 122.88,
    // about 248 across with its line. Smaller tiles shrink it, larger ones leave it at that size.
    const double scale = std::min(1.0, std::min(w, h) / 252.0);
    const double cx = w / 2, cy = h / 2;
    const auto scheme = zrColorsOf(*this);
    cr->save();
    cr->translate(cx, cy);
    cr->scale(scale, scale);
    for (auto [p, alpha] : {std::pair{t_, 0.45}, std::pair{std::fmod(t_ + 0.5, 1.0), 0.30}}) {
      // A ring starts on the avatar's rim at radius 96 and fades as it grows: at p = 0.5 it is at
      // 109.44 with half its starting alpha.
      const double r = 96 * (1 + 0.28 * p);
      cr->arc(0, 0, r, 0, 2 * M_PI);
      cr->set_line_width(2);
      source(cr, scheme.primary, alpha * std::clamp(1 - p, 0.0, 1.0));
      cr->stroke();
    }
    // The spinner: a quarter arc going round once a period.
    const double start = t_ * 2 * M_PI;
    cr->arc(0, 0, 100, start, start + M_PI / 2);
    cr->set_line_width(2.5);
    source(cr, scheme.primary);
    cr->stroke();
    cr->restore();
    // Painted after the restore, so the size is scaled by hand and the centre is in the tile's own
    // coordinates.
    paintAvatar(*this, cr, cx, cy, 192 * scale, initials);
    return true;
  }

 private:
  double t_ = 0;
};

SpeakingPeerCallMediaPanel::SpeakingPeerCallMediaPanel(const std::string& name, std::string switchCameraTooltip,
                                                       std::function<void()> onSwitchCamera)
    : name_(name) {
  set_name(name);
  get_style_context()->add_class("speaking-peer-tile");
  content_ = Gtk::make_managed<Gtk::Stack>();
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinner->start();
  content_->add(*spinner, "loading");
  auto* connecting = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  connecting->set_name(name + "-connecting");
  connecting->get_style_context()->add_class("speaking-peer-connecting");
  connecting_ = Gtk::make_managed<Connecting>();
  connecting_->set_vexpand(true);
  connecting->pack_start(*connecting_, Gtk::PACK_EXPAND_WIDGET);
  connectingName_ = zrLabel("", {"speaking-peer-connecting-name"});
  connectingName_->set_ellipsize(Pango::ELLIPSIZE_END);
  connectingName_->set_margin_top(12);
  connecting->pack_start(*connectingName_, Gtk::PACK_SHRINK);
  connectingMessage_ = zrLabel("", {"speaking-peer-connecting-message"});
  connectingMessage_->set_name(name + "-message");
  connectingMessage_->set_line_wrap(true);
  connectingMessage_->set_justify(Gtk::JUSTIFY_CENTER);
  connectingMessage_->set_margin_bottom(16);
  connecting->pack_start(*connectingMessage_, Gtk::PACK_SHRINK);
  content_->add(*connecting, "connecting");
  videoHolder_ = Gtk::make_managed<Mirror>();
  content_->add(*videoHolder_, "video");
  avatar_ = Gtk::make_managed<Avatar>();
  avatar_->set_name(name + "-avatar");
  content_->add(*avatar_, "avatar");
  add(*content_);
  // Over the content: badges at the top corners, the camera switch, the name bar.
  cameraOff_ = badge(name + "-camera-off", "camera-disabled-symbolic");
  cameraOff_->set_halign(Gtk::ALIGN_START);
  cameraOff_->set_margin_start(8);
  add_overlay(*cameraOff_);
  micOff_ = badge(name + "-mic-off", "microphone-disabled-symbolic");
  micOff_->set_halign(Gtk::ALIGN_END);
  micOff_->set_margin_end(8);
  add_overlay(*micOff_);
  // The button needs both a handler and a tooltip. Without them switch_ stays null, which update()
  // checks and passes to the layout as hasCameraSwitch.
  if (onSwitchCamera && !switchCameraTooltip.empty()) {
    switch_ = Gtk::make_managed<Gtk::Button>();
    switch_->set_name("speaking-peer-switch-camera");
    switch_->get_style_context()->add_class("speaking-peer-tile-action");
    switch_->set_image_from_icon_name("camera-switch-symbolic", Gtk::ICON_SIZE_BUTTON);
    switch_->set_always_show_image(true);
    switch_->set_tooltip_text(switchCameraTooltip);
    zrAccessible(switch_, switchCameraTooltip);
    switch_->set_halign(Gtk::ALIGN_END);
    switch_->set_valign(Gtk::ALIGN_START);
    switch_->set_no_show_all(true);
    switch_->signal_clicked().connect(std::move(onSwitchCamera));
    add_overlay(*switch_);
  }
  nameBar_ = Gtk::make_managed<Gtk::Box>();
  nameBar_->get_style_context()->add_class("speaking-peer-name-bar");
  nameBar_->set_valign(Gtk::ALIGN_END);
  nameLabel_ = zrLabel("", {"speaking-peer-name-bar-label"});
  nameLabel_->set_name(name + "-name");
  nameLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
  nameLabel_->set_xalign(0);
  nameBar_->pack_start(*nameLabel_, Gtk::PACK_EXPAND_WIDGET);
  nameBar_->set_no_show_all(true);
  nameLabel_->show();
  add_overlay(*nameBar_);
  // The overlays take no clicks but the switch's.
  set_overlay_pass_through(*cameraOff_, true);
  set_overlay_pass_through(*micOff_, true);
  set_overlay_pass_through(*nameBar_, true);
  // A stack switches only to a visible child, so the contents are shown before the first choice.
  // shownContent_ is still empty here, so the first update() sets the child whatever it is.
  content_->show_all();
  content_->set_visible_child("avatar");
}

void SpeakingPeerCallMediaPanel::setVideo(GtkWidget* video) {
  if (video == video_) return;
  if (video_ && gtk_widget_get_parent(video_) == GTK_WIDGET(videoHolder_->gobj()))
    gtk_container_remove(GTK_CONTAINER(videoHolder_->gobj()), video_);
  video_ = nullptr;
  // A GTK widget has at most one parent, so one that already sits in a container is refused. The
  // old video is out by then, and hasVideo() turns false.
  if (!video || gtk_widget_get_parent(video)) return;
  video_ = video;
  gtk_widget_set_name(video, (name_ + "-video").c_str());
  gtk_container_add(GTK_CONTAINER(videoHolder_->gobj()), video);
  gtk_widget_show(video);
}

void SpeakingPeerCallMediaPanel::update(const SpeakingPeerCallMediaPanelProps& p) {
  auto tile = p.tile;
  tile.hasCameraSwitch = switch_ != nullptr;
  layout_ = speakingPeerTileLayout(tile);
  using C = SpeakingPeerTileContent;
  std::string content;
  switch (layout_.content) {
    case C::loading: content = "loading"; break;
    case C::connecting: content = "connecting"; break;
    // Without the stream's widget the avatar stands in. The partner's sound plays from the
    // call itself, shown or not.
    case C::video: content = video_ ? "video" : "avatar"; break;
    case C::soundOnly:
    case C::avatar: content = "avatar"; break;
  }
  // Every state change of the call ends up here, so the stack is touched only when the content
  // differs from the last one.
  if (content != shownContent_) {
    shownContent_ = content;
    content_->set_visible_child(content);
  }
  videoHolder_->mirror = p.mirror;
  if (avatar_->initials != p.initials || avatar_->compact != p.compact) {
    avatar_->initials = p.initials;
    avatar_->compact = p.compact;
    avatar_->queue_draw();
  }
  connecting_->initials = p.initials;
  setShownText(*connectingName_, p.label);
  connectingMessage_->set_text(p.tile.awaitingMessage.value_or(""));
  cameraOff_->set_visible(layout_.cameraOffBadge);
  micOff_->set_visible(layout_.micOffBadge);
  if (switch_) {
    // Visible and enabled are separate answers of the layout: the button can stay in place while
    // it takes no clicks.
    switch_->set_visible(layout_.cameraSwitch);
    switch_->set_sensitive(layout_.cameraSwitchEnabled);
  }
  setShownText(*nameLabel_, p.label);
  // An empty label hides the bar even when the layout wants it, so no blank strip lies over the
  // picture.
  nameBar_->set_visible(layout_.nameBar && !p.label.empty());
}

}  // namespace sorvani::app::peer
