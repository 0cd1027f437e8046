#pragma once
// Usage events, sent only with the learner's consent and only to a configured hosted
// analytics backend; without credentials every event ends in the no-op adapter.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sorvani/async/task.h"

namespace sorvani::app {

enum class AnalyticsModule { listening, reading, writing, sprachbausteine };
enum class AnalyticsSessionType { registered };
enum class AppPlatform { linux };

std::string analyticsModuleName(AnalyticsModule m);            // "listening", ...
std::string analyticsSessionTypeName(AnalyticsSessionType t);  // "registered"
std::string appPlatformName(AppPlatform p);                    // "Linux"

struct AttributionData {
  std::optional<std::string> utmSource, utmMedium, utmCampaign, referrer;
  bool operator==(const AttributionData&) const = default;
};

// Parameters in their order; a value is text, number, boolean, null (dropped) or anything
// else (sent as its text).
using AnalyticsParams = std::vector<std::pair<std::string, nlohmann::json>>;

class AnalyticsAdapter {
 public:
  virtual ~AnalyticsAdapter() = default;
  virtual async::Task<void> logEvent(std::string name, AnalyticsParams params) = 0;
  virtual async::Task<void> logScreenView(std::string screenName, std::string screenClass) = 0;
};

class NoopAnalyticsAdapter : public AnalyticsAdapter {
 public:
  async::Task<void> logEvent(std::string, AnalyticsParams) override { co_return; }
  async::Task<void> logScreenView(std::string, std::string) override { co_return; }
};

// Build-time credentials of the hosted service. The desktop build carries placeholders.
struct AnalyticsBackendOptions {
  std::string apiKey, appId, messagingSenderId, projectId, storageBucket;
  static const AnalyticsBackendOptions& linux();
  // False while a credential still begins with "REPLACE".
  bool isConfigured() const;
};

// The hosted service's client. None is linked into this build; a build that ships one
// overrides hostedAnalyticsClientProvider (analytics_providers.h) in the root.
class HostedAnalyticsClient {
 public:
  virtual ~HostedAnalyticsClient() = default;
  virtual bool hasInitializedApp() const = 0;
  virtual async::Task<void> initialize(AnalyticsBackendOptions options) = 0;
  virtual async::Task<void> logEvent(std::string name, AnalyticsParams params) = 0;
  virtual async::Task<void> logScreenView(std::string screenName, std::string screenClass) = 0;
};

class HostedAnalyticsAdapter : public AnalyticsAdapter {
 public:
  explicit HostedAnalyticsAdapter(HostedAnalyticsClient* client) : client_(client) {}
  // Drops null entries, keeps texts and numbers, sends anything else as its text.
  async::Task<void> logEvent(std::string name, AnalyticsParams params) override;
  async::Task<void> logScreenView(std::string screenName, std::string screenClass) override;

 private:
  HostedAnalyticsClient* client_;
};

struct AnalyticsBackendBootstrap {
  // false without a client, without credentials or on any failure; never throws.
  static async::Task<bool> initialize(HostedAnalyticsClient* client,
                                      const AnalyticsBackendOptions& options = AnalyticsBackendOptions::linux());
};

class AnalyticsConsentStorage {
 public:
  static constexpr const char* kKey = "zarn_analytics_consent";
  async::Task<std::optional<bool>> getConsent() const;
  async::Task<bool> hasConsent() const;
  async::Task<void> setConsent(bool value) const;
};

class AttributionStorage {
 public:
  static constexpr const char* kFirstOpenLogged = "zarn_attribution_first_open_logged";
  static constexpr const char* kFirstSeenAt = "zarn_attribution_first_seen_at";
  static constexpr const char* kUtmSource = "zarn_attribution_utm_source";
  static constexpr const char* kUtmMedium = "zarn_attribution_utm_medium";
  static constexpr const char* kUtmCampaign = "zarn_attribution_utm_campaign";
  static constexpr const char* kReferrer = "zarn_attribution_referrer";
  async::Task<std::optional<AttributionData>> read() const;
  // false when the flag was already set; otherwise sets it and returns true.
  async::Task<bool> markFirstOpenLogged() const;
};

// Each operation keeps the service alive until it finishes (when it is held by a shared_ptr).
class AnalyticsService : public std::enable_shared_from_this<AnalyticsService> {
 public:
  AnalyticsService(std::shared_ptr<AnalyticsAdapter> adapter, std::shared_ptr<AnalyticsConsentStorage> consent,
                   std::shared_ptr<AttributionStorage> attribution, AppPlatform platform = AppPlatform::linux)
      : adapter_(std::move(adapter)),
        consent_(std::move(consent)),
        attribution_(std::move(attribution)),
        platform_(platform) {}

  const std::shared_ptr<AnalyticsAdapter>& adapter() const { return adapter_; }

  async::Task<void> logEvent(std::string name, AnalyticsParams params);
  async::Task<void> logSessionStart();
  async::Task<void> logTabSelected(std::string label);
  async::Task<void> logModuleOpened(bool isProductTour, AnalyticsModule module, AnalyticsSessionType sessionType);
  async::Task<void> logExerciseCompleted(bool isProductTour, AnalyticsModule module, AnalyticsSessionType sessionType,
                                         bool timed, std::optional<int> score = std::nullopt);
  async::Task<void> logUebenSkillCardSelected(std::string skillId);
  async::Task<void> logScreenView(std::string routeName, std::string screenName);
  async::Task<void> logFirstOpenIfNeeded();

  // The value rules of logEvent, on their own.
  static AnalyticsParams sanitize(const AnalyticsParams& params);

 private:
  async::Task<bool> allowed() const;
  std::string platform() const { return appPlatformName(platform_); }

  std::shared_ptr<AnalyticsAdapter> adapter_;
  std::shared_ptr<AnalyticsConsentStorage> consent_;
  std::shared_ptr<AttributionStorage> attribution_;
  bool collectionEnabled_ = true;
  AppPlatform platform_;
};

// The first `n` characters (code points) of a UTF-8 text.
std::string truncateChars(const std::string& text, std::size_t n);

}  // namespace sorvani::app
