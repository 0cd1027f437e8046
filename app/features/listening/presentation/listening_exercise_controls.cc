/*
 * Builds the GTK widgets of a listening exercise, with the small functions that turn answers and
 * wave phases into what is drawn. The audio card is built from a props struct and later moved by
 * setProgress; its other contents, and the question card, change by being built anew. The question
 * card holds either a selector of answer chips, which reports the chosen option id to a callback,
 * or a review chip that sets the chosen answer beside the expected one. Clicks on the play button
 * and the chips are handed on in an idle callback, after the click signal has ended.
 */
#include "app/features/listening/presentation/listening_exercise_controls.h"

#include <algorithm>
#include <cmath>

#include "app/features/listening/domain/listening_scoring.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_stylesheets.h"

namespace sorvani::app {

// Both card constructors call this. The flag is set on the first call and stays set, so later
// cards do not install the sheet again.
void ensureListeningStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("listening.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

namespace {
constexpr double kWaveStepsPerSecond = 30;
}  // namespace

// The phase makes one full turn as t goes from 0 to 1, so the loop restarts without a jump. Each
// bar is 0.85 rad ahead of the one before, which makes the crest travel. At t = 0, bar 0 gives (0
// + 1) / 2 = 0.5 and so a height of 6 + 22 * 0.5 = 17 px; the resting 0.12 gives 8.64 px.
double listeningWaveLevel(bool active, double t, int i) {
  if (!active) return 0.12;
  return (std::sin(2 * M_PI * t + 0.85 * i) + 1) / 2;
}

ListeningAudioWaveIndicator::ListeningAudioWaveIndicator(bool isActive, int barCount, double width, double height)
    : active_(isActive), barCount_(barCount) {
  set_size_request(static_cast<int>(width), static_cast<int>(height));
  set_halign(Gtk::ALIGN_START);
  setActive(isActive);
}

void ListeningAudioWaveIndicator::setActive(bool active) {
  active_ = active;
  // A repeated setActive(true) keeps the running animation, so the wave does not jump back to its
  // start.
  if (active && !anim_) {
    // Bars a few pixels tall move at most ~2.5 px a step at 30 steps a second: the screen's
    // full rate would only repaint them more often.
    anim_ = std::make_unique<ZrPacedAnimation>(*this, 900, kWaveStepsPerSecond, [this](double) { queue_draw(); });
  } else if (!active) {
    anim_.reset();
  }
  queue_draw();
}

bool ListeningAudioWaveIndicator::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto c = zrColorsOf(*this);
  const double W = get_allocated_width(), H = get_allocated_height();
  const double t = anim_ ? anim_->value() : 0;
  // Bars are 4 px wide and the gaps share the rest. Five bars in 52 px leave (52 - 20) / 4 = 8 px,
  // so they start at 0, 12, 24, 36 and 48 and the last one ends at 52. The test keeps a single bar
  // from dividing by zero.
  const double gap = barCount_ > 1 ? (W - 4.0 * barCount_) / (barCount_ - 1) : 0;
  // At rest the bars take the card's text colour: the accent faded out vanishes on the dark theme's light card.
  if (active_) zrSetSource(cr, c.secondary, 0.92);
  else zrSetSource(cr, c.onPrimary, 0.45);
  for (int i = 0; i < barCount_; ++i) {
    double h = std::min(H, listeningWaveBarHeight(listeningWaveLevel(active_, t, i)));
    zrRoundedRect(cr, i * (4 + gap), H - h, 4, h, 2);
    cr->fill();
  }
  return true;
}

ListeningExerciseAudioCard::ListeningExerciseAudioCard(ListeningExerciseAudioCardProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10), props_(std::move(props)) {
  ensureListeningStyles();
  zrAddClasses(*this, {"zr-audio-card"});
  set_name("listening-audio-card");
  const auto& l = zrL10n();
  auto* eyebrow = zrLabel(Glib::ustring(l.text("listeningRecording")).uppercase(),
                          {"zr-label-small", "zr-semibold", "zr-audio-muted"});
  eyebrow->set_xalign(0);
  pack_start(*eyebrow, Gtk::PACK_SHRINK);
  auto* title = zrLabel(props_.title, {"zr-title-medium", "zr-bold"});
  title->set_xalign(0);
  title->set_line_wrap(true);
  pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*Gtk::make_managed<ListeningAudioWaveIndicator>(props_.isPlaying), Gtk::PACK_SHRINK);

  auto* times = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto* pos = zrLabel(props_.positionLabel, {"zr-body-small", "zr-audio-muted"});
  auto* dur = zrLabel(props_.durationLabel, {"zr-body-small", "zr-audio-muted"});
  pos->set_name("listening-audio-position");
  dur->set_name("listening-audio-duration");
  position_ = pos;
  duration_ = dur;
  times->pack_start(*pos, Gtk::PACK_SHRINK);
  times->pack_end(*dur, Gtk::PACK_SHRINK);
  pack_start(*times, Gtk::PACK_SHRINK);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  // In exam mode the icon stays on start even during playback, while the accessible name and the
  // state label still say that it plays.
  icon_ = (props_.isPlaying && !props_.examMode) ? "media-playback-pause-symbolic" : "media-playback-start-symbolic";
  // showControl = false hides the button in either case; with no callback it appears, greyed out,
  // just when showDisabledControl is set.
  if (props_.showControl && (props_.onPlayPause || props_.showDisabledControl)) {
    play_ = Gtk::make_managed<Gtk::Button>();
    play_->set_image_from_icon_name(icon_, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    play_->set_always_show_image(true);
    play_->set_valign(Gtk::ALIGN_CENTER);
    play_->set_name("listening-play-button");
    play_->get_accessible()->set_name(l.text(props_.isPlaying ? "listeningPlaying" : "listeningPaused"));
    zrAddClasses(*play_, {"zr-play-button"});
    if (props_.onPlayPause) {
      // The callback is copied, so the deferred call does not depend on this card, which a redraw
      // may have deleted by then.
      auto fn = props_.onPlayPause;
      play_->signal_clicked().connect([fn] { Glib::signal_idle().connect_once(fn); });
    } else {
      play_->set_sensitive(false);
    }
    row->pack_start(*play_, Gtk::PACK_SHRINK);
  }
  auto* state = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* stateLabel =
      zrLabel(l.text(props_.isPlaying ? "listeningPlaying" : "listeningPaused"), {"zr-title-small", "zr-bold"});
  stateLabel->set_xalign(0);
  auto* plays = zrLabel(props_.playsLabel, {"zr-body-small", "zr-audio-muted"});
  plays->set_xalign(0);
  plays->set_name("listening-plays-label");
  state->pack_start(*stateLabel, Gtk::PACK_SHRINK);
  state->pack_start(*plays, Gtk::PACK_SHRINK);
  row->pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*row, Gtk::PACK_SHRINK);

  // Either bar_ or slider_ is created and the other stays null; setProgress tests both to find the
  // one to move.
  if (props_.examMode) {
    bar_ = Gtk::make_managed<Gtk::ProgressBar>();
    bar_->set_fraction(shownProgress());
    pack_start(*bar_, Gtk::PACK_SHRINK);
  } else {
    // No change action: nobody seeks.
    slider_ =
        Gtk::make_managed<Gtk::Scale>(Gtk::Adjustment::create(shownProgress(), 0, 1), Gtk::ORIENTATION_HORIZONTAL);
    slider_->set_draw_value(false);
    slider_->set_sensitive(false);
    pack_start(*slider_, Gtk::PACK_SHRINK);
  }
  if (props_.notice && !props_.notice->empty()) {
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    auto* notice = zrLabel(*props_.notice, {"zr-body-small", "zr-audio-muted"});
    notice->set_xalign(0);
    notice->set_line_wrap(true);
    pack_start(*notice, Gtk::PACK_SHRINK);
  }
  show_all_children();
}

// props_ keeps the raw value and the limit applies to display: 1.2 shows as 1, and -0.1 as 0.
double ListeningExerciseAudioCard::shownProgress() const { return std::clamp(props_.progress, 0.0, 1.0); }

void ListeningExerciseAudioCard::setProgress(double progress, const std::string& positionLabel,
                                             const std::string& durationLabel) {
  props_.progress = progress;
  props_.positionLabel = positionLabel;
  props_.durationLabel = durationLabel;
  if (position_->get_text() != positionLabel) position_->set_text(positionLabel);
  if (duration_->get_text() != durationLabel) duration_->set_text(durationLabel);
  if (bar_) bar_->set_fraction(shownProgress());
  if (slider_) slider_->set_value(shownProgress());
}

std::vector<ListeningAnswerOption> listeningOptionsForQuestion(const ListeningQuestion& q, const std::string& plusLabel,
                                                               const std::string& minusLabel) {
  if (!q.options.empty()) return q.options;
  // The default builder takes the minus label first, the reverse of this function's own
  // parameters. Both are strings, so a swap would compile and exchange the labels.
  return defaultListeningPlusMinusOptions(minusLabel, plusLabel);
}

ListeningPlusMinusSelector::ListeningPlusMinusSelector(std::optional<std::string> selectedId,
                                                       std::vector<ListeningAnswerOption> options,
                                                       std::function<void(const std::string&)> onSelected) {
  // The box's own selection is off: the chosen chip is marked by a style class set at
  // construction, so a new choice shows once the page has built a new selector.
  set_selection_mode(Gtk::SELECTION_NONE);
  // The full width of the card: the chips sit side by side and only wrap when it is narrow.
  set_halign(Gtk::ALIGN_FILL);
  set_valign(Gtk::ALIGN_START);
  set_column_spacing(8);
  set_row_spacing(8);
  set_max_children_per_line(6);
  set_homogeneous(false);
  for (const auto& o : options) {
    auto* chip = Gtk::make_managed<Gtk::Button>();
    chip->add(*zrLabel(o.label, {"zr-label-large"}));
    zrAddClasses(*chip, {"zr-answer-chip"});
    if (selectedId && *selectedId == o.id) zrAddClasses(*chip, {"zr-selected"});
    chip->get_accessible()->set_name(o.label);
    std::string id = o.id;
    // The page redraws on a choice: run it once this click has finished.
    chip->signal_clicked().connect([onSelected, id] {
      if (onSelected) Glib::signal_idle().connect_once([onSelected, id] { onSelected(id); });
    });
    auto* child = Gtk::make_managed<Gtk::FlowBoxChild>();
    child->add(*chip);
    // The wrapper takes no focus, so the keyboard reaches the button itself instead of stopping
    // twice per option.
    child->set_can_focus(false);
    child->set_halign(Gtk::ALIGN_START);
    add(*child);
    chips_.push_back(chip);
  }
}

std::optional<std::string> listeningAnswerLabel(const std::optional<std::string>& answer, const std::string& plusLabel,
                                                const std::string& minusLabel,
                                                const std::vector<ListeningAnswerOption>& options) {
  if (!answer || answer->empty()) return std::nullopt;
  // The key names options by id; the learner chose them by their labels.
  for (const auto& o : options)
    if (o.id == *answer) return o.label;
  // Reached when no option has this id. The normalized form serves the plus/minus test alone;
  // other text is returned as it was given.
  auto n = normalizeListeningAnswer(*answer);
  if (n == "+") return plusLabel;
  if (n == "-") return minusLabel;
  return *answer;
}

ListeningAnswerReviewChip::ListeningAnswerReviewChip(bool isCorrect, const std::optional<std::string>& chosenAnswer,
                                                     const std::string& expectedAnswer, const std::string& plusLabel,
                                                     const std::string& minusLabel, const std::string& emptyLabel,
                                                     const std::vector<ListeningAnswerOption>& options)
    : LuckentextGapReviewChip(
          isCorrect, listeningAnswerLabel(chosenAnswer, plusLabel, minusLabel, options).value_or(""),
          listeningAnswerLabel(expectedAnswer, plusLabel, minusLabel, options).value_or(""), emptyLabel) {}

ListeningExerciseQuestionCard::ListeningExerciseQuestionCard(ListeningExerciseQuestionCardProps props)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
  ensureListeningStyles();
  zrAddClasses(*this, {"zr-question-card"});
  auto* number = Gtk::make_managed<Gtk::Box>();
  zrAddClasses(*number, {"zr-question-number"});
  auto* n = zrLabel(std::to_string(props.number));
  number->set_size_request(28, 28);
  number->set_center_widget(*n);
  number->set_valign(Gtk::ALIGN_START);
  number->set_halign(Gtk::ALIGN_START);
  number->set_hexpand(false);
  pack_start(*number, Gtk::PACK_SHRINK);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  col->set_hexpand(true);
  auto* prompt = zrLabel(props.question.prompt, {"zr-body-large"});
  prompt->set_xalign(0);
  prompt->set_line_wrap(true);
  col->pack_start(*prompt, Gtk::PACK_SHRINK);
  // Review wins over answering: no selector is built in review even if a callback was given, and a
  // question without an expected answer shows its prompt alone. An unanswered question counts as
  // wrong.
  if (props.reviewMode) {
    if (props.expectedAnswer) {
      bool ok = props.selectedAnswer && isListeningAnswerCorrect(*props.expectedAnswer, *props.selectedAnswer);
      chip_ =
          Gtk::make_managed<ListeningAnswerReviewChip>(ok, props.selectedAnswer, *props.expectedAnswer, props.plusLabel,
                                                       props.minusLabel, props.emptyLabel, props.question.options);
      col->pack_start(*chip_, Gtk::PACK_SHRINK);
    }
  } else if (props.onAnswerSelected) {
    // Resolved here and not in the selector, so that the same list, with the plus/minus fallback
    // applied, also names the chips below by index.
    const auto options = listeningOptionsForQuestion(props.question, props.plusLabel, props.minusLabel);
    selector_ = Gtk::make_managed<ListeningPlusMinusSelector>(props.selectedAnswer, options, props.onAnswerSelected);
    // Named per question and option: the page finds the focused chip again after a redraw.
    for (std::size_t i = 0; i < options.size() && i < selector_->chips().size(); ++i) {
      // Option b of question q3 becomes listening-answer-q3-b. The name has to come out the same
      // after each rebuild, or the focus cannot be put back.
      selector_->chips()[i]->set_name("listening-answer-" + props.question.id + "-" + options[i].id);
    }
    col->pack_start(*selector_, Gtk::PACK_SHRINK);
  }
  pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
}

}  // namespace sorvani::app
