/*
 * Runs a flashcard pass over the week's words: a card flips between front and back, and a swipe,
 * arrow key or button files it as known or for review. The page owns the state (deck, index, flip,
 * drag offset), and the card area reads it to paint, passing gestures back. A swipe, key or button
 * leads to commit, then settle flies the card out, and advance marks the word and shows the next.
 * From commit until advance, committing_ blocks further flips, drags and commits. VocabDeckRules
 * holds the arithmetic and the choice of words, apart from the widgets.
 */
#include "app/features/vocab/presentation/pages/vocab_flashcards_page.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/extensions/context_ext.h"
#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_scaffold.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/presentation/widgets/vocab_article_chip.h"
#include "app/features/vocab/presentation/widgets/vocab_fact_chip.h"
#include "app/features/vocab/presentation/widgets/vocab_sense_card.h"
#include "app/features/vocab/presentation/widgets/vocab_conjugation_table.h"
#include "app/features/vocab/utils/vocab_text.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_empty_state_body.h"

namespace sorvani::app {

// ---- rules ----------------------------------------------------------------------------------

double VocabDeckRules::dragProgress(double dx, double width) {
  const double th = threshold(width);
  // Written as !(th > 0) so that a NaN threshold also ends here, before the division. With a
  // threshold of 100, a drag of 50 gives 0.5 and one of -250 is clamped to -1.
  if (!(th > 0) || !std::isfinite(dx)) return 0;
  return std::clamp(dx / th, -1.0, 1.0);
}

// Returns 1 for right, -1 for left and 0 for a card that should spring back. Either distance or
// speed is enough, and both tests are strict, so a drag of exactly the threshold does not count.
int VocabDeckRules::releaseDirection(double dx, double v, double width) {
  if (!std::isfinite(v)) v = 0;
  if (std::fabs(dx) > threshold(width) || std::fabs(v) > kFlingVelocity) {
    // The offset decides the side and the velocity only steps in when the offset is zero: a card
    // at +30 released with a fast leftward flick still goes right.
    const double lead = dx != 0 ? dx : v;
    return lead > 0 ? 1 : -1;
  }
  return 0;
}

// The angle is in radians, as Cairo's rotate takes it, and grows linearly with the offset: 100 px
// on a width of 400 gives 0.0875, about 5 degrees. An unallocated width of 0 gives no tilt instead
// of a division by zero.
double VocabDeckRules::rotation(double dx, double width) {
  if (!(width > 0) || !std::isfinite(dx)) return 0;
  return 0.35 * dx / width;
}

std::vector<VocabEntry> VocabDeckRules::buildDeck(const VocabOfTheWeek& week, std::optional<VocabPos> pos) {
  std::vector<VocabEntry> list;
  // No part of speech and "other" both mean the whole week. A part of speech without a list leaves
  // the deck empty.
  if (!pos || *pos == VocabPos::other) list = week.all();
  else if (const auto* l = week.listOf(*pos)) list = *l;
  std::vector<VocabEntry> deck;
  for (const auto& e : list) {
    if (e.progressStatus != VocabStatus::known) deck.push_back(e);
  }
  // When every word is already known the full list is returned for another round, so the result is
  // empty only if the list itself was.
  if (deck.empty()) return list;
  return deck;
}

// ---- the card area --------------------------------------------------------------------------

namespace {

double easeInOutCubic(double t) { return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2; }

}  // namespace

// Paints the top card and the one beneath it on a canvas, and lays a real widget face over the
// canvas when the card rests on its back, so that its controls can be used. Cards are painted
// because a GTK 3 widget cannot be rotated or scaled with the drag. The page must outlive this
// widget, since it is held by reference and read on each draw.
class VocabSwipeCardArea : public Gtk::EventBox {
 public:
  explicit VocabSwipeCardArea(VocabFlashcardsPage& page) : page_(page) {
    set_name("vocab-swipe-area");
    canvas_.set_name("vocab-swipe-card");
    canvas_.set_can_focus(true);
    canvas_.add_events(Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                       Gdk::POINTER_MOTION_MASK);
    // The card is drawn: a screen reader gets its word as the name, the hint as what it does.
    canvas_.get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
    canvas_.get_accessible()->set_description(vocabL10n().text("vocabFrontHint"));
    canvas_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      draw(cr);
      return true;
    });
    set_above_child(false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK | Gdk::POINTER_MOTION_MASK);
    overlay_.add(canvas_);
    add(overlay_);
    drag_ = Gtk::GestureDrag::create(*this);
    // In the capture phase the drag sees the press before the widgets on the back face do, so a
    // swipe can also start on top of a button there.
    drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    drag_->set_button(GDK_BUTTON_PRIMARY);
    drag_->signal_drag_begin().connect([this](double, double) {
      moved_ = false;
      samples_.clear();
      samples_.push_back({eventTimeUs(), 0});
    });
    drag_->signal_drag_update().connect([this](double dx, double) {
      // Velocity is taken over roughly the last 100 ms, so a pause before release is not hidden by
      // an earlier fast stretch. Two samples are always kept, or there would be nothing to
      // subtract.
      samples_.push_back({eventTimeUs(), dx});
      while (samples_.size() > 2 && samples_.back().first - samples_.front().first > 100000) samples_.pop_front();
      // Below 8 px the sequence stays unclaimed, so a slightly shaky press still reaches the tap
      // gesture or a button on the back.
      if (!moved_ && std::fabs(dx) < 8) return;
      if (!moved_) {
        moved_ = true;
        // Claiming takes the sequence away from the other gestures, so the release at the end of a
        // swipe does not also flip the card.
        drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        page_.dragBegin();
        syncBack();
      }
      page_.dragUpdate(dx);
    });
    drag_->signal_drag_end().connect([this](double dx, double) {
      if (!moved_) {
        // A press without movement is a tap on the card (buttons on the back take theirs).
        return;
      }
      double v = 0;
      if (samples_.size() >= 2) {
        const auto& a = samples_.front();
        const auto& b = samples_.back();
        // Microseconds become seconds, so the speed is in pixels per second: 60 px over 100000 µs
        // is 60 / 0.1 = 600. Equal stamps leave v at 0.
        const double dt = (b.first - a.first) / 1e6;
        if (dt > 0) v = (b.second - a.second) / dt;
      }
      (void)dx;
      // Cleared before the page hears of the release, because syncBack reads it and would
      // otherwise keep the real back hidden once the card has settled.
      moved_ = false;
      page_.dragEnd(v);
    });
    tap_ = Gtk::GestureMultiPress::create(*this);
    tap_->set_propagation_phase(Gtk::PHASE_BUBBLE);
    tap_->signal_released().connect([this](int, double, double) {
      if (moved_) return;
      canvas_.grab_focus();
      page_.toggleFlip();
    });
    // Connected ahead of the default handler, so arrows, Space and Enter reach the page first; a
    // false return lets the key travel on.
    canvas_.signal_key_press_event().connect([this](GdkEventKey* e) { return page_.onKey(e); }, false);
    canvas_.signal_focus_in_event().connect([this](GdkEventFocus*) {
      canvas_.queue_draw();
      return false;
    });
    canvas_.signal_focus_out_event().connect([this](GdkEventFocus*) {
      canvas_.queue_draw();
      return false;
    });
    // The card's own width: how far a swipe must travel to turn it.
    signal_size_allocate().connect([this](Gtk::Allocation& a) { width_ = a.get_width(); });
  }

  // The tween's callbacks capture this and draw on canvas_, so it has to stop before the members
  // go.
  ~VocabSwipeCardArea() override { turn_.stop(); }

  double width() const { return width_; }
  Gtk::Widget& canvas() { return canvas_; }

  // The time the pointer event was made (the server's stamp), not when it is handled: a busy
  // loop that handles several motions at once must not turn a slow drag into a flick.
  static gint64 eventTimeUs() {
    const guint32 t = gtk_get_current_event_time();
    // The event stamp is in milliseconds and is scaled to the microseconds the samples use; the
    // monotonic clock serves when no event is being handled.
    return t != GDK_CURRENT_TIME ? static_cast<gint64>(t) * 1000 : g_get_monotonic_time();
  }

  // A new top card (every card starts on its front) or the same one turning.
  void setCard(int index) {
    // cardIndex_ starts at -1, so the first call always builds a back face. Both t_ and
    // flippedShown_ are set to the page's side here, which keeps the test below from animating a
    // turn on a card that has only just appeared.
    if (index != cardIndex_) {
      cardIndex_ = index;
      turn_.stop();
      t_ = page_.flipped_ ? 1 : 0;
      flippedShown_ = page_.flipped_;
      rebuildBack();
    }
    if (page_.flipped_ != flippedShown_) {
      flippedShown_ = page_.flipped_;
      const double from = t_;
      const double to = flippedShown_ ? 1 : 0;
      // The time shrinks with the distance left: a card flipped back when t_ is 0.25 needs a
      // quarter of kFlipMs. The start call below keeps it at 1 ms or more.
      const int ms = static_cast<int>(VocabDeckRules::kFlipMs * std::fabs(to - from));
      turn_.start(
          *this, std::max(1, ms),
          [this, from, to](double v) {
            raw_ = from + (to - from) * v;
            t_ = easeInOutCubic(raw_);
            syncBack();
            canvas_.queue_draw();
          },
          [this, to] {
            raw_ = to;
            t_ = to;
            syncBack();
            canvas_.queue_draw();
          });
    }
    syncBack();
    canvas_.queue_draw();
    nameCard();
  }

  void redraw() {
    syncBack();
    canvas_.queue_draw();
  }
  double turn() const { return t_; }

 private:
  // Looks up a card relative to the current one, 0 for the top and 1 for the next. Null means no
  // deck or an index past the end, as for offset 1 on the last card. The pointer reaches into the
  // page's deck and must not be kept beyond a rebuild of it.
  const VocabEntry* entry(int offset) const {
    const auto& d = page_.deck_;
    if (!d) return nullptr;
    const int i = page_.index_ + offset;
    if (i < 0 || i >= static_cast<int>(d->size())) return nullptr;
    return &(*d)[static_cast<std::size_t>(i)];
  }

  // The card's place inside the area, with the same padding on all four sides. The minimum of 1
  // keeps the size positive when the allocation is smaller than the padding.
  Gdk::Rectangle cardRect() const {
    const int pad = static_cast<int>(WindowResponsiveExt::responsiveHorizontalPadding(*this));
    return Gdk::Rectangle(pad, pad, std::max(1, get_allocated_width() - 2 * pad),
                          std::max(1, get_allocated_height() - 2 * pad));
  }

  void nameCard() {
    const auto* e = entry(0);
    std::string word = e ? e->lemma : std::string();
    // A noun is announced with its article, so "das" and "Haus" become "das Haus". The accessible
    // name is set only when the word changes, which spares repeated notifications on a flip.
    if (e && e->pos == VocabPos::noun && e->article && !e->article->empty()) word = *e->article + " " + word;
    if (word != named_) {
      named_ = word;
      canvas_.get_accessible()->set_name(word);
    }
  }

  // The real back face shows only at rest on the back.
  void syncBack() {
    // The widgets cannot follow the canvas transform, so any turn, offset, commit or drag hides
    // them and paintBack draws the text instead. Each change to one of these conditions needs a
    // syncBack afterwards.
    const bool rest = page_.flipped_ && t_ >= 1 && page_.dragX_ == 0 && !page_.committing_ && !moved_;
    if (back_) back_->set_visible(rest);
  }

  void rebuildBack() {
    // The pointer is cleared along with the old face, since syncBack reads it and the method may
    // return below without building another.
    if (back_) {
      overlay_.Gtk::Container::remove(*back_);
      delete back_;
      back_ = nullptr;
    }
    const auto* e = entry(0);
    if (!e) return;
    const Color accent = VocabStyle::entryAccent(*e);
    const auto lang = vocabLanguageCode();
    const auto& t = vocabL10n();
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_name("vocab-card-back");
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    // The same padding as in cardRect, so the face lies within the painted card. The extra 10 at
    // the top clears the 6 px accent band.
    const int pad = static_cast<int>(WindowResponsiveExt::responsiveHorizontalPadding(*this));
    scroll->set_margin_start(pad + 4);
    scroll->set_margin_end(pad + 4);
    scroll->set_margin_top(pad + 10);
    scroll->set_margin_bottom(pad + 4);
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    col->set_margin_start(16);
    col->set_margin_end(16);
    col->set_margin_top(8);
    col->set_margin_bottom(16);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    head->set_halign(Gtk::ALIGN_CENTER);
    if (e->pos == VocabPos::noun && e->article)
      head->pack_start(*Gtk::make_managed<VocabArticleChip>(*e->article, accent, false), Gtk::PACK_SHRINK);
    auto* lemma = Gtk::make_managed<Gtk::Label>();
    lemma->set_markup("<span size=\"xx-large\" weight=\"heavy\" foreground=\"" + vocabHex(accent) + "\">" +
                      Glib::Markup::escape_text(shownText(e->lemma)) + "</span>");
    head->pack_start(*lemma, Gtk::PACK_SHRINK);
    col->pack_start(*head, Gtk::PACK_SHRINK);
    auto facts = vocabFactsFor(t, *e);
    if (!facts.empty()) {
      auto* flow = Gtk::make_managed<Gtk::FlowBox>();
      flow->set_selection_mode(Gtk::SELECTION_NONE);
      flow->set_halign(Gtk::ALIGN_CENTER);
      flow->set_column_spacing(6);
      flow->set_row_spacing(6);
      flow->set_max_children_per_line(4);
      for (const auto& f : facts) flow->add(*Gtk::make_managed<VocabFactChip>(f, accent, true));
      // A FlowBox wraps each chip in a focusable child; turning that off keeps Tab from stopping
      // on plain facts.
      flow->foreach ([](Gtk::Widget& c) { c.set_can_focus(false); });
      col->pack_start(*flow, Gtk::PACK_SHRINK);
    }
    const int n = static_cast<int>(e->senses.size());
    // The card shows at most three senses, numbered only when the word has two or more. With five
    // senses the button below stands for the remaining 5 - 3 = 2.
    for (int i = 0; i < std::min(n, 3); ++i) {
      col->pack_start(*Gtk::make_managed<VocabSenseCard>(e->senses[static_cast<std::size_t>(i)], e->lemma, lang, accent,
                                                         n >= 2 ? std::optional<int>(i + 1) : std::nullopt, true),
                      Gtk::PACK_SHRINK);
    }
    if (n > 3) {
      const std::string label = t.format("vocabSensesMore", {{"n", n - 3}});
      auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      auto* l = Gtk::make_managed<Gtk::Label>();
      l->set_markup("<b><span foreground=\"" + vocabHex(accent) + "\">" + Glib::Markup::escape_text(label) +
                    "</span></b>");
      face->pack_start(*l, Gtk::PACK_SHRINK);
      face->pack_start(*Gtk::make_managed<VocabIcon>("chevron-right", 16, accent), Gtk::PACK_SHRINK);
      auto* more = vocabPlainButton(*face, "vocab-card-more", label);
      more->set_halign(Gtk::ALIGN_CENTER);
      // Copied by value for the click handler, because e points into a deck that a restart
      // replaces.
      const std::string id = e->id;
      more->signal_clicked().connect([id] { vocabPush("vocabEntry", {{"entryId", id}}); });
      col->pack_start(*more, Gtk::PACK_SHRINK);
    }
    if (vocabHasConjugation(*e))
      col->pack_start(*Gtk::make_managed<VocabConjugationTable>(*e->conjugation, accent), Gtk::PACK_SHRINK);
    scroll->add(*col);
    back_ = scroll;
    overlay_.add_overlay(*scroll);
    scroll->show_all();
    // Set after show_all, which would skip a widget already flagged. From here on a show_all
    // higher up cannot reveal the face while syncBack wants it hidden.
    scroll->set_no_show_all(true);
    syncBack();
  }

  // Draws around the origin, so the caller moves the origin to the card's centre first. The sign
  // of p picks the tint and its size the strength: at -0.5 the border is halfway to the secondary
  // colour and 3 px wide. The card beneath is drawn with p = 0 and no shadow.
  void paintFrame(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, const VocabEntry& e, double p,
                  bool top) {
    auto s = zrColorsOf(*this);
    const Color accent = VocabStyle::entryAccent(e);
    const double a = std::clamp(std::fabs(p), 0.0, 1.0);
    const Color stamp = p >= 0 ? s.tertiary : s.secondary;
    const Color border = Color::lerp(accent.withOpacity(0.5), stamp, a);
    const Color shadow = Color::lerp(s.shadow.withOpacity(0.12), stamp.withOpacity(0.4), a);
    if (top) zrPaintShadow(cr, -w / 2, -h / 2, w, h, 24, shadow, 12, 24 + 16 * a);
    zrRoundedRect(cr, -w / 2, -h / 2, w, h, 24);
    zrSetSource(cr, s.surface);
    cr->fill_preserve();
    // The path kept by fill_preserve becomes the clip, so the accent band follows the rounded
    // corners. Clipping uses the path up, which is why the outline is built again for the border.
    cr->save();
    cr->clip();
    zrSetSource(cr, accent);
    cr->rectangle(-w / 2, -h / 2, w, 6);
    cr->fill();
    cr->restore();
    zrRoundedRect(cr, -w / 2, -h / 2, w, h, 24);
    zrSetSource(cr, border);
    cr->set_line_width(2 + 2 * a);
    cr->stroke();
  }

  // Paints wrapped, centred text whose top edge is y and whose middle is cx. Pango takes widths in
  // its own units, hence PANGO_SCALE.
  void text(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& s, double size, int weight, Color c, double cx,
            double y, double maxW) {
    auto l = zrTextLayout(*this, s, size, weight);
    l->set_width(static_cast<int>(std::max(10.0, maxW) * PANGO_SCALE));
    l->set_alignment(Pango::ALIGN_CENTER);
    l->set_wrap(Pango::WRAP_WORD_CHAR);
    int lw, lh;
    l->get_pixel_size(lw, lh);
    zrSetSource(cr, c);
    cr->move_to(cx - maxW / 2, y);
    l->show_in_cairo_context(cr);
  }

  // Needs the same width and wrapping as text(), because callers advance y by this result; a
  // difference would make lines overlap or drift apart.
  double textHeight(const std::string& s, double size, int weight, double maxW) {
    auto l = zrTextLayout(*this, s, size, weight);
    l->set_width(static_cast<int>(std::max(10.0, maxW) * PANGO_SCALE));
    l->set_wrap(Pango::WRAP_WORD_CHAR);
    int lw, lh;
    l->get_pixel_size(lw, lh);
    return lh;
  }

  void paintFront(const Cairo::RefPtr<Cairo::Context>& cr, double w, double /*h*/, const VocabEntry& e) {
    auto s = zrColorsOf(*this);
    const Color accent = VocabStyle::entryAccent(e);
    const auto& t = vocabL10n();
    std::string posLine = VocabStyle::posLabel(t, e.pos);
    if (e.cefrLevel) posLine += "  ·  " + *e.cefrLevel;
    const double maxW = w - 48;
    const double lemmaH = textHeight(e.lemma, 38, 800, maxW);
    // The sum has to match the steps y takes below, or the block is no longer centred. With an
    // article and a lemma 50 px high it is 24 + 12 + 40 + 50 + 36 + 28 = 190, so painting starts
    // at y = -95.
    double total = 24 + 12 + (e.pos == VocabPos::noun && e.article ? 40 : 0) + lemmaH + 36 + 28;
    double y = -total / 2;
    {
      auto l = zrTextLayout(*this, posLine, 15, 700);
      int lw, lh;
      l->get_pixel_size(lw, lh);
      const double x0 = -(lw + 26) / 2.0;
      vocabPaintIcon(cr, VocabStyle::posIcon(e.pos), 20, accent, x0 + 10, y + lh / 2.0);
      zrSetSource(cr, accent);
      cr->move_to(x0 + 26, y);
      l->show_in_cairo_context(cr);
    }
    y += 24 + 12;
    if (e.pos == VocabPos::noun && e.article) {
      auto l = zrTextLayout(*this, *e.article, 20, 700);
      int lw, lh;
      l->get_pixel_size(lw, lh);
      zrRoundedRect(cr, -lw / 2.0 - 10, y, lw + 20, lh + 8, 8);
      zrSetSource(cr, accent.withOpacity(0.12));
      cr->fill_preserve();
      zrSetSource(cr, accent);
      cr->set_line_width(1);
      cr->stroke();
      cr->move_to(-lw / 2.0, y + 4);
      l->show_in_cairo_context(cr);
      y += 40;
    }
    text(cr, e.lemma, 38, 800, s.onSurface, 0, y, maxW);
    y += lemmaH + 36;
    const auto hint = t.text("vocabFrontHint");
    vocabPaintIcon(cr, "touch", 20, s.onSurfaceVariant, 0, y + 8);
    text(cr, hint, 13, 400, s.onSurfaceVariant, 0, y + 22, maxW);
  }

  // The back as drawn while the card turns or moves (the real controls show at rest).
  void paintBack(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, const VocabEntry& e) {
    auto s = zrColorsOf(*this);
    const Color accent = VocabStyle::entryAccent(e);
    const auto lang = vocabLanguageCode();
    const double maxW = w - 48;
    double y = -h / 2 + 28;
    std::string head = shownText((e.pos == VocabPos::noun && e.article ? *e.article + " " : std::string()) + e.lemma);
    text(cr, head, 26, 800, accent, 0, y, maxW);
    y += textHeight(head, 26, 800, maxW) + 16;
    const int n = static_cast<int>(e.senses.size());
    // No sense is started within 40 px of the lower edge, which also ends the loop early on a
    // small card.
    for (int i = 0; i < std::min(n, 3) && y < h / 2 - 40; ++i) {
      auto m = shownText(VocabText::trim(e.senses[static_cast<std::size_t>(i)].meaningFor(lang)));
      if (m.empty()) continue;
      // The number is the sense's own position, so when the second has no meaning in this language
      // the list reads 1, 3, as the numbering on the real face would.
      if (n >= 2) m = std::to_string(i + 1) + ". " + m;
      text(cr, m, 17, 700, s.onSurface, 0, y, maxW);
      y += textHeight(m, 17, 700, maxW) + 10;
    }
  }

  void paintStamp(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double p) {
    const double a = std::clamp(std::fabs(p), 0.0, 1.0);
    // Hides the stamp for tiny offsets; above that, progress serves directly as its opacity.
    if (a <= 0.05) return;
    auto s = zrColorsOf(*this);
    const bool known = p > 0;
    const Color c = p >= 0 ? s.tertiary : s.secondary;
    const auto& t = vocabL10n();
    auto l = zrTextLayout(*this, t.text(known ? "vocabStampKnown" : "vocabStampReview"), 26, 900);
    int lw, lh;
    l->get_pixel_size(lw, lh);
    const double bw = lw + 24, bh = lh + 12;
    cr->save();
    // The stamp sits in the corner opposite the travel, 24 px from the edge: on a card 400 wide, a
    // stamp 124 wide starts at -176 for known and at 52 for review. It is then moved to its own
    // centre, so that it tilts in place.
    const double x = known ? -w / 2 + 24 : w / 2 - 24 - bw;
    cr->translate(x + bw / 2, -h / 2 + 36 + bh / 2);
    cr->rotate(known ? -0.2 : 0.2);
    zrRoundedRect(cr, -bw / 2, -bh / 2, bw, bh, 8);
    zrSetSource(cr, c, a);
    cr->set_line_width(4);
    cr->stroke();
    cr->move_to(-lw / 2.0, -lh / 2.0);
    l->show_in_cairo_context(cr);
    cr->restore();
  }

  void draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto r = cardRect();
    const double w = r.get_width(), h = r.get_height();
    const double cx = r.get_x() + w / 2, cy = r.get_y() + h / 2;
    const double width = get_allocated_width();
    const double p = VocabDeckRules::dragProgress(page_.dragX_, width);
    if (const auto* next = entry(1)) {
      cr->save();
      cr->translate(cx, cy);
      // The next card is painted first, underneath, and grows as the top one leaves: at half
      // progress its scale is 0.965 and its opacity 0.8, and at full progress both are 1, so it
      // takes over without a jump.
      const double sc = 0.93 + 0.07 * std::fabs(p);
      cr->scale(sc, sc);
      // Frame and text are collected in a group and faded once. Fading them one by one would let
      // the frame show through the text.
      cr->push_group();
      paintFrame(cr, w, h, *next, 0, false);
      paintFront(cr, w, h, *next);
      cr->pop_group_to_source();
      cr->paint_with_alpha(0.6 + 0.4 * std::fabs(p));
      cr->restore();
    }
    const auto* top = entry(0);
    if (!top) return;
    cr->save();
    cr->translate(cx + page_.dragX_, cy);
    cr->rotate(VocabDeckRules::rotation(page_.dragX_, width));
    const bool backShows = t_ >= 0.5;
    double angle = t_ * M_PI - (backShows ? M_PI : 0);
    // The card grows by up to 4% halfway through the turn and is back to its own size at either
    // end.
    const double swell = 1 + 0.04 * std::sin(t_ * M_PI);
    // Perspective of a turn about the vertical axis: the far edge shrinks a little.
    const double squeeze = std::max(0.001, std::fabs(std::cos(angle)));
    cr->scale(swell * squeeze, swell * (1 - 0.0011 * std::fabs(std::sin(angle)) * w / 4));
    paintFrame(cr, w, h, *top, p, true);
    // While the widget face is visible only the frame is painted; otherwise the text would appear
    // twice.
    const bool realBack = back_ && back_->get_visible();
    if (backShows) {
      if (!realBack) paintBack(cr, w, h, *top);
    } else {
      paintFront(cr, w, h, *top);
    }
    paintStamp(cr, w, h, p);
    cr->restore();
    // Drawn after the restore, so the focus ring stays at the resting place while the card moves.
    // Its radius of 28 is the card's 24 plus the 4 px gap.
    if (canvas_.has_focus()) {
      zrRoundedRect(cr, r.get_x() - 4, r.get_y() - 4, w + 8, h + 8, 28);
      zrSetSource(cr, zrColorsOf(*this).primary, 0.6);
      cr->set_line_width(2);
      cr->stroke();
    }
  }

  VocabFlashcardsPage& page_;
  Gtk::Overlay overlay_;
  Gtk::DrawingArea canvas_;
  Gtk::Widget* back_ = nullptr;
  std::string named_;  // the word the card is named by
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  Glib::RefPtr<Gtk::GestureMultiPress> tap_;
  // Pairs of event time in microseconds and horizontal offset since the press, oldest first.
  std::deque<std::pair<gint64, double>> samples_;
  bool moved_ = false;
  double width_ = 0;
  int cardIndex_ = -1;
  // The side the card is on or turning towards; a difference from the page's flipped_ is what
  // starts a turn.
  bool flippedShown_ = false;
  double t_ = 0, raw_ = 0;
  ZrTween turn_;
};

// ---- the page -------------------------------------------------------------------------------

VocabFlashcardsPage::VocabFlashcardsPage(container::Container& c, std::optional<std::string> pos) : c_(c) {
  set_name("vocab-flashcards-page");
  ensureVocabStyles();
  if (pos) pos_ = vocabPosFromId(pos);
  scaffold_ = Gtk::make_managed<VocabScaffold>("vocab-deck", vocabL10n().text("vocabDeckTitle"), [] { vocabPop(); });
  add(*scaffold_);
  // The spinner goes in before the subscription, so a value delivered during listen replaces it
  // and not the other way round.
  scaffold_->setBody(vocabSpinner());
  show_all_children();
  sub_ = c_.listen(
      vocabOfTheWeekProvider,
      [this](const container::AsyncValue<VocabOfTheWeek>*, const container::AsyncValue<VocabOfTheWeek>& v) {
        onWeek(v);
      },
      true);
}

VocabFlashcardsPage::~VocabFlashcardsPage() {
  // Killed first, so idle callbacks still queued find a dead token and do not touch the page. The
  // tween and the subscription also hold this and are ended next.
  alive_.kill();
  settle_.stop();
  sub_.cancel();
}

double VocabFlashcardsPage::deckWidth() const { return area_ ? area_->width() : 0; }

void VocabFlashcardsPage::onWeek(const container::AsyncValue<VocabOfTheWeek>& v) {
  // A reload keeps the current cards on screen instead of falling back to the spinner.
  if (v.isLoading() && !v.hasError() && week_) return;
  if (v.hasError()) {
    // The deck and the pass survive an error of a later reload.
    if (deck_) return;
    scaffold_->setBody(Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::loadFailed,
                                                           [c = &c_] { c->invalidate(vocabOfTheWeekProvider); }));
    return;
  }
  const auto* w = v.valueOrNull();
  if (!w) {
    scaffold_->setBody(vocabSpinner());
    return;
  }
  week_ = *w;
  // The deck is built once per pass. Later updates change only week_, so index_ and the tallies
  // keep pointing at the same list; restart then uses the newer data.
  if (!deck_) {
    deck_ = VocabDeckRules::buildDeck(*week_, pos_);
    render();
  }
}

void VocabFlashcardsPage::render() {
  settle_.stop();  // it runs on the card area that is about to go
  // These point into the body that setBody is about to replace. Nulling them first lets settle,
  // advance and the idle callbacks recognise that there is no card area, as in the done view.
  area_ = nullptr;
  position_ = nullptr;
  tally_ = nullptr;
  progress_ = nullptr;
  if (!deck_) return;
  const auto& t = vocabL10n();
  auto* outer = Gtk::make_managed<ZrConstrainedBox>(640, Gtk::ALIGN_CENTER);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  const int h = static_cast<int>(WindowResponsiveExt::responsiveHorizontalPadding(*this));
  if (deck_->empty()) {
    scaffold_->setBody(vocabCenteredText(t.text("vocabDeckEmpty"), "vocab-deck-empty"));
    return;
  }
  const int n = static_cast<int>(deck_->size());
  if (index_ >= n) {
    // Done view.
    col->set_valign(Gtk::ALIGN_CENTER);
    auto* trophy = Gtk::make_managed<Gtk::DrawingArea>();
    trophy->set_name("vocab-deck-trophy");
    trophy->set_size_request(120, 120);
    trophy->set_halign(Gtk::ALIGN_CENTER);
    // Shared pointers, because the draw, map and unrealize handlers use the tween and its value
    // long after render has returned.
    auto tween = std::make_shared<ZrTween>();
    auto grow = std::make_shared<double>(0);
    trophy->signal_draw().connect([trophy, grow](const Cairo::RefPtr<Cairo::Context>& cr) {
      auto s = zrColorsOf(*trophy);
      const double g = *grow;
      // An elastic settle: overshoots and comes back.
      const double e = g >= 1 ? 1 : 1 - std::pow(2, -10 * g) * std::cos(g * 10.0 * M_PI / 1.5);
      cr->translate(60, 60);
      cr->rotate(M_PI * (1 - g));
      const double k = std::max(0.001, e);  // a zero scale cannot be drawn
      cr->scale(k, k);
      zrPaintCircleShadow(cr, 0, 0, 56, s.primary.withOpacity(0.35), 4, 18);
      auto grad = Cairo::LinearGradient::create(-60, -60, 60, 60);
      grad->add_color_stop_rgb(0, s.primary.red() / 255.0, s.primary.green() / 255.0, s.primary.blue() / 255.0);
      grad->add_color_stop_rgb(1, s.tertiary.red() / 255.0, s.tertiary.green() / 255.0, s.tertiary.blue() / 255.0);
      cr->arc(0, 0, 60, 0, 2 * M_PI);
      cr->set_source(grad);
      cr->fill();
      vocabPaintIcon(cr, "trophy", 56, s.onPrimary, 0, 0);
      return true;
    });
    trophy->signal_unrealize().connect([tween] { tween->stop(); }, false);
    trophy->signal_map().connect_notify([trophy, tween, grow] {
      tween->start(*trophy, 900, [trophy, grow](double v) {
        *grow = v;
        trophy->queue_draw();
      });
    });
    col->pack_start(*trophy, Gtk::PACK_SHRINK);
    auto* title = zrLabel(t.text("vocabDeckDone"), {"vocab-section-title"});
    title->set_name("vocab-deck-done");
    col->pack_start(*title, Gtk::PACK_SHRINK);
    auto* tally = zrLabel(t.format("vocabDoneTally", {{"k", known_}, {"r", review_}}), {"vocab-muted"});
    tally->set_name("vocab-deck-done-tally");
    col->pack_start(*tally, Gtk::PACK_SHRINK);
    ZrPrimaryButtonProps again;
    again.label = t.text("vocabDeckAgain");
    again.onPressed = [this] {
      // Restarting replaces the body that holds this button, so it waits until the click handler
      // has returned.
      Glib::signal_idle().connect_once([this, alive = alive_.token()] {
        if (alive) restart();
      });
    };
    auto* againButton = Gtk::make_managed<ZrPrimaryButton>(again);
    againButton->set_name("vocab-deck-again");
    againButton->set_halign(Gtk::ALIGN_CENTER);
    ZrSecondaryButtonProps leave;
    leave.label = t.text("vocabDeckLeave");
    leave.onPressed = [] { vocabGo("vocabHome"); };
    auto* leaveButton = Gtk::make_managed<ZrSecondaryButton>(leave);
    leaveButton->set_name("vocab-deck-leave");
    leaveButton->set_halign(Gtk::ALIGN_CENTER);
    col->pack_start(*againButton, Gtk::PACK_SHRINK);
    col->pack_start(*leaveButton, Gtk::PACK_SHRINK);
    outer->add(*col);
    scaffold_->setBody(outer);
    return;
  }
  col->set_margin_start(h);
  col->set_margin_end(h);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  position_ = zrLabel("", {"zr-bold"});
  position_->set_name("vocab-deck-position");
  tally_ = zrLabel("", {"zr-primary-text", "zr-bold"});
  tally_->set_name("vocab-deck-tally");
  row->pack_start(*position_, Gtk::PACK_SHRINK);
  row->pack_end(*tally_, Gtk::PACK_SHRINK);
  col->pack_start(*row, Gtk::PACK_SHRINK);
  progress_ = Gtk::make_managed<Gtk::ProgressBar>();
  col->pack_start(*progress_, Gtk::PACK_SHRINK);
  area_ = Gtk::make_managed<VocabSwipeCardArea>(*this);
  col->pack_start(*area_, Gtk::PACK_EXPAND_WIDGET);
  // Not homogeneous: two halves of the longer label would not fit the narrowest window.
  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  buttons->set_margin_bottom(16);
  ZrSecondaryButtonProps left;
  left.label = t.text("vocabDeckLeft");
  left.leadingIcon = "media-seek-backward-symbolic";
  left.width = std::numeric_limits<double>::infinity();
  left.onPressed = [this] { commit(-1); };
  auto* leftButton = Gtk::make_managed<ZrSecondaryButton>(left);
  leftButton->set_name("vocab-deck-review");
  ZrPrimaryButtonProps right;
  right.label = t.text("vocabDeckRight");
  right.trailingIcon = "media-seek-forward-symbolic";
  right.width = std::numeric_limits<double>::infinity();
  right.onPressed = [this] { commit(1); };
  auto* rightButton = Gtk::make_managed<ZrPrimaryButton>(right);
  rightButton->set_name("vocab-deck-know");
  buttons->pack_start(*leftButton);
  buttons->pack_start(*rightButton);
  // The arrows decide the card from the buttons too (the window would only move the focus);
  // Space and Enter stay the focused button's own.
  buttons->signal_key_press_event().connect(
      [this](GdkEventKey* e) {
        const guint k = e->keyval;
        const bool arrow = k == GDK_KEY_Left || k == GDK_KEY_KP_Left || k == GDK_KEY_Right || k == GDK_KEY_KP_Right;
        return arrow && onKey(e);
      },
      false);
  col->pack_start(*buttons, Gtk::PACK_SHRINK);
  outer->add(*col);
  scaffold_->setBody(outer);
  position_->set_text(t.format("vocabPosition", {{"i", index_ + 1}, {"n", n}}));
  tally_->set_text(t.format("vocabPassTally", {{"k", known_}, {"r", review_}}));
  // The bar counts finished cards while the label counts from one: the first of ten reads 1 with
  // the bar at 0.
  progress_->set_fraction(static_cast<double>(index_) / n);
  area_->setCard(index_);
  // The card takes the keyboard, so the arrows work at once.
  Glib::signal_idle().connect_once([this, alive = alive_.token()] {
    // Both are checked again, since by the time the loop is idle the page may be gone or the body
    // replaced by one without cards.
    if (alive && area_) area_->canvas().grab_focus();
  });
}

// Serves the canvas as well as the button row. True means the key was used and stops GTK from
// handling it further.
bool VocabFlashcardsPage::onKey(GdkEventKey* e) {
  // With a modifier the key is the app's (Alt+Left goes back), not the card's.
  if (e->state & (GDK_MOD1_MASK | GDK_CONTROL_MASK | GDK_SUPER_MASK)) return false;
  switch (e->keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: commit(-1); return true;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: commit(1); return true;
    case GDK_KEY_space:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: toggleFlip(); return true;
    default: return false;
  }
}

void VocabFlashcardsPage::toggleFlip() {
  if (!deck_ || index_ >= static_cast<int>(deck_->size()) || committing_) return;
  flipped_ = !flipped_;
  if (area_) area_->setCard(index_);
}

// Starts from where the card is now, so one caught at 40 while springing back moves on to 50 after
// a drag of 10 instead of jumping to the pointer's offset.
void VocabFlashcardsPage::dragBegin() { dragStart_ = dragX_; }

void VocabFlashcardsPage::dragUpdate(double dx) {
  if (committing_) return;
  // Only a card springing back can be caught here, since a commit has already returned above.
  // Without the stop, tween and pointer would both write dragX_.
  if (settle_.running()) settle_.stop();
  dragX_ = dragStart_ + dx;
  if (area_) area_->redraw();
}

void VocabFlashcardsPage::dragEnd(double velocity) {
  if (committing_) return;
  const int d = VocabDeckRules::releaseDirection(dragX_, velocity, deckWidth());
  if (d != 0) commit(d);
  else cancel();
}

// The common way in for swipes, arrows and buttons. The flag stays set until advance clears it, so
// a second key press during the flight cannot count the card twice.
void VocabFlashcardsPage::commit(int d) {
  if (committing_ || !deck_ || index_ >= static_cast<int>(deck_->size())) return;
  committing_ = true;
  pending_ = d;
  startX_ = dragX_;
  endX_ = d * deckWidth() * VocabDeckRules::kFlyOut;
  settle();
}

// A pending_ of 0 tells settle that the card returns to the middle and nothing is to be advanced.
void VocabFlashcardsPage::cancel() {
  pending_ = 0;
  startX_ = dragX_;
  endX_ = 0;
  settle();
}

void VocabFlashcardsPage::settle() {
  if (!area_) {
    if (pending_ != 0) advance(pending_);
    return;
  }
  settle_.start(
      *area_, VocabDeckRules::kSettleMs,
      [this](double v) {
        // Starts at the current offset, so a released card continues from under the pointer.
        // Without a drag it starts at 0.
        dragX_ = startX_ + (endX_ - startX_) * easeOutCubic(v);
        if (area_) area_->redraw();
      },
      [this] {
        // Set to the exact end, because syncBack compares dragX_ with 0 before it shows the real
        // back again.
        dragX_ = endX_;
        if (pending_ != 0) {
          // Off the callback of the finished tween: advancing rebuilds the card area.
          Glib::signal_idle().connect_once([this, d = pending_, alive = alive_.token()] {
            if (alive) advance(d);
          });
        } else if (area_) {
          area_->redraw();
        }
      });
}

void VocabFlashcardsPage::advance(int d) {
  if (!deck_ || index_ >= static_cast<int>(deck_->size())) return;
  const std::string id = (*deck_)[static_cast<std::size_t>(index_)].id;
  auto& c = c_;
  // The mark runs on its own and is not waited for, so the next card appears without depending on
  // the store.
  async::spawn(
      c.read(vocabProgressControllerProvider.notifier()).mark(id, d < 1 ? VocabStatus::learning : VocabStatus::known),
      "vocab mark");
  if (d < 1) ++review_;
  else ++known_;
  ++index_;
  dragX_ = 0;
  // Cleared before setCard below, so the next word starts on its front and its answer is not given
  // away.
  flipped_ = false;
  pending_ = 0;
  committing_ = false;
  const int n = static_cast<int>(deck_->size());
  // Past the last card render builds the done view. Otherwise the labels are updated in place and
  // the same card area stays, which also keeps the keyboard focus where it was.
  if (index_ >= n || !area_) {
    render();
    return;
  }
  const auto& t = vocabL10n();
  position_->set_text(t.format("vocabPosition", {{"i", index_ + 1}, {"n", n}}));
  tally_->set_text(t.format("vocabPassTally", {{"k", known_}, {"r", review_}}));
  progress_->set_fraction(static_cast<double>(index_) / n);
  area_->setCard(index_);
}

void VocabFlashcardsPage::restart() {
  deck_.reset();
  index_ = 0;
  known_ = 0;
  review_ = 0;
  flipped_ = false;
  dragX_ = 0;
  if (week_) {
    // Built from the latest week_, so words that it now lists as known drop out; if all of them
    // are known, the full list comes round again.
    deck_ = VocabDeckRules::buildDeck(*week_, pos_);
    render();
  }
}

}  // namespace sorvani::app
