/*
 * Lets the user try the recognizer and the examiner voice outside an exercise. The constructor
 * builds the widgets once and shows them with the talk button disabled, then a spawned task
 * initialises the two services and copies their reports into members. update() turns these members
 * into visible state; it runs in the constructor, after the initialisation and after each
 * utterance.
 */
#include "app/features/speaking/presentation/pages/speaking_stt_sandbox_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/router/app_router.h"
#include "app/features/speaking/domain/speaking_speech.h"
#include "app/features/speaking/presentation/speaking_page_support.h"
#include "app/features/speaking/presentation/speaking_style.h"
#include "app/features/speaking/presentation/widgets/speaking_push_to_talk_button.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {}  // namespace

SpeakingSttSandboxPage::SpeakingSttSandboxPage(container::Container& c)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), stt_(c.read(speakingSttServiceFactoryProvider)()) {
  ensureSpeakingStyles();
  set_name("speaking-sandbox-page");
  zrAddClasses(*this, {"zr-page", "zr-speaking-page"});
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->set_margin_start(8);
  bar->set_margin_top(8);
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name("speaking-sandbox-back");
  back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back->set_relief(Gtk::RELIEF_NONE);
  back->signal_clicked().connect([] { speakingClosePage(); });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  auto* title = zrLabel(currentL10n().text("speakingSandboxTitle"), {"zr-title-large", "zr-bold"});
  title->set_name("speaking-sandbox-title");
  bar->pack_start(*title, Gtk::PACK_SHRINK);
  pack_start(*bar, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  col_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  scroller->add(*col_);
  pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  // The order matters: build() packs into col_, and update() dereferences the button and the label
  // that build() creates.
  build();
  update();
  show_all();
  // The lambda captures nothing and takes its state as parameters, because a coroutine copies
  // parameters into its frame while captures die with the temporary lambda. The shared pointers
  // keep both services alive across the awaits even if the page goes.
  async::spawn(
      [](SpeakingSttSandboxPage* self, async::LivenessToken alive, std::shared_ptr<SpeakingSttService> stt,
         std::shared_ptr<SpeakingTtsService> tts) -> async::Task<void> {
        // A failed initialisation leaves the page as it is (this desktop has neither service).
        (void)co_await stt->initialize();
        // The page may have been destroyed during the await, so self is touched only after the
        // token has been checked.
        if (!alive) co_return;
        co_await tts->initialize();
        if (!alive) co_return;
        // Set only when both initialisations have returned, so the talk button stays disabled
        // until then.
        self->ready_ = true;
        self->available_ = stt->isAvailable();
        self->locale_ = stt->localeDiagnostics;
        self->voice_ = tts->voiceDiagnostics();
        self->update();
      }(this, alive_.token(), stt_, tts_),
      "speech test init");
}

// The button and a waiting initialisation may still hold the recognizer, so releasing the page's
// pointer alone would not stop it.
SpeakingSttSandboxPage::~SpeakingSttSandboxPage() { stt_->shutdown(); }

void SpeakingSttSandboxPage::build() {
  col_->set_margin_bottom(24);
  col_->pack_start(*speakingWrapLabel(currentL10n().text("speakingSandboxHint"), {"zr-body-medium"}), Gtk::PACK_SHRINK);
  ptt_ = Gtk::make_managed<SpeakingPushToTalkButton>(
      stt_, tts_, [this](const std::string& t) { onUtterance(t); }, false);
  col_->pack_start(*ptt_, Gtk::PACK_SHRINK);
  ZrSecondaryButtonProps vp;
  vp.label = currentL10n().text("speakingTestVoice");
  vp.onPressed = [this] {
    // The task takes only the voice service and never touches the page, so it needs no liveness
    // token. A failure is logged and not shown.
    async::spawn(
        [](std::shared_ptr<SpeakingTtsService> tts) -> async::Task<void> {
          try {
            co_await tts->speak();
          } catch (...) {
            log::swallowed("speaking", "testing the examiner voice");
          }
        }(tts_),
        "voice test");
  };
  auto* voice = Gtk::make_managed<ZrSecondaryButton>(vp);
  voice->set_name("speaking-sandbox-voice");
  col_->pack_start(*voice, Gtk::PACK_SHRINK);
  col_->pack_start(*speakingWrapLabel(currentL10n().text("speakingLastTranscription"), {"zr-title-small", "zr-bold"}),
                   Gtk::PACK_SHRINK);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  zrAddClasses(*box, {"zr-speaking-box"});
  transcript_ = speakingWrapLabel("", {"zr-body-medium"});
  transcript_->set_name("speaking-sandbox-transcript");
  box->pack_start(*transcript_, Gtk::PACK_SHRINK);
  col_->pack_start(*box, Gtk::PACK_SHRINK);
}

// A status line appears once there is something to report; it goes under the hint and the
// lines before it, in their order.
void SpeakingSttSandboxPage::addStatus(Gtk::Label* line) {
  col_->pack_start(*line, Gtk::PACK_SHRINK);
  // The hint is child 0, so with the counter at 0 the first line moves to position 1 and the next
  // one to 2, ahead of the talk button.
  col_->reorder_child(*line, ++statusLines_);
  line->show();
}

// Can run many times: each status label is made once, when its report is present and its pointer
// still null. The padding is worked out anew at each run.
void SpeakingSttSandboxPage::update() {
  int pad = static_cast<int>(WindowResponsiveExt::responsiveHorizontalPadding(*this));
  if (pad <= 0) pad = 24;
  col_->set_margin_start(pad);
  col_->set_margin_end(pad);
  // available_ is also false before the initialisation, so ready_ keeps the page from reporting a
  // missing recognizer too early.
  if (ready_ && !available_ && !unavailable_) {
    unavailable_ = speakingWrapLabel(currentL10n().text("speakingSttUnavailable"), {"zr-speaking-error"});
    unavailable_->set_name("speaking-sandbox-unavailable");
    addStatus(unavailable_);
  }
  if (locale_ && !sttStatus_) {
    sttStatus_ =
        locale_->isInstalled
            ? speakingWrapLabel(currentL10n().text("speakingSttDetected"), {"zr-speaking-ok"})
            : speakingWrapLabel(currentL10n().format("speakingSttMissing", {{"count", locale_->localeIds.size()}}),
                                {"zr-speaking-error"});
    sttStatus_->set_name("speaking-sandbox-stt");
    addStatus(sttStatus_);
  }
  if (voice_ && !ttsStatus_) {
    // Name and locale are optional and are dereferenced only when both are set: "Voice1" and
    // "de-DE" give "Voice1 (de-DE)".
    bool named = voice_->ok && voice_->name && voice_->locale;
    auto text =
        named ? currentL10n().format("speakingTtsVoice", {{"voice", *voice_->name + " (" + *voice_->locale + ")"}})
              : currentL10n().text("speakingTtsNoVoice");
    ttsStatus_ = speakingWrapLabel(text, {voice_->ok ? "zr-speaking-ok" : "zr-speaking-error"});
    ttsStatus_->set_name("speaking-sandbox-tts");
    addStatus(ttsStatus_);
  }
  ptt_->set_sensitive(ready_ && available_);
  transcript_->set_text(last_ ? *last_ : currentL10n().text("speakingNothingTranscribed"));
  if (last_) transcript_->get_style_context()->remove_class("zr-muted");
  else transcript_->get_style_context()->add_class("zr-muted");
  transcript_->set_selectable(static_cast<bool>(last_));
}

// Blank speech clears the previous transcript, so update() puts the placeholder back, muted and
// not selectable.
void SpeakingSttSandboxPage::onUtterance(const std::string& text) {
  auto t = speakingTrim(text);
  if (t.empty()) {
    last_.reset();
    ZrSnackBar::showInfo(this, currentL10n().text("speakingNoSpeech"));
  } else {
    last_ = t;
  }
  update();
}

}  // namespace sorvani::app
