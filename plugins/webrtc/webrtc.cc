/*
 * Runs WebRTC calls on GStreamer and serves them over one method channel plus an event channel for
 * each connection. Plugin keeps the peers by id and forwards calls; a Peer owns one pipeline
 * around webrtcbin, to which it adds capture branches and decoders for remote streams. Peer state
 * is touched on the main loop alone: streaming threads post closures holding a weak reference,
 * which skip a peer that is gone. Local media must be started before createOffer or before a
 * remote offer is set, because those steps attach the capture branches. A timer moves frames from
 * the appsinks to the widgets.
 */
#include "sorvani/plugins/webrtc.h"

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sorvani/engine/plugin_bus.h"
#include "sorvani/engine/texture_registry.h"

namespace {

using sorvani::engine::Json;
using sorvani::engine::PluginBus;
using sorvani::engine::PluginCall;
using sorvani::engine::PluginCallResponder;
using sorvani::engine::PluginEventHandler;
using sorvani::engine::PluginEventSink;
using sorvani::engine::TextureRegistry;

constexpr char kChannel[] = "sorvani/webrtc";
constexpr char kEventsPrefix[] = "sorvani/webrtc/events/";
// About 30 polls a second, in step with the 30/1 frame rate asked of the local capture.
constexpr guint kFramePollMs = 33;
// The payload numbers here and in kAudioRtpCaps must agree with pt=96 and pt=111 in the capture
// descriptions; otherwise the capsfilter behind the payloader cannot negotiate and the branch
// stops.
constexpr char kVideoRtpCaps[] = "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000";
constexpr char kAudioRtpCaps[] =
    "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2";
constexpr int kSpectrumBands = 512;
// Has to equal the rate=48000 forced in the remote audio chain, as onBusMessage turns a band index
// into Hz with it.
constexpr int kSpectrumRate = 48000;

// Runs `fn` later on the main loop, whichever thread asks (GStreamer's streaming threads
// report through here).
void onMainLoop(std::function<void()> fn) {
  GSource* source = g_idle_source_new();
  // An idle source starts at a lower priority, where redraws could hold it back. At equal priority
  // GLib dispatches sources in the order they were attached, so reports from one thread keep their
  // order.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // The heap copy of the function belongs to the source: the destroy callback frees it after the
  // single run, and also if the source is dropped without running.
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

// Decided on the main loop with the first call; read by the streaming threads that build the
// output of a remote audio track.
std::atomic<bool> gSpeakerUsable{false};

// Unset, empty and "0" mean no; any other text, even "false", means yes.
bool forceTestSources() {
  const char* v = g_getenv("SORVANI_WEBRTC_TEST_SOURCES");
  return v && *v && g_strcmp0(v, "0") != 0;
}

// Tells whether at least one device of a class such as "Audio/Source" is present. A monitor that
// cannot start counts as no device, so callers fall back to test sources or a silent sink.
// gst_init must have run before.
bool hasDevice(const char* klass) {
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, klass, nullptr);
  bool found = false;
  if (gst_device_monitor_start(monitor)) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    found = devices != nullptr;
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
  return found;
}

// These names go out in events and in getStats, so they are part of the channel's contract. A
// value outside the listed cases reads as "new".
const char* connectionStateName(GstWebRTCPeerConnectionState s) {
  switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: return "new";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return "connecting";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return "connected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return "disconnected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return "failed";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return "closed";
  }
  return "new";
}

const char* iceStateName(GstWebRTCICEConnectionState s) {
  switch (s) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_NEW: return "new";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: return "checking";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED: return "connected";
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: return "completed";
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: return "failed";
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: return "disconnected";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: return "closed";
  }
  return "new";
}

// "stun:host:port" / "turn:host:port?transport=udp" with credentials -> webrtcbin's URL form.
// Credentials are percent-encoded into the URL and never logged.
std::optional<std::string> iceServerUrl(const std::string& url, const std::string& user, const std::string& pass) {
  auto colon = url.find(':');
  // An entry without a colon or with an unknown scheme gives nullopt, and build skips it without
  // failing the whole connection.
  if (colon == std::string::npos) return std::nullopt;
  std::string scheme = url.substr(0, colon);
  std::string rest = url.substr(colon + 1);
  if (rest.rfind("//", 0) == 0) rest = rest.substr(2);
  if (scheme == "stun" || scheme == "stuns") return scheme + "://" + rest;
  if (scheme != "turn" && scheme != "turns") return std::nullopt;
  // With no extra characters allowed, the separators of the URL are escaped too: user "a:b" and
  // password "c@d" become "a%3Ab:c%40d@host". Unescaped, the first ":" or "@" inside them would
  // split the URL in the wrong place.
  g_autofree char* u = g_uri_escape_string(user.c_str(), nullptr, FALSE);
  g_autofree char* p = g_uri_escape_string(pass.c_str(), nullptr, FALSE);
  return scheme + "://" + u + ":" + p + "@" + rest;
}

// A widget that draws the newest video frame, scaled to cover its area.
struct VideoView {
  GtkWidget* widget = nullptr;  // owned reference
  cairo_surface_t* frame = nullptr;
  // 0 means not registered with the texture registry; the destructor of Peer relies on that.
  std::int64_t textureId = 0;

  VideoView() {
    widget = gtk_drawing_area_new();
    // A new widget has a floating reference; sinking it makes this object an owner, so the widget
    // outlives its removal from a container.
    g_object_ref_sink(widget);
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    gtk_widget_set_size_request(widget, 64, 48);
    g_signal_connect(widget, "draw", G_CALLBACK(&VideoView::onDraw), this);
  }
  ~VideoView() {
    // Somebody else may still hold the widget after our reference is dropped; without this a later
    // draw would call onDraw with a dangling pointer.
    g_signal_handlers_disconnect_by_data(widget, this);
    g_object_unref(widget);
    if (frame) cairo_surface_destroy(frame);
  }
  VideoView(const VideoView&) = delete;
  VideoView& operator=(const VideoView&) = delete;

  // Copies one BGRx sample into the cairo surface and asks for a redraw. A sample without caps,
  // buffer or positive size, or one that cannot be mapped, leaves the previous picture in place.
  // Runs on the main loop, as do the draws, so the surface needs no lock.
  void show(GstSample* sample) {
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer) return;
    GstStructure* s = gst_caps_get_structure(caps, 0);
    int width = 0, height = 0;
    if (!gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height)) return;
    if (width <= 0 || height <= 0) return;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    // BGRx takes four bytes a pixel with rows packed tightly: 640 pixels make 2560 bytes, and 480
    // such rows need 1228800. A smaller buffer is skipped by the next check, so the row copy
    // cannot read past its end.
    int srcStride = width * 4;
    if (map.size >= static_cast<gsize>(srcStride) * height) {
      // The surface is reused from frame to frame and replaced only when the size changes, as it
      // can when the remote side switches resolution.
      if (!frame || cairo_image_surface_get_width(frame) != width || cairo_image_surface_get_height(frame) != height) {
        if (frame) cairo_surface_destroy(frame);
        frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
      }
      // Cairo requires a flush before its pixels are written directly and mark_dirty afterwards;
      // without them it may draw from a stale copy.
      cairo_surface_flush(frame);
      unsigned char* dst = cairo_image_surface_get_data(frame);
      int dstStride = cairo_image_surface_get_stride(frame);
      // Copied row by row because cairo picks its own stride, which need not equal the source's.
      for (int y = 0; y < height; ++y) memcpy(dst + y * dstStride, map.data + y * srcStride, srcStride);
      cairo_surface_mark_dirty(frame);
      gtk_widget_queue_draw(widget);
    }
    gst_buffer_unmap(buffer, &map);
  }

  static gboolean onDraw(GtkWidget* w, cairo_t* cr, gpointer data) {
    auto* self = static_cast<VideoView*>(data);
    double aw = gtk_widget_get_allocated_width(w), ah = gtk_widget_get_allocated_height(w);
    // The corners follow the widget's style (the app rounds its video tiles).
    int radius = 0;
    GtkStyleContext* style = gtk_widget_get_style_context(w);
    gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_BORDER_RADIUS, &radius,
                          nullptr);
    // Limits the radius to half the shorter side so that the four arcs never overlap: a 100 by 60
    // tile with radius 50 is drawn with 30.
    const double r = std::clamp(static_cast<double>(radius), 0.0, std::min(aw, ah) / 2);
    if (r > 0) {
      cairo_new_sub_path(cr);
      cairo_arc(cr, aw - r, r, r, -G_PI / 2, 0);
      cairo_arc(cr, aw - r, ah - r, r, 0, G_PI / 2);
      cairo_arc(cr, r, ah - r, r, G_PI / 2, G_PI);
      cairo_arc(cr, r, r, r, G_PI, 3 * G_PI / 2);
      cairo_close_path(cr);
    } else {
      cairo_rectangle(cr, 0, 0, aw, ah);
    }
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // Before the first frame the tile stays black. TRUE tells GTK that drawing is done, so no
    // further handler paints over it.
    if (!self->frame) return TRUE;
    double fw = cairo_image_surface_get_width(self->frame), fh = cairo_image_surface_get_height(self->frame);
    // The larger ratio covers the area and crops the rest. A 640x480 frame in a 320x320 tile has
    // ratios 0.5 and 0.667; 0.667 gives about 427x320, and the translation of about -53 centres
    // it, cutting both sides equally.
    double scale = std::max(aw / fw, ah / fh);
    cairo_translate(cr, (aw - fw * scale) / 2, (ah - fh * scale) / 2);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, self->frame, 0, 0);
    cairo_paint(cr);
    return TRUE;
  }
};

// Ties an appsink to the widget that shows its frames. pollFrames treats the local preview and
// remote videos alike, except that only frames with remote set are counted in the statistics.
struct VideoOutput {
  GstElement* appsink = nullptr;  // owned reference
  std::unique_ptr<VideoView> view;
  bool remote = false;
  ~VideoOutput() {
    if (appsink) gst_object_unref(appsink);
  }
};

class Plugin;

// Always held by a shared_ptr, since weak_from_this supplies the weak references given to signals,
// promises and posted closures. Strong references are taken only on the main loop, so the
// destructor runs there too and never on a streaming thread that it would have to join.
class Peer : public std::enable_shared_from_this<Peer> {
 public:
  Peer(Plugin* plugin, std::string id) : plugin_(plugin), id_(std::move(id)) {}
  ~Peer();

  bool build(const Json& configuration, std::string& error);
  void startLocalMedia(const Json& constraints, PluginCallResponder r);
  void createDescription(bool offer, PluginCallResponder r);
  void setRemoteDescription(const Json& description, PluginCallResponder r);
  void addIceCandidate(const Json& candidate, PluginCallResponder r);
  void setTrackEnabled(const std::string& trackId, bool enabled, PluginCallResponder r);
  Json stats() const;
  bool play();
  const std::string& id() const { return id_; }
  void setSink(PluginEventSink sink) { sink_ = std::move(sink); }

 private:
  // Events are dropped, not queued, while no one listens; the current states can still be read
  // through stats.
  void emit(const Json& event) const {
    if (sink_) sink_.success(event);
  }
  // Streaming-thread entry points; they only build GStreamer plumbing and post to the loop.
  static void onIceCandidateThread(GstElement*, guint mline, gchar* candidate, gpointer data);
  static void onPadAddedThread(GstElement* webrtc, GstPad* pad, gpointer data);
  static void onStateNotifyThread(GObject*, GParamSpec*, gpointer data);

  void onLocalCandidate(guint mline, const std::string& candidate);
  void onRemoteVideo(GstElement* appsink);
  void onRemoteAudio();
  void pollFrames();
  void ensureFramePolling();
  static gboolean onBusMessage(GstBus*, GstMessage* message, gpointer data);
  // Each signal connection gets a weak_ptr of its own, freed by freeWeakRef together with the
  // closure. A strong reference would form a cycle, the pipeline keeping alive the peer that owns
  // it.
  std::weak_ptr<Peer>* newWeakRef() { return new std::weak_ptr<Peer>(weak_from_this()); }
  static void freeWeakRef(gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Peer>*>(data); }

  // Not owned; Plugin clears its peers in its destructor while its own members are still valid.
  Plugin* plugin_;
  std::string id_;
  PluginEventSink sink_;
  GstElement* pipeline_ = nullptr;
  GstElement* webrtc_ = nullptr;
  guint busWatch_ = 0;
  guint framePoll_ = 0;
  std::vector<std::unique_ptr<VideoOutput>> videos_;
  // The audio branch has two controls: localAudioGate_ holds data back until the branch is
  // attached, and this volume element carries the track's enabled state afterwards. Video uses its
  // single valve for both.
  GstElement* localAudioVolume_ = nullptr;
  GstElement* localVideoValve_ = nullptr;
  GstElement* localAudioGate_ = nullptr;
  // Capture branches not yet attached to a transceiver: they are attached when the offer is
  // made, or, for the answering side, to the transceivers that the remote offer created, so
  // that both kinds share the one bundled transport.
  struct PendingSend {
    GstElement* bin;  // owned reference, already in the pipeline
    std::string kind;
    const char* caps;
  };
  std::vector<PendingSend> pendingSends_;
  void attachPendingSends(const GstSDPMessage* remoteOffer);
  void applyGates();
  // The wanted state is kept even while the branches wait to be attached; applyGates carries it
  // over to the elements later.
  std::map<std::string, bool> localTracks_;  // track id -> enabled
  bool mediaStarted_ = false;
  bool playing_ = false;
  // One counter for both kinds, so ids run like "remote-audio-1", "remote-video-2".
  int remoteTracks_ = 0;
  // Counts the remote frames pulled by the poll timer. Frames that an appsink replaced between two
  // polls are not included.
  std::int64_t videoFramesReceived_ = 0;
  // Empty until the first matching bus message from a remote audio branch, which getStats reports
  // as null.
  std::optional<double> audioRmsDb_;
  std::optional<double> audioPeakHz_;
  std::string connectionState_ = "new";
  std::string iceConnectionState_ = "new";
};

class Plugin {
 public:
  Plugin(PluginBus* messenger, TextureRegistry* textures) : messenger_(messenger), textures_(textures) {
    messenger_->setPluginCallHandler(
        kChannel, [this](const PluginCall& call, PluginCallResponder r) { handle(call, std::move(r)); });
  }
  ~Plugin() {
    // Goes first because ~Peer still asks this object for its texture registry.
    peers_.clear();
    messenger_->setPluginCallHandler(kChannel, nullptr);
  }
  TextureRegistry* textures() const { return textures_; }

 private:
  // GStreamer scans its plugin registry and the device probe wakes the sound server: both wait
  // for the first call, off the way to the first frame.
  void startGstreamer() {
    if (started_) return;
    started_ = true;
    // Must come before the probe below, which already creates GStreamer objects.
    gst_init(nullptr, nullptr);
    // Decided once for the life of the plugin. A remote audio branch built later chooses between
    // the real output and a fake sink by it.
    gSpeakerUsable = !forceTestSources() && hasDevice("Audio/Sink");
  }

  void handle(const PluginCall& call, PluginCallResponder r) {
    const Json& args = call.arguments;
    // Answered before startGstreamer, so this call alone does not pay for loading plugins and
    // probing devices.
    if (call.method == "setSpeakerphoneEnabled") return r.success(false);
    startGstreamer();
    if (call.method == "createPeerConnection") return create(args, std::move(r));
    if (!args.is_object() || !args.contains("peerConnectionId") || !args["peerConnectionId"].is_string()) {
      // Known methods are listed so that a missing id gives invalid_argument for them, while an
      // unknown method is still reported as not implemented. The unknown_peer check further down
      // does the same. A new method has to be added to both lists.
      if (call.method == "startLocalMedia" || call.method == "createOffer" || call.method == "createAnswer" ||
          call.method == "setRemoteDescription" || call.method == "addIceCandidate" ||
          call.method == "setTrackEnabled" || call.method == "getStats" || call.method == "dispose") {
        return r.error("invalid_argument", "peerConnectionId is required");
      }
      return r.notImplemented();
    }
    std::string id = args["peerConnectionId"].get<std::string>();
    auto it = peers_.find(id);
    // Handled before the unknown-peer check: disposing of an id twice, or of one never issued,
    // succeeds.
    if (call.method == "dispose") {
      if (it != peers_.end()) {
        // The peer leaves the map and its event handler is removed before this local goes out of
        // scope. The teardown in ~Peer therefore runs when no further call can find the peer, and
        // ahead of the reply.
        auto peer = std::move(it->second);
        peers_.erase(it);
        messenger_->setPluginEventHandler(kEventsPrefix + id, PluginEventHandler{});
      }
      return r.success();
    }
    if (it == peers_.end()) {
      if (call.method == "startLocalMedia" || call.method == "createOffer" || call.method == "createAnswer" ||
          call.method == "setRemoteDescription" || call.method == "addIceCandidate" ||
          call.method == "setTrackEnabled" || call.method == "getStats") {
        return r.error("unknown_peer", "no peer connection " + id);
      }
      return r.notImplemented();
    }
    Peer& peer = *it->second;
    if (call.method == "startLocalMedia") {
      return peer.startLocalMedia(args.value("constraints", Json::object()), std::move(r));
    }
    if (call.method == "createOffer") return peer.createDescription(true, std::move(r));
    if (call.method == "createAnswer") return peer.createDescription(false, std::move(r));
    if (call.method == "setRemoteDescription") {
      return peer.setRemoteDescription(args.value("description", Json()), std::move(r));
    }
    if (call.method == "addIceCandidate") return peer.addIceCandidate(args.value("candidate", Json()), std::move(r));
    if (call.method == "setTrackEnabled") {
      if (!args.contains("trackId") || !args["trackId"].is_string() || !args.contains("enabled") ||
          !args["enabled"].is_boolean()) {
        return r.error("invalid_argument", "trackId and enabled are required");
      }
      return peer.setTrackEnabled(args["trackId"].get<std::string>(), args["enabled"].get<bool>(), std::move(r));
    }
    if (call.method == "getStats") return r.success(peer.stats());
    r.notImplemented();
  }

  void create(const Json& args, PluginCallResponder r) {
    Json configuration = args.is_object() ? args.value("configuration", Json::object()) : Json::object();
    // Ids are "pc1", "pc2" and so on and are not reused; a failed build uses one up as well.
    std::string id = "pc" + std::to_string(nextId_++);
    auto peer = std::make_shared<Peer>(this, id);
    std::string error;
    // On failure the peer is not yet in the map, so the local shared_ptr destroys it along with
    // whatever build had created.
    if (!peer->build(configuration, error)) return r.error("no_pipeline", error);
    // The handlers hold the peer weakly; otherwise the bus would keep it and its capture alive
    // after dispose.
    std::weak_ptr<Peer> weak = peer;
    PluginEventHandler handler;
    handler.onListen = [weak](const Json&, PluginEventSink sink) {
      if (auto p = weak.lock()) p->setSink(std::move(sink));
    };
    handler.onCancel = [weak](const Json&) {
      if (auto p = weak.lock()) p->setSink(PluginEventSink());
    };
    // Installed before the reply, so the app can listen as soon as it knows the id.
    messenger_->setPluginEventHandler(kEventsPrefix + id, std::move(handler));
    peers_[id] = std::move(peer);
    r.success(Json{{"peerConnectionId", id}});
  }

  PluginBus* messenger_;
  TextureRegistry* textures_;
  bool started_ = false;
  std::map<std::string, std::shared_ptr<Peer>> peers_;
  int nextId_ = 1;
};

Peer::~Peer() {
  // The timer and the bus watch carry a raw this pointer and have to go before anything they use
  // is torn down.
  if (framePoll_) g_source_remove(framePoll_);
  if (busWatch_) g_source_remove(busWatch_);
  if (pipeline_) {
    // Joins every streaming thread; nothing of this peer runs elsewhere afterwards.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
  }
  for (auto& v : videos_) {
    // The registry entry is withdrawn while the widget still exists; videos_.clear() then releases
    // the widgets and the appsinks.
    if (v->view && v->view->textureId && plugin_->textures()) plugin_->textures()->unregisterWidget(v->view->textureId);
  }
  videos_.clear();
  if (localAudioVolume_) gst_object_unref(localAudioVolume_);
  if (localVideoValve_) gst_object_unref(localVideoValve_);
  if (localAudioGate_) gst_object_unref(localAudioGate_);
  // Branches that never reached a negotiation still hold their extra reference here.
  for (auto& p : pendingSends_) gst_object_unref(p.bin);
  if (webrtc_) gst_object_unref(webrtc_);
  if (pipeline_) gst_object_unref(pipeline_);
  // The listener hears the end of the stream last, after capture and network have stopped.
  if (sink_) sink_.endOfStream();
}

bool Peer::build(const Json& configuration, std::string& error) {
  pipeline_ = gst_pipeline_new(("webrtc-" + id_).c_str());
  webrtc_ = gst_element_factory_make("webrtcbin", "webrtc");
  if (!pipeline_ || !webrtc_) {
    error = "GStreamer's webrtcbin is not installed";
    return false;
  }
  gst_object_ref_sink(pipeline_);
  // gst_bin_add takes over the floating reference, so this extra one is the peer's own and is
  // given back in the destructor.
  gst_object_ref(webrtc_);
  gst_bin_add(GST_BIN(pipeline_), webrtc_);
  // The latency is in milliseconds: received media is buffered that long to even out network
  // jitter. With max-bundle all media lines share one transport.
  g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", 100, nullptr);

  bool stunSet = false;
  if (configuration.contains("iceServers") && configuration["iceServers"].is_array()) {
    for (const auto& server : configuration["iceServers"]) {
      if (!server.is_object()) continue;
      std::vector<std::string> urls;
      if (server.contains("urls") && server["urls"].is_string()) urls.push_back(server["urls"].get<std::string>());
      if (server.contains("urls") && server["urls"].is_array()) {
        for (const auto& u : server["urls"])
          if (u.is_string()) urls.push_back(u.get<std::string>());
      }
      std::string user =
          server.contains("username") && server["username"].is_string() ? server["username"].get<std::string>() : "";
      std::string pass = server.contains("credential") && server["credential"].is_string()
                             ? server["credential"].get<std::string>()
                             : "";
      for (const auto& u : urls) {
        auto converted = iceServerUrl(u, user, pass);
        if (!converted) continue;
        // The prefix test catches both "stun" and "stuns". The first one listed wins, while each
        // TURN entry is added.
        if (converted->rfind("stun", 0) == 0) {
          // webrtcbin takes one STUN server.
          if (!stunSet) g_object_set(webrtc_, "stun-server", converted->c_str(), nullptr);
          stunSet = true;
        } else {
          gboolean added = FALSE;
          g_signal_emit_by_name(webrtc_, "add-turn-server", converted->c_str(), &added);
        }
      }
    }
  }

  // Signals and the bus watch are in place before the first state change, so no candidate, pad or
  // error message from the start is missed.
  g_signal_connect_data(webrtc_, "on-ice-candidate", G_CALLBACK(&Peer::onIceCandidateThread), newWeakRef(),
                        &Peer::freeWeakRef, GConnectFlags(0));
  g_signal_connect_data(webrtc_, "pad-added", G_CALLBACK(&Peer::onPadAddedThread), newWeakRef(), &Peer::freeWeakRef,
                        GConnectFlags(0));
  g_signal_connect_data(webrtc_, "notify::connection-state", G_CALLBACK(&Peer::onStateNotifyThread), newWeakRef(),
                        &Peer::freeWeakRef, GConnectFlags(0));
  g_signal_connect_data(webrtc_, "notify::ice-connection-state", G_CALLBACK(&Peer::onStateNotifyThread), newWeakRef(),
                        &Peer::freeWeakRef, GConnectFlags(0));

  GstBus* bus = gst_element_get_bus(pipeline_);
  // The watch delivers messages on the main loop, so onBusMessage may write peer fields directly.
  busWatch_ = gst_bus_add_watch(bus, &Peer::onBusMessage, this);
  gst_object_unref(bus);
  if (gst_element_set_state(pipeline_, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
    error = "the peer connection could not start";
    return false;
  }
  return true;
}

// The pipeline plays once its capture is in place, or at the first negotiation step.
bool Peer::play() {
  // Called from startLocalMedia, createDescription and setRemoteDescription, whichever comes
  // first. After a failure playing_ stays false, and the next of these calls tries again.
  if (playing_) return true;
  playing_ = gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  return playing_;
}

// Links `chain` (already in the pipeline) to a new send pad of webrtcbin with fixed codec caps.
static bool linkToWebrtc(GstElement* webrtc, GstElement* last, const char* rtpCaps, int mline) {
  GstPadTemplate* templ = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(webrtc), "sink_%u");
  // "sink_<n>" takes the transceiver of media line n when the remote offer made one.
  std::string name = mline >= 0 ? "sink_" + std::to_string(mline) : "";
  GstPad* sinkPad = gst_element_request_pad(webrtc, templ, mline >= 0 ? name.c_str() : nullptr, nullptr);
  if (!sinkPad) return false;
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
  if (transceiver) {
    GstCaps* caps = gst_caps_from_string(rtpCaps);
    // Set before the link and before a description is created, so that the SDP lists just this
    // codec. SENDRECV lets the same media line also carry the remote side's stream.
    g_object_set(transceiver, "codec-preferences", caps, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
                 nullptr);
    gst_caps_unref(caps);
    gst_object_unref(transceiver);
  }
  GstPad* srcPad = gst_element_get_static_pad(last, "src");
  // webrtcbin owns the requested pad, so dropping our references below does not release it.
  bool ok = gst_pad_link(srcPad, sinkPad) == GST_PAD_LINK_OK;
  gst_object_unref(srcPad);
  gst_object_unref(sinkPad);
  return ok;
}

static GstElement* makeFromDescription(const std::string& description, std::string& error) {
  GError* err = nullptr;
  // TRUE exposes unlinked pads as ghost pads of the bin: a capture branch gets "src", a remote
  // decoder "sink", the names that linkToWebrtc and onPadAddedThread look up. The bin is returned
  // floating, and gst_bin_add takes ownership.
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &err);
  if (!bin) {
    error = err ? err->message : "could not build the capture";
    g_clear_error(&err);
  }
  return bin;
}

// Builds a capture branch for each kind asked for and starts the pipeline, but sends nothing yet:
// the branches go into pendingSends_ with closed gates until negotiation attaches them. The
// preview is visible at once. With neither kind requested it succeeds with an empty track list.
void Peer::startLocalMedia(const Json& constraints, PluginCallResponder r) {
  if (mediaStarted_) return r.error("media_failed", "local media already started");
  bool audio = constraints.is_object() && constraints.value("audio", false) == true;
  // Video is wanted for an object of settings or for true. The contents of the object are not
  // read; the size and rate are fixed in the pipeline below.
  bool video =
      constraints.is_object() && constraints.contains("video") &&
      (constraints["video"].is_object() || (constraints["video"].is_boolean() && constraints["video"].get<bool>()));
  bool testOnly = forceTestSources();
  Json sources = {{"audio", nullptr}, {"video", nullptr}};
  Json tracks = Json::array();
  std::string streamId = "local-" + id_;
  std::string error;
  Json textureId = nullptr;

  if (audio) {
    bool device = !testOnly && hasDevice("Audio/Source");
    // is-live makes the tone run in real time like a microphone; a plain test source would produce
    // data as fast as it is consumed.
    std::string src = device ? "autoaudiosrc" : "audiotestsrc is-live=true wave=sine freq=440 volume=0.3";
    // The gate starts with drop=true because the bin's source pad is not linked yet, and a buffer
    // pushed into it would stop the source with a not-linked error. The names gate and mute are
    // looked up right below.
    GstElement* bin = makeFromDescription(src +
                                              " ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=2 ! "
                                              "valve name=gate drop=true ! volume name=mute ! "
                                              "opusenc bitrate=32000 ! rtpopuspay pt=111 ! capsfilter caps=\"" +
                                              kAudioRtpCaps + "\"",
                                          error);
    if (!bin) return r.error("media_failed", error);
    gst_bin_add(GST_BIN(pipeline_), bin);
    localAudioVolume_ = gst_bin_get_by_name(GST_BIN(bin), "mute");
    localAudioGate_ = gst_bin_get_by_name(GST_BIN(bin), "gate");
    // gst_bin_add already consumed the floating reference; this one belongs to the PendingSend and
    // is released after attaching or in ~Peer.
    pendingSends_.push_back({GST_ELEMENT(gst_object_ref(bin)), "audio", kAudioRtpCaps});
    // An element added to a pipeline does not follow its state by itself. The pipeline may be
    // running already, so the branch has to catch up.
    gst_element_sync_state_with_parent(bin);
    sources["audio"] = device ? "device" : "test";
    tracks.push_back({{"id", "local-audio"}, {"kind", "audio"}, {"enabled", true}, {"muted", false}});
    localTracks_["local-audio"] = true;
  }
  if (video) {
    bool device = !testOnly && hasDevice("Video/Source");
    std::string src = device ? "autovideosrc" : "videotestsrc is-live=true pattern=ball";
    // The tee feeds a preview and an encoder branch. Both queues drop old frames when full, so a
    // slow encoder or consumer cannot stall the camera. The preview asks for BGRx, the layout
    // VideoView copies, and its appsink keeps just the newest frame. At 30 frames a second
    // keyframe-max-dist=60 gives a key frame at least every two seconds, from which a late or
    // disturbed receiver can recover.
    GstElement* bin = makeFromDescription(
        src +
            " ! videoconvert ! videoscale ! videorate ! video/x-raw,width=640,height=480,framerate=30/1 ! "
            "tee name=t allow-not-linked=true ! queue leaky=downstream max-size-buffers=2 ! videoconvert ! "
            "video/x-raw,format=BGRx ! "
            "appsink name=preview sync=false max-buffers=1 drop=true "
            "t. ! valve name=gate drop=true ! queue max-size-buffers=4 leaky=downstream ! "
            "vp8enc deadline=1 cpu-used=8 keyframe-max-dist=60 target-bitrate=800000 error-resilient=partitions ! "
            "rtpvp8pay pt=96 picture-id-mode=15-bit ! capsfilter caps=\"" +
            std::string(kVideoRtpCaps) + "\"",
        error);
    if (!bin) return r.error("media_failed", error);
    gst_bin_add(GST_BIN(pipeline_), bin);
    localVideoValve_ = gst_bin_get_by_name(GST_BIN(bin), "gate");
    auto out = std::make_unique<VideoOutput>();
    out->appsink = gst_bin_get_by_name(GST_BIN(bin), "preview");
    out->view = std::make_unique<VideoView>();
    if (plugin_->textures()) {
      out->view->textureId = plugin_->textures()->registerWidget(out->view->widget);
      textureId = out->view->textureId;
    }
    videos_.push_back(std::move(out));
    pendingSends_.push_back({GST_ELEMENT(gst_object_ref(bin)), "video", kVideoRtpCaps});
    gst_element_sync_state_with_parent(bin);
    sources["video"] = device ? "device" : "test";
    tracks.push_back({{"id", "local-video"}, {"kind", "video"}, {"enabled", true}, {"muted", false}});
    localTracks_["local-video"] = true;
    // Started here, not at negotiation, so the preview moves before any peer is connected.
    ensureFramePolling();
  }
  mediaStarted_ = true;
  if (!play()) return r.error("media_failed", "the capture could not start");
  r.success(Json{{"streamId", streamId}, {"tracks", tracks}, {"textureId", textureId}, {"sources", sources}});
}

namespace {
// Belongs to the promise and is deleted with it by the destroy callback. The closure posted to the
// main loop therefore works on copies of both members.
struct PromiseContext {
  std::weak_ptr<Peer> peer;
  std::function<void(std::shared_ptr<Peer>, GstPromise*)> done;
};
}  // namespace

// A promise whose answer is handled on the main loop, while the peer still exists.
static GstPromise* promiseOnMainLoop(std::weak_ptr<Peer> peer,
                                     std::function<void(std::shared_ptr<Peer>, GstPromise*)> done) {
  auto* ctx = new PromiseContext{std::move(peer), std::move(done)};
  return gst_promise_new_with_change_func(
      [](GstPromise* promise, gpointer data) {
        auto* c = static_cast<PromiseContext*>(data);
        // The change callback may run on webrtcbin's thread, and the caller drops its own
        // reference at once. This one keeps the promise and its reply alive until the posted
        // closure has read them.
        gst_promise_ref(promise);
        auto weak = c->peer;
        auto done = c->done;
        onMainLoop([weak, done, promise] {
          // When the peer has been disposed in the meantime, done is not called and only the
          // promise is released.
          if (auto p = weak.lock()) done(p, promise);
          gst_promise_unref(promise);
        });
      },
      ctx, [](gpointer data) { delete static_cast<PromiseContext*>(data); });
}

static std::string promiseError(GstPromise* promise) {
  // Returns an empty string on success. The promise has already changed by the time it gets here,
  // so the wait does not block the main loop; a result other than REPLIED, such as interrupted or
  // expired, becomes "no answer".
  if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) return "no answer";
  const GstStructure* reply = gst_promise_get_reply(promise);
  if (reply && gst_structure_has_field(reply, "error")) {
    GError* err = nullptr;
    gst_structure_get(reply, "error", G_TYPE_ERROR, &err, nullptr);
    std::string message = err ? err->message : "error";
    g_clear_error(&err);
    return message;
  }
  return "";
}

void Peer::attachPendingSends(const GstSDPMessage* remoteOffer) {
  for (auto& p : pendingSends_) {
    int mline = -1;
    if (remoteOffer) {
      for (guint i = 0; i < gst_sdp_message_medias_len(remoteOffer); ++i) {
        if (p.kind == gst_sdp_media_get_media(gst_sdp_message_get_media(remoteOffer, i))) {
          mline = static_cast<int>(i);
          break;
        }
      }
    }
    if (!linkToWebrtc(webrtc_, p.bin, p.caps, mline))
      g_warning("webrtc %s: could not attach the %s track", id_.c_str(), p.kind.c_str());
    // Released whether or not the link worked; the pipeline still owns the bin.
    gst_object_unref(p.bin);
  }
  // Cleared before applyGates, which does nothing while entries are waiting.
  pendingSends_.clear();
  applyGates();
}

void Peer::applyGates() {
  auto enabled = [this](const char* id) {
    auto it = localTracks_.find(id);
    return it != localTracks_.end() && it->second;
  };
  // Unattached branches must stay shut. setTrackEnabled can come this early; its value is already
  // in localTracks_ and takes effect once the branches are attached.
  if (!pendingSends_.empty()) return;
  // Audio data flows from here on, and a disabled audio track is muted in the volume element, so
  // silence is encoded. Disabled video is stopped at the valve before the encoder, while the
  // preview branch ahead of it continues.
  if (localAudioGate_) g_object_set(localAudioGate_, "drop", FALSE, nullptr);
  if (localAudioVolume_) g_object_set(localAudioVolume_, "mute", !enabled("local-audio"), nullptr);
  if (localVideoValve_) g_object_set(localVideoValve_, "drop", !enabled("local-video"), nullptr);
}

// Asks webrtcbin for an offer or answer, sets it as the local description and returns its text.
// The reply is sent later from the promise, once the SDP exists.
void Peer::createDescription(bool offer, PluginCallResponder r) {
  if (!play()) return r.error("negotiation_failed", "the peer connection could not start");
  // Needed before create-offer, since the offer lists just the transceivers that exist by then.
  // For an answer the branches were attached when the remote offer was set.
  if (offer) attachPendingSends(nullptr);
  // std::function copies what it captures; through the shared pointer all copies answer with the
  // same responder.
  auto responder = std::make_shared<PluginCallResponder>(std::move(r));
  // Serves as the reply's field name and as the type sent to the app. It points to a string
  // literal, so the delayed closure can keep the bare pointer.
  const char* field = offer ? "offer" : "answer";
  GstPromise* promise =
      promiseOnMainLoop(weak_from_this(), [responder, field](std::shared_ptr<Peer> self, GstPromise* p) {
        std::string err = promiseError(p);
        const GstStructure* reply = gst_promise_get_reply(p);
        GstWebRTCSessionDescription* desc = nullptr;
        if (err.empty() && reply) gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
        if (!desc)
          return responder->error("negotiation_failed", err.empty() ? std::string("no ") + field + " created" : err);
        // Passed without a promise, so the app gets its answer without waiting for the description
        // to be applied. Gathering candidates starts from this step, and they follow as events.
        g_signal_emit_by_name(self->webrtc_, "set-local-description", desc, nullptr);
        gchar* text = gst_sdp_message_as_text(desc->sdp);
        Json answer = {{"type", field}, {"sdp", text}};
        g_free(text);
        gst_webrtc_session_description_free(desc);
        responder->success(answer);
      });
  g_signal_emit_by_name(webrtc_, offer ? "create-offer" : "create-answer", nullptr, promise);
  gst_promise_unref(promise);
}

// Parses and checks the SDP before touching the pipeline, then applies it asynchronously. For an
// offer, the capture branches are attached before the reply, so a createAnswer sent after it
// includes the local tracks.
void Peer::setRemoteDescription(const Json& description, PluginCallResponder r) {
  if (!description.is_object() || !description.contains("type") || !description["type"].is_string() ||
      !description.contains("sdp") || !description["sdp"].is_string()) {
    return r.error("invalid_argument", "description needs type and sdp");
  }
  std::string type = description["type"].get<std::string>();
  GstWebRTCSDPType sdpType;
  if (type == "offer") sdpType = GST_WEBRTC_SDP_TYPE_OFFER;
  else if (type == "answer") sdpType = GST_WEBRTC_SDP_TYPE_ANSWER;
  else return r.error("invalid_argument", "type must be offer or answer");
  GstSDPMessage* sdp = nullptr;
  gst_sdp_message_new(&sdp);
  // A text that parses but has no media line is refused as well, as there would be nothing to
  // negotiate.
  if (gst_sdp_message_parse_buffer(
          reinterpret_cast<const guint8*>(description["sdp"].get_ref<const std::string&>().data()),
          static_cast<guint>(description["sdp"].get_ref<const std::string&>().size()), sdp) != GST_SDP_OK ||
      gst_sdp_message_medias_len(sdp) == 0) {
    gst_sdp_message_free(sdp);
    return r.error("invalid_argument", "the session description cannot be read");
  }
  if (!play()) {
    gst_sdp_message_free(sdp);
    return r.error("negotiation_failed", "the peer connection could not start");
  }
  // The description takes ownership of sdp; the exits above had to free it themselves, and from
  // here freeing desc covers both.
  GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(sdpType, sdp);
  auto responder = std::make_shared<PluginCallResponder>(std::move(r));
  bool isOffer = sdpType == GST_WEBRTC_SDP_TYPE_OFFER;
  GstPromise* promise =
      promiseOnMainLoop(weak_from_this(), [responder, isOffer](std::shared_ptr<Peer> self, GstPromise* p) {
        std::string err = promiseError(p);
        if (!err.empty()) return responder->error("negotiation_failed", err);
        // Only now do the offer's transceivers exist for the sink_n pads to claim. The offer is
        // read back from webrtcbin because desc was freed when the outer call returned.
        if (isOffer && !self->pendingSends_.empty()) {
          GstWebRTCSessionDescription* remote = nullptr;
          g_object_get(self->webrtc_, "remote-description", &remote, nullptr);
          self->attachPendingSends(remote ? remote->sdp : nullptr);
          if (remote) gst_webrtc_session_description_free(remote);
        }
        responder->success();
      });
  g_signal_emit_by_name(webrtc_, "set-remote-description", desc, promise);
  gst_promise_unref(promise);
  gst_webrtc_session_description_free(desc);
}

// Hands a remote candidate to webrtcbin under its media line index. That index comes from
// sdpMLineIndex, or is looked up through sdpMid, which works only after the remote description has
// been set.
void Peer::addIceCandidate(const Json& candidate, PluginCallResponder r) {
  if (!candidate.is_object() || !candidate.contains("candidate") || !candidate["candidate"].is_string()) {
    return r.error("invalid_argument", "candidate text is required");
  }
  std::string text = candidate["candidate"].get<std::string>();
  if (text.empty()) return r.success();  // end of candidates
  std::optional<guint> mline;
  // Accepts 0 to 63. A value such as -1 or 64 counts as absent, leaving sdpMid to decide.
  if (candidate.contains("sdpMLineIndex") && candidate["sdpMLineIndex"].is_number_integer() &&
      candidate["sdpMLineIndex"].get<long long>() >= 0 && candidate["sdpMLineIndex"].get<long long>() < 64) {
    mline = static_cast<guint>(candidate["sdpMLineIndex"].get<long long>());
  }
  if (!mline && candidate.contains("sdpMid") && candidate["sdpMid"].is_string()) {
    GstWebRTCSessionDescription* remote = nullptr;
    g_object_get(webrtc_, "remote-description", &remote, nullptr);
    if (remote) {
      for (guint i = 0; i < gst_sdp_message_medias_len(remote->sdp); ++i) {
        const char* mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(remote->sdp, i), "mid");
        if (mid && candidate["sdpMid"].get<std::string>() == mid) mline = i;
      }
      gst_webrtc_session_description_free(remote);
    }
  }
  if (!mline) return r.error("invalid_argument", "the candidate names no media line");
  // The reply below only confirms that the candidate was handed over, not that it can be reached.
  g_signal_emit_by_name(webrtc_, "add-ice-candidate", *mline, text.c_str());
  r.success();
}

// Knows just "local-audio" and "local-video", and each only after startLocalMedia created it;
// remote track ids are refused.
void Peer::setTrackEnabled(const std::string& trackId, bool enabled, PluginCallResponder r) {
  auto it = localTracks_.find(trackId);
  if (it == localTracks_.end()) return r.error("invalid_argument", "no local track " + trackId);
  it->second = enabled;
  applyGates();
  r.success();
}

Json Peer::stats() const {
  return Json{{"connectionState", connectionState_},
              {"iceConnectionState", iceConnectionState_},
              {"videoFramesReceived", videoFramesReceived_},
              {"audioRmsDb", audioRmsDb_ ? Json(*audioRmsDb_) : Json(nullptr)},
              {"audioPeakHz", audioPeakHz_ ? Json(*audioPeakHz_) : Json(nullptr)}};
}

void Peer::onIceCandidateThread(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto weak = *static_cast<std::weak_ptr<Peer>*>(data);
  // The signal's string is valid only during the emission, so the closure carries a copy.
  std::string text = candidate ? candidate : "";
  onMainLoop([weak, mline, text] {
    if (auto p = weak.lock()) p->onLocalCandidate(mline, text);
  });
}

// Adds the media line's mid to the candidate, taken from the local description. It stays null when
// no description is set or the line has none; the index is sent in either case.
void Peer::onLocalCandidate(guint mline, const std::string& candidate) {
  Json mid = nullptr;
  GstWebRTCSessionDescription* local = nullptr;
  g_object_get(webrtc_, "local-description", &local, nullptr);
  if (local) {
    if (mline < gst_sdp_message_medias_len(local->sdp)) {
      const char* m = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(local->sdp, mline), "mid");
      if (m) mid = m;
    }
    gst_webrtc_session_description_free(local);
  }
  emit(Json{{"event", "iceCandidate"}, {"candidate", candidate}, {"sdpMid", mid}, {"sdpMLineIndex", mline}});
}

// Serves both state properties. The values are read when the closure runs, not when the signal
// fired, so two quick changes can show up as one event: "connecting" followed at once by
// "connected" may report only the latter. Comparing with the stored names suppresses repeats.
void Peer::onStateNotifyThread(GObject*, GParamSpec*, gpointer data) {
  auto weak = *static_cast<std::weak_ptr<Peer>*>(data);
  onMainLoop([weak] {
    auto p = weak.lock();
    if (!p) return;
    GstWebRTCPeerConnectionState pcs;
    GstWebRTCICEConnectionState ics;
    g_object_get(p->webrtc_, "connection-state", &pcs, "ice-connection-state", &ics, nullptr);
    std::string pc = connectionStateName(pcs), ice = iceStateName(ics);
    if (pc != p->connectionState_) {
      p->connectionState_ = pc;
      p->emit(Json{{"event", "connectionState"}, {"state", pc}});
    }
    if (ice != p->iceConnectionState_) {
      p->iceConnectionState_ = ice;
      p->emit(Json{{"event", "iceConnectionState"}, {"state", ice}});
    }
  });
}

// Streaming thread: a remote RTP stream appeared; decode it (GStreamer plumbing only).
void Peer::onPadAddedThread(GstElement* webrtc, GstPad* pad, gpointer data) {
  // The send pads requested in linkToWebrtc raise this signal too; only source pads carry remote
  // media.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  GstCaps* caps = gst_pad_get_current_caps(pad);
  // Caps may not be fixed yet when the pad appears; the query then tells what the pad can deliver.
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const char* media = caps ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "media") : nullptr;
  std::string name = media ? media : "";
  if (caps) gst_caps_unref(caps);
  GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
  // The parent is null once webrtcbin has left its pipeline, and there is nowhere to add a
  // decoder.
  if (!pipeline) return;
  auto weak = *static_cast<std::weak_ptr<Peer>*>(data);
  std::string err;
  GstElement* bin = nullptr;
  bool video = name == "video";
  if (video) {
    bin = makeFromDescription(
        "rtpvp8depay ! vp8dec ! queue ! videoconvert ! video/x-raw,format=BGRx ! "
        "appsink name=remote sync=false max-buffers=1 drop=true",
        err);
  } else if (name == "audio") {
    bin = makeFromDescription(
        "rtpopusdepay ! opusdec ! queue ! audioconvert ! audioresample ! audio/x-raw,rate=48000 ! "
        "level name=level interval=100000000 post-messages=true ! "
        "spectrum name=spectrum bands=" +
            std::to_string(kSpectrumBands) + " threshold=-90 interval=200000000 post-messages=true ! audioconvert ! " +
            (gSpeakerUsable.load() ? "autoaudiosink" : "fakesink sync=true"),
        err);
  }
  // Streams that are neither audio nor video end here, as do those whose decoder could not be
  // built.
  if (!bin) {
    gst_object_unref(pipeline);
    return;
  }
  gst_bin_add(GST_BIN(pipeline), bin);
  // The branch is brought to the running state before the link, so that it is ready for the first
  // buffers.
  gst_element_sync_state_with_parent(bin);
  GstPad* sink = gst_element_get_static_pad(bin, "sink");
  gst_pad_link(pad, sink);
  gst_object_unref(sink);
  // This lookup returns a reference that travels with the closure: VideoOutput takes it over, or
  // the closure drops it if the peer is gone.
  GstElement* appsink = video ? gst_bin_get_by_name(GST_BIN(bin), "remote") : nullptr;
  gst_object_unref(pipeline);
  onMainLoop([weak, appsink, video] {
    auto p = weak.lock();
    if (p && video) p->onRemoteVideo(appsink);
    else if (p) p->onRemoteAudio();
    else if (appsink) gst_object_unref(appsink);
  });
}

// Takes ownership of appsink. The widget is created here and not in the pad callback because GTK
// may be used only from the main thread.
void Peer::onRemoteVideo(GstElement* appsink) {
  auto out = std::make_unique<VideoOutput>();
  out->appsink = appsink;
  out->remote = true;
  out->view = std::make_unique<VideoView>();
  Json textureId = nullptr;
  if (plugin_->textures()) {
    out->view->textureId = plugin_->textures()->registerWidget(out->view->widget);
    textureId = out->view->textureId;
  }
  videos_.push_back(std::move(out));
  // An answering side without local video has no timer yet, so the first remote video starts it.
  ensureFramePolling();
  std::string trackId = "remote-video-" + std::to_string(++remoteTracks_);
  emit(Json{{"event", "track"},
            {"streamId", "remote-" + id_},
            {"track", {{"id", trackId}, {"kind", "video"}, {"enabled", true}, {"muted", false}}},
            {"textureId", textureId}});
}

void Peer::onRemoteAudio() {
  std::string trackId = "remote-audio-" + std::to_string(++remoteTracks_);
  emit(Json{{"event", "track"},
            {"streamId", "remote-" + id_},
            {"track", {{"id", trackId}, {"kind", "audio"}, {"enabled", true}, {"muted", false}}},
            {"textureId", nullptr}});
}

void Peer::ensureFramePolling() {
  // One timer serves all outputs of the peer and runs until ~Peer removes it.
  if (framePoll_) return;
  framePoll_ = g_timeout_add(
      kFramePollMs,
      [](gpointer data) -> gboolean {
        static_cast<Peer*>(data)->pollFrames();
        return G_SOURCE_CONTINUE;
      },
      this);
}

void Peer::pollFrames() {
  for (auto& v : videos_) {
    // A zero timeout returns at once when nothing is waiting, so the main loop is not blocked.
    // Draining to the end leaves the newest frame in the view.
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(v->appsink), 0)) {
      if (v->remote) ++videoFramesReceived_;
      v->view->show(sample);
      gst_sample_unref(sample);
    }
  }
}

gboolean Peer::onBusMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<Peer*>(data);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT) {
    const GstStructure* s = gst_message_get_structure(message);
    if (gst_structure_has_name(s, "level")) {
      const GValue* rms = gst_structure_get_value(s, "rms");
      if (rms && G_VALUE_HOLDS_BOXED(rms)) {
        auto* arr = static_cast<GValueArray*>(g_value_get_boxed(rms));
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (arr && arr->n_values > 0) self->audioRmsDb_ = g_value_get_double(g_value_array_get_nth(arr, 0));
        G_GNUC_END_IGNORE_DEPRECATIONS
      }
    } else if (gst_structure_has_name(s, "spectrum")) {
      const GValue* mags = gst_structure_get_value(s, "magnitude");
      if (mags && GST_VALUE_HOLDS_LIST(mags)) {
        guint n = gst_value_list_get_size(mags);
        double best = -1000;
        guint bestIdx = 0;
        for (guint i = 0; i < n; ++i) {
          double m = g_value_get_float(gst_value_list_get_value(mags, i));
          if (m > best) {
            best = m;
            bestIdx = i;
          }
        }
        // The spectrum element reports nothing below its threshold of -90 dB, so silence stays
        // under -80 and the last audible peak is kept.
        if (n > 0 && best > -80) {
          // 512 bands over 24000 Hz are 46.875 Hz wide each, and the middle of the loudest one is
          // reported. A 440 Hz tone falls into band 9, giving 9.5 * 46.875, about 445 Hz, so the
          // figure is exact only to half a band.
          double bandWidth = (kSpectrumRate / 2.0) / n;
          self->audioPeakHz_ = (bestIdx + 0.5) * bandWidth;
        }
      }
    }
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_LATENCY) {
    // Branches are added while playing (remote streams): the latency has to follow.
    gst_bin_recalculate_latency(GST_BIN(self->pipeline_));
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    // Pipeline errors are only logged here; the app learns of a lost connection through the state
    // events.
    GError* err = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &err, &debug);
    g_warning("webrtc %s: %s (%s: %s)", self->id_.c_str(), err ? err->message : "error",
              GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), debug ? debug : "");
    g_free(debug);
    g_clear_error(&err);
  }
  // Returning anything else would remove the watch and end both the statistics and the latency
  // updates.
  return G_SOURCE_CONTINUE;
}

}  // namespace

void webrtc_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar) {
  auto* plugin = new Plugin(sorvani_plugin_registrar_get_messenger(registrar),
                            sorvani_plugin_registrar_get_texture_registry(registrar));
  // The registrar deletes the plugin when it drops this data, which ends the remaining calls
  // through ~Plugin.
  sorvani_plugin_registrar_set_plugin_data(registrar, plugin, [](gpointer p) { delete static_cast<Plugin*>(p); });
}
