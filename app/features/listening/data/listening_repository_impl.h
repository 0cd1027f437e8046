/*
 * Declares the repository that answers the listening operations from an HTTP client, an offline
 * submit queue and a local attempts store. The attempts store and the remote-sync switch arrive as
 * callables, so their answer can be taken when it is needed rather than fixed at construction. A
 * cancel token and a shared liveness flag cover work that may still be on its way when the session
 * or the object ends.
 */
#pragma once
// The listening endpoints of the back end and the module's local stores.

#include <functional>
#include <memory>
#include <optional>

#include "app/storage/offline_submit_queue.h"
#include "app/features/listening/domain/listening_repository.h"
#include "sorvani/http/client.h"
#include "sorvani/prefs/preference_store.h"

namespace sorvani::app {

class ListeningRepositoryImpl : public ListeningRepository {
 public:
  using AttemptsStoreFactory = std::function<std::shared_ptr<ListeningAttemptsLocalStorage>()>;

  // `store` is a plain pointer and null unless passed, so nothing here keeps it alive: the caller
  // has to let it outlive the repository.
  ListeningRepositoryImpl(std::shared_ptr<http::HttpClient> client, std::shared_ptr<OfflineSubmitQueue> queue,
                          AttemptsStoreFactory attempts, std::function<bool()> remoteSyncEnabled,
                          prefs::PreferenceStore* store = nullptr);

  async::Task<ListeningExerciseTypesResult> getExerciseTypes(int modelltestNumber) override;
  async::Task<ListeningExercisePayload> getExercise(std::string teilId, int modelltestNumber) override;
  async::Task<ListeningAudioPlay> playAudio(std::string audioId) override;
  async::Task<ListeningSubmitResult> fetchAnswerKey(ListeningAnswerKeyRequest request) override;
  async::Task<void> saveAttempt(ListeningSubmitPayload payload) override;
  async::Task<std::vector<ExerciseAttempt>> getAttempts(std::string teilId) override;
  async::Task<void> syncAttemptsFromRemote(std::string teilId) override;
  async::Task<std::optional<ListeningAttemptDetail>> getAttemptDetail(std::string teilId,
                                                                      std::string attemptId) override;
  void endSession() override;

 private:
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<OfflineSubmitQueue> queue_;
  AttemptsStoreFactory attempts_;
  std::function<bool()> remoteSyncEnabled_;
  prefs::PreferenceStore* store_;
  // Shared, so a copy held by a suspended operation can still be read once the repository is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  http::CancelToken syncs_;  // the history refreshes of this session
};

// "teil" and "teilNumber" query values: the number when the whole text is a decimal integer.
std::string listeningTeilQueryValue(const std::string& teilId);

}  // namespace sorvani::app
