#pragma once
// One card of a multiple-choice session: the frame that plays the two-second answer effect
// on the frame clock (pulse or shake, flash, a flip faked by scaling a drawing of the face,
// rings, shards or confetti from fixed seeds) and turns to the back face (verdict, the right
// answer after a wrong one, the explanation); the multiple-choice and the gap-fill fronts.

#include <functional>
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

// ---- states of an option tile ----
enum class GrammarOptionState { idle, selected, shownCorrect, shownWrong, dimmed };
// `correctAnswer` empty before the check; "correct" follows the grading (trimmed, case-insensitive).
GrammarOptionState grammarOptionState(const std::string& option, const std::optional<std::string>& selected,
                                      const std::string& correctAnswer, bool revealed);
// The correct answer to show on the back face: only after a wrong answer, and only when not blank.
std::optional<std::string> grammarShownCorrectAnswer(std::optional<bool> checked,
                                                     const std::optional<std::string>& answer);
// "A", "B", ... for 0, 1, ...
std::string grammarOptionLetter(std::size_t index);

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

struct GrammarMcqCardProps {
  std::string prompt;
  std::vector<std::string> options;
  std::optional<std::string> selected;
  std::function<void(const std::string&)> onSelect;
  std::string title;
  std::string correctAnswer;  // empty before the check
  std::optional<bool> checked;
  std::optional<std::string> explanation;
  // Keys pressed on a tile, before the tile's own handling (true: used).
  std::function<bool(GdkEventKey*)> onKey;
};

class GrammarMcqCard : public Gtk::Box {
 public:
  explicit GrammarMcqCard(GrammarMcqCardProps props);
  // The page's state after a tap or a check.
  void update(const std::optional<std::string>& selected, std::optional<bool> checked, const std::string& correctAnswer,
              const std::optional<std::string>& explanation);
  const std::vector<Gtk::Button*>& tiles() const { return tiles_; }
  GrammarAnswerFxCard& fx() { return *fx_; }

 private:
  void restyle();
  GrammarMcqCardProps props_;
  std::vector<Gtk::Button*> tiles_;
  std::vector<Gtk::Label*> marks_;
  GrammarAnswerFxCard* fx_ = nullptr;
  std::vector<std::unique_ptr<ZrTween>> arrivals_;
};

struct GrammarClozeCardProps {
  std::string prompt;
  std::string title;
  std::string hint;
  std::function<void(const std::string&)> onChanged;
};

class GrammarClozeCard : public Gtk::Box {
 public:
  explicit GrammarClozeCard(GrammarClozeCardProps props);
  void update(bool enabled, std::optional<bool> checked, const std::optional<std::string>& correctAnswer,
              const std::optional<std::string>& explanation);
  Gtk::Entry& entry() { return *entry_; }
  GrammarAnswerFxCard& fx() { return *fx_; }

 private:
  Gtk::Entry* entry_ = nullptr;
  GrammarAnswerFxCard* fx_ = nullptr;
};

// A prompt whose "___" gaps are drawn as chips; plain text without one.
Gtk::Label* buildGrammarPromptWithBlank(const std::string& prompt, Gtk::Widget& styleSource);
// The Pango markup of such a prompt (escaped parts, a chip per gap).
std::string grammarPromptMarkup(const std::string& prompt, Color chipBackground, Color chipText);

}  // namespace sorvani::app
