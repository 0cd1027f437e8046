#pragma once
// The other learner of a peer room: signed in over HTTP, with its own plugin bus and room
// services (the WebRTC plugin with test sources when SORVANI_WEBRTC_TEST_SOURCES is set). It
// runs on the main loop of the process that holds it.

#include <filesystem>
#include <memory>
#include <string>

#include "app/network/api_client.h"
#include "app/storage/vx_secure_storage.h"
#include "app/features/speaking_peer/services/peer_services.h"
#include "network/memory_token_store.h"
#include "sorvani/engine/engine.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::testing {

struct HeadlessPeer {
  std::shared_ptr<engine::PluginBus> bus = std::make_shared<engine::PluginBus>();
  SorvaniPluginRegistrar* reg = nullptr;
  SorvaniPluginRegistrar* secureReg = nullptr;
  std::unique_ptr<app::VXSecureStorage> secure;
  std::shared_ptr<MemoryTokenStore> tokens = std::make_shared<MemoryTokenStore>();
  std::unique_ptr<app::ApiClient> api;
  std::unique_ptr<prefs::PreferenceStore> prefs;
  std::unique_ptr<app::peer::SpeakingPeerServices> s;
  std::filesystem::path dir;

  HeadlessPeer(const std::string& baseUrl, const std::string& email, const std::string& password);
  ~HeadlessPeer();
  HeadlessPeer(const HeadlessPeer&) = delete;
  HeadlessPeer& operator=(const HeadlessPeer&) = delete;
  long long framesIn();
};

}  // namespace sorvani::testing
