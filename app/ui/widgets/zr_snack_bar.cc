/*
 * Shows one notification card at a time and carries it through its life. show() deletes the old
 * card, finds an overlay, captures the colours and width class, then hands a new card to attach(),
 * which starts the slide, the fade-in and the stay timer. The timer and the close button both lead
 * to fadeOut(), whose last step calls back into removeSlot(). The pointer behind slot() owns the
 * card, and current() reads that same pointer.
 */
#include "app/ui/widgets/zr_snack_bar.h"

#include <algorithm>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_snack_bar_card.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/router/router_view.h"

namespace sorvani::app {

namespace {

// Room around the card for its shadow (offset 8 down, blur 20), inside the card's widget.
constexpr int kPadX = 14, kPadTop = 6, kPadBottom = 26;

// Returns a reference to the pointer, so callers can replace it as well as read it. Null means no
// card is on screen.
ZrSnackBarCard*& slot() {
  static ZrSnackBarCard* s = nullptr;
  return s;
}

// Empties the slot before deleting, so current() already answers null while the card's destructor
// runs. With an empty slot this deletes null, which does nothing.
void removeSlot() {
  ZrSnackBarCard* card = std::exchange(slot(), nullptr);
  delete card;  // removes it from its overlay; its timer and fade go with it
}

// The search starts at the context widget itself and climbs through its parents, so the nearest
// enclosing RouterView wins. A null context skips the loop and gets the root.
router::RouterView* overlayFor(Gtk::Widget* context) {
  for (Gtk::Widget* w = context; w; w = w->get_parent()) {
    if (auto* v = dynamic_cast<router::RouterView*>(w)) return v;
  }
  return router::RouterView::root();
}

}  // namespace

void ZrSnackBar::show(Gtk::Widget* context, const std::string& message, ZrSnackBarType type,
                      std::optional<std::string> title, std::optional<std::chrono::milliseconds> duration,
                      std::function<void()> onTap, bool persistent) {
  removeSlot();  // even when nothing is shown below
  router::RouterView* overlay = overlayFor(context);
  // Without a realized overlay the message is dropped, not queued.
  if (!overlay || !overlay->get_realized()) return;
  // Styling comes from the root navigator: theme and width class, captured now.
  Gtk::Widget& styleFrom = *overlay;
  ZrSnackBarCard::Props props;
  props.message = message;
  props.title = std::move(title);
  props.type = type;
  props.duration = duration.value_or(kDefaultDuration);
  props.persistent = persistent;
  props.onTap = std::move(onTap);
  props.scheme = zrColorsOf(styleFrom);
  props.mobile = isMobileWidth(zrWindowWidth(styleFrom));
  props.screenHeight = zrWindowHeight(styleFrom);
  // A plain new, not make_managed: the slot owns the card and removeSlot() deletes it. The
  // callback captures nothing, so it does not depend on the card it removes.
  auto* card = new ZrSnackBarCard(std::move(props), [] { removeSlot(); });
  slot() = card;
  card->attach(*overlay);
}

void ZrSnackBar::showSuccess(Gtk::Widget* context, const std::string& message, std::optional<std::string> title,
                             std::function<void()> onTap, bool persistent) {
  show(context, message, ZrSnackBarType::success, std::move(title), std::nullopt, std::move(onTap), persistent);
}

void ZrSnackBar::showError(Gtk::Widget* context, const std::string& message, std::chrono::milliseconds duration) {
  show(context, message, ZrSnackBarType::error, std::nullopt, duration, {}, false);
}

void ZrSnackBar::showInfo(Gtk::Widget* context, const std::string& message, std::optional<std::string> title) {
  show(context, message, ZrSnackBarType::info, std::move(title), std::nullopt, {}, false);
}

void ZrSnackBar::dismissCurrent() { removeSlot(); }

ZrSnackBarCard* ZrSnackBar::current() { return slot(); }

// ---------------------------------------------------------------------------------------

ZrSnackBarCard::Accent ZrSnackBarCard::accentOf(ZrSnackBarType type, const ColorScheme& s) {
  switch (type) {
    case ZrSnackBarType::success: return {s.primary, s.onPrimary, "zr-check-circle-outline-symbolic"};
    case ZrSnackBarType::error: return {s.error, s.onError, "zr-error-outline-symbolic"};
    case ZrSnackBarType::warning: return {s.tertiary, s.onTertiary, "zr-warning-symbolic"};
    case ZrSnackBarType::info:
    default: return {s.secondary, s.onSecondary, "zr-info-outline-symbolic"};
  }
}

// Tints the surface with the accent, at 12% opacity in a light scheme and 20% in a dark one.
Color ZrSnackBarCard::fillOf(ZrSnackBarType type, const ColorScheme& s) {
  const bool dark = s.brightness == Brightness::dark;
  return zrBlend(accentOf(type, s).color.withOpacity(dark ? 0.20 : 0.12), s.surface);
}

// Readability is judged against the tinted fill, because that is what lies behind the text, not
// the bare surface.
Color ZrSnackBarCard::textOf(ZrSnackBarType type, const ColorScheme& s) {
  return zrReadableOn(accentOf(type, s).color, fillOf(type, s));
}

// accent_ is computed from props_, since the parameter has been moved from by then. This relies on
// props_ being declared before accent_ in the class.
ZrSnackBarCard::ZrSnackBarCard(Props props, std::function<void()> dismissCallback)
    : props_(std::move(props)), dismiss_(std::move(dismissCallback)), accent_(accentOf(props_.type, props_.scheme)) {
  ensureZrStyles();
  set_name("zr-snack-bar");
  // With no visible window of its own the card draws on its parent's, so the room around it for
  // the shadow shows what lies beneath.
  set_visible_window(false);
  set_app_paintable(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
  get_accessible()->set_role(Atk::ROLE_ALERT);
  get_accessible()->set_name(
      shownText(props_.title ? *props_.title + ". " + props_.message : props_.message, kShownParagraphMaxChars));
  if (props_.onTap) {
    set_can_focus(true);
    // The tap runs from a copy: a tap that dismisses the notice deletes this card (and its
    // props) while the action still runs.
    signal_button_release_event().connect([this](GdkEventButton* ev) {
      if (ev->button != 1 || !props_.onTap) return true;
      auto tap = props_.onTap;
      tap();
      return true;
    });
    signal_key_press_event().connect([this](GdkEventKey* ev) {
      if ((ev->keyval == GDK_KEY_Return || ev->keyval == GDK_KEY_KP_Enter || ev->keyval == GDK_KEY_space) &&
          props_.onTap) {
        auto tap = props_.onTap;
        tap();
        return true;
      }
      return false;
    });
  }
  build();
  // Starts fully transparent; the fade-in begun by attach() raises the opacity.
  set_opacity(0);
}

// The timer, both tweens and the position handler run callbacks that use this card, so they are
// stopped before it leaves the overlay. overlay_ is null for a card that was never attached.
ZrSnackBarCard::~ZrSnackBarCard() {
  timer_.cancel();
  slide_.stop();
  fade_.stop();
  positionConn_.disconnect();
  if (overlay_) overlay_->Gtk::Container::remove(*this);
}

Pango::AttrList ZrSnackBarCard::textAttrs(double size, int weight, bool lineHeight) const {
  Pango::AttrList attrs;
  Color c = textOf(props_.type, props_.scheme);
  // Pango takes 16-bit channels: multiplying by 257 stretches 0..255 over the full range, as 255 *
  // 257 = 65535.
  auto fg = Pango::Attribute::create_attr_foreground(c.red() * 257, c.green() * 257, c.blue() * 257);
  attrs.insert(fg);
  // Absolute sizes are in Pango units, 1024 to a pixel, so 16 becomes 16384 and does not vary with
  // the font resolution.
  auto sz = Pango::Attribute::create_attr_size_absolute(static_cast<int>(size * PANGO_SCALE));
  attrs.insert(sz);
  auto w = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(weight));
  attrs.insert(w);
#if PANGO_VERSION_CHECK(1, 50, 0)
  if (lineHeight) {
    // Passing false makes the wrapper take over the new attribute instead of copying it, so it is
    // freed with the wrapper.
    Pango::Attribute lh(pango_attr_line_height_new(1.4), false);
    attrs.insert(lh);
  }
#else
  (void)lineHeight;
#endif
  return attrs;
}

// Each margin is 16 of inner padding plus the shadow's room on that side, which gives 30 left and
// right, 22 on top and 42 below.
void ZrSnackBarCard::build() {
  row_.set_margin_start(16 + kPadX);
  row_.set_margin_end(16 + kPadX);
  row_.set_margin_top(16 + kPadTop);
  row_.set_margin_bottom(16 + kPadBottom);
  add(row_);
  if (!props_.mobile) {
    auto* tile = Gtk::make_managed<Gtk::DrawingArea>();
    tile->set_size_request(40, 40);
    tile->set_valign(Gtk::ALIGN_START);
    tile->set_name("zr-snack-bar-icon");
    // The draw handler gets its own copy of the accent, so it needs no pointer to the card.
    Accent a = accent_;
    tile->signal_draw().connect([a](const Cairo::RefPtr<Cairo::Context>& cr) {
      zrRoundedRect(cr, 0, 0, 40, 40, 12);
      zrSetSource(cr, a.color);
      cr->fill();
      zrPaintIcon(cr, a.icon, 20, a.onColor, 20, 20);
      return true;
    });
    tile->set_margin_start(8);
    row_.pack_start(*tile, Gtk::PACK_SHRINK);
  }
  auto* text = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  text->set_valign(Gtk::ALIGN_START);
  if (!props_.mobile) text->set_margin_start(8);
  if (props_.title) {
    auto* t = shownLabel(*props_.title);
    t->set_name("zr-snack-bar-title");
    auto titleAttrs = textAttrs(16, 600, false);
    t->set_attributes(titleAttrs);
    t->set_xalign(0);
    t->set_line_wrap(true);
    t->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    text->pack_start(*t, Gtk::PACK_SHRINK);
  }
  auto* m = shownLabel(props_.message, {}, kShownParagraphMaxChars);
  m->set_name("zr-snack-bar-message");
  auto messageAttrs = textAttrs(14, 400, true);
  m->set_attributes(messageAttrs);
  m->set_xalign(0);
  m->set_line_wrap(true);
  m->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  m->set_max_width_chars(props_.mobile ? 60 : 30);
  text->pack_start(*m, Gtk::PACK_SHRINK);
  row_.pack_start(*text, true, true);

  close_.set_name("zr-snack-bar-close");
  zrAddClasses(close_, {"zr-flat"});
  close_.set_size_request(24, 24);
  close_.set_valign(Gtk::ALIGN_START);
  close_.set_margin_start(8);
  auto* x = Gtk::make_managed<Gtk::DrawingArea>();
  x->set_size_request(24, 24);
  Accent a = accent_;
  x->signal_draw().connect([a](const Cairo::RefPtr<Cairo::Context>& cr) {
    zrRoundedRect(cr, 0, 0, 24, 24, 8);
    zrSetSource(cr, a.color, 0.15);
    cr->fill();
    zrPaintIcon(cr, "zr-close-symbolic", 10, a.color, 12, 12);
    return true;
  });
  close_.add(*x);
  close_.get_accessible()->set_name(zrText("zrClose"));
  close_.set_tooltip_text(zrText("zrClose"));
  // Closing by hand takes the same path as the timer, so the card fades instead of vanishing at
  // once.
  close_.signal_clicked().connect([this] { fadeOut(); });
  row_.pack_start(close_, Gtk::PACK_SHRINK);
  show_all_children();
}

// On wide windows the limits apply to the visible card, so the shadow's room (28) comes off before
// clamping and goes back on after. A natural width of 500 becomes 472, is cut to 400 and returns
// as 428. Mobile cards skip this, because place() sets their width from the overlay.
void ZrSnackBarCard::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::EventBox::get_preferred_width_vfunc(minimum, natural);
  if (!props_.mobile) {
    // 320 to 400 for the card itself, plus the shadow's room.
    minimum = std::clamp(minimum - 2 * kPadX, 320, 400) + 2 * kPadX;
    natural = std::clamp(natural - 2 * kPadX, 320, 400) + 2 * kPadX;
  }
}

void ZrSnackBarCard::attach(router::RouterView& overlay) {
  overlay_ = &overlay;
  overlay.add_overlay(*this);
  // Connected ahead of the default handler, so place() decides this card's rectangle. Returning
  // false for other children leaves their position to the remaining handlers.
  positionConn_ = overlay.signal_get_child_position().connect(
      [this](Gtk::Widget* child, Gdk::Rectangle& r) { return child == this && place(r); }, false);
  show();
  // Slide and fade start together; the stay is counted from the start of the slide.
  slide_.start(*this, 300, [this](double t) {
    slide_p_ = easeOutCubic(t);
    if (overlay_) overlay_->queue_resize();
  });
  fade_.start(*this, 200, [this](double t) { set_opacity(easeOut(t)); });
  // A persistent card gets no timer and stays until it is closed, dismissed or replaced.
  if (!props_.persistent) {
    timer_.once(props_.duration, [this] { fadeOut(); });
  }
}

bool ZrSnackBarCard::place(Gdk::Rectangle& r) {
  if (!overlay_) return false;
  int W = overlay_->get_allocated_width(), H = overlay_->get_allocated_height();
  int minW, natW, minH, natH;
  // Positions are those of the visible card; the widget reaches further by the shadow's room.
  if (props_.mobile) {
    // Mobile cards leave 16 on each side and rest 10% of the height above the bottom edge,
    // starting one card height lower. For a 400 x 800 overlay and a card 100 high, w is 368 and y
    // moves from 720 to 620. The lower bound of 1 keeps the width positive in a very narrow
    // overlay.
    int w = std::max(1, W - 32);
    get_preferred_height_for_width(w + 2 * kPadX, minH, natH);
    int h = natH - kPadTop - kPadBottom;
    int bottom = H - static_cast<int>(std::lround(H * 0.10));
    int y = bottom - h + static_cast<int>(std::lround((1 - slide_p_) * h));
    r = Gdk::Rectangle(16 - kPadX, y - kPadTop, w + 2 * kPadX, natH);
  } else {
    // Wide cards rest 24 from the right edge and 80 from the top, starting one card width further
    // right. With W = 1000 and w = 400, x moves from 976 to 576.
    get_preferred_width(minW, natW);
    int w = natW - 2 * kPadX;
    get_preferred_height_for_width(natW, minH, natH);
    int x = W - 24 - w + static_cast<int>(std::lround((1 - slide_p_) * w));
    r = Gdk::Rectangle(x - kPadX, 80 - kPadTop, natW, natH);
  }
  return true;
}

void ZrSnackBarCard::fadeOut() {
  // Further calls during the fade, such as a second click on the close button, must not restart
  // it.
  if (fadingOut_) return;
  fadingOut_ = true;
  timer_.cancel();
  // Fading starts from the present opacity, so a card closed halfway through its fade-in does not
  // flash to full strength. The formula below gives this value at t = 1 and zero at t = 0.
  double from = get_opacity();
  fade_.start(
      *this, 200, [this, from](double t) { set_opacity(from * (1 - easeOut(1 - t))); },
      [this] {
        // Still the card on screen: take it away (this deletes the card).
        auto dismiss = dismiss_;
        // Runs from the local copy because the call deletes this card together with dismiss_;
        // nothing after it may touch a member.
        if (ZrSnackBar::current() == this && dismiss) dismiss();
      },
      /*reverse=*/true);
}

bool ZrSnackBarCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double w = get_allocated_width() - 2 * kPadX, h = get_allocated_height() - kPadTop - kPadBottom;
  cr->save();
  // From here to restore() the origin is the visible card's corner. The base class then draws the
  // row on top in the widget's own coordinates.
  cr->translate(kPadX, kPadTop);
  const auto& s = props_.scheme;
  Color fill = fillOf(props_.type, s);
  Color border = zrBlend(accent_.color.withOpacity(0.40), s.surface);
  zrPaintShadow(cr, 0, 0, w, h, 12, accent_.color.withOpacity(0.15), 8, 20);
  // The half-pixel inset centres the 1-wide border on pixel centres, so it stays sharp.
  // fill_preserve() keeps the path for the stroke.
  zrRoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 12);
  zrSetSource(cr, fill);
  cr->fill_preserve();
  zrSetSource(cr, border);
  cr->set_line_width(1);
  cr->stroke();
  cr->restore();
  return Gtk::EventBox::on_draw(cr);
}

}  // namespace sorvani::app
