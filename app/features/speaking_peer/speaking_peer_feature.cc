/*
 * Connects the speaking feature to the rest of the app: a provider that builds its services and a
 * function that registers its pages and its share of the session wipe. The provider gathers
 * storage, preferences, base URL and HTTP client into one config, then ties the services to the
 * session events. The page builders run later, when a page is asked for, and hand each page the
 * container from which it can reach what it needs.
 */
#include "app/features/speaking_peer/speaking_peer_feature.h"

#include "app/features/speaking_peer/data/session_record_wipes.h"
#include "app/storage/session/session_wipe.h"
#include "app/network/config/environment.h"
#include "app/network/api_client.h"
#include "app/ui/router/page_registry.h"
#include "app/storage/session/session_events.h"
#include "app/storage/process_stores.h"
#include "app/storage/vx_secure_storage.h"
#include "app/features/speaking_peer/presentation/call_page.h"
#include "app/features/speaking_peer/presentation/host_page.h"
#include "app/features/speaking_peer/presentation/hub_page.h"
#include "app/features/speaking_peer/presentation/join_page.h"
#include "app/features/speaking_peer/presentation/lobby_page.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

const container::Provider<std::shared_ptr<peer::SpeakingPeerServices>> speakingPeerServicesProvider(
    [](container::Ref& ref) {
      peer::SpeakingPeerServicesConfig c;
      c.secure = ref.read(secureStorageProvider);
      // Null: the process's store (a test may have swapped it in before the services are built).
      c.prefs = ref.read(preferenceStoreProvider);
      if (!c.prefs) c.prefs = &prefs::PreferenceStore::instance();
      c.apiBaseUrl = Environment::apiBaseUrl();
      c.http = ref.read(apiClientProvider);
      // Read at each call: a sign-in after the services were built is seen.
      auto* secure = c.secure;
      // Captures the storage pointer rather than the local config, which is gone when the token is
      // asked for. The storage must therefore outlive the services.
      c.token = [secure]() -> async::Task<std::optional<std::string>> { co_return co_await secure->getAuthToken(); };
      auto services = std::make_shared<peer::SpeakingPeerServices>(c);
      // Bound before the services are returned, so no reader of the provider gets them without
      // their link to the session events.
      services->bindSession(*ref.read(sessionEventsProvider));
      return services;
    },
    container::Options{"speakingPeerServicesProvider"});

void registerSpeakingPeerFeature(container::Container& container) {
  addSessionWipeShare(container, peerRoomSessionWipeShare());
  auto& registry = PageRegistry::instance();
  // The builders keep this pointer in the process-wide registry, so the container must stay alive
  // for as long as pages can be opened.
  container::Container* cp = &container;
  registry.add(
      "speakingPeer",
      {[cp](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<peer::SpeakingPeerHubPage>(*cp); }, {}, {}});
  registry.add(
      "speakingPeerLobby",
      {[cp](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<peer::SpeakingPeerLobbyPage>(*cp); }, {}, {}});
  registry.add(
      "speakingPeerHost",
      {[cp](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<peer::SpeakingPeerHostPage>(*cp); }, {}, {}});
  // The room id is optional here, so the join page has to cope with opening without one.
  registry.add("speakingPeerJoin", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                      return Gtk::make_managed<peer::SpeakingPeerJoinPage>(*cp, a.optional("roomId"));
                                    },
                                    {},
                                    {}});
  registry.add("speakingPeerCall", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                      // The role comes from the room's own flow; an outside link never reaches here.
                                      peer::SpeakingPeerCallRoute r;
                                      r.sessionId = a.optional("sessionId");
                                      // This page's argument is named "room", while the join page
                                      // reads "roomId"; a caller using the wrong name leaves the
                                      // field without the id.
                                      r.roomId = a.optional("room");
                                      r.partnerNameKey = a.optional("partnerNameKey");
                                      r.partnerName = a.optional("partnerName");
                                      // Host must be asked for explicitly: when the flag reads
                                      // false, the page takes the guest side of the signaling.
                                      r.role = a.flag("hostRole") ? peer::SpeakingPeerSignalingRole::host
                                                                  : peer::SpeakingPeerSignalingRole::guest;
                                      r.fromLobby = a.flag("fromLobby");
                                      return Gtk::make_managed<peer::SpeakingPeerCallPage>(*cp, std::move(r));
                                    },
                                    {},
                                    {}});
}

}  // namespace sorvani::app
