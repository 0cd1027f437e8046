#include "media_plugins.h"

#include <dlfcn.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sorvani/engine/plugin_bus.h"
#include "sorvani/engine/plugin_registrar.h"

namespace {

using sorvani::engine::ChannelEvent;
using sorvani::engine::Json;
using sorvani::engine::PluginBus;
using sorvani::engine::PluginCall;
using sorvani::engine::PluginCallOutcome;
using sorvani::engine::PluginCallResponder;
using sorvani::engine::PluginEventHandler;
using sorvani::engine::PluginEventSink;

// String literals live as long as the program, so the handlers can capture these bare pointers.
constexpr const char* kCallChannels[] = {"sorvani/audio_player", "sorvani/audio_recorder", "sorvani/webrtc"};
// The recorder's one event channel exists before any call; the others open with a call.
constexpr const char* kEventChannels[] = {"sorvani/audio_recorder/events"};
constexpr char kModuleName[] = "libsorvani_media.so";
constexpr char kModuleEntry[] = "sorvani_media_plugins_register";

using RegisterFunc = void (*)(SorvaniPluginRegistry*);

// Finds the folder of the library that holds a known engine function, with its trailing slash:
// "/opt/x/lib/libengine.so" gives "/opt/x/lib/". When the lookup fails the result is empty, and
// dlopen then gets a bare file name and uses its own search paths.
std::string moduleDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&sorvani_plugin_registrar_get_messenger), &info) && info.dli_fname) {
    std::string path = info.dli_fname;
    auto slash = path.rfind('/');
    if (slash != std::string::npos) return path.substr(0, slash + 1);
  }
  return {};
}

struct Loader {
  SorvaniPluginRegistry* registry = nullptr;
  PluginBus* bus = nullptr;
  struct Call {
    std::string channel;
    PluginCall call;
    std::shared_ptr<PluginCallResponder> responder;
  };
  struct Listen {
    std::string channel;
    Json arguments;
    PluginEventSink sink;
    // Set by onCancel while the listen still waits in the queue; handOver then skips it.
    bool cancelled = false;
  };
  std::vector<Call> calls;
  std::vector<Listen> listens;
  // Id of the pending idle source, 0 when none is pending. It keeps several queued calls down to
  // one callback.
  guint idle = 0;
  // Leaves NotLoaded once and never returns to it. After Failed, later calls still pass through
  // the queue and get the stored failure without another load attempt.
  enum class State { NotLoaded, Loaded, Failed } state = State::NotLoaded;
  std::string failure;

  ~Loader() {
    // The idle source holds a bare pointer to this object, so it must not outlive it.
    if (idle) g_source_remove(idle);
  }

  void schedule() {
    // Later, not inside the stand-in: registering the plugins replaces the handler that runs.
    if (!idle) idle = g_idle_add(&Loader::run, this);
  }

  static gboolean run(gpointer data) {
    auto* self = static_cast<Loader*>(data);
    // Cleared before the work starts: the source ends with this run, and a call queued meanwhile
    // must be able to schedule a new one.
    self->idle = 0;
    self->load();
    self->handOver();
    return G_SOURCE_REMOVE;
  }

  void load() {
    if (state != State::NotLoaded) return;
    std::string path = moduleDirectory() + kModuleName;
    // Never closed: the plugins it registers live as long as the view.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<RegisterFunc>(dlsym(handle, kModuleEntry)) : nullptr;
    if (!entry) {
      // dlerror covers both a failed dlopen and a failed dlsym. Its text is copied into failure
      // because later dl calls may overwrite it.
      const char* why = dlerror();
      failure = why ? why : "the media module has no entry point";
      g_warning("Media plugins unavailable: %s", failure.c_str());
      state = State::Failed;
      return;
    }
    entry(registry);
    state = State::Loaded;
  }

  void handOver() {
    // The queue is emptied before the replay, so entries added during the loop go to a fresh
    // vector and don't disturb the iteration. Calls are replayed before listens, whatever order
    // they arrived in.
    auto pendingCalls = std::move(calls);
    calls.clear();
    for (auto& c : pendingCalls) {
      if (state != State::Loaded) {
        c.responder->error("unavailable", "media playback and calls are not available: " + failure);
        continue;
      }
      // The lambda shares ownership of the responder, which keeps it alive until the answer
      // arrives, long after this loop has ended.
      bus->invokeMethod(c.channel, c.call.method, c.call.arguments, [r = c.responder](PluginCallOutcome o) {
        switch (o.kind) {
          case PluginCallOutcome::Kind::Success: r->success(o.result); break;
          case PluginCallOutcome::Kind::Error: r->error(o.code, o.message, o.details); break;
          case PluginCallOutcome::Kind::NotImplemented: r->notImplemented(); break;
        }
      });
    }
    auto pendingListens = std::move(listens);
    listens.clear();
    for (auto& l : pendingListens) {
      if (l.cancelled) continue;
      if (state != State::Loaded) {
        l.sink.error("unavailable", "media recording is not available: " + failure);
        continue;
      }
      // The app's cancel goes to the real plugin from now on; this listen then hears nothing.
      bus->listen(l.channel, l.arguments, [sink = l.sink](const ChannelEvent& e) {
        switch (e.kind) {
          case ChannelEvent::Kind::Event: sink.success(e.value); break;
          case ChannelEvent::Kind::Error: sink.error(e.code, e.message, e.details); break;
          case ChannelEvent::Kind::End: sink.endOfStream(); break;
        }
      });
    }
  }
};

}  // namespace

void sorvani_register_media_plugins_on_first_use(SorvaniPluginRegistry* registry) {
  g_autoptr(SorvaniPluginRegistrar) registrar =
      sorvani_plugin_registry_get_registrar_for_plugin(registry, "MediaPluginLoader");
  auto loader = std::make_shared<Loader>();
  loader->registry = registry;
  loader->bus = sorvani_plugin_registrar_get_messenger(registrar);
  // The registrar owns the loader; the stand-ins check that it is still there.
  sorvani_plugin_registrar_set_plugin_data(registrar, new std::shared_ptr<Loader>(loader),
                                           [](gpointer p) { delete static_cast<std::shared_ptr<Loader>*>(p); });
  // A strong pointer here would let the bus's handlers keep the loader alive after the registrar
  // has released it.
  std::weak_ptr<Loader> weak = loader;
  for (const char* channel : kCallChannels) {
    loader->bus->setPluginCallHandler(channel, [weak, channel](const PluginCall& call, PluginCallResponder r) {
      auto self = weak.lock();
      if (!self) return;
      self->calls.push_back({channel, call, std::make_shared<PluginCallResponder>(std::move(r))});
      self->schedule();
    });
  }
  for (const char* channel : kEventChannels) {
    PluginEventHandler handler;
    handler.onListen = [weak, channel](const Json& arguments, PluginEventSink sink) {
      auto self = weak.lock();
      if (!self) return;
      self->listens.push_back({channel, arguments, sink});
      self->schedule();
    };
    handler.onCancel = [weak, channel](const Json&) {
      auto self = weak.lock();
      if (!self) return;
      // Only listens queued so far are marked: listen, cancel, listen leaves the second one to be
      // handed over.
      for (auto& l : self->listens)
        if (l.channel == channel) l.cancelled = true;
    };
    loader->bus->setPluginEventHandler(channel, std::move(handler));
  }
}
