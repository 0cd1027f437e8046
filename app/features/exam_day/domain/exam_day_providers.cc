/*
 * Connects the exam-day stores, the repository and the loaded values through container providers.
 * Sessions, notifications, attempts and results are all fetched by the repository that
 * examDayRepositoryProvider supplies, so replacing that provider changes the source of all four.
 * The repository in turn is built from the API client and the local storage.
 */
#include "app/features/exam_day/domain/exam_day_providers.h"

#include "app/network/api_client.h"

namespace sorvani::app {

const container::Provider<std::shared_ptr<ExamDayLocalStorage>> examDayLocalStorageProvider(
    [](container::Ref&) { return std::make_shared<ExamDayLocalStorage>(); },
    container::Options{"examDayLocalStorageProvider"});

const container::Provider<std::shared_ptr<ExamDayRepository>> examDayRepositoryProvider(
    [](container::Ref& ref) {
      auto store = ref.watch(examDayLocalStorageProvider);
      // A storage provider that yields null is replaced by a new store, so the repository is not
      // built with a null one.
      return std::make_shared<ExamDayRepository>(ref.watch(apiClientProvider),
                                                 store ? store : std::make_shared<ExamDayLocalStorage>());
    },
    container::Options{"examDayRepositoryProvider"});

// Separate from the repository's storage: ExamBlockSession::create() takes this one as its own
// argument for the device copy of the answers.
const container::Provider<std::shared_ptr<ExamAnswersLocalStorage>> examAnswersStorageProvider(
    [](container::Ref&) { return std::make_shared<ExamAnswersLocalStorage>(); },
    container::Options{"examAnswersStorageProvider"});

const container::FutureProvider<std::vector<ExamSessionSummary>> examSessionsProvider(
    [](container::Ref& ref) { return ref.watch(examDayRepositoryProvider)->getSessions(); },
    container::Options{"examSessionsProvider", true});

const container::FutureProvider<ExamNotifications> examNotificationsProvider(
    [](container::Ref& ref) { return ref.watch(examDayRepositoryProvider)->getNotifications(); },
    container::Options{"examNotificationsProvider", true});

// The attempt id is the family's argument and goes unchanged to getAttempt().
const container::FutureProviderFamily<ExamAttempt, std::string> examAttemptProvider(
    [](container::Ref& ref, const std::string& attemptId) {
      return ref.watch(examDayRepositoryProvider)->getAttempt(attemptId);
    },
    container::Options{"examAttemptProvider", true});

const container::FutureProviderFamily<ExamResultQuery, std::string> examResultQueryProvider(
    [](container::Ref& ref, const std::string& attemptId) {
      return ref.watch(examDayRepositoryProvider)->getResult(attemptId);
    },
    container::Options{"examResultQueryProvider", true});

}  // namespace sorvani::app
