#pragma once
// The frame of a multiple-choice card: plays the two-second answer effect on the frame clock
// (pulse or shake, flash, a flip faked by scaling a drawing of the face, rings, shards or
// confetti from fixed seeds) and turns to the back face (verdict, the right answer after a
// wrong one, the explanation).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// ---- the effect's arithmetic (t: effect time 0..1 over 2 s) ----
double grammarFxShake(double t);               // sideways offset in px (wrong answer)
double grammarFxPulse(double t);               // scale (right answer)
double grammarFxFlash(double t);               // opacity of the accent over the card
double grammarFxFlipScale(double t);           // horizontal scale of the face, 0 at the turn
double grammarFxBackProgress(double t);        // p of the back face
double grammarFxRise(double p, double delay);  // e of a rising element
double grammarEaseInOutCubic(double x);
double grammarElasticOut(double x);

struct GrammarFxPalette {
  Color accent;
  std::vector<Color> confetti;  // six colours
};

// Draws rings, shards (wrong) or confetti (right) and the flash for effect time t around the
// card rectangle (x, y, w, h) inside an area of the given size. Fixed seeds: the same t
// always draws the same particles.
void paintGrammarFxParticles(const Cairo::RefPtr<Cairo::Context>& cr, double t, bool correct,
                             const GrammarFxPalette& palette, double x, double y, double w, double h);

// The correct answer to show on the back face: only after a wrong answer, and only when not blank.
std::optional<std::string> grammarShownCorrectAnswer(std::optional<bool> checked,
                                                     const std::optional<std::string>& answer);

class GrammarAnswerFxCard : public Gtk::Overlay {
 public:
  // `front` is the card's column of controls (managed).
  GrammarAnswerFxCard(Gtk::Widget* front, std::optional<bool> checked = std::nullopt);
  ~GrammarAnswerFxCard() override;

  // none -> right or wrong plays the effect; back to none shows the front again.
  void setChecked(std::optional<bool> correct, const std::optional<std::string>& correctAnswer,
                  const std::optional<std::string>& explanation);
  double effectTime() const { return t_; }
  // Puts the effect where the frame clock would have it at t (0..1) and redraws.
  void showEffectAt(double t) { onFrame(t); }
  bool backShown() const { return backShown_; }
  bool playing() const { return tween_.running(); }

 private:
  void onFrame(double t);
  void buildBack();
  bool drawFx(const Cairo::RefPtr<Cairo::Context>& cr);
  void snapshotFace();
  // The face is drawn into the snapshot once the frame's layout is done: a face whose
  // style or content just changed has no valid size before that.
  void requestSnapshot();
  static void onLayout(GdkFrameClock*, gpointer self);
  GdkFrameClock* layoutClock_ = nullptr;
  gulong layoutHandler_ = 0;
  bool snapshotPending_ = false;
  void applyAccentCss();
  Glib::RefPtr<Gtk::CssProvider> accentCss_;
  void paintFace(const Cairo::RefPtr<Cairo::Context>& cr, double scaleX, double offsetX, double scale);
  Gtk::Box* frame_ = nullptr;
  Gtk::Box* faces_ = nullptr;
  Gtk::Widget* front_ = nullptr;
  Gtk::Box* back_ = nullptr;
  Gtk::DrawingArea* fx_ = nullptr;
  // A back-face element that fades in and rises into place; the rise is drawn (the widget is
  // painted `offset` lower), so the face keeps its layout while it is being drawn.
  struct Rise {
    Gtk::Widget* w;
    double delay;
    std::shared_ptr<double> offset;
  };
  void addRise(Gtk::Widget* w, double delay);
  void stepRises();
  std::vector<Rise> rises_;
  Gtk::DrawingArea* badge_ = nullptr;
  Gtk::DrawingArea* pill_ = nullptr;
  Cairo::RefPtr<Cairo::ImageSurface> snapshot_;  // the face as drawn, turned by the effect
  int snapshotX_ = 0, snapshotY_ = 0;            // its place inside the frame's faces
  std::optional<bool> checked_;
  std::optional<std::string> correctAnswer_, explanation_;
  double t_ = 0;
  bool backShown_ = false;
  gint64 backShownAt_ = 0;
  ZrTween tween_;
};

}  // namespace sorvani::app
