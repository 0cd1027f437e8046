/*
 * Turns app events into named parameter lists and passes them to an adapter if collection is on
 * and consent is stored as true. Events go through logEvent, which asks allowed(), trims the
 * values in sanitize and only then calls the adapter; the hosted adapter reduces what is left to
 * strings and numbers for its client. Consent, attribution and the first-open flag sit in the one
 * app preference store, so separate storage objects see the same values.
 */
#include "app/foundation/analytics/analytics_service.h"

#include "app/models/logging/log.h"
#include "app/storage/process_stores.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

namespace {
constexpr std::size_t kMaxValueChars = 100;
prefs::PreferenceStore& store() { return appPreferences(); }
std::pair<std::string, nlohmann::json> kv(const char* key, nlohmann::json value) { return {key, std::move(value)}; }
}  // namespace

std::string analyticsModuleName(AnalyticsModule m) {
  switch (m) {
    case AnalyticsModule::listening: return "listening";
    case AnalyticsModule::reading: return "reading";
    case AnalyticsModule::writing: return "writing";
    case AnalyticsModule::sprachbausteine: return "sprachbausteine";
  }
  return "listening";
}
std::string analyticsSessionTypeName(AnalyticsSessionType) { return "registered"; }
std::string appPlatformName(AppPlatform) { return "Linux"; }

// Cuts valid UTF-8 after n code points, never inside one, by taking each length from the high bits
// of the lead byte: 0xC3 >> 5 is 0x6, so two bytes. With n = 1, "aé" gives "a", because count
// reaches 1 with text left over. A stray continuation byte counts as one character.
std::string truncateChars(const std::string& text, std::size_t n) {
  std::size_t count = 0, i = 0;
  while (i < text.size()) {
    if (count == n) return text.substr(0, i);
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    i = std::min(text.size(), i + len);
    ++count;
  }
  return text;
}

const AnalyticsBackendOptions& AnalyticsBackendOptions::linux() {
  // Placeholders: the desktop build is not connected to a hosted analytics project.
  static const AnalyticsBackendOptions options{"REPLACE_WITH_API_KEY", "REPLACE_WITH_APP_ID", "REPLACE_WITH_SENDER_ID",
                                               "sorvani-desktop", "sorvani-desktop.appspot.com"};
  return options;
}

// One value beginning with REPLACE is enough for false; rfind at position 0 tests only the start.
// Three of the five values in linux() begin that way, so initialize returns false for that set
// before it looks at the client.
bool AnalyticsBackendOptions::isConfigured() const {
  for (const auto* v : {&apiKey, &appId, &messagingSenderId, &projectId, &storageBucket})
    if (v->rfind("REPLACE", 0) == 0) return false;
  return true;
}

// Values sent by AnalyticsService arrive sanitized, so what still changes here is a boolean: true
// becomes the text "true". Without a client the event is dropped.
async::Task<void> HostedAnalyticsAdapter::logEvent(std::string name, AnalyticsParams params) {
  AnalyticsParams out;
  for (auto& [k, v] : params) {
    if (v.is_null()) continue;
    if (v.is_string() || v.is_number()) out.emplace_back(k, v);
    else if (v.is_boolean()) out.emplace_back(k, v.get<bool>() ? "true" : "false");
    else out.emplace_back(k, v.dump());
  }
  if (client_) co_await client_->logEvent(std::move(name), std::move(out));
}

async::Task<void> HostedAnalyticsAdapter::logScreenView(std::string screenName, std::string screenClass) {
  if (client_) co_await client_->logScreenView(std::move(screenName), std::move(screenClass));
}

async::Task<bool> AnalyticsBackendBootstrap::initialize(HostedAnalyticsClient* client,
                                                        const AnalyticsBackendOptions& options) {
  if (!options.isConfigured()) co_return false;
  if (!client) co_return false;
  if (client->hasInitializedApp()) co_return true;
  // A failure is logged and ends in false instead of an exception, which keeps the app on the
  // no-op adapter.
  try {
    co_await client->initialize(options);
    co_return true;
  } catch (const std::exception& e) {
    log::warning("analytics", std::string("back end not initialised: ") + e.what());
  } catch (...) {
    log::swallowed("analytics", "initialising the analytics back end");
  }
  co_return false;
}

async::Task<std::optional<bool>> AnalyticsConsentStorage::getConsent() const { co_return store().getBool(kKey); }
// The stored value is optional, so comparing with true makes a stored false and an undecided user
// both count as no consent.
async::Task<bool> AnalyticsConsentStorage::hasConsent() const { co_return store().getBool(kKey) == true; }
async::Task<void> AnalyticsConsentStorage::setConsent(bool value) const {
  store().setBool(kKey, value);
  co_return;
}

async::Task<std::optional<AttributionData>> AttributionStorage::read() const {
  auto& s = store();
  // This key alone decides whether a record exists: campaign values stored without it are ignored.
  if (!s.containsKey(kFirstSeenAt)) co_return std::nullopt;
  co_return AttributionData{s.getString(kUtmSource), s.getString(kUtmMedium), s.getString(kUtmCampaign),
                            s.getString(kReferrer)};
}

// Test and set: the first call gets true, later ones false. Nothing suspends between the read and
// the write, so two coroutines on one thread cannot both get true.
async::Task<bool> AttributionStorage::markFirstOpenLogged() const {
  auto& s = store();
  if (s.getBool(kFirstOpenLogged) == true) co_return false;
  s.setBool(kFirstOpenLogged, true);
  co_return true;
}

// Arrays and objects become JSON text, so [1,2] goes out as a string, and one longer than 100
// characters is cut and may no longer parse.
AnalyticsParams AnalyticsService::sanitize(const AnalyticsParams& params) {
  AnalyticsParams out;
  for (const auto& [k, v] : params) {
    if (v.is_null()) continue;
    if (v.is_string()) out.emplace_back(k, truncateChars(v.get<std::string>(), kMaxValueChars));
    else if (v.is_number() || v.is_boolean()) out.emplace_back(k, v);
    else out.emplace_back(k, truncateChars(v.dump(), kMaxValueChars));
  }
  return out;
}

async::Task<bool> AnalyticsService::allowed() const {
  if (!collectionEnabled_) co_return false;
  co_return co_await consent_->hasConsent();
}

async::Task<void> AnalyticsService::logEvent(std::string name, AnalyticsParams params) {
  // Keeps the service alive across the suspensions below, when its last outside owner may let go.
  // This works only for a service owned by a shared_ptr; otherwise lock gives null.
  auto keep = weak_from_this().lock();
  auto adapter = adapter_;  // the service may be replaced while this runs
  if (!co_await allowed()) co_return;
  co_await adapter->logEvent(std::move(name), sanitize(params));
}

async::Task<void> AnalyticsService::logSessionStart() {
  auto keep = weak_from_this().lock();
  AnalyticsParams params{kv("session_type", analyticsSessionTypeName(AnalyticsSessionType::registered)),
                         kv("platform", platform())};
  co_await logEvent("session_start", std::move(params));
}

async::Task<void> AnalyticsService::logTabSelected(std::string label) {
  auto keep = weak_from_this().lock();
  AnalyticsParams params{kv("tab", truncateChars(label, kMaxValueChars)), kv("platform", platform())};
  co_await logEvent("tab_selected", std::move(params));
}

async::Task<void> AnalyticsService::logModuleOpened(bool isProductTour, AnalyticsModule module,
                                                    AnalyticsSessionType sessionType) {
  auto keep = weak_from_this().lock();
  AnalyticsParams params{kv("module", analyticsModuleName(module)),
                         kv("session_type", analyticsSessionTypeName(sessionType)),
                         kv("is_product_tour", isProductTour ? "true" : "false"), kv("platform", platform())};
  co_await logEvent("module_opened", std::move(params));
}

async::Task<void> AnalyticsService::logExerciseCompleted(bool isProductTour, AnalyticsModule module,
                                                         AnalyticsSessionType sessionType, bool timed,
                                                         std::optional<int> score) {
  auto keep = weak_from_this().lock();
  // Tour runs send nothing, hence the fixed "false" below; logModuleOpened does report them,
  // marked "true".
  if (isProductTour) co_return;
  AnalyticsParams params{kv("module", analyticsModuleName(module)),
                         kv("session_type", analyticsSessionTypeName(sessionType)), kv("is_product_tour", "false"),
                         kv("timed", timed ? "true" : "false"), kv("platform", platform())};
  // Tests presence, not value: a score of 0 is sent, a missing one leaves the key out.
  if (score) params.emplace_back("score", *score);
  co_await logEvent("exercise_completed", std::move(params));
}

async::Task<void> AnalyticsService::logUebenSkillCardSelected(std::string skillId) {
  auto keep = weak_from_this().lock();
  AnalyticsParams params{kv("skill", truncateChars(skillId, kMaxValueChars)), kv("platform", platform())};
  co_await logEvent("ueben_skill_card_selected", std::move(params));
}

// Reports twice, as the adapter's own screen view and as a screen_view event. logEvent asks for
// consent again, so a withdrawal in between stops the second.
async::Task<void> AnalyticsService::logScreenView(std::string routeName, std::string screenName) {
  auto keep = weak_from_this().lock();
  auto adapter = adapter_;
  if (!co_await allowed()) co_return;
  auto screen = truncateChars(screenName, kMaxValueChars);
  auto route = truncateChars(routeName, kMaxValueChars);
  co_await adapter->logScreenView(screen, route);
  AnalyticsParams params{kv("screen_name", screen), kv("route_name", route)};
  co_await logEvent("screen_view", std::move(params));
}

async::Task<void> AnalyticsService::logFirstOpenIfNeeded() {
  auto keep = weak_from_this().lock();
  auto attribution = attribution_;
  // The flag is claimed before anything is sent, so a second call stops here, even one from a
  // rebuilt service.
  if (!co_await attribution->markFirstOpenLogged()) co_return;
  auto data = co_await attribution->read();
  AnalyticsParams params{kv("platform", platform())};
  if (data) {
    if (data->utmSource) params.emplace_back("utm_source", *data->utmSource);
    if (data->utmMedium) params.emplace_back("utm_medium", *data->utmMedium);
    if (data->utmCampaign) params.emplace_back("utm_campaign", *data->utmCampaign);
    if (data->referrer) params.emplace_back("referrer", *data->referrer);
  }
  co_await logEvent("app_first_open", std::move(params));
}

}  // namespace sorvani::app
