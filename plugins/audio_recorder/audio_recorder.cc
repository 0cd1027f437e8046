/*
 * Records the default audio input to a file through a GStreamer pipeline, one recording at a time,
 * controlled by method calls. A start builds the pipeline and runs it at once. Stop and cancel
 * send an end-of-stream event through it and keep the caller waiting until the bus reports the end
 * or a timer runs out. Both ways lead to the same finishing step, which closes the pipeline,
 * deletes the file on cancel and answers. State changes and errors also go out as events.
 */
#include "sorvani/plugins/audio_recorder.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gst/gst.h>

#include <optional>
#include <string>
#include <vector>

#include "sorvani/engine/plugin_bus.h"

namespace {

using sorvani::engine::Json;
using sorvani::engine::PluginBus;
using sorvani::engine::PluginCall;
using sorvani::engine::PluginCallResponder;
using sorvani::engine::PluginEventSink;

constexpr char kChannel[] = "sorvani/audio_recorder";
constexpr char kEvents[] = "sorvani/audio_recorder/events";
constexpr guint kStopTimeoutMs = 3000;

// A non-null pipeline_ is what marks a recording as running, including while it is paused or
// stopping.
class Plugin {
 public:
  explicit Plugin(PluginBus* messenger) : messenger_(messenger) {
    messenger_->setPluginCallHandler(
        kChannel, [this](const PluginCall& call, PluginCallResponder r) { handle(call, std::move(r)); });
    sorvani::engine::PluginEventHandler handler;
    handler.onListen = [this](const Json&, PluginEventSink sink) { sink_ = std::move(sink); };
    handler.onCancel = [this](const Json&) { sink_ = PluginEventSink(); };
    messenger_->setPluginEventHandler(kEvents, std::move(handler));
  }

  ~Plugin() {
    // Ends a running recording without waiting for the end of stream, and answers a stop that is
    // still waiting.
    teardown(false);
    messenger_->setPluginCallHandler(kChannel, nullptr);
    messenger_->setPluginEventHandler(kEvents, {});
  }

 private:
  // Started by the first call that needs it, off the start path (see the audio player).
  bool gstreamerReady() {
    if (tried_) return available_;
    tried_ = true;
    GError* error = nullptr;
    available_ = gst_init_check(nullptr, nullptr, &error);
    g_clear_error(&error);
    return available_;
  }

  void handle(const PluginCall& call, PluginCallResponder r) {
    if (!gstreamerReady()) return r.error("unavailable", "audio recording is not available");
    const Json& args = call.arguments;
    if (call.method == "hasPermission") {
      // Answers whether GStreamer has the autoaudiosrc element; no pipeline is built. The lookup
      // returns a reference, released after the answer.
      GstElementFactory* f = gst_element_factory_find("autoaudiosrc");
      r.success(f != nullptr);
      if (f) gst_object_unref(f);
      return;
    }
    if (call.method == "isRecording") return r.success(pipeline_ != nullptr);
    if (call.method == "start") {
      if (pipeline_) return r.error("busy", "a recording is already running");
      if (!args.is_object() || !args.contains("path") || !args["path"].is_string()) {
        return r.error("invalid_argument", "path must be a string");
      }
      std::string path = args["path"];
      std::string encoder = args.value("encoder", std::string("wav"));
      if (!g_path_is_absolute(path.c_str())) return r.error("invalid_argument", "path must be absolute");
      std::string error;
      // The word "encoder" in error is a marker for an unknown encoder and becomes
      // "invalid_argument"; other texts are passed on as the message of a "record_error".
      if (!start(path, encoder, error))
        return r.error(error == "encoder" ? "invalid_argument" : "record_error",
                       error == "encoder" ? "unknown encoder " + encoder : error);
      return r.success();
    }
    if (call.method == "pause" || call.method == "resume") {
      if (!pipeline_) return r.error("record_error", "nothing is recording");
      bool pause = call.method == "pause";
      gst_element_set_state(pipeline_, pause ? GST_STATE_PAUSED : GST_STATE_PLAYING);
      emitState(pause ? "paused" : "recording");
      return r.success();
    }
    if (call.method == "stop" || call.method == "cancel") {
      // Stopping when nothing records is no error; null says that there is no file.
      if (!pipeline_) return r.success(nullptr);
      if (stopping_) return r.error("busy", "the recording is already stopping");
      cancel_ = call.method == "cancel";
      // Kept for finishStop or the error handler, whichever comes first.
      stopResponder_.emplace(std::move(r));
      stopping_ = true;
      // Let the encoder and muxer finish the file: EOS through the pipeline, then close.
      gst_element_set_state(pipeline_, GST_STATE_PLAYING);
      // The pipeline was set to PLAYING first because a paused one would hold the event back and
      // never finish the file.
      gst_element_send_event(pipeline_, gst_event_new_eos());
      // If the end does not reach the bus within 3000 ms, the timer finishes the stop so that the
      // caller still gets an answer.
      stopTimer_ = g_timeout_add(
          kStopTimeoutMs,
          [](gpointer data) -> gboolean {
            auto* self = static_cast<Plugin*>(data);
            // Cleared first so that teardown does not remove the source that is running; the
            // return value ends it.
            self->stopTimer_ = 0;
            self->finishStop();
            return G_SOURCE_REMOVE;
          },
          this);
      return;
    }
    r.notImplemented();
  }

  // Builds and starts the pipeline. The members are set after everything has succeeded, so a
  // failed start leaves the plugin idle.
  bool start(const std::string& path, const std::string& encoder, std::string& error) {
    std::vector<const char*> chain;
    if (encoder == "wav") {
      chain = {"wavenc"};
    } else if (encoder == "opus") {
      chain = {"opusenc", "oggmux"};
    } else if (encoder == "flac") {
      chain = {"flacenc"};
    } else {
      error = "encoder";
      return false;
    }
    GstElement* pipeline = gst_pipeline_new("recorder");
    // The order is the order of linking. For "opus" it becomes autoaudiosrc, audioconvert,
    // audioresample, opusenc, oggmux, filesink.
    std::vector<const char*> names = {"autoaudiosrc", "audioconvert", "audioresample"};
    names.insert(names.end(), chain.begin(), chain.end());
    names.push_back("filesink");
    GstElement* prev = nullptr;
    GstElement* sink = nullptr;
    for (const char* name : names) {
      GstElement* e = gst_element_factory_make(name, nullptr);
      if (!e) {
        error = std::string("the GStreamer element ") + name + " is missing";
        gst_object_unref(pipeline);
        return false;
      }
      // The pipeline owns the element from here, so releasing the pipeline on a later failure
      // frees the elements added so far.
      gst_bin_add(GST_BIN(pipeline), e);
      if (prev && !gst_element_link(prev, e)) {
        error = std::string("cannot link ") + name;
        gst_object_unref(pipeline);
        return false;
      }
      prev = e;
      sink = e;
    }
    // The loop leaves sink at the last element, the filesink.
    g_object_set(sink, "location", path.c_str(), nullptr);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      // The failed start may have left some elements running, so they go back to NULL before the
      // release.
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
      error = "the audio input could not be started";
      return false;
    }
    pipeline_ = pipeline;
    path_ = path;
    GstBus* bus = gst_element_get_bus(pipeline_);
    // Messages posted since the start wait on the bus until this watch reads them on the main
    // loop.
    busWatch_ = gst_bus_add_watch(bus, &Plugin::onBusMessage, this);
    gst_object_unref(bus);
    emitState("recording");
    return true;
  }

  static gboolean onBusMessage(GstBus*, GstMessage* msg, gpointer data) {
    auto* self = static_cast<Plugin*>(data);
    switch (GST_MESSAGE_TYPE(msg)) {
      case GST_MESSAGE_EOS: self->finishStop(); break;
      case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(msg, &error, &debug);
        std::string message = error ? error->message : "recording failed";
        self->sink_.error("record_error", message, Json{{"debug", debug ? debug : ""}});
        g_clear_error(&error);
        g_free(debug);
        // Answered and cleared before teardown, which would otherwise answer with its own
        // "disposed" message.
        if (self->stopResponder_) {
          self->stopResponder_->error("record_error", message);
          self->stopResponder_.reset();
        }
        self->teardown(true);
        return G_SOURCE_CONTINUE;  // teardown already removed the watch
      }
      default: break;
    }
    return G_SOURCE_CONTINUE;
  }

  void finishStop() {
    // The end of stream and the timer may both lead here; the second finds no pipeline and does
    // nothing.
    if (!pipeline_) return;
    // Path, cancel flag and responder are taken out first because teardown resets the flag and
    // answers any responder it still finds.
    std::string path = path_;
    bool cancel = cancel_;
    auto responder = std::move(stopResponder_);
    // Moving out of an optional leaves it holding a value, so it has to be emptied explicitly.
    stopResponder_.reset();
    teardown(true);
    // Comes after teardown, when the pipeline has closed the file.
    if (cancel) g_remove(path.c_str());
    if (responder) responder->success(cancel ? Json(nullptr) : Json(path));
  }

  // Returns the plugin to idle, whatever was running. Pass true from the bus watch or the stop
  // timer, false from the destructor.
  void teardown(bool fromLoop) {
    if (stopTimer_) g_source_remove(stopTimer_);
    stopTimer_ = 0;
    if (busWatch_ && !fromLoop) g_source_remove(busWatch_);
    // The bus is reached through the pipeline, so the watch has to go before the pipeline is
    // released below.
    if (busWatch_ && fromLoop) {
      GstBus* bus = gst_element_get_bus(pipeline_);
      gst_bus_remove_watch(bus);
      gst_object_unref(bus);
    }
    busWatch_ = 0;
    if (pipeline_) {
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
      pipeline_ = nullptr;
      emitState("stopped");
    }
    stopping_ = false;
    cancel_ = false;
    // Reached with a responder when the plugin is destroyed during a stop; the other callers have
    // taken it out already.
    if (stopResponder_) {
      stopResponder_->error("record_error", "the recorder was disposed");
      stopResponder_.reset();
    }
  }

  void emitState(const char* state) { sink_.success(Json{{"event", "state"}, {"state", state}}); }

  PluginBus* messenger_;
  bool tried_ = false;
  bool available_ = false;
  GstElement* pipeline_ = nullptr;
  guint busWatch_ = 0;
  guint stopTimer_ = 0;
  bool stopping_ = false;
  bool cancel_ = false;
  std::string path_;
  std::optional<PluginCallResponder> stopResponder_;
  PluginEventSink sink_;
};

}  // namespace

void audio_recorder_plugin_register_with_registrar(SorvaniPluginRegistrar* registrar) {
  // The registrar gets the plugin together with the function that deletes it.
  auto* plugin = new Plugin(sorvani_plugin_registrar_get_messenger(registrar));
  sorvani_plugin_registrar_set_plugin_data(registrar, plugin, [](gpointer p) { delete static_cast<Plugin*>(p); });
}
