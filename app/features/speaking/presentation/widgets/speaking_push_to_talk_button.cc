/*
 * A microphone button that toggles: one tap starts speech capture, the next stops it and hands the
 * resulting text to the callback. The work runs in a coroutine, and recording_ flips only after
 * the speech service call has completed, with tooltip, accessible name and style refreshed from
 * it.
 */
#include "app/features/speaking/presentation/widgets/speaking_push_to_talk_button.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {}  // namespace

SpeakingPushToTalkButton::SpeakingPushToTalkButton(std::shared_ptr<SpeakingSttService> stt,
                                                   std::shared_ptr<SpeakingTtsService> tts,
                                                   std::function<void(const std::string&)> onUtterance, bool enabled)
    : stt_(std::move(stt)), tts_(std::move(tts)), onUtterance_(std::move(onUtterance)) {
  set_name("speaking-ptt");
  zrAddClasses(*this, {"zr-speaking-ptt"});
  set_image_from_icon_name("audio-input-microphone-symbolic", Gtk::ICON_SIZE_DND);
  set_size_request(72, 72);
  set_halign(Gtk::ALIGN_CENTER);
  set_sensitive(enabled);
  updateLabel();
  signal_clicked().connect([this] { tap(); });
}

bool SpeakingPushToTalkButton::recording() const { return recording_; }

void SpeakingPushToTalkButton::updateLabel() {
  auto label = currentL10n().text(recording_ ? "speakingRecording" : "speakingTapToSpeak");
  set_tooltip_text(label);
  if (auto acc = get_accessible()) acc->set_name(label);
  if (recording_) get_style_context()->add_class("recording");
  else get_style_context()->remove_class("recording");
}

void SpeakingPushToTalkButton::tap() {
  if (!is_sensitive()) return;
  // The coroutine holds its own shared_ptr copies, so both services outlive a button destroyed
  // mid-await. self is a raw pointer, hence the alive check before it is touched after listening
  // starts or stops.
  async::spawn(
      [](SpeakingPushToTalkButton* self, async::LivenessToken alive, std::shared_ptr<SpeakingSttService> stt,
         std::shared_ptr<SpeakingTtsService> tts) -> async::Task<void> {
        if (!self->recording_) {
          try {
            co_await tts->stop();
          } catch (...) {
            // A failed stop is only logged, so listening still starts.
            log::swallowed("speaking", "stopping the examiner voice");
          }
          co_await stt->startListening();
          if (!alive) co_return;
          // Not reached if startListening throws, which leaves the button idle.
          self->recording_ = true;
          self->updateLabel();
          co_return;
        }
        auto text = co_await stt->stopListening();
        if (!alive) co_return;
        // Cleared before the callback runs, so recording() already returns false inside it.
        self->recording_ = false;
        self->updateLabel();
        if (self->onUtterance_) self->onUtterance_(text);
      }(this, alive_.token(), stt_, tts_),
      "push to talk");
}

}  // namespace sorvani::app
