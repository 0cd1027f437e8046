/*
 * Runs the conversation page as a small state machine whose state sits in members, not in widgets.
 * renderNow() picks the body from them: a session gives the call stage, the no-connection error
 * the gate, anything else the setup with its intro or topic choice. Handlers change the members
 * and call render(), which queues one rebuild on the idle loop. start() awaits the controller and
 * leaves either session_ or errorKey_ behind; end() stops the controller and then clears the
 * session. The topic flow is carried across rebuilds, as a widget within the setup and otherwise
 * by its saved step and draw.
 */
#include "app/features/speaking/presentation/speaking_page_support.h"
#include "app/features/speaking/presentation/pages/speaking_vessa_live_page.h"

#include "app/foundation/constants/app_assets.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/storage/session/session_events.h"
#include "app/features/speaking/presentation/speaking_style.h"
#include "app/features/speaking/presentation/widgets/speaking_standard_call_shell.h"
#include "app/features/speaking/presentation/widgets/speaking_vessa_topic_flow.h"
#include "app/features/speaking/presentation/widgets/speaking_waveform.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/ui/widgets/zr_app_image.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_empty_state_body.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

using namespace std::chrono_literals;

namespace {

void goPeerHub() {
  if (auto* r = rootRouter()) r->goNamed("speakingPeer");
}

}  // namespace

SpeakingVessaLivePage::SpeakingVessaLivePage(container::Container& c) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c) {
  ensureSpeakingStyles();
  set_name("speaking-vessa-page");
  zrAddClasses(*this, {"zr-page", "zr-speaking-page"});
  controller_ = c_.read(speakingVessaLiveControllerProvider);
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
  container::gtk::listenWhileAlive(*this, c_, speakingVessaTopicsProvider,
                                   [this](const auto*, const auto&) { render(); });
  sessionSub_ = c_.read(sessionEventsProvider)->subscribe([this](const SessionEvent& e) {
    if (e.kind == SessionEventKind::ended) stopEverything();
  });
  // Drawn directly, since a queued render would leave the body empty until the loop is idle.
  renderNow();
  show_all();
}

// The subscription and the ticker call into the page, so they are cancelled first. stop() may
// outlast the page: its task owns a reference to the controller and holds no pointer to the page.
SpeakingVessaLivePage::~SpeakingVessaLivePage() {
  sessionSub_.cancel();
  ticker_.cancel();
  if (controller_)
    async::spawn(
        [](std::shared_ptr<SpeakingVessaLiveController> c) -> async::Task<void> { co_await c->stop(); }(controller_),
        "vessa page closed");
}

// Runs when the session events report an end. The ticker goes first, or it would go on queueing a
// rebuild every second; session_ is cleared without waiting for stop() to finish.
void SpeakingVessaLivePage::stopEverything() {
  ticker_.cancel();
  if (flow_) flow_->halt();
  if (controller_)
    async::spawn(
        [](std::shared_ptr<SpeakingVessaLiveController> c) -> async::Task<void> { co_await c->stop(); }(controller_),
        "vessa session ended");
  session_.reset();
}

// Collapses requests: three calls before the loop is idle give one rebuild. The delay also lets a
// click handler return before the rebuild removes the button it came from.
void SpeakingVessaLivePage::render() {
  if (renderQueued_) return;
  renderQueued_ = true;
  auto alive = alive_.token();
  Glib::signal_idle().connect_once([this, alive] {
    if (!alive) return;
    // Cleared before the rebuild, so a request made during it queues another one instead of being
    // lost.
    renderQueued_ = false;
    renderNow();
  });
}

std::optional<std::string> SpeakingVessaLivePage::errorText() const {
  if (!errorKey_) return std::nullopt;
  return speakingVessaErrorText(currentL10n(), *errorKey_);
}

void SpeakingVessaLivePage::renderNow() {
  int pad = static_cast<int>(WindowResponsiveExt::responsiveHorizontalPadding(*this));
  if (pad <= 0) pad = 24;
  body_->set_margin_start(pad);
  body_->set_margin_end(pad);
  body_->set_margin_top(16);
  body_->set_margin_bottom(16);
  // A session outranks an error. Only the no-connection key takes over the page; other keys are
  // shown inside the setup.
  if (session_) {
    keepFlow();
    clearBox(*body_);
    buildCallStage();
  } else if (errorKey_ && *errorKey_ == "speakingVessaNoConnection") {
    keepFlow();
    clearBox(*body_);
    buildGate();
  } else {
    buildSetup();
  }
  body_->show_all();
  // Waits until the flow is back in the window and shown, as a detached widget cannot take the
  // focus. refocus_ is a raw pointer, so it is dropped at the end of each pass.
  if (refocus_ && flow_ && (refocus_ == flow_ || refocus_->is_ancestor(*flow_))) refocus_->grab_focus();
  refocus_ = nullptr;
}

// Saves what a new flow needs to resume, then drops the pointer, because the caller clears the
// body right after. The widget itself is not kept here; buildSetup() passes the saved values to
// the next one. A flow without a parent is not read, and the earlier values stand.
void SpeakingVessaLivePage::keepFlow() {
  if (flow_ && flow_->get_parent()) {
    flowStep_ = flow_->step();
    drawn_ = flow_->drawn();
    landed_ = flow_->landed();
  }
  flow_ = nullptr;
}

Gtk::Widget* SpeakingVessaLivePage::appBar() {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  auto* back = Gtk::make_managed<Gtk::Button>();
  back->set_name("speaking-vessa-back");
  back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
  back->set_relief(Gtk::RELIEF_NONE);
  back->set_tooltip_text(currentL10n().text("speakingBack"));
  // Named here: an icon-only button would otherwise take the icon's name, untranslated.
  zrAccessible(back, currentL10n().text("speakingBack"));
  // The one back arrow of the page: one step back through the topic choice, else to the hub.
  back->signal_clicked().connect([this] {
    // While a start is pending the arrow skips the steps and leaves for the hub. Otherwise the
    // flow gets the first say; only when stepBack() returns false at the mode step does the page
    // return to the intro.
    if (phase_ == Phase::topicChoice && !starting_) {
      if (flow_ && flow_->stepBack()) return;
      if (!flow_ || flow_->step() == SpeakingVessaTopicStep::mode) {
        phase_ = Phase::intro;
        flowStep_ = SpeakingVessaTopicStep::mode;
        flow_ = nullptr;
        render();
        return;
      }
    }
    goPeerHub();
  });
  bar->pack_start(*back, Gtk::PACK_SHRINK);
  return bar;
}

void SpeakingVessaLivePage::buildGate() {
  body_->pack_start(*appBar(), Gtk::PACK_SHRINK);
  auto* leave = Gtk::make_managed<Gtk::Button>(currentL10n().text("speakingLeave"));
  leave->set_name("speaking-gate-leave");
  leave->set_halign(Gtk::ALIGN_START);
  leave->signal_clicked().connect([] { goPeerHub(); });
  body_->pack_start(*leave, Gtk::PACK_SHRINK);
  // Retry clears the error, so the next pass falls through to the setup in the phase the user had
  // left, while the topics are invalidated.
  auto* empty = Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::noConnection, [this] {
    errorKey_.reset();
    c_.invalidate(speakingVessaTopicsProvider);
    render();
  });
  empty->set_vexpand(true);
  empty->set_valign(Gtk::ALIGN_CENTER);
  body_->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
  ZrSecondaryButtonProps rp;
  rp.label = currentL10n().text("speakingRealPartner");
  rp.onPressed = [] { goPeerHub(); };
  body_->pack_start(*Gtk::make_managed<ZrSecondaryButton>(rp), Gtk::PACK_SHRINK);
}

// Without text the box is empty but still returned, so callers can pack it without a check.
Gtk::Widget* SpeakingVessaLivePage::errorBlock(const std::optional<std::string>& text) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  box->set_name("speaking-vessa-error");
  if (!text) return box;
  auto* l = speakingWrapLabel(*text, {"zr-body-medium", "zr-speaking-error"});
  l->set_name("speaking-vessa-error-text");
  l->set_width_chars(12);  // wraps on a narrow window instead of widening it
  l->set_max_width_chars(70);
  box->pack_start(*l, Gtk::PACK_SHRINK);
  ZrSecondaryButtonProps rp;
  rp.label = currentL10n().text("speakingRealPartner");
  rp.onPressed = [] { goPeerHub(); };
  box->pack_start(*Gtk::make_managed<ZrSecondaryButton>(rp), Gtk::PACK_SHRINK);
  return box;
}

void SpeakingVessaLivePage::buildSetup() {
  const auto& v = c_.read(speakingVessaTopicsProvider);
  bool loading = !v.hasValue() && !v.hasError();
  std::vector<VessaTopic> topics;
  std::optional<std::string> err = errorText();
  // An error from a failed start takes precedence over a failed topic load, and a failed load
  // leaves the list empty.
  if (v.hasValue() && !v.hasError()) topics = *v.valueOrNull();
  else if (v.hasError() && !err) err = currentL10n().text("errorGeneric");
  topics_ = topics;

  // The flow is detached from the body so that it outlives the rebuild.
  SpeakingVessaTopicFlow* keep = nullptr;
  // Only the topic choice takes the live widget along; in the intro it is cleared with the rest of
  // the body.
  if (flow_ && flow_->get_parent() && phase_ == Phase::topicChoice) {
    keep = flow_;
    // Detaching drops the keyboard focus: it goes back where it was (an arrow just pressed).
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    auto* focused = top ? top->get_focus() : nullptr;
    if (focused && (focused == keep || focused->is_ancestor(*keep))) refocus_ = focused;
    // remove() drops the parent's reference, which would destroy a managed widget. This reference
    // holds it until it sits in the new scroller and is given back there. Detaching has to come
    // before clearBox().
    keep->reference();
    keep->get_parent()->remove(*keep);
  }
  clearBox(*body_);

  body_->pack_start(*appBar(), Gtk::PACK_SHRINK);
  if (phase_ == Phase::intro) {
    flow_ = nullptr;
    body_->pack_start(*speakingWrapLabel(currentL10n().text("speakingEyebrow"), {"zr-label-small", "zr-muted"}),
                      Gtk::PACK_SHRINK);
    auto* title = speakingWrapLabel(currentL10n().text("speakingTalkWithVessa"), {"zr-headline-small", "zr-bold"});
    title->set_name("speaking-vessa-title");
    body_->pack_start(*title, Gtk::PACK_SHRINK);
    if (loading) {
      auto* bar2 = Gtk::make_managed<Gtk::ProgressBar>();
      bar2->set_name("speaking-vessa-loading");
      bar2->pulse();
      bar2->set_size_request(-1, 2);
      body_->pack_start(*bar2, Gtk::PACK_SHRINK);
    }
    ZrAppImageProps ip;
    ip.source = AppAssets::vessaIdle;
    ip.cover = false;
    ip.radius = 16;
    ip.placeholderIcon = "zr-robot-symbolic";
    ip.placeholderIconSize = 60;
    auto* pic = Gtk::make_managed<ZrAppImage>(ip);
    pic->set_name("speaking-vessa-picture");
    pic->set_vexpand(true);
    pic->set_size_request(-1, 120);
    body_->pack_start(*pic, Gtk::PACK_EXPAND_WIDGET);
    body_->pack_start(*errorBlock(err), Gtk::PACK_SHRINK);
    ZrPrimaryButtonProps sp;
    sp.label = currentL10n().text("speakingStartWithVessa");
    sp.isLoading = starting_;
    // Without a handler the button starts nothing, which keeps a second start from running beside
    // the first.
    if (!starting_ && !loading)
      sp.onPressed = [this] {
        // The provider may have been invalidated since this button was built, so it is asked again
        // at the click.
        if (!c_.read(speakingVessaTopicsProvider).hasValue() && !c_.read(speakingVessaTopicsProvider).hasError())
          return;
        // With topics the user chooses first, from the mode step and with no earlier draw. An
        // empty list, as after a failed load, goes straight to the start.
        if (!topics_.empty()) {
          phase_ = Phase::topicChoice;
          flowStep_ = SpeakingVessaTopicStep::mode;
          drawn_.reset();
          landed_ = false;
          render();
        } else {
          startFromSetup();
        }
      };
    auto* start = Gtk::make_managed<ZrPrimaryButton>(sp);
    start->set_name("speaking-vessa-start");
    body_->pack_start(*start, Gtk::PACK_SHRINK);
    return;
  }

  // Topic choice.
  SpeakingVessaTopicStep step = keep ? keep->step() : flowStep_;
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->pack_start(*speakingWrapLabel(currentL10n().text("speakingHowStart"), {"zr-title-medium", "zr-bold"}),
                     Gtk::PACK_EXPAND_WIDGET);
  body_->pack_start(*header, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_vexpand(true);
  if (keep) {
    flow_ = keep;
    scroller->add(*flow_);
    keep->unreference();
  } else {
    SpeakingVessaTopicFlowProps fp;
    fp.topics = topics;
    fp.selectedTopicId = selectedTopicId_;
    // A callback, not a value: a kept flow gets no new props here, yet has to see starting_
    // change.
    fp.enabled = [this] { return !starting_; };
    fp.onSelectTopic = [this](const std::string& id) {
      bool changed = selectedTopicId_ != id;
      selectedTopicId_ = id;
      // Only the pick step has a start button that depends on the selection. Choosing the same
      // topic twice rebuilds nothing the second time.
      if (changed && flow_ && flow_->step() == SpeakingVessaTopicStep::pick) render();
    };
    fp.onStartWithTopic = [this](const std::string& id) {
      selectedTopicId_ = id;
      start(id);
    };
    fp.onStepChanged = [this](SpeakingVessaTopicStep s) {
      flowStep_ = s;
      render();
    };
    flow_ = Gtk::make_managed<SpeakingVessaTopicFlow>(fp, flowStep_, drawn_, landed_);
    scroller->add(*flow_);
  }
  body_->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  body_->pack_start(*errorBlock(err), Gtk::PACK_SHRINK);
  if (step == SpeakingVessaTopicStep::pick && !starting_ && selectedTopicId_ && !selectedTopicId_->empty()) {
    ZrPrimaryButtonProps sp;
    sp.label = currentL10n().text("speakingStartWithVessa");
    sp.onPressed = [this] { startFromSetup(); };
    auto* start = Gtk::make_managed<ZrPrimaryButton>(sp);
    start->set_name("speaking-vessa-start");
    body_->pack_start(*start, Gtk::PACK_SHRINK);
  }
}

void SpeakingVessaLivePage::startFromSetup() {
  std::string id = speakingTrim(selectedTopicId_.value_or(""));
  if (!id.empty()) start(id);
  else start(std::nullopt);
}

// Marks the page as starting and clears the old error before the first await, so the rebuilt setup
// offers no second start. The outcome is written back only if the page still exists.
void SpeakingVessaLivePage::start(std::optional<std::string> topicId) {
  starting_ = true;
  errorKey_.reset();
  render();
  async::spawn(
      [](SpeakingVessaLivePage* self, async::LivenessToken alive,
         std::optional<std::string> topicId) -> async::Task<void> {
        // Read anew and stored, so that end() and the destructor stop the controller that was
        // started here.
        auto ctl = self->c_.read(speakingVessaLiveControllerProvider);
        self->controller_ = ctl;
        std::exception_ptr failure;
        SpeakingLiveSession session;
        try {
          if (topicId && !topicId->empty()) session = co_await ctl->start(std::nullopt, *topicId);
          else session = co_await ctl->start(2, std::nullopt);
        } catch (...) {
          failure = std::current_exception();
        }
        if (!alive) co_return;
        if (!failure) {
          self->session_ = session;
          self->startedAt_ = std::chrono::steady_clock::now();
          self->ticker_.cancel();
          // This tick moves more than the clock: the call stage reads the thread and the
          // connection state afresh at each rebuild, and the page has no subscription to them.
          self->ticker_.periodic(1s, [self] { self->render(); });
        } else {
          // Handlers are tried in order, so the two specific types come before std::exception.
          // They bring their own message key; other failures are mapped to the no-connection key,
          // which opens the gate, or to a general one.
          try {
            std::rethrow_exception(failure);
          } catch (const SpeakingException& e) {
            self->errorKey_ = e.messageKey;
          } catch (const SpeakingStateError& e) {
            self->errorKey_ = std::string(e.what());
          } catch (const std::exception& e) {
            log::warning("speaking", std::string("Vessa Live start error: ") + e.what());
            self->errorKey_ = isNoInternetError(e) ? "speakingVessaNoConnection" : "speakingLiveRequestFailed";
          } catch (...) {
            self->errorKey_ = "speakingLiveRequestFailed";
          }
        }
        self->starting_ = false;
        self->render();
      }(this, alive_.token(), std::move(topicId)),
      "vessa start");
}

// The ticker stops at once, but the call stage stays until stop() has returned, as session_ is
// cleared only then. phase_ is not reset, so on this page a call begun in the topic choice leads
// back there with no topic selected.
void SpeakingVessaLivePage::end() {
  ticker_.cancel();
  auto ctl = controller_;
  async::spawn(
      [](SpeakingVessaLivePage* self, async::LivenessToken alive,
         std::shared_ptr<SpeakingVessaLiveController> ctl) -> async::Task<void> {
        if (ctl) co_await ctl->stop();
        if (!alive) co_return;
        self->session_.reset();
        self->startedAt_.reset();
        self->selectedTopicId_.reset();
        if (auto* r = rootRouter()) r->goNamed("speakingVessaLive");
        self->render();
      }(this, alive_.token(), ctl),
      "vessa end");
}

// Counts from the start time on the steady clock instead of adding up ticks, so late ticks and
// changes of the system time do not shift it. The cast cuts off fractions: 61.9 seconds count as
// 61.
std::string SpeakingVessaLivePage::elapsedLabel() const {
  if (!startedAt_) return "00:00";
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - *startedAt_).count();
  return speakingLiveElapsedLabel(secs);
}

// Needs session_ to be set, which renderNow() has checked. The stage is built again at each tick,
// so anything that must last belongs in the members or the controller, not in these widgets.
void SpeakingVessaLivePage::buildCallStage() {
  // Drives the badge, the status text and the waveform together; without a controller it is false.
  bool connected = controller_ && controller_->active();
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* leave = Gtk::make_managed<Gtk::Button>(currentL10n().text("speakingLeave"));
  leave->set_name("speaking-call-leave");
  leave->signal_clicked().connect([this] { end(); });
  header->pack_start(*leave, Gtk::PACK_SHRINK);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  titles->pack_start(*speakingWrapLabel(currentL10n().text("speakingEyebrow"), {"zr-label-small", "zr-muted"}),
                     Gtk::PACK_SHRINK);
  titles->pack_start(*speakingWrapLabel(currentL10n().text("speakingExaminer"), {"zr-title-medium", "zr-bold"}),
                     Gtk::PACK_SHRINK);
  header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
  auto* clock = zrLabel(elapsedLabel(), {"zr-title-large", "zr-speaking-clock"});
  clock->set_name("speaking-call-clock");
  header->pack_end(*clock, Gtk::PACK_SHRINK);
  body_->pack_start(*header, Gtk::PACK_SHRINK);

  auto* topic = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  zrAddClasses(*topic, {"zr-speaking-topic"});
  topic->pack_start(*zrLabel("“", {"zr-title-large", "zr-speaking-quote"}), Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto title = session_->topicTitle && !session_->topicTitle->empty() ? *session_->topicTitle
                                                                      : currentL10n().text("speakingSessionReady");
  auto* tl = speakingWrapLabel(title, {"zr-title-small", "zr-bold"});
  tl->set_name("speaking-call-topic");
  texts->pack_start(*tl, Gtk::PACK_SHRINK);
  if (session_->topicDescription && !session_->topicDescription->empty())
    texts->pack_start(
        *speakingWrapLabel(shownText(*session_->topicDescription, kShownParagraphMaxChars), {"zr-body-medium"}),
        Gtk::PACK_SHRINK);
  topic->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  body_->pack_start(*topic, Gtk::PACK_SHRINK);

  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  zrAddClasses(*scroller, {"zr-speaking-thread-panel"});
  auto* list =
      buildSpeakingThreadList(controller_ ? controller_->thread().value() : std::vector<SpeakingVessaThreadMessage>{});
  list->set_margin_start(12);
  list->set_margin_end(12);
  list->set_margin_top(12);
  // The camera panel floats over this list, so the large margin leaves room below the last
  // message.
  list->set_margin_bottom(130);
  scroller->add(*list);
  overlay->add(*scroller);
  auto* cam = buildSpeakingLocalCameraPanel(cameraReady_, currentL10n().text("speakingCameraDisabled"), 120, 110);
  cam->set_margin_end(12);
  cam->set_margin_bottom(12);
  overlay->add_overlay(*cam);
  overlay->set_vexpand(true);
  body_->pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);

  auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* badge = Gtk::make_managed<Gtk::Image>();
  badge->set_from_icon_name("audio-input-microphone-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
  badge->set_size_request(60, 60);
  zrAddClasses(*badge, {"zr-speaking-badge", connected ? "zr-speaking-badge-on" : "zr-speaking-badge-off"});
  bottom->pack_start(*badge, Gtk::PACK_SHRINK);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  col->pack_start(*speakingWrapLabel(currentL10n().text(connected ? "speakingListening" : "speakingConnecting"),
                                     {"zr-body-medium"}),
                  Gtk::PACK_SHRINK);
  col->pack_start(*Gtk::make_managed<SpeakingWaveform>(connected), Gtk::PACK_SHRINK);
  bottom->pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
  ZrPrimaryButtonProps ep;
  ep.label = currentL10n().text("speakingEndSession");
  ep.onPressed = [this] { end(); };
  ep.shrinkWrap = true;
  bottom->pack_end(*Gtk::make_managed<ZrPrimaryButton>(ep), Gtk::PACK_SHRINK);
  body_->pack_start(*bottom, Gtk::PACK_SHRINK);
}

}  // namespace sorvani::app
