/*
 * Builds the card's widgets once and afterwards changes only their contents. The constructor lays
 * them out and ends in update(), which sets everything that depends on the playing state and
 * passes the progress on to setProgress(). That last method can also be called alone when just the
 * position moves. The current props stay in the card, where the click handler and the progress
 * widgets read them.
 */
#include "app/features/listening/presentation/widgets/listening_exercise_audio_card.h"

#include "app/ui/widgets/zr_child_helpers.h"

#include <algorithm>

#include "app/features/listening/presentation/listening_styles.h"
#include "app/features/listening/presentation/widgets/listening_audio_wave_indicator.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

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
  // Cut to the same length as in update(), so both produce the same text for one title.
  title_ = shownLabel(props_.title, {"zr-title-medium", "zr-bold"}, kShownParagraphMaxChars);
  title_->set_xalign(0);
  title_->set_line_wrap(true);
  pack_start(*title_, Gtk::PACK_SHRINK);
  wave_ = Gtk::make_managed<ListeningAudioWaveIndicator>(props_.isPlaying);
  pack_start(*wave_, Gtk::PACK_SHRINK);

  auto* times = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  position_ = zrLabel(props_.positionLabel, {"zr-body-small", "zr-audio-muted"});
  duration_ = zrLabel(props_.durationLabel, {"zr-body-small", "zr-audio-muted"});
  position_->set_name("listening-audio-position");
  duration_->set_name("listening-audio-duration");
  times->pack_start(*position_, Gtk::PACK_SHRINK);
  times->pack_end(*duration_, Gtk::PACK_SHRINK);
  pack_start(*times, Gtk::PACK_SHRINK);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  play_ = Gtk::make_managed<Gtk::Button>();
  play_->set_always_show_image(true);
  play_->set_no_show_all(true);  // shown by update() when the state has a control
  play_->set_valign(Gtk::ALIGN_CENTER);
  play_->set_name("listening-play-button");
  zrAddClasses(*play_, {"zr-play-button"});
  // The action of the state shown when the click lands, run once the click has finished.
  play_->signal_clicked().connect([this] {
    // fn is a copy, so an update() between the click and the idle handler does not change or
    // destroy the action about to run.
    if (auto fn = props_.onPlayPause) Glib::signal_idle().connect_once(fn);
  });
  row->pack_start(*play_, Gtk::PACK_SHRINK);
  auto* state = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  state_ = zrLabel("", {"zr-title-small", "zr-bold"});
  state_->set_xalign(0);
  plays_ = zrLabel("", {"zr-body-small", "zr-audio-muted"});
  plays_->set_xalign(0);
  plays_->set_name("listening-plays-label");
  state->pack_start(*state_, Gtk::PACK_SHRINK);
  state->pack_start(*plays_, Gtk::PACK_SHRINK);
  row->pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*row, Gtk::PACK_SHRINK);

  // Exactly one of bar_ and slider_ is created, and setProgress() tests each pointer before using
  // it.
  if (props_.examMode) {
    bar_ = Gtk::make_managed<Gtk::ProgressBar>();
    pack_start(*bar_, Gtk::PACK_SHRINK);
  } else {
    // No change action: nobody seeks.
    slider_ = Gtk::make_managed<Gtk::Scale>(Gtk::Adjustment::create(0, 0, 1), Gtk::ORIENTATION_HORIZONTAL);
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
  // The argument is passed by value, so update() works on a copy while it replaces props_. This
  // first call fills the labels left empty above and decides whether the button shows.
  update(props_);
}

void ListeningExerciseAudioCard::update(ListeningExerciseAudioCardProps props) {
  // The kind of progress and the notice belong to the mode, which an exercise keeps.
  props.examMode = props_.examMode;
  props.notice = props_.notice;
  // From here on props is moved from; the code below has to read props_.
  props_ = std::move(props);
  const auto& l = zrL10n();
  setTextIfChanged(*title_, shownText(props_.title, kShownParagraphMaxChars));
  // setActive() queues a redraw even when nothing changes, hence the comparison first.
  if (wave_->isActive() != props_.isPlaying) wave_->setActive(props_.isPlaying);
  // In exam mode the start icon stays while the recording plays; the pause icon appears only
  // outside it.
  const std::string icon =
      (props_.isPlaying && !props_.examMode) ? "media-playback-pause-symbolic" : "media-playback-start-symbolic";
  if (icon != icon_) {
    icon_ = icon;
    play_->set_image_from_icon_name(icon_, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  }
  const std::string stateText = l.text(props_.isPlaying ? "listeningPlaying" : "listeningPaused");
  // The button carries an icon and no text, so assistive tools get the state as its name.
  if (play_->get_accessible()->get_name() != stateText) play_->get_accessible()->set_name(stateText);
  play_->set_sensitive(static_cast<bool>(props_.onPlayPause));
  // Without an action the button is hidden, or greyed out if showDisabledControl is set; with
  // showControl false it is hidden in either case.
  play_->set_visible(props_.showControl && (props_.onPlayPause || props_.showDisabledControl));
  setTextIfChanged(*state_, stateText);
  setTextIfChanged(*plays_, props_.playsLabel);
  // These references point into props_ itself, so setProgress() assigns each value to itself,
  // which leaves it unchanged.
  setProgress(props_.progress, props_.positionLabel, props_.durationLabel);
}

// Only the shown value is limited: a progress of 1.2 fills the bar at 1.0, while props_ keeps 1.2.
double ListeningExerciseAudioCard::shownProgress() const { return std::clamp(props_.progress, 0.0, 1.0); }

void ListeningExerciseAudioCard::setProgress(double progress, const std::string& positionLabel,
                                             const std::string& durationLabel) {
  props_.progress = progress;
  props_.positionLabel = positionLabel;
  props_.durationLabel = durationLabel;
  setTextIfChanged(*position_, positionLabel);
  setTextIfChanged(*duration_, durationLabel);
  // The widget is set only when its value differs, so repeated calls with the same progress cause
  // no needless work.
  if (bar_ && bar_->get_fraction() != shownProgress()) bar_->set_fraction(shownProgress());
  if (slider_ && slider_->get_value() != shownProgress()) slider_->set_value(shownProgress());
}

}  // namespace sorvani::app
