#pragma once
// The preparation tip sheets: the list (cached for when the back end cannot be reached), one
// sheet per skill and part, and the mapping from module identifiers to tip skills.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/storage/catalogue_local_storage.h"
#include "app/models/prep_tip.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

class PrepTipsRepository {
 public:
  virtual ~PrepTipsRepository() = default;
  virtual async::Task<std::vector<PrepTipSummary>> listTips() = 0;
  virtual async::Task<PrepTip> getTip(std::string skill, int teil) = 0;
};

class PrepTipsRepositoryImpl : public PrepTipsRepository {
 public:
  PrepTipsRepositoryImpl(std::shared_ptr<http::HttpClient> client,
                         std::shared_ptr<PrepTipsLocalStorage<PrepTipSummary>> storage);
  async::Task<std::vector<PrepTipSummary>> listTips() override;
  async::Task<PrepTip> getTip(std::string skill, int teil) override;

 private:
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<PrepTipsLocalStorage<PrepTipSummary>> storage_;
};

class PrepTipsService {
 public:
  explicit PrepTipsService(std::shared_ptr<PrepTipsRepository> repository) : repository_(std::move(repository)) {}
  async::Task<std::vector<PrepTipSummary>> listTips() { return repository_->listTips(); }
  async::Task<PrepTip> getTip(std::string skill, int teil) { return repository_->getTip(std::move(skill), teil); }

 private:
  std::shared_ptr<PrepTipsRepository> repository_;
};

struct PrepTipsSkills {
  // "listening"/"hoeren"/"hören" -> "hoeren", "reading"/"lesen" -> "lesen", ...; exact match.
  static std::optional<std::string> fromModuleId(const std::string& moduleId);
};

// A 404 of the sheet, also when it arrives wrapped in the HTTP client's error.
bool isPrepTipNotFound(const std::exception_ptr& error);

extern const container::Provider<std::shared_ptr<PrepTipsRepository>> prepTipsRepositoryProvider;
extern const container::Provider<std::shared_ptr<PrepTipsService>> prepTipsServiceProvider;
extern const container::FutureProvider<std::vector<PrepTipSummary>> prepTipsListProvider;
extern const container::FutureProviderFamily<PrepTip, std::pair<std::string, int>> prepTipProvider;

}  // namespace sorvani::app
