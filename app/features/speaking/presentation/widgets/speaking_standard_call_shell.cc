/*
 * Builds the screen of a call: header with clock, optional topic, message thread with a small self
 * panel laid over it, and a status bar. The constructor lays out the whole widget tree once and
 * keeps pointers to the parts that change later. From then on new state is copied into the stored
 * props and applyState() repaints the buttons, badge, status text and waveform from them, so those
 * props are the single source of what is shown. The free functions build the camera panel, a
 * bubble and a thread list for use on their own, and the shell draws its own panel and bubbles
 * through the same code.
 */
#include "app/features/speaking/presentation/speaking_page_support.h"
#include "app/features/speaking/presentation/widgets/speaking_standard_call_shell.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/features/speaking/presentation/speaking_style.h"
#include "app/features/speaking/presentation/widgets/speaking_waveform.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// A round button showing `*image`; its icon, name, sensitivity and colour are set by the state.
Gtk::Button* roundIconButton(std::function<void()> onTap, const char* name, Gtk::Image** image) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_name(name);
  *image = Gtk::make_managed<Gtk::Image>();
  b->set_image(**image);
  zrAddClasses(*b, {"zr-speaking-round"});
  // Without a handler the button is still built and styled, but a click does nothing.
  if (onTap) b->signal_clicked().connect(std::move(onTap));
  return b;
}

// Can be called again and again on the same button: the opposite colour class is taken off before
// the wanted one is added, so the two do not pile up as the state changes.
void setRoundState(Gtk::Button& b, Gtk::Image& image, const std::string& icon, const std::string& tooltip, bool enabled,
                   bool danger) {
  image.set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  b.set_tooltip_text(tooltip);
  b.set_sensitive(enabled);
  auto ctx = b.get_style_context();
  ctx->remove_class(danger ? "zr-speaking-neutral" : "zr-speaking-danger");
  ctx->add_class(danger ? "zr-speaking-danger" : "zr-speaking-neutral");
}

// Throws away the bubbles in the list and builds them anew from the thread; there is no matching
// of old messages to new ones.
void setThread(Gtk::Box& list, const std::vector<SpeakingVessaThreadMessage>& thread) {
  for (auto* ch : list.get_children()) {
    // Removing only detaches a managed child, so the delete is what frees it. The loop runs over a
    // copy of the child list and is not disturbed by the removal.
    list.remove(*ch);
    delete ch;
  }
  // An empty thread shows one sample line for each side, so the panel is not blank before the
  // first message.
  if (thread.empty()) {
    list.pack_start(*buildSpeakingThreadBubble("V", currentL10n().text("speakingPlaceholderPartner"), true),
                    Gtk::PACK_SHRINK);
    list.pack_start(*buildSpeakingThreadBubble("YO", currentL10n().text("speakingPlaceholderYou"), false),
                    Gtk::PACK_SHRINK);
  } else {
    for (const auto& m : thread)
      list.pack_start(*buildSpeakingThreadBubble(m.partner ? "V" : "YO", m.text, m.partner), Gtk::PACK_SHRINK);
  }
  // Widgets start hidden in this toolkit; without this, bubbles added by a later update() to a
  // list already on screen would not appear.
  list.show_all();
}

}  // namespace

// The height picks the layout. At 170, as in the shell, the content sits at the top with a margin
// of 16, a 40 pixel icon and the text; at 120 it is centred with the same icon and text; at 30
// only a 20 pixel icon is left, centred.
Gtk::Widget* buildSpeakingLocalCameraPanel(bool cameraReady, const std::string& cameraOffText, int width, int height) {
  ensureSpeakingStyles();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  box->set_name("speaking-camera-panel");
  box->set_size_request(width, height);
  zrAddClasses(*box, {"zr-speaking-camera"});
  box->set_valign(Gtk::ALIGN_END);
  box->set_halign(Gtk::ALIGN_END);
  // No camera service on this desktop: the picture is never ready, the placeholder shows.
  (void)cameraReady;
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  // In the upper part: the self panel lays its controls over the lower one.
  inner->set_valign(height >= 150 ? Gtk::ALIGN_START : Gtk::ALIGN_CENTER);
  inner->set_margin_top(height >= 150 ? 16 : 0);
  inner->set_vexpand(true);
  ZrIconProps ip;
  ip.icon = "camera-disabled-symbolic";
  ip.size = height >= 36 ? 40 : 20;
  inner->pack_start(*Gtk::make_managed<ZrIcon>(ip), Gtk::PACK_SHRINK);
  if (height >= 36) {
    auto* t = zrLabel(cameraOffText, {"zr-body-small", "zr-muted"});
    // Wraps to two lines at the most, then ends in an ellipsis, so a long translation cannot push
    // the panel taller.
    t->set_line_wrap(true);
    t->set_lines(2);
    t->set_ellipsize(Pango::ELLIPSIZE_END);
    t->set_justify(Gtk::JUSTIFY_CENTER);
    // Estimates about 7 pixels per character. A width of 192 gives 27 characters; the clamp keeps
    // the result between 8 (60 / 7) and 31 (220 / 7).
    t->set_max_width_chars(std::clamp(width, 60, 220) / 7);
    inner->pack_start(*t, Gtk::PACK_SHRINK);
  }
  box->pack_start(*inner, Gtk::PACK_EXPAND_WIDGET);
  return box;
}

Gtk::Widget* buildSpeakingThreadBubble(const std::string& initials, const std::string& text, bool partner) {
  ensureSpeakingStyles();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->set_name(partner ? "speaking-bubble-partner" : "speaking-bubble-you");
  auto* avatar =
      zrLabel(initials, {"zr-speaking-avatar", partner ? "zr-speaking-avatar-partner" : "zr-speaking-avatar-you"});
  avatar->set_size_request(32, 32);
  // Keeps the avatar beside the first line when the text wraps into a tall bubble.
  avatar->set_valign(Gtk::ALIGN_START);
  row->pack_start(*avatar, Gtk::PACK_SHRINK);
  auto* bubble = speakingWrapLabel(
      text, {"zr-speaking-bubble", partner ? "zr-speaking-bubble-partner" : "zr-speaking-bubble-you"});
  bubble->set_halign(Gtk::ALIGN_START);
  bubble->set_max_width_chars(48);
  row->pack_start(*bubble, Gtk::PACK_SHRINK);
  return row;
}

// The result is a snapshot: later changes to the vector do not reach it, and the caller has to
// build a new list to show them.
Gtk::Widget* buildSpeakingThreadList(const std::vector<SpeakingVessaThreadMessage>& thread) {
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  list->set_name("speaking-thread");
  setThread(*list, thread);
  return list;
}

SpeakingStandardCallShell::SpeakingStandardCallShell(SpeakingStandardCallShellProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), props_(std::move(props)) {
  ensureSpeakingStyles();
  set_name("speaking-call-shell");
  // Read from the member, since the parameter has already been moved from.
  const auto& p = props_;
  // Header: back, eyebrow and title, the clock.
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  back_ = Gtk::make_managed<Gtk::Button>(currentL10n().text("speakingBack"));
  back_->set_name("speaking-shell-back");
  zrAddClasses(*back_, {"zr-speaking-secondary"});
  // The signal keeps its own copy of the handler, so changing the stored props later would not
  // change what the button does.
  if (p.onBack) back_->signal_clicked().connect(p.onBack);
  header->pack_start(*back_, Gtk::PACK_SHRINK);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  titles->pack_start(*speakingWrapLabel(currentL10n().text("speakingEyebrow"), {"zr-label-small", "zr-muted"}),
                     Gtk::PACK_SHRINK);
  titles->pack_start(*speakingWrapLabel(currentL10n().text("speakingExaminer"), {"zr-title-medium", "zr-bold"}),
                     Gtk::PACK_SHRINK);
  header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
  clock_ = zrLabel(p.timerLabel, {"zr-title-large", "zr-speaking-clock"});
  clock_->set_name("speaking-shell-clock");
  header->pack_end(*clock_, Gtk::PACK_SHRINK);
  pack_start(*header, Gtk::PACK_SHRINK);

  // The title decides about the whole block: a missing or blank title hides it even when there is
  // a description. A title that passes this test is also known to be set, which the dereference
  // below relies on.
  if (!speakingTrimView(p.topicTitle.value_or("")).empty()) {
    auto* topic = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    topic->set_name("speaking-shell-topic");
    zrAddClasses(*topic, {"zr-speaking-topic"});
    topic->pack_start(*zrLabel("“", {"zr-title-large", "zr-speaking-quote"}), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    texts->pack_start(*speakingWrapLabel(shownText(*p.topicTitle), {"zr-title-small", "zr-bold"}), Gtk::PACK_SHRINK);
    if (!speakingTrimView(p.topicDescription.value_or("")).empty())
      texts->pack_start(*speakingWrapLabel(shownText(*p.topicDescription, kShownParagraphMaxChars), {"zr-body-medium"}),
                        Gtk::PACK_SHRINK);
    topic->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*topic, Gtk::PACK_SHRINK);
  }

  // The thread with the self panel over its bottom-right corner.
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // There is no sideways scrolling, so the bubbles have to wrap to the width of the panel.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  zrAddClasses(*scroller, {"zr-speaking-thread-panel"});
  thread_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  thread_->set_name("speaking-thread");
  thread_->set_margin_start(12);
  thread_->set_margin_top(12);
  thread_->set_margin_end(12);
  // Room for the self panel, which covers the bottom 182 pixels (170 high plus its margin of 12).
  // With 190 the last bubble can be scrolled clear of it, with 8 pixels to spare.
  thread_->set_margin_bottom(190);
  setThread(*thread_, p.thread);
  scroller->add(*thread_);
  overlay->add(*scroller);
  overlay->set_vexpand(true);

  auto* self = Gtk::make_managed<Gtk::Overlay>();
  self->set_name("speaking-self-panel");
  self->set_size_request(192, 170);
  self->set_halign(Gtk::ALIGN_END);
  self->set_valign(Gtk::ALIGN_END);
  self->set_margin_end(12);
  self->set_margin_bottom(12);
  self->add(*buildSpeakingLocalCameraPanel(false, currentL10n().text("speakingCameraDisabled"), 192, 170));
  auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  controls->set_valign(Gtk::ALIGN_END);
  controls->set_halign(Gtk::ALIGN_CENTER);
  controls->set_margin_bottom(8);
  auto* pill = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  zrAddClasses(*pill, {"zr-speaking-pill"});
  pillMic_ = Gtk::make_managed<Gtk::Image>();
  pill->pack_start(*pillMic_, Gtk::PACK_SHRINK);
  pill->pack_start(*zrLabel(currentL10n().text("speakingYou"), {"zr-label-small"}), Gtk::PACK_SHRINK);
  pill->set_halign(Gtk::ALIGN_CENTER);
  controls->pack_start(*pill, Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  // Built without icon, tooltip or colour; applyState() fills these in through the image pointer
  // stored here.
  mic_ = roundIconButton(p.onToggleMic, "speaking-self-mic", &micIcon_);
  row->pack_start(*mic_, Gtk::PACK_SHRINK);
  camera_ = roundIconButton(p.onToggleCamera, "speaking-self-camera", &cameraIcon_);
  row->pack_start(*camera_, Gtk::PACK_SHRINK);
  // A local is enough: this icon is set once below and stays the same, and the button holds the
  // image.
  Gtk::Image* endIcon = nullptr;
  // Ending the call runs the same handler as the back button in the header.
  end_ = roundIconButton(p.onBack, "speaking-self-end", &endIcon);
  setRoundState(*end_, *endIcon, "call-stop-symbolic", currentL10n().text("speakingBack"), true, true);
  row->pack_start(*end_, Gtk::PACK_SHRINK);
  controls->pack_start(*row, Gtk::PACK_SHRINK);
  self->add_overlay(*controls);
  overlay->add_overlay(*self);
  pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);

  // Status bar.
  auto* status = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  status->set_name("speaking-status-bar");
  badge_ = Gtk::make_managed<Gtk::Image>();
  badge_->set_from_icon_name("audio-input-microphone-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  badge_->set_size_request(56, 56);
  zrAddClasses(*badge_, {"zr-speaking-badge"});
  status->pack_start(*badge_, Gtk::PACK_SHRINK);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  // Starts empty; applyState() writes the text before the shell is shown.
  status_ = zrLabel("", {"zr-body-medium"});
  status_->set_name("speaking-status-text");
  status_->set_xalign(0);
  col->pack_start(*status_, Gtk::PACK_SHRINK);
  wave_ = Gtk::make_managed<SpeakingWaveform>(false);
  wave_->set_halign(Gtk::ALIGN_START);
  col->pack_start(*wave_, Gtk::PACK_SHRINK);
  status->pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
  pack_start(*status, Gtk::PACK_SHRINK);
  // Has to come after all the widgets above are made, because it follows their pointers without
  // checking them.
  applyState();
  show_all();
}

// For a clock tick: changes the one label and leaves the thread and the buttons alone. The text is
// stored as well, so props() agrees with the screen.
void SpeakingStandardCallShell::setTimerLabel(const std::string& text) {
  props_.timerLabel = text;
  clock_->set_text(text);
}

void SpeakingStandardCallShell::update(const SpeakingStandardCallShellProps& props) {
  // Only the bubbles are built again, and only when the thread changed.
  if (props.thread != props_.thread) setThread(*thread_, props.thread);
  // Replaced only after the comparison above, which needs the old thread. The remaining fields are
  // copied one by one so that the topic and the handlers are left out.
  props_.thread = props.thread;
  props_.timerLabel = props.timerLabel;
  props_.micOn = props.micOn;
  props_.cameraOn = props.cameraOn;
  props_.liveConnected = props.liveConnected;
  props_.controlsEnabled = props.controlsEnabled;
  clock_->set_text(props_.timerLabel);
  applyState();
}

// Derives the look of the controls from the stored props alone, so it can run after any change and
// as often as needed. For example, with the microphone on but no live connection, the button shows
// the open microphone in the danger colour yet cannot be pressed, the badge is off and the status
// shows the unmute text.
void SpeakingStandardCallShell::applyState() {
  const auto& p = props_;
  const char* micIcon = p.micOn ? "audio-input-microphone-symbolic" : "microphone-disabled-symbolic";
  back_->set_sensitive(p.controlsEnabled);
  pillMic_->set_from_icon_name(micIcon, Gtk::ICON_SIZE_MENU);
  // The microphone needs both enabled controls and a live connection; the camera button below
  // needs only the enabled controls.
  setRoundState(*mic_, *micIcon_, micIcon, currentL10n().text(p.micOn ? "speakingMute" : "speakingUnmute"),
                p.controlsEnabled && p.liveConnected, p.micOn);
  setRoundState(*camera_, *cameraIcon_, p.cameraOn ? "camera-web-symbolic" : "camera-disabled-symbolic",
                currentL10n().text(p.cameraOn ? "speakingVideoOff" : "speakingVideoOn"), p.controlsEnabled, false);
  end_->set_sensitive(p.controlsEnabled);
  // Badge, status text and waveform share this one condition, so they cannot contradict each
  // other.
  const bool listening = p.micOn && p.liveConnected;
  auto badge = badge_->get_style_context();
  badge->remove_class(listening ? "zr-speaking-badge-off" : "zr-speaking-badge-on");
  badge->add_class(listening ? "zr-speaking-badge-on" : "zr-speaking-badge-off");
  status_->set_text(currentL10n().text(listening ? "speakingListening" : "speakingUnmute"));
  wave_->setActive(listening);
}

}  // namespace sorvani::app
