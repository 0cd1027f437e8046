/*
 * Plays audio through one GStreamer playbin per player id, driven by method calls and reporting on
 * an event channel per player. Calls are checked and routed by id, then change the playbin's
 * state, mostly without waiting for the change to finish. The results come back as bus messages,
 * which emit the state, position and duration events and answer the load request that is waiting.
 * A timer reports positions while a player is playing. GStreamer is initialised by the first call,
 * and a player must be created before other calls can use it.
 */
#include "sorvani/plugins/audio_player.h"

#include <gst/gst.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "sorvani/engine/bundle.h"
#include "sorvani/engine/plugin_bus.h"

namespace {

using sorvani::engine::Json;
using sorvani::engine::PluginBus;
using sorvani::engine::PluginCall;
using sorvani::engine::PluginCallResponder;
using sorvani::engine::PluginEventHandler;
using sorvani::engine::PluginEventSink;

constexpr char kChannel[] = "sorvani/audio_player";
constexpr char kEventsPrefix[] = "sorvani/audio_player/events/";
constexpr guint kPositionPollMs = 200;

// Looks through nested bins too, and compares the factory name because an element's own name can
// be anything. An element that is not a bin counts as not using a fake sink.
bool binUsesFakeSink(GstElement* element) {
  if (!GST_IS_BIN(element)) return false;
  bool fake = false;
  GstIterator* it = gst_bin_iterate_recurse(GST_BIN(element));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
    auto* child = GST_ELEMENT(g_value_get_object(&item));
    GstElementFactory* factory = gst_element_get_factory(child);
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "fakesink") == 0) fake = true;
    // The value must be reset between items: it holds a reference to the child just visited.
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  return fake;
}

// The system's audio output, or, when there is none (CI, headless), a fake sink that is
// synchronised to the clock so playback still takes real time and reaches its end.
GstElement* makeAudioSink() {
  if (GstElement* autosink = gst_element_factory_make("autoaudiosink", nullptr)) {
    // Turns the floating reference into one owned here, so the element survives until the caller
    // gets it or it is released below. The caller must release the returned sink.
    gst_object_ref_sink(autosink);
    // autoaudiosink chooses its real sink on the way to READY and may settle for a fakesink inside
    // itself, so its children are inspected in that state, before it goes back to NULL.
    bool usable =
        gst_element_set_state(autosink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE && !binUsesFakeSink(autosink);
    gst_element_set_state(autosink, GST_STATE_NULL);
    if (usable) return autosink;
    gst_object_unref(autosink);
  }
  GstElement* fake = gst_element_factory_make("fakesink", nullptr);
  // Without "sync" a fakesink takes buffers as fast as they come, and a ten-second sound would end
  // almost at once.
  g_object_set(fake, "sync", TRUE, nullptr);
  return GST_ELEMENT(gst_object_ref_sink(fake));
}

// Rounds down for positive times: 1,999,999 ns gives 1 ms.
std::int64_t toMs(gint64 ns) { return ns / GST_MSECOND; }

// One playbin with its event channel. Bus messages and the poll timer are handled on the main loop
// and reach the player through a raw pointer, so both must be gone before the player is.
class Player {
 public:
  Player(PluginBus* messenger, std::string id) : messenger_(messenger), id_(std::move(id)) {
    playbin_ = gst_element_factory_make("playbin", nullptr);
    if (playbin_) {
      gst_object_ref_sink(playbin_);
      GstElement* sink = makeAudioSink();
      g_object_set(playbin_, "audio-sink", sink, nullptr);
      // The playbin holds its own reference by now; this drops the one from makeAudioSink.
      gst_object_unref(sink);
      // Audio only: no video window for sources that carry pictures.
      GstElement* fakeVideo = gst_element_factory_make("fakesink", nullptr);
      if (fakeVideo) g_object_set(playbin_, "video-sink", fakeVideo, nullptr);
      GstBus* bus = gst_element_get_bus(playbin_);
      busWatch_ = gst_bus_add_watch(bus, &Player::onBusMessage, this);
      gst_object_unref(bus);
    }
    PluginEventHandler handler;
    handler.onListen = [this](const Json&, PluginEventSink sink) { sink_ = std::move(sink); };
    handler.onCancel = [this](const Json&) { sink_ = PluginEventSink(); };
    messenger_->setPluginEventHandler(eventChannel(), std::move(handler));
  }

  ~Player() {
    // The timer and the bus watch go first, so neither can call into a player that is being taken
    // apart.
    stopPolling();
    if (busWatch_) g_source_remove(busWatch_);
    if (playbin_) {
      // An element must be in NULL before its last reference is dropped.
      gst_element_set_state(playbin_, GST_STATE_NULL);
      gst_object_unref(playbin_);
    }
    // A load still waiting gets its answer here, or its caller would wait forever.
    if (pendingLoad_) pendingLoad_->error("load_failed", "the player was disposed");
    sink_.endOfStream();
    messenger_->setPluginEventHandler(eventChannel(), PluginEventHandler{});
  }

  // The other methods use playbin_ unchecked, so a player for which this is false must not be
  // kept.
  bool valid() const { return playbin_ != nullptr; }
  std::string eventChannel() const { return kEventsPrefix + id_; }

  // Starts loading and returns at once. The responder is kept in pendingLoad_ and answered when
  // the bus reports that the source has prerolled or failed.
  void setSource(const std::string& uri, PluginCallResponder responder) {
    stopPolling();
    if (pendingLoad_) pendingLoad_->error("load_failed", "replaced by a newer source");
    pendingLoad_.reset();
    // A seek meant for the previous source must not be applied to the new one.
    pendingSeekMs_.reset();
    // The old source has to be shut down before the new address can take effect. Going to NULL
    // also flushes the pipeline's bus, so queued messages of the old source do not answer the new
    // load.
    gst_element_set_state(playbin_, GST_STATE_NULL);
    g_object_set(playbin_, "uri", uri.c_str(), nullptr);
    // A recording from the network is downloaded as it plays, so that the demuxer reads it
    // like a file: streamed, an Ogg reports a length guessed from its first pages (a second
    // for ten) and never corrects it.
    guint flags = 0;
    // The current flags are read first so that one bit changes and the others keep their values.
    g_object_get(playbin_, "flags", &flags, nullptr);
    constexpr guint kDownload = 0x80;  // GST_PLAY_FLAG_DOWNLOAD
    const bool network = uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0;
    // The bit is cleared as well as set, because the same playbin may play a file after a network
    // source.
    g_object_set(playbin_, "flags", network ? (flags | kDownload) : (flags & ~kDownload), nullptr);
    hasSource_ = true;
    // Forgotten so that the new source's values are reported even when they equal the old ones.
    durationMs_.reset();
    lastPositionMs_.reset();
    loading_ = true;
    emitState("loading");
    // Stored before the state change below, whose outcome arrives through the bus and looks for
    // the responder here.
    pendingLoad_.emplace(std::move(responder));
    if (gst_element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
      // The bus carries the reason; the error handler answers the pending load.
      return;
    }
  }

  // Success means that the start was accepted; the "playing" event follows once the playbin gets
  // there. After a stop or the end the playbin is in READY, so playback begins at 0.
  void play(PluginCallResponder responder) {
    if (!hasSource_) return responder.error("no_source", "no source was set");
    if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      return responder.error("playback_error", "the player could not start");
    }
    responder.success();
  }

  void pause(PluginCallResponder responder) {
    if (!hasSource_) return responder.error("no_source", "no source was set");
    GstState current = GST_STATE_NULL;
    // The zero timeout asks for the current state without waiting for a change in progress.
    gst_element_get_state(playbin_, &current, nullptr, 0);
    // The target is checked too: right after play the current state may still be PAUSED while
    // PLAYING is on its way, and that start must be held back as well. A stopped player is left as
    // it is.
    if (current == GST_STATE_PLAYING || GST_STATE_TARGET(playbin_) == GST_STATE_PLAYING) {
      gst_element_set_state(playbin_, GST_STATE_PAUSED);
    }
    responder.success();
  }

  void stop(PluginCallResponder responder) {
    if (!hasSource_) return responder.success();
    stopPolling();
    // READY drops the position but keeps the source, so play works again without a new setSource.
    // The "stopped" event is sent from here because the message handler reports no state for this
    // change.
    gst_element_set_state(playbin_, GST_STATE_READY);
    pendingSeekMs_.reset();
    emitPosition(0);
    emitState("stopped");
    responder.success();
  }

  // Seeks at once when the source is prerolled. Otherwise the target is remembered, and the caller
  // gets success before the seek has happened; a second early seek replaces the first.
  void seek(std::int64_t ms, PluginCallResponder responder) {
    if (!hasSource_) return responder.error("no_source", "no source was set");
    GstState current = GST_STATE_NULL;
    gst_element_get_state(playbin_, &current, nullptr, 0);
    if (current < GST_STATE_PAUSED || loading_) {
      // Not prerolled yet: seek once it is.
      pendingSeekMs_ = ms;
      // After a stop nothing is moving towards PAUSED, so preroll is started here. For example,
      // stop and then seek to 5000 goes to PAUSED, and the ASYNC_DONE message then seeks to 5000.
      if (current < GST_STATE_PAUSED && GST_STATE_TARGET(playbin_) < GST_STATE_PAUSED) {
        gst_element_set_state(playbin_, GST_STATE_PAUSED);
      }
      return responder.success();
    }
    doSeek(ms);
    responder.success();
  }

  // Values outside the range are clamped: 1.5 is set as 1.0 and -1 as 0.0.
  void setVolume(double volume) { g_object_set(playbin_, "volume", std::clamp(volume, 0.0, 1.0), nullptr); }

  // Empty without a source, or when the pipeline cannot answer yet.
  std::optional<std::int64_t> position() const {
    gint64 pos = 0;
    if (hasSource_ && gst_element_query_position(playbin_, GST_FORMAT_TIME, &pos)) return toMs(pos);
    return std::nullopt;
  }

 private:
  // Negative targets count as 0. The flush makes the jump take effect without playing out queued
  // data, and the accurate flag asks for the exact time instead of a nearby keyframe.
  void doSeek(std::int64_t ms) {
    gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            std::max<std::int64_t>(0, ms) * GST_MSECOND);
    // Reports the requested position at once, without waiting for the seek to finish.
    emitPosition(std::max<std::int64_t>(0, ms));
  }

  void emit(const Json& event) const { sink_.success(event); }
  void emitState(const char* state) { emit(Json{{"event", "state"}, {"state", state}}); }
  void emitPosition(std::int64_t ms) {
    // Remembered so that the next poll stays silent if the position has not moved.
    lastPositionMs_ = ms;
    emit(Json{{"event", "position"}, {"positionMs", ms}});
  }

  void updateDuration() {
    gint64 d = 0;
    // An unknown length is no error: the previous value stays and a later message or poll asks
    // again.
    if (!gst_element_query_duration(playbin_, GST_FORMAT_TIME, &d) || d < 0) return;
    auto ms = toMs(d);
    if (durationMs_ == ms) return;
    durationMs_ = ms;
    emit(Json{{"event", "duration"}, {"durationMs", ms}});
  }

  void startPolling() {
    // Keeps a single timer when PLAYING is reported more than once.
    if (poll_) return;
    poll_ = g_timeout_add(
        kPositionPollMs,
        [](gpointer data) -> gboolean {
          static_cast<Player*>(data)->pollPosition();
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  void stopPolling() {
    if (poll_) g_source_remove(poll_);
    // Zero means that no timer runs; removing the same id twice would be an error in GLib.
    poll_ = 0;
  }
  void pollPosition() {
    // Not every demuxer announces a length it learns while playing: ask (sent on a change only).
    updateDuration();
    // An empty lastPositionMs_ differs from every position, so the first poll of a new source is
    // sent.
    if (auto p = position(); p && p != lastPositionMs_) emitPosition(*p);
  }

  static gboolean onBusMessage(GstBus*, GstMessage* msg, gpointer data) {
    static_cast<Player*>(data)->handleMessage(msg);
    return G_SOURCE_CONTINUE;
  }

  void handleMessage(GstMessage* msg) {
    switch (GST_MESSAGE_TYPE(msg)) {
      case GST_MESSAGE_ASYNC_DONE:
        // Comes before the reply below so that it can carry the length: 2,500,000,000 ns is
        // answered as 2500, an unknown length as null.
        updateDuration();
        // ASYNC_DONE also follows a flushing seek; loading_ tells the end of a load from that.
        if (loading_) {
          loading_ = false;
          emitState("ready");
          if (pendingLoad_) {
            pendingLoad_->success(Json{{"durationMs", durationMs_ ? Json(*durationMs_) : Json(nullptr)}});
            pendingLoad_.reset();
          }
        }
        if (pendingSeekMs_) {
          auto ms = *pendingSeekMs_;
          // Cleared before seeking, because the seek brings another ASYNC_DONE, which would
          // otherwise repeat it without end.
          pendingSeekMs_.reset();
          doSeek(ms);
        }
        break;
      case GST_MESSAGE_DURATION_CHANGED: updateDuration(); break;
      case GST_MESSAGE_STATE_CHANGED: {
        // The elements inside the playbin report their changes on the same bus; counting them
        // would repeat the events.
        if (GST_MESSAGE_SRC(msg) != GST_OBJECT(playbin_)) break;
        GstState oldState, newState;
        gst_message_parse_state_changed(msg, &oldState, &newState, nullptr);
        if (newState == GST_STATE_PLAYING) {
          emitState("playing");
          startPolling();
        } else if (oldState == GST_STATE_PLAYING && newState == GST_STATE_PAUSED &&
                   GST_STATE_TARGET(playbin_) == GST_STATE_PAUSED) {
          // Only a pause asked for: stop and the end pass through PAUSED on their way down.
          stopPolling();
          if (auto p = position()) emitPosition(*p);
          emitState("paused");
        }
        break;
      }
      case GST_MESSAGE_EOS: {
        stopPolling();
        updateDuration();
        // The last poll may be up to 200 ms behind the end, so the full length is sent as the
        // final position.
        if (durationMs_) emitPosition(*durationMs_);
        emit(Json{{"event", "completed"}});
        emitState("completed");
        // Back to the start: the next "play" plays it again.
        gst_element_set_state(playbin_, GST_STATE_READY);
        break;
      }
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(msg, &error, &debug);
        // The texts are copied because the error and the debug string are freed before they are
        // used.
        std::string message = error ? error->message : "playback failed";
        std::string details = debug ? debug : "";
        g_clear_error(&error);
        g_free(debug);
        stopPolling();
        gst_element_set_state(playbin_, GST_STATE_NULL);
        loading_ = false;
        // The source counts as gone: play, pause and seek answer "no_source" until setSource is
        // called again.
        hasSource_ = false;
        sink_.error("playback_error", message, Json{{"debug", details}});
        // A failure during loading is reported twice, as a channel error and as the answer to
        // setSource.
        if (pendingLoad_) {
          pendingLoad_->error("load_failed", message, Json{{"debug", details}});
          pendingLoad_.reset();
        }
        emitState("stopped");
        break;
      }
      default: break;
    }
  }

  PluginBus* messenger_;
  std::string id_;
  GstElement* playbin_ = nullptr;
  guint busWatch_ = 0;
  guint poll_ = 0;
  PluginEventSink sink_;
  // Holds a value from setSource until the load ends; replacing the source or disposing of the
  // player answers it with an error.
  std::optional<PluginCallResponder> pendingLoad_;
  std::optional<std::int64_t> pendingSeekMs_;
  std::optional<std::int64_t> durationMs_;
  std::optional<std::int64_t> lastPositionMs_;
  bool hasSource_ = false;
  bool loading_ = false;
};

// Rejects anything that would leave the data directory.
std::optional<std::string> assetUri(const std::string& asset) {
  if (asset.empty() || g_path_is_absolute(asset.c_str())) return std::nullopt;
  g_auto(GStrv) parts = g_strsplit(asset.c_str(), "/", -1);
  // Compares whole path parts: "a/../b" is refused, while "a..b/c.mp3" is allowed.
  for (gchar** p = parts; *p; ++p) {
    if (g_strcmp0(*p, "..") == 0) return std::nullopt;
  }
  g_autofree gchar* path = g_build_filename(sorvani::engine::dataDirectory().c_str(), asset.c_str(), nullptr);
  // Escapes characters that a URI cannot hold, such as a space, which becomes %20.
  g_autofree gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
  if (!uri) return std::nullopt;
  return std::string(uri);
}

// Owns the players by id and checks arguments before any player sees them.
class Plugin {
 public:
  explicit Plugin(PluginBus* messenger) : messenger_(messenger) {
    messenger_->setPluginCallHandler(
        kChannel, [this](const PluginCall& call, PluginCallResponder r) { handle(call, std::move(r)); });
  }
  ~Plugin() {
    // Calls are cut off before the players go; their destructors still need the messenger.
    messenger_->setPluginCallHandler(kChannel, nullptr);
    players_.clear();
  }

 private:
  // GStreamer scans its plugin registry when it starts (a few hundred ms when the cache is
  // cold): it starts with the first call that needs it, never on the way to the first frame.
  bool gstreamerReady() {
    // The result of the first attempt is final: after a failure every later call is refused
    // without another try.
    if (tried_) return available_;
    tried_ = true;
    GError* error = nullptr;
    available_ = gst_init_check(nullptr, nullptr, &error);
    if (!available_) {
      g_warning("audio playback unavailable: %s", error ? error->message : "GStreamer failed to start");
      g_clear_error(&error);
    }
    return available_;
  }

  void handle(const PluginCall& call, PluginCallResponder r) {
    if (!gstreamerReady()) return r.error("unavailable", "audio playback is not available");
    const Json& args = call.arguments;
    if (!args.is_object() || !args.contains("playerId") || !args["playerId"].is_string() ||
        args["playerId"].get<std::string>().empty()) {
      return r.error("invalid_argument", "playerId must be a non-empty string");
    }
    std::string id = args["playerId"];
    if (call.method == "create") {
      // Creating an id that exists keeps its player, along with its source and state.
      if (!players_.count(id)) {
        auto player = std::make_unique<Player>(messenger_, id);
        if (!player->valid()) return r.error("unavailable", "the GStreamer playbin element is missing");
        players_[id] = std::move(player);
      }
      return r.success();
    }
    auto it = players_.find(id);
    if (it == players_.end()) return r.error("unknown_player", "no player " + id);
    Player& p = *it->second;

    if (call.method == "setSource") {
      // The first of url, path and asset that is a string decides. An invalid url is refused even
      // if a usable path came with it.
      std::optional<std::string> uri;
      if (args.contains("url") && args["url"].is_string()) {
        std::string url = args["url"];
        if (gst_uri_is_valid(url.c_str())) uri = url;
      } else if (args.contains("path") && args["path"].is_string()) {
        std::string path = args["path"];
        if (g_path_is_absolute(path.c_str())) {
          g_autofree gchar* u = g_filename_to_uri(path.c_str(), nullptr, nullptr);
          if (u) uri = u;
        }
      } else if (args.contains("asset") && args["asset"].is_string()) {
        uri = assetUri(args["asset"]);
      }
      if (!uri) return r.error("invalid_argument", "expected a valid url, an absolute path or an asset path");
      return p.setSource(*uri, std::move(r));
    }
    if (call.method == "play") return p.play(std::move(r));
    if (call.method == "pause") return p.pause(std::move(r));
    if (call.method == "stop") return p.stop(std::move(r));
    if (call.method == "seek") {
      if (!args.contains("positionMs") || !args["positionMs"].is_number()) {
        return r.error("invalid_argument", "positionMs must be a number");
      }
      return p.seek(args["positionMs"].get<std::int64_t>(), std::move(r));
    }
    if (call.method == "setVolume") {
      if (!args.contains("volume") || !args["volume"].is_number()) {
        return r.error("invalid_argument", "volume must be a number");
      }
      p.setVolume(args["volume"].get<double>());
      return r.success();
    }
    if (call.method == "getPosition") {
      auto pos = p.position();
      return r.success(pos ? Json(*pos) : Json(nullptr));
    }
    if (call.method == "dispose") {
      // Destroys the player that p refers to, so neither p nor it may be used after this.
      players_.erase(it);
      return r.success();
    }
    r.notImplemented();
  }

  PluginBus* messenger_;
  bool tried_ = false;
  bool available_ = false;
  std::map<std::string, std::unique_ptr<Player>> players_;
};

}  // namespace

void audio_player_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar) {
  auto* plugin = new Plugin(sorvani_plugin_registrar_get_messenger(registrar));
  sorvani_plugin_registrar_set_plugin_data(registrar, plugin, [](gpointer p) { delete static_cast<Plugin*>(p); });
}
