/*
 * Builds the call screen and keeps it in step with the call notifier. Clicks go to methods of
 * call_; the notifier answers with the previous and the new state, which render() turns into
 * widgets and react() into snack bars and navigation. A new topic first runs through a reveal that
 * covers the page, and finishReveal() then lets render() show it in the panel. Work put off to the
 * idle loop or left to a dialog holds a token of alive_ and does nothing once the page is gone.
 * The countdown has to exist before the first render(), and call_ before it too.
 */
#include "app/features/speaking_peer/presentation/call_page.h"

#include "app/features/speaking_peer/presentation/call_media_panel.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "app/ui/router/app_router.h"
#include "app/features/speaking_peer/presentation/peer_modals.h"
#include "app/features/speaking_peer/presentation/peer_page_support.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/models/logging/log.h"
#include "app/ui/widgets/speaking_topic_reveal.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "sorvani/channels/channels.h"
#include "sorvani/channels/textures.h"
#include "sorvani/engine/texture_registry.h"

namespace sorvani::app::peer {

using namespace pages;
using namespace std::chrono_literals;

namespace {

// Tells one topic from another for the reveal. The trimmed id counts; with a blank id such as "  "
// the title stands in, so a topic without an id is still revealed once and not at each render.
std::string topicKey(const SpeakingPeerTopic& t) {
  auto id = trimText(t.id);
  return id.empty() ? t.title : id;
}

Gtk::Button* roundButton(const std::string& name, const std::string& icon, const std::string& tooltip) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_name(name);
  b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  b->set_always_show_image(true);
  b->get_style_context()->add_class("speaking-peer-control");
  b->set_tooltip_text(tooltip);
  zrAccessible(b, tooltip);
  return b;
}

// Changes a control in place. The widget name and the click handler stay, and the accessible text
// is set along with the tooltip so that the two do not drift apart.
void setButton(Gtk::Button* b, const std::string& icon, const std::string& tooltip) {
  b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
  b->set_tooltip_text(tooltip);
  zrAccessible(b, tooltip);
}

Gtk::Label* banner(const std::string& name, const std::string& text, bool error) {
  auto* l = label(text, {"speaking-peer-banner"});
  l->set_name(name);
  if (error) l->get_style_context()->add_class("speaking-peer-banner-error");
  // Keeps the banner hidden through the constructor's show_all_children(); from then on render()
  // alone decides whether it is seen.
  l->set_no_show_all(true);
  return l;
}

}  // namespace

SpeakingPeerCallPage::SpeakingPeerCallPage(container::Container& c, SpeakingPeerCallRoute route)
    : svc_(c.read(speakingPeerServicesProvider)), route_(std::move(route)) {
  ensureSpeakingPeerStyles();
  set_name("speaking-peer-call");
  bool host = route_.role == SpeakingPeerSignalingRole::host;
  // A name that is absent or only spaces gives way to the translated default, so the title and the
  // partner's tile have a text to show. It is fixed here for the life of the page.
  partnerLabelText_ = route_.partnerName && !trimText(*route_.partnerName).empty() ? trimText(*route_.partnerName)
                                                                                   : T("speakingPeerCallPartnerDemo");
  pageStack_ = Gtk::make_managed<Gtk::Stack>();
  auto* root = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  root->get_style_context()->add_class("speaking-peer-call-body");
  root->get_style_context()->add_class("zr-page");
  // Title bar: the partner above the room's remaining time; report and topic on the right.
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* partnerTitle = label(partnerLabelText_, {"speaking-peer-subtitle"}, false);
  partnerTitle->set_name("speaking-peer-partner-name");
  partnerTitle->set_halign(Gtk::ALIGN_CENTER);
  partnerTitle->set_ellipsize(Pango::ELLIPSIZE_END);
  titles->pack_start(*partnerTitle, Gtk::PACK_SHRINK);
  // The room's remaining time: a timer icon and the time, refreshed every second.
  auto* countdownRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  countdownRow->set_halign(Gtk::ALIGN_CENTER);
  auto* timerIcon = Gtk::make_managed<ZrIconGlyph>("zr-timer-symbolic", 16, zrColorsOf(*this).onSurfaceVariant);
  timerIcon->set_valign(Gtk::ALIGN_CENTER);
  countdownRow->pack_start(*timerIcon, Gtk::PACK_SHRINK);
  countdown_ = label("", {"zr-muted"}, false);
  countdown_->set_name("speaking-peer-call-countdown");
  countdownRow->pack_start(*countdown_, Gtk::PACK_SHRINK);
  titles->pack_start(*countdownRow, Gtk::PACK_SHRINK);
  bar->set_center_widget(*titles);
  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  if (route_.fromLobby) {
    auto* reportButton =
        roundButton("speaking-peer-report", "mail-mark-important-symbolic", T("speakingPeerReportPartner"));
    // roundButton() gives the look of the round call controls; the title bar wants a flat button,
    // so that class comes off again.
    reportButton->get_style_context()->remove_class("speaking-peer-control");
    reportButton->set_relief(Gtk::RELIEF_NONE);
    reportButton->signal_clicked().connect([this] { report(); });
    actions->pack_start(*reportButton, Gtk::PACK_SHRINK);
  }
  if (host) {
    auto* shuffle =
        roundButton("speaking-peer-shuffle", "media-playlist-shuffle-symbolic", T("speakingPeerCallShuffle"));
    shuffle->get_style_context()->remove_class("speaking-peer-control");
    shuffle->set_relief(Gtk::RELIEF_NONE);
    // call_ is still null while the constructor connects these handlers. They read it through
    // `this` at the click, which the main loop delivers after the constructor has set it.
    shuffle->signal_clicked().connect([this] { call_->shuffleTopic(); });
    actions->pack_start(*shuffle, Gtk::PACK_SHRINK);
  }
  bar->pack_end(*actions, Gtk::PACK_SHRINK);
  root->pack_start(*bar, Gtk::PACK_SHRINK);
  // Banners, each only while its flag is set, in this order.
  expiryBanner_ = banner("speaking-peer-expiry-banner", T("speakingPeerExpiryWarning"), false);
  hostBanner_ = banner("speaking-peer-host-banner", T("speakingPeerHostDisconnectedBanner"), true);
  guestBanner_ = banner("speaking-peer-guest-banner", T("speakingPeerGuestDisconnectedBanner"), false);
  for (auto* b : {expiryBanner_, hostBanner_, guestBanner_}) root->pack_start(*b, Gtk::PACK_SHRINK);
  // Main area: topic panel and stage, side by side on a desktop width, stacked below it.
  main_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  // The topic panel: a card with the heading, the title, the description, one row per talking
  // point and, for the host, "Change topic". Shown once its topic has been revealed.
  topicPanel_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  topicPanel_->set_name("speaking-peer-topic");
  topicPanel_->get_style_context()->add_class("speaking-peer-topic-content");
  topicScroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  topicScroll_->set_shadow_type(Gtk::SHADOW_NONE);
  topicScroll_->get_style_context()->add_class("speaking-peer-topic");
  topicScroll_->add(*topicPanel_);
  // Hidden from show_all_children(), which also passes over everything inside it. render()
  // therefore has to show the viewport and the panel itself when the topic first appears.
  topicScroll_->set_no_show_all(true);
  auto* heading = label(Glib::ustring(T("speakingPeerLiveTopic")).uppercase(), {"speaking-peer-overline"});
  topicTitle_ = label("", {"speaking-peer-subtitle"});
  topicTitle_->set_name("speaking-peer-topic-title");
  topicDescription_ = label("", {"zr-muted"});
  topicDescription_->set_name("speaking-peer-topic-description");
  // Works together with set_lines() in layoutFor(): the text is cut with an ellipsis after 16
  // lines in the wide layout and after 6 in the compact one.
  topicDescription_->set_ellipsize(Pango::ELLIPSIZE_END);
  topicPoints_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  topicPointsScroll_ = Gtk::make_managed<Gtk::ScrolledWindow>();
  topicPointsScroll_->set_shadow_type(Gtk::SHADOW_NONE);
  topicPointsScroll_->get_style_context()->add_class("speaking-peer-topic-points");
  topicPointsScroll_->add(*topicPoints_);
  for (auto* w : std::initializer_list<Gtk::Widget*>{heading, topicTitle_, topicDescription_})
    topicPanel_->pack_start(*w, Gtk::PACK_SHRINK);
  topicPanel_->pack_start(*topicPointsScroll_, Gtk::PACK_EXPAND_WIDGET);
  // The description and the list of points keep a visibility of their own, set by showTopic(), so
  // that show_all() on the panel does not bring back an empty one.
  topicDescription_->set_no_show_all(true);
  topicPointsScroll_->set_no_show_all(true);
  if (host) {
    auto* change = Gtk::make_managed<Gtk::Button>(T("speakingPeerCallShuffle"));
    change->set_name("speaking-peer-topic-change");
    change->set_image_from_icon_name("media-playlist-shuffle-symbolic", Gtk::ICON_SIZE_BUTTON);
    change->set_always_show_image(true);
    change->set_relief(Gtk::RELIEF_NONE);
    change->set_halign(Gtk::ALIGN_START);
    zrAccessible(change, T("speakingPeerCallShuffle"));
    change->signal_clicked().connect([this] { call_->shuffleTopic(); });
    topicPanel_->pack_start(*change, Gtk::PACK_SHRINK);
  }
  main_->pack_start(*topicScroll_, Gtk::PACK_SHRINK);
  // Stage: the partner fills it, oneself in an inset, the controls along the bottom.
  auto* stage = Gtk::make_managed<Gtk::Overlay>();
  stage->get_style_context()->add_class("speaking-peer-stage");
  partnerTile_ = Gtk::make_managed<SpeakingPeerCallMediaPanel>("speaking-peer-partner-tile");
  partnerTile_->set_size_request(-1, 200);
  // The call controls lie over the bottom of the stage: the name shows above them.
  partnerTile_->setNameBarBottomInset(80);
  // The partner's tile is the overlay's main child and fills the stage; the inset and the controls
  // are added after it and so lie above it.
  stage->add(*partnerTile_);
  // Own inset: the video (or the avatar) with the camera switch and the name over it.
  auto* selfInset = Gtk::make_managed<Gtk::Box>();
  selfInset->set_name("speaking-peer-self-inset");
  selfInset->set_size_request(96, 128);
  selfInset->set_halign(Gtk::ALIGN_END);
  selfInset->set_valign(Gtk::ALIGN_END);
  selfInset->set_margin_end(16);
  // Leaves the bottom 96 of the stage free, so the inset sits above the row of call controls.
  selfInset->set_margin_bottom(96);
  // Passing a tooltip and a handler is what gives this tile its camera switch; the partner's tile
  // gets neither and has none.
  selfTile_ = Gtk::make_managed<SpeakingPeerCallMediaPanel>("speaking-peer-self-tile", T("speakingPeerSwitchCamera"),
                                                            [this] { call_->flipCamera(); });
  selfInset->get_style_context()->add_class("speaking-peer-tile");
  selfInset->get_style_context()->add_class("speaking-peer-self");
  selfInset->pack_start(*selfTile_, Gtk::PACK_EXPAND_WIDGET);
  stage->add_overlay(*selfInset);
  auto* controls = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  controls->set_name("speaking-peer-controls");
  controls->get_style_context()->add_class("speaking-peer-controls");
  controls->set_halign(Gtk::ALIGN_FILL);
  controls->set_valign(Gtk::ALIGN_END);
  auto* centred = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  centred->set_halign(Gtk::ALIGN_CENTER);
  centred->set_hexpand(true);
  // The icons and tooltips given to the camera, microphone and speaker buttons are placeholders:
  // the first render() at the end of the constructor sets them from the state.
  camButton_ = roundButton("speaking-peer-camera", "camera-web-symbolic", T("speakingPeerCallCamOn"));
  camButton_->signal_clicked().connect([this] { call_->toggleVideo(); });
  micButton_ = roundButton("speaking-peer-mic", "audio-input-microphone-symbolic", T("speakingPeerCallMicOn"));
  micButton_->signal_clicked().connect([this] { call_->toggleMic(); });
  speakerButton_ = roundButton("speaking-peer-speaker", "audio-speakers-symbolic", T("speakingPeerCallUseEarpiece"));
  speakerButton_->signal_clicked().connect([this] { call_->toggleSpeaker(); });
  auto* leave = roundButton("speaking-peer-leave", "call-stop-symbolic", T("speakingPeerCallLeave"));
  leave->get_style_context()->add_class("speaking-peer-control-leave");
  leave->signal_clicked().connect([this] {
    // The answer comes after this handler has returned, and the page may be gone by then, so the
    // token is checked before call_ is touched. Leaving runs as a task of its own, and react()
    // changes the page when the state asks for it.
    showSpeakingPeerLeaveDialog(*this, [this, alive = alive_.token()](bool leave) {
      if (alive && leave) async::spawn(call_->leaveSession(), "leave call");
    });
  });
  for (auto* b : {camButton_, micButton_, speakerButton_, leave}) centred->pack_start(*b, Gtk::PACK_SHRINK);
  controls->pack_start(*centred, Gtk::PACK_EXPAND_WIDGET);
  stage->add_overlay(*controls);
  main_->pack_start(*stage, Gtk::PACK_EXPAND_WIDGET);
  root->pack_start(*main_, Gtk::PACK_EXPAND_WIDGET);
  pageStack_->add(*root, "call");
  // The topic reveal covers the page until it completes.
  revealHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  revealHolder_->set_name("speaking-peer-topic-reveal");
  pageStack_->add(*revealHolder_, "reveal");
  add(*pageStack_);
  // Comes before the choice of the visible child, because a stack switches only to a child that is
  // already shown.
  show_all_children();
  pageStack_->set_visible_child("call");
  // The page has no allocation yet, so a wide layout may start with a panel width of 0; the size
  // handler below corrects it once GTK has given the page its width.
  layoutFor(zrWindowWidth(*this));
  // Side by side from a desktop-wide window on, whatever the sidebar leaves the page.
  signal_size_allocate().connect([this](Gtk::Allocation&) { layoutFor(zrWindowWidth(*this)); }, false);

  // One clock serves both the countdown and the notifier.
  auto clock = mainLoopSpeakingPeerCallClock();
  countdownClock_ = std::make_unique<SpeakingPeerSessionCountdown>(
      clock, std::nullopt, [this](long long) { countdown_->set_text(countdownClock_->text()); });
  // Puts a text in the label at once, since the callback above runs only when the countdown
  // reports.
  countdown_->set_text(countdownClock_->text());
  call_ = std::make_unique<SpeakingPeerCallNotifier>(servicesCallPorts(svc_), clock);
  call_->setListener([this](const SpeakingPeerCallState& previous, const SpeakingPeerCallState& now) {
    // Rendering comes first, so the widgets already match the new state when react() shows a
    // message or leaves the page.
    render(previous, now);
    react(previous, now);
  });
  // Passing the same state twice gives no transition: the widgets get their starting look, and the
  // own video is not attached.
  render(call_->state(), call_->state());
  sessionEnded_ = svc_->sessionEnded.listen([this](int) {
    // The reveal's timers go with it.
    for (auto* child : revealHolder_->get_children()) revealHolder_->remove(*child);
    call_->sessionEnded();
  });
  // The holder is configured once the page is on screen.
  Glib::signal_idle().connect_once([this, alive = alive_.token()] {
    // The page can be closed before the idle call comes round; the call is then not started.
    if (!alive) return;
    std::optional<std::string> sessionId;
    // A blank id counts as none: "  " trims to an empty text and sessionId stays unset. A UUID is
    // lowered, any other id is passed on trimmed but otherwise as it came.
    if (route_.sessionId && !roomIdAsSent(*route_.sessionId).empty()) sessionId = roomIdAsSent(*route_.sessionId);
    async::spawn(
        call_->configure(T("speakingPeerDemoMode"), route_.partnerNameKey, route_.role, route_.roomId, sessionId),
        "call start");
  });
}

SpeakingPeerCallPage::~SpeakingPeerCallPage() {
  // Comes first, so that idle calls and dialog answers still under way find the page dead. The
  // subscription ends before call_ is reset, as its handler uses call_, and the countdown stops
  // while the label it writes to still exists.
  alive_.kill();
  sessionEnded_.cancel();
  countdownClock_.reset();
  call_.reset();
}

void SpeakingPeerCallPage::layoutFor(int width) {
  // `width` is the window's and only picks the layout; the panel's width is worked out from the
  // page's own allocation. A page 1060 wide leaves 1060 - 48 - 12 = 1000, of which the panel takes
  // 1000 * 7 / 25 = 280. Before the first allocation the sum is negative, hence the floor of 0. In
  // the compact layout -1 means no fixed width.
  bool wide = isDesktopWidth(width);
  // Side by side the panel takes 7 parts of the row and the stage 18, with 12 between them.
  // The row is the page less the body's side padding of 24.
  const int panelWidth = wide ? std::max(0, (get_allocated_width() - 48 - 12) * 7 / 25) : -1;
  if (wide == wide_ && panelWidth == panelWidth_ &&
      main_->get_orientation() == (wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL))
    return;
  // This runs at each size allocation, and the changes below ask for a new layout themselves.
  // Remembering the last values and returning early on equal ones keeps the two from feeding each
  // other without end.
  wide_ = wide;
  panelWidth_ = panelWidth;
  // Later on the loop: not while GTK allocates this page.
  Glib::signal_idle().connect_once([this, wide, panelWidth, alive = alive_.token()] {
    // `wide` and `panelWidth` are copies from the time of the call. Several idle calls may be
    // queued during a resize; they run in order, so the latest values win.
    if (!alive) return;
    main_->set_orientation(wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL);
    main_->set_spacing(wide ? 12 : 8);
    topicScroll_->set_size_request(panelWidth, wide ? -1 : 150);
    // Compact, the card holds 150 and scrolls as a whole (its list does not scroll on its own),
    // so that nothing in it is out of reach; beside the stage the talking points scroll.
    topicScroll_->set_policy(Gtk::POLICY_NEVER, wide ? Gtk::POLICY_NEVER : Gtk::POLICY_AUTOMATIC);
    topicScroll_->set_min_content_height(wide ? -1 : 150);
    topicScroll_->set_max_content_height(wide ? -1 : 150);
    topicPointsScroll_->set_policy(Gtk::POLICY_NEVER, wide ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_NEVER);
    // Compact, the list asks for its full height so that the card around it scrolls it; wide, it
    // settles for the space it gets and scrolls by itself.
    topicPointsScroll_->set_propagate_natural_height(!wide);
    // The other layout's class goes first, so the panel carries one of the two and not both after
    // a resize.
    topicPanel_->get_style_context()->remove_class(wide ? "speaking-peer-topic-compact" : "speaking-peer-topic-wide");
    topicPanel_->get_style_context()->add_class(wide ? "speaking-peer-topic-wide" : "speaking-peer-topic-compact");
    topicDescription_->set_lines(wide ? 16 : 6);
  });
}

void SpeakingPeerCallPage::render(const SpeakingPeerCallState& previous, const SpeakingPeerCallState& s) {
  // Nearly everything here is set from `s` alone, so calling it again with the same state is
  // harmless. `previous` serves only to spot the moment the own stream becomes ready.
  countdownClock_->setExpiresAt(s.expiresAt);
  expiryBanner_->set_visible(s.showExpiryWarning);
  hostBanner_->set_visible(s.isWaitingForHostReconnect);
  guestBanner_->set_visible(s.isWaitingForGuestReconnect);
  // Partner tile: the connecting profile until the partner's media arrive.
  std::optional<std::string> waiting;
  // A message stands only while the partner's stream is not ready. Waiting for the guest goes
  // before waiting for the host, and with neither flag set the call is still being established.
  if (!s.isRemoteStreamReady)
    waiting = T(s.isWaitingForGuestReconnect  ? "speakingPeerCallWaitingGuest"
                : s.isWaitingForHostReconnect ? "speakingPeerCallWaitingHost"
                                              : "speakingPeerCallEstablishing");
  if (s.isRemoteStreamReady && s.remoteMediaRevision != attachedRemoteRevision_) attachRemoteVideo();
  // Forgets what was attached. If revision 3 was on screen and the stream drops and comes back
  // still at 3, it differs from -1 and the video is attached again.
  if (!s.isRemoteStreamReady) attachedRemoteRevision_ = -1;
  SpeakingPeerCallMediaPanelProps partner;
  partner.label = partnerLabelText_;
  partner.initials = speakingPeerPartnerInitial(partnerLabelText_);
  partner.tile.stream = svc_->webrtc->remoteStream();
  // A ready stream may carry sound alone, so a video track is asked for as well.
  partner.tile.isVideoReady = s.isRemoteStreamReady && s.remoteVideoTrackCount > 0;
  partner.tile.isMicEnabled = s.isRemoteMicEnabled;
  partner.tile.isVideoEnabled = s.isRemoteVideoEnabled;
  partner.tile.showStatusBadges = true;
  partner.tile.awaitingMessage = waiting;
  partner.tile.playsRemoteAudio = true;
  partnerTile_->update(partner);
  // Own tile: mirrored while the front camera films.
  if (s.isLocalStreamReady && !previous.isLocalStreamReady) attachLocalVideo();
  // The line above attaches only on the change from not ready to ready. Taking the widget out
  // whenever the stream is not ready leaves the tile empty for the next start.
  if (!s.isLocalStreamReady) selfTile_->setVideo(nullptr);
  SpeakingPeerCallMediaPanelProps own;
  own.label = s.localDisplayName.value_or("");
  own.initials = s.localInitials.value_or("");
  own.tile.stream = svc_->webrtc->localStream();
  // With the camera switched off the tile does not count as having video, even though the local
  // stream may still be there for the sound.
  own.tile.isVideoReady = s.isVideoEnabled && s.isLocalStreamReady && own.tile.stream.has_value();
  own.tile.isLoading = s.isLoadingIdentity || s.isLoadingMedia;
  own.tile.isMicEnabled = s.isMicEnabled;
  own.tile.isVideoEnabled = s.isVideoEnabled;
  own.mirror = s.useFrontCamera;
  own.compact = true;
  selfTile_->update(own);
  // Controls.
  setButton(camButton_, s.isVideoEnabled ? "camera-web-symbolic" : "camera-disabled-symbolic",
            T(s.isVideoEnabled ? "speakingPeerCallCamOn" : "speakingPeerCallCamOff"));
  setButton(micButton_, s.isMicEnabled ? "audio-input-microphone-symbolic" : "microphone-disabled-symbolic",
            T(s.isMicEnabled ? "speakingPeerCallMicOn" : "speakingPeerCallMicOff"));
  // The icon shows where the sound goes now, the tooltip what a click would do: with the speaker
  // on it offers the earpiece.
  setButton(speakerButton_, s.isSpeakerOn ? "audio-speakers-symbolic" : "audio-headphones-symbolic",
            T(s.isSpeakerOn ? "speakingPeerCallUseEarpiece" : "speakingPeerCallUseSpeaker"));
  // Topic: a new one is revealed first, then it shows in the panel.
  const bool panel = s.topic && topicKey(*s.topic) == revealedTopicKey_;
  if (s.topic) {
    auto key = topicKey(*s.topic);
    // A topic waits for the partner's stream. Say topic A comes early: nothing happens until the
    // stream is ready, then its reveal starts and revealingTopicKey_ keeps later renders from
    // starting it again. finishReveal() makes A the revealed key and the panel shows it. When B
    // follows, its key matches neither, so the panel hides and B is revealed.
    if (s.isRemoteStreamReady && key != revealedTopicKey_ && key != revealingTopicKey_) revealTopic(*s.topic);
    // Runs at each render while the panel is up, so new text under the same key still reaches it.
    if (panel) showTopic(*s.topic);
  }
  if (panel != topicScroll_->get_visible()) {
    topicScroll_->set_visible(panel);
    if (panel) {
      // The scrolled window wraps the panel in a viewport of its own making, which was not shown
      // with the rest of the page.
      if (auto* viewport = topicScroll_->get_child()) viewport->show();
      topicPanel_->show_all();
    }
  }
}

void SpeakingPeerCallPage::showTopic(const SpeakingPeerTopic& topic) {
  // The state changes far more often than the topic; comparing the whole topic spares rebuilding
  // the rows, yet catches a change in any field.
  if (shownTopic_ == topic) return;
  shownTopic_ = topic;
  // Shown whole: the description is cut by its lines only.
  constexpr auto whole = std::numeric_limits<std::size_t>::max();
  setShownText(*topicTitle_, topic.title, whole);
  setShownText(*topicDescription_, topic.description, whole);
  topicDescription_->set_visible(!topic.description.empty());
  for (auto* child : topicPoints_->get_children()) {
    topicPoints_->remove(*child);
    // gtkmm does not delete a managed child when it is taken out of its container, so the old row
    // is deleted by hand. The loop walks a copy of the list, which makes this possible.
    delete child;
  }
  for (const auto& point : topic.talkingPoints) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    row->get_style_context()->add_class("speaking-peer-topic-point");
    auto* bullet = Gtk::make_managed<Gtk::Box>();
    bullet->get_style_context()->add_class("speaking-peer-topic-bullet");
    bullet->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*bullet, Gtk::PACK_SHRINK);
    auto* text = label("", {});
    setShownText(*text, point, whole);
    row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    topicPoints_->pack_start(*row, Gtk::PACK_SHRINK);
  }
  topicPointsScroll_->set_visible(!topic.talkingPoints.empty());
  // This list has a viewport too, and sits in a scrolled window that show_all() passes over, so
  // viewport and rows are shown explicitly.
  if (auto* viewport = topicPointsScroll_->get_child()) viewport->show();
  topicPoints_->show_all();
}

void SpeakingPeerCallPage::revealTopic(const SpeakingPeerTopic& topic) {
  // Set before anything else, so that a render during the reveal sees this topic as under way. A
  // different topic arriving meanwhile replaces both the key and the widget.
  revealingTopicKey_ = topicKey(topic);
  for (auto* child : revealHolder_->get_children()) revealHolder_->remove(*child);
  SpeakingTopicRevealProps props;
  props.title = topic.title;
  props.topicId = topic.id;
  props.subtitle = topic.description;
  props.bulletPoints = topic.talkingPoints;
  props.spinningCaption = T("speakingPeerTopicDrawing");
  props.skipLabel = T("speakingPeerTopicSkip");
  props.revealDelay = kTopicRevealTime;
  props.maxWait = std::chrono::seconds(4);
  // Later on the loop: the reveal calls this from its own timer or button.
  props.onComplete = [this, alive = alive_.token()] {
    // The token is tested inside the idle call and not when it is queued, because the page may go
    // in between.
    Glib::signal_idle().connect_once([this, alive] {
      if (alive) finishReveal();
    });
  };
  auto* reveal = Gtk::make_managed<SpeakingTopicReveal>(std::move(props));
  reveal->set_vexpand(true);
  revealHolder_->pack_start(*reveal, Gtk::PACK_EXPAND_WIDGET);
  reveal->show_all();
  pageStack_->set_visible_child("reveal");
}

void SpeakingPeerCallPage::finishReveal() {
  // A completion with no reveal under way is ignored, so a second one for the same topic changes
  // nothing.
  if (!revealingTopicKey_) return;
  // Moves the key from revealing to revealed in one step. It has to happen before the render
  // below, which shows the panel only for the revealed key.
  revealedTopicKey_ = std::exchange(revealingTopicKey_, std::nullopt);
  pageStack_->set_visible_child("call");
  render(call_->state(), call_->state());
}

void SpeakingPeerCallPage::react(const SpeakingPeerCallState& previous, const SpeakingPeerCallState& now) {
  // Waiting can also end because the call is over. The good news is told only when the page is not
  // about to be left.
  if (previous.isWaitingForGuestReconnect && !now.isWaitingForGuestReconnect && !now.shouldNavigateToEntry)
    ZrSnackBar::showSuccess(this, T("speakingPeerPartnerBack"));
  if (previous.isWaitingForHostReconnect && !now.isWaitingForHostReconnect && !now.shouldNavigateToEntry)
    ZrSnackBar::showSuccess(this, T("speakingPeerHostReconnected"));
  if (now.infoMessageKey && now.infoMessageKey != previous.infoMessageKey) {
    // A key without a translation gives an empty text and no snack bar; clearNavigationIntent() is
    // called all the same.
    auto text = L().has(*now.infoMessageKey) ? T(*now.infoMessageKey) : "";
    if (!text.empty()) ZrSnackBar::showInfo(this, text);
    call_->clearNavigationIntent();
  }
  if (!previous.shouldNavigateToEntry && now.shouldNavigateToEntry) {
    // The message is worked out before the intent is cleared, while the state still holds it. The
    // sign-in key and keys without a translation leave the page without a word.
    std::string text;
    if (now.feedbackMessageKey && *now.feedbackMessageKey != "speakingPeerAuthRequired" &&
        L().has(*now.feedbackMessageKey))
      text = T(*now.feedbackMessageKey);
    call_->clearNavigationIntent();
    if (!text.empty()) ZrSnackBar::showInfo(this, text);
    go("/speaking-peer");
  }
}

void SpeakingPeerCallPage::attachLocalVideo() {
  auto* registry = channels::defaultTextureRegistry();
  auto id = svc_->webrtc->localVideoTextureId();
  // Without a registry or a texture the tile is left as it is, and with no video widget it shows
  // the avatar.
  if (!registry || !id) return;
  // The preview of an earlier start goes.
  selfTile_->setVideo(nullptr);
  // The panel holds no video at this point, so setVideo() cannot mistake the new widget for the
  // current one and return early.
  selfTile_->setVideo(registry->widget(*id));
}

void SpeakingPeerCallPage::attachRemoteVideo() {
  auto remote = svc_->webrtc->remoteStream();
  // A stream without a video texture leaves attachedRemoteRevision_ alone, so each later render
  // tries again until there is a widget to attach.
  if (!remote || !remote->videoTextureId) return;
  auto* registry = channels::defaultTextureRegistry();
  GtkWidget* w = registry ? registry->widget(*remote->videoTextureId) : nullptr;
  if (!w) return;
  // Recorded only once a widget is at hand; from here on render() leaves the video alone until the
  // revision changes or the stream is lost.
  attachedRemoteRevision_ = call_->state().remoteMediaRevision;
  // The video of an earlier stream (before the partner came back) goes.
  partnerTile_->setVideo(w);
}

void SpeakingPeerCallPage::report() {
  const auto& s = call_->state();
  // The session id in the state goes first; the room id of the route serves while the state has
  // none.
  std::string id = s.sessionId.value_or(route_.roomId.value_or(""));
  // With no id there is nothing to report against: nothing is sent and no message appears.
  if (trimText(id).empty()) return;
  try {
    // A closed channel is turned into an exception, so it ends in the same log entry and error
    // message as a failed send.
    if (svc_->socket->disposed()) throw std::runtime_error("the room channel is closed");
    svc_->socket->emitReportPartner("inappropriate", id);
    // Reached when the send did not throw; it does not wait for an answer from the server.
    ZrSnackBar::showSuccess(this, T("speakingPeerReported"));
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "reporting the partner");
    ZrSnackBar::showError(this, T("speakingPeerSomethingWrong"));
  }
}

}  // namespace sorvani::app::peer
