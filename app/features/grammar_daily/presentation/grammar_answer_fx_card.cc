/*
 * Turns the verdict on an answer into a two-second effect on a card, then leaves the back face
 * showing. setChecked starts a tween whose frames go through onFrame, which keeps the effect time
 * in t_, builds the back face at half time and asks for redraws. While the card shakes, pulses or
 * turns, the live widgets stay at zero opacity and drawFx paints a picture of them, which
 * snapshotFace takes after the frame clock's layout phase. The curves are plain functions of t, so
 * the card, the back face and the particles keep in step.
 */
#include "app/features/grammar_daily/presentation/grammar_answer_fx_card.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "app/features/grammar_daily/presentation/grammar_markdown.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/zr_icon_paint.h"

namespace sorvani::app {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The phases are fractions of this time: shake or pulse until 0.35 (700 ms), the turn from 0.35 to
// 0.65 with the faces swapped at 0.5 (1000 ms), then the live back face until 1.
constexpr int kEffectMs = 2000;
constexpr double kRadius = 16;
constexpr int kMargin = 28;  // room around the card for the particles

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

void source(const Cairo::RefPtr<Cairo::Context>& cr, Color c, double alpha) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity() * alpha);
}

// The radius is cut to half the shorter side, so corners never overlap: the reward pill at 80 x 32
// asks for 16 on a 76 x 28 shape and gets 14. The new sub-path keeps Cairo from drawing a line
// from an earlier point to the first arc.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -kPi / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, kPi / 2);
  cr->arc(x + r, y + h - r, r, kPi / 2, kPi);
  cr->arc(x + r, y + r, r, kPi, 3 * kPi / 2);
  cr->close_path();
}

// Ten points 36 degrees apart, alternating between r and 0.45 r and starting at the top. The path
// is centred on the origin, so the caller translates first.
void star(const Cairo::RefPtr<Cairo::Context>& cr, double r) {
  for (int i = 0; i < 10; ++i) {
    double a = -kPi / 2 + i * kPi / 5;
    double rr = (i % 2 == 0) ? r : r * 0.45;
    if (i == 0) cr->move_to(rr * std::cos(a), rr * std::sin(a));
    else cr->line_to(rr * std::cos(a), rr * std::sin(a));
  }
  cr->close_path();
}

// One burst of confetti from (ox, oy) into the directions [a0, a1] (radians, y down).
void burst(const Cairo::RefPtr<Cairo::Context>& cr, std::mt19937& rng, int count, double ox, double oy, double a0,
           double a1, double u, const std::vector<Color>& palette, double reach) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double fade = u < 0.7 ? 1.0 : clamp01(1.0 - (u - 0.7) / 0.3);
  // The random draws do not depend on u, so a particle keeps its direction, speed, size and colour
  // from frame to frame. Adding, removing or reordering a draw changes all the particles after it.
  for (int i = 0; i < count; ++i) {
    double angle = a0 + (a1 - a0) * unit(rng);
    double speed = reach * (0.55 + 0.45 * unit(rng));
    double spin = (unit(rng) - 0.5) * 10;
    double size = 3 + 4 * unit(rng);
    // Some standard libraries can return exactly 1 here through rounding. That gives shape 3,
    // which is drawn as a star, and the modulo below brings the colour index back to 0.
    int shape = static_cast<int>(unit(rng) * 3);
    Color c = palette.empty() ? Color::black()
                              : palette[static_cast<std::size_t>(unit(rng) * palette.size()) % palette.size()];
    // Flies out, slows, then falls.
    double travel = 1 - std::pow(1 - clamp01(u), 3);
    double x = ox + std::cos(angle) * speed * travel;
    // At u = 0.5 a particle has covered 0.875 of its reach and dropped 35 px. At u = 1 the drop is
    // 140 px, so the fall takes over as the flight slows.
    double y = oy + std::sin(angle) * speed * travel + 140 * u * u;
    cr->save();
    cr->translate(x, y);
    cr->rotate(spin * u);
    source(cr, c, fade);
    if (shape == 0) {
      cr->rectangle(-size, -size / 3, size * 2, size * 2 / 3);
    } else if (shape == 1) {
      cr->arc(0, 0, size / 1.6, 0, 2 * kPi);
    } else {
      star(cr, size);
    }
    cr->fill();
    cr->restore();
  }
}

}  // namespace

// ---- arithmetic ----

double grammarEaseInOutCubic(double x) {
  x = clamp01(x);
  return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2;
}

double grammarElasticOut(double x) {
  x = clamp01(x);
  // The formula only comes close to 0 and 1 at its ends, so both are returned exactly. In between
  // it overshoots: x = 0.15 gives about 1.35.
  if (x == 0 || x == 1) return x;
  const double c4 = (2 * kPi) / 3;
  return std::pow(2, -10 * x) * std::sin((x * 10 - 0.75) * c4) + 1;
}

// Three and a half swings that die out, starting and ending at 0 so the card does not jump. The
// first peak, at t = 0.025, is about 11 px.
double grammarFxShake(double t) {
  double a = clamp01(t / 0.35);
  return std::sin(7 * kPi * a) * (1 - a) * 12;
}

// Grows to 1.03 at t = 0.175 and is back at 1 by t = 0.35, where the turn begins.
double grammarFxPulse(double t) {
  double a = clamp01(t / 0.35);
  return 1 + 0.03 * std::sin(kPi * a);
}

double grammarFxFlash(double t) {
  double a = clamp01(t / 0.35);
  return 0.35 * (1 - a);
}

double grammarFxFlipScale(double t) {
  // The turn runs from t = 0.35 to 0.65. At t = 0.5 the eased value is 0.5 and the cosine 0, so
  // the face is edge-on. The absolute value keeps the second half from being mirrored.
  double f = grammarEaseInOutCubic((t - 0.35) / 0.3);  // 0..1 over the half turn
  return std::abs(std::cos(kPi * f));
}

double grammarFxBackProgress(double t) { return clamp01((t - 0.5) / 0.5); }

// Each element rises over 0.4 of p after its delay. A delay of 0.25 runs from p = 0.25 to 0.65,
// which is t = 0.625 to 0.825. A delay above 0.6 would not finish by the end of the effect.
double grammarFxRise(double p, double delay) { return easeOutCubic(clamp01((p - delay) / 0.4)); }

void paintGrammarFxParticles(const Cairo::RefPtr<Cairo::Context>& cr, double t, bool correct,
                             const GrammarFxPalette& palette, double x, double y, double w, double h) {
  const double cx = x + w / 2, cy = y + h / 2;
  const double base = std::hypot(w, h) / 2;
  // Two rings, the second 0.12 later; wider for a right answer.
  for (int i = 0; i < 2; ++i) {
    double r = clamp01((t - 0.12 * i) / 0.6);
    // A ring that has not started or is already over is skipped. The first lives until t = 0.6,
    // the second from 0.12 to 0.72.
    if (r <= 0 || r >= 1) continue;
    double grow = correct ? 0.45 : 0.25;
    cr->save();
    cr->translate(cx, cy);
    // Flattens the circle towards the card's shape: 400 x 200 gives a vertical scale of 0.7. The
    // lower bound of 1 avoids a division by zero before the card has a width.
    cr->scale(1, h / std::max(1.0, w) * 0.6 + 0.4);
    source(cr, palette.accent, 0.55 * (1 - r));
    cr->set_line_width(3 * (1 - r) + 1);
    cr->arc(0, 0, base * (0.7 + grow * easeOutCubic(r)), 0, 2 * kPi);
    cr->stroke();
    cr->restore();
  }
  if (!correct) {
    // Sixteen shards fall and fade over the first 0.8 of the effect.
    double q = clamp01(t / 0.8);
    if (q > 0 && q < 1) {
      // Seeded anew in each frame, so the shards continue their paths instead of jumping to new
      // ones.
      std::mt19937 rng(0x5a17);
      std::uniform_real_distribution<double> unit(0.0, 1.0);
      for (int i = 0; i < 16; ++i) {
        double sx = x + w * unit(rng);
        double sy = y + h * 0.2 * unit(rng);
        double drift = (unit(rng) - 0.5) * 80;
        double size = 5 + 7 * unit(rng);
        double spin = (unit(rng) - 0.5) * 8;
        cr->save();
        // Halfway through, a shard has fallen 20 + 55 = 75 px and moved at most 20 px sideways.
        cr->translate(sx + drift * q, sy + 40 * q + 220 * q * q);
        cr->rotate(spin * q);
        source(cr, palette.accent, 0.8 * (1 - q));
        cr->move_to(0, -size);
        cr->line_to(size * 0.7, size * 0.5);
        cr->line_to(-size * 0.6, size * 0.3);
        cr->close_path();
        cr->fill();
        cr->restore();
      }
    }
  } else {
    double u = t / 0.9;
    if (u > 0 && u < 1) {
      std::mt19937 left(101), right(202), top(303);
      // The reach follows the card's width within bounds: 300 px gives 180, below 200 px it stays
      // at 120, and from 420 px on it stays at 252.
      const double reach = std::max(120.0, std::min(w, 420.0) * 0.6);
      // Angles are measured with y down, so negative ones point up. The lower left corner fires up
      // and to the right, the lower right corner mirrors it, and the top centre fans out to both
      // sides. Separate generators keep the count of one burst from altering the others.
      burst(cr, left, 36, x, y + h, -kPi * 0.45, -kPi * 0.1, u, palette.confetti, reach);
      burst(cr, right, 36, x + w, y + h, -kPi * 0.9, -kPi * 0.55, u, palette.confetti, reach);
      burst(cr, top, 40, cx, y, -kPi * 0.85, -kPi * 0.15, u, palette.confetti, reach * 0.8);
    }
  }
}

std::optional<std::string> grammarShownCorrectAnswer(std::optional<bool> checked,
                                                     const std::optional<std::string>& answer) {
  if (!checked || *checked || !answer || grammar_text::isBlank(*answer)) return std::nullopt;
  return answer;
}

// ---- the frame ----

GrammarAnswerFxCard::GrammarAnswerFxCard(Gtk::Widget* front, std::optional<bool> checked) : front_(front) {
  ensureGrammarStyles();
  set_name("grammar-card");
  frame_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  frame_->set_margin_start(kMargin);
  frame_->set_margin_end(kMargin);
  frame_->set_margin_top(kMargin / 2);
  frame_->set_margin_bottom(kMargin / 2);
  faces_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  faces_->set_name("grammar-card-faces");
  faces_->get_style_context()->add_class("grammar-card-frame");
  front_->set_name("grammar-card-front");
  faces_->pack_start(*front_, true, true);
  frame_->pack_start(*faces_, true, true);
  add(*frame_);
  fx_ = Gtk::make_managed<Gtk::DrawingArea>();
  fx_->set_name("grammar-card-fx");
  // Drawn on the frame's own window: no input window of its own, so taps reach the options.
  gtk_widget_set_has_window(GTK_WIDGET(fx_->gobj()), FALSE);
  fx_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) { return drawFx(cr); }, false);
  add_overlay(*fx_);
  set_overlay_pass_through(*fx_, true);
  zrRedrawOnStyle(*fx_);
  show_all();
  // t_ must be 1 before buildBack, because buildBack ends with stepRises, which reads it and so
  // puts the text elements at their final place and opacity.
  if (checked) {
    // Already checked: the back face at once, no effect.
    checked_ = checked;
    t_ = 1;
    buildBack();
  }
}

GrammarAnswerFxCard::~GrammarAnswerFxCard() {
  // The tween callbacks and the layout handler hold a bare pointer to this card, so both are cut
  // off before the members go away.
  tween_.stop();
  if (layoutClock_) {
    g_signal_handler_disconnect(layoutClock_, layoutHandler_);
    g_object_unref(layoutClock_);
  }
}

void GrammarAnswerFxCard::requestSnapshot() {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gobj()));
  if (!clock) {
    snapshot_.clear();  // not on screen: nothing to draw
    return;
  }
  // The frame clock belongs to the toplevel window and can change when the card is moved. The old
  // handler is then disconnected before a new one is attached, and the reference held on the clock
  // keeps it valid until that point.
  if (clock != layoutClock_) {
    if (layoutClock_) {
      g_signal_handler_disconnect(layoutClock_, layoutHandler_);
      g_object_unref(layoutClock_);
    }
    layoutClock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    // After GTK's own handler, which sizes the widgets.
    layoutHandler_ = g_signal_connect_after(clock, "layout", G_CALLBACK(&GrammarAnswerFxCard::onLayout), this);
  }
  snapshotPending_ = true;
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
}

void GrammarAnswerFxCard::onLayout(GdkFrameClock*, gpointer self) {
  auto* card = static_cast<GrammarAnswerFxCard*>(self);
  // The handler stays connected and runs at each layout phase of the window, so the flag limits
  // the costly drawing to frames that asked for it.
  if (!card->snapshotPending_) return;
  card->snapshotPending_ = false;
  card->snapshotFace();
  card->fx_->queue_draw();
}

void GrammarAnswerFxCard::setChecked(std::optional<bool> correct, const std::optional<std::string>& correctAnswer,
                                     const std::optional<std::string>& explanation) {
  // The texts are stored even when the verdict is unchanged. buildBack reads them at half time, so
  // an explanation that arrives during the first second still reaches the back face.
  correctAnswer_ = correctAnswer;
  explanation_ = explanation;
  if (correct == checked_) return;
  const bool was = checked_.has_value();
  checked_ = correct;
  auto ctx = faces_->get_style_context();
  ctx->remove_class("grammar-card-correct");
  ctx->remove_class("grammar-card-wrong");
  if (accentCss_) accentCss_->load_from_data("* {}");
  if (!correct) {
    tween_.stop();
    t_ = 0;
    // rises_, badge_ and pill_ point into the back face, so they are cleared together with it.
    // With back_ null, the next verdict builds a new one from the texts of that time.
    if (back_) {
      faces_->remove(*back_);
      delete back_;
      back_ = nullptr;
    }
    rises_.clear();
    badge_ = pill_ = nullptr;
    backShown_ = false;
    front_->show();
    faces_->set_opacity(1);
    fx_->queue_draw();
    return;
  }
  ctx->add_class(*correct ? "grammar-card-correct" : "grammar-card-wrong");
  applyAccentCss();
  // The effect plays only when there was no verdict before; changing one verdict into another
  // updates the frame's class and accent.
  if (was) return;
  t_ = 0;
  requestSnapshot();
  // The opacity is set on the container, not on the face, so drawing the face alone into the
  // snapshot still gives it in full. Hiding it instead would unmap the face, and snapshotFace
  // skips unmapped ones.
  faces_->set_opacity(0);  // the drawing of the face stands in while it turns
  tween_.start(
      *fx_, kEffectMs, [this](double v) { onFrame(v); }, [this] { onFrame(1); });
}

void GrammarAnswerFxCard::applyAccentCss() {
  // The accent of the verdict (tertiary for a right answer, error for a wrong one), which
  // the theme's named colours do not carry.
  if (!checked_) return;
  auto s = zrColorsOf(*this);
  Color a = *checked_ ? s.tertiary : s.error;
  char hex[16];
  g_snprintf(hex, sizeof hex, "#%02x%02x%02x", a.red(), a.green(), a.blue());
  // One provider is reused for the frame, so a new verdict replaces the old rule. Its priority is
  // one above the application's, so it wins over style sheets added at that level.
  if (!accentCss_) {
    accentCss_ = Gtk::CssProvider::create();
    faces_->get_style_context()->add_provider(accentCss_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
  accentCss_->load_from_data(std::string("* { border: 2px solid ") + hex + "; box-shadow: 0 2px 10px alpha(" + hex +
                             ", 0.25); }");
  // From setChecked the back face usually does not exist yet; buildBack calls this method again
  // after creating it so that it gets its tint.
  if (back_) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data(std::string("* { background-image: linear-gradient(to bottom, alpha(") + hex +
                        ", 0.16), alpha(" + hex + ", 0.02)); border-radius: 14px; }");
    back_->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  }
}

void GrammarAnswerFxCard::buildBack() {
  // onFrame and the constructor may both lead here; an existing back face is kept until setChecked
  // clears the verdict.
  if (back_) return;
  const bool correct = checked_.value_or(false);
  back_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  back_->set_name("grammar-card-back");
  back_->get_style_context()->add_class(correct ? "grammar-back-correct" : "grammar-back-wrong");
  back_->set_valign(Gtk::ALIGN_CENTER);
  back_->set_margin_top(20);
  back_->set_margin_bottom(20);
  back_->set_margin_start(20);
  back_->set_margin_end(20);
  badge_ = Gtk::make_managed<Gtk::DrawingArea>();
  badge_->set_name("grammar-back-badge");
  badge_->set_size_request(64, 64);
  badge_->set_halign(Gtk::ALIGN_CENTER);
  badge_->signal_draw().connect(
      [this, correct](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto s = zrColorsOf(*badge_);
        Color accent = correct ? s.tertiary : s.error;
        // Monotonic time is in microseconds, so the badge springs to full size in 0.9 s. It relies
        // on onFrame for its redraws, and about 1 s of the effect is left when the back face
        // appears.
        double since = backShownAt_ ? (g_get_monotonic_time() - backShownAt_) / 900000.0 : 1.0;
        double k = grammarElasticOut(since);
        const double w = badge_->get_allocated_width(), h = badge_->get_allocated_height();
        cr->translate(w / 2, h / 2);
        cr->scale(k, k);
        source(cr, accent, 0.15);
        cr->arc(0, 0, 30, 0, 2 * kPi);
        cr->fill();
        zrPaintIcon(cr, correct ? "zr-check-circle-symbolic" : "zr-error-outline-symbolic", 40, accent, 0, 0);
        return true;
      },
      false);
  back_->pack_start(*badge_, false, false);
  auto* verdict = zrLabel(correct ? grammarText("grammarVerdictCorrect") : grammarText("grammarVerdictWrong"),
                          {"zr-title-large", "zr-bold"});
  verdict->set_name("grammar-back-verdict");
  back_->pack_start(*verdict, false, false);
  addRise(verdict, 0.1);
  if (correct) {
    pill_ = Gtk::make_managed<Gtk::DrawingArea>();
    pill_->set_name("grammar-back-pill");
    pill_->set_size_request(80, 32);
    pill_->set_halign(Gtk::ALIGN_CENTER);
    pill_->signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
          auto s = zrColorsOf(*pill_);
          double since = backShownAt_ ? (g_get_monotonic_time() - backShownAt_) / 1000000.0 : 1.0;
          double k = grammarElasticOut(since);
          const double w = pill_->get_allocated_width(), h = pill_->get_allocated_height();
          cr->translate(w / 2, h / 2);
          cr->scale(k, k);
          source(cr, s.tertiary, 1);
          roundedRect(cr, -w / 2 + 2, -h / 2 + 2, w - 4, h - 4, h / 2);
          cr->fill();
          auto layout = zrTextLayout(*pill_, grammarText("grammarRewardPill"), 14, 700);
          int lw = 0, lh = 0;
          layout->get_pixel_size(lw, lh);
          source(cr, s.onTertiary, 1);
          cr->move_to(-lw / 2.0, -lh / 2.0);
          layout->show_in_cairo_context(cr);
          return true;
        },
        false);
    back_->pack_start(*pill_, false, false);
  }
  if (auto shown = grammarShownCorrectAnswer(checked_, correctAnswer_)) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    box->set_name("grammar-back-answer");
    box->get_style_context()->add_class("grammar-back-box");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(*zrLabel(grammarText("grammarCorrectAnswerLabel"), {"zr-label-medium", "zr-muted"}), false, false);
    auto* answer = shownLabel(*shown, {"zr-title-medium", "zr-bold"});
    answer->set_line_wrap(true);
    box->pack_start(*answer, false, false);
    back_->pack_start(*box, false, false);
    addRise(box, 0.25);
  }
  if (explanation_ && !grammar_text::isBlank(*explanation_)) {
    auto* md = buildGrammarMarkdown(grammarBackFaceExplanation(*explanation_), {1.4, ""});
    md->set_name("grammar-back-explanation");
    back_->pack_start(*md, false, false);
    addRise(md, 0.4);
  }
  faces_->pack_start(*back_, true, true);
  applyAccentCss();
  back_->show_all();
  front_->hide();
  backShown_ = true;
  // Start of the springs of the badge and the pill, which run on real time and not on t_.
  backShownAt_ = g_get_monotonic_time();
  stepRises();
}

void GrammarAnswerFxCard::addRise(Gtk::Widget* w, double delay) {
  // Shared between the draw handler and the entry in rises_, so the handler's copy stays valid
  // after rises_ is cleared.
  auto offset = std::make_shared<double>(20);
  // The parent draws each child between a save and a restore: the shift stays with it.
  w->signal_draw().connect(
      [offset](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Connected ahead of the widget's own drawing, so the shift applies to it; returning false
        // lets that drawing go on.
        if (*offset > 0) cr->translate(0, *offset);
        return false;
      },
      false);
  rises_.push_back({w, delay, std::move(offset)});
}

void GrammarAnswerFxCard::stepRises() {
  const double p = grammarFxBackProgress(t_);
  for (auto& r : rises_) {
    double e = grammarFxRise(p, r.delay);
    r.w->set_opacity(e);
    *r.offset = (1 - e) * 20;
    r.w->queue_draw();
  }
}

void GrammarAnswerFxCard::onFrame(double t) {
  t_ = clamp01(t);
  // This comes before the snapshot request, so from half time on the picture is taken of the back
  // face, just when the card is edge-on.
  if (t_ >= 0.5 && !backShown_) buildBack();
  // The turn is over: the live widgets take over from the picture. Clearing the flag stops a
  // layout still to come from taking another one.
  if (t_ >= 0.65) {
    faces_->set_opacity(1);
    snapshotPending_ = false;
    snapshot_.clear();
  } else {
    requestSnapshot();
  }
  if (backShown_) {
    stepRises();
    if (badge_) badge_->queue_draw();
    if (pill_) pill_->queue_draw();
  }
  fx_->queue_draw();
}

void GrammarAnswerFxCard::snapshotFace() {
  // Drawn after the layout of the frame, not inside another widget's drawing.
  Gtk::Widget* face = t_ < 0.5 || !back_ ? front_ : back_;
  snapshot_.clear();
  // Without a mapped face of real size there is no snapshot, and paintFace then draws just the
  // empty card.
  if (!face || !face->get_visible() || !face->get_mapped()) return;
  Gtk::Allocation inner = face->get_allocation();
  Gtk::Allocation fa = faces_->get_allocation();
  if (inner.get_width() <= 0 || inner.get_height() <= 0) return;
  snapshot_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, inner.get_width(), inner.get_height());
  auto cr = Cairo::Context::create(snapshot_);
  gtk_widget_draw(face->gobj(), cr->cobj());
  // The place is kept relative to faces_, so the margins of the back face show up in the picture
  // as they do in the live card.
  snapshotX_ = inner.get_x() - fa.get_x();
  snapshotY_ = inner.get_y() - fa.get_y();
}

void GrammarAnswerFxCard::paintFace(const Cairo::RefPtr<Cairo::Context>& cr, double scaleX, double offsetX,
                                    double scale) {
  // Both allocations are measured from the same origin, so their difference is the card's place
  // inside this overlay, the area that fx_ covers.
  Gtk::Allocation fa = faces_->get_allocation();
  Gtk::Allocation mine = get_allocation();
  const double x = fa.get_x() - mine.get_x(), y = fa.get_y() - mine.get_y();
  const double w = fa.get_width(), h = fa.get_height();
  // At the turn the horizontal scale reaches 0, and Cairo rejects a matrix that cannot be
  // inverted.
  if (w <= 0 || h <= 0 || scaleX <= 0.001) return;
  cr->save();
  // Moving to the centre first makes the card scale and turn about its middle; the shake offset is
  // applied outside the scaling and stays in whole-size pixels.
  cr->translate(x + w / 2 + offsetX, y + h / 2);
  cr->scale(scaleX * scale, scale);
  cr->translate(-w / 2, -h / 2);
  auto s = zrColorsOf(*this);
  source(cr, s.surface, 1);
  roundedRect(cr, 0, 0, w, h, kRadius);
  cr->fill_preserve();
  source(cr, checked_ ? (*checked_ ? s.tertiary : s.error) : s.outlineVariant, 1);
  cr->set_line_width(2);
  cr->stroke();
  if (snapshot_) {
    // The snapshot has a transparent ground, so the surface colour filled above shows through it;
    // the clip keeps the face inside the rounded corners.
    roundedRect(cr, 0, 0, w, h, kRadius);
    cr->clip();
    cr->set_source(snapshot_, snapshotX_, snapshotY_);
    cr->paint();
  }
  cr->restore();
}

bool GrammarAnswerFxCard::drawFx(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Nothing is painted without a verdict or once the effect is over, so the finished card consists
  // of live widgets only.
  if (!checked_ || t_ >= 1) return false;
  const bool correct = *checked_;
  auto s = zrColorsOf(*this);
  GrammarFxPalette palette;
  palette.accent = correct ? s.tertiary : s.error;
  palette.confetti = {s.tertiary,      s.primary, s.secondary, s.tertiaryContainer, s.primaryContainerOrPrimary(),
                      s.inversePrimary};
  Gtk::Allocation fa = faces_->get_allocation();
  Gtk::Allocation mine = get_allocation();
  const double x = fa.get_x() - mine.get_x(), y = fa.get_y() - mine.get_y();
  const double w = fa.get_width(), h = fa.get_height();
  if (t_ < 0.65) {
    // The face drawn with the shake or the pulse, then turned by scaling it to nothing and back.
    double offset = correct ? 0 : grammarFxShake(t_);
    double scale = correct ? grammarFxPulse(t_) : 1;
    double flip = t_ < 0.35 ? 1 : grammarFxFlipScale(t_);
    paintFace(cr, flip, offset, scale);
    // The accent flashes over the card and fades.
    double flash = grammarFxFlash(t_);
    if (flash > 0) {
      cr->save();
      // The same offset and scales as the face, so the flash stays exactly on the moving card.
      cr->translate(x + w / 2 + offset, y + h / 2);
      cr->scale(flip * scale, scale);
      source(cr, palette.accent, flash);
      roundedRect(cr, -w / 2, -h / 2, w, h, kRadius);
      cr->fill();
      cr->restore();
    }
  }
  // Painted last, so the particles lie over the card, and they go on after 0.65 when the live back
  // face is showing.
  paintGrammarFxParticles(cr, t_, correct, palette, x, y, w, h);
  return false;
}

}  // namespace sorvani::app
