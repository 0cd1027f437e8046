#pragma once
// What the exam-day screens reach through the container: the client, the stores and the
// three loaded values (sessions, notifications, an attempt), and the result queries.

#include <memory>
#include <string>
#include <vector>

#include "app/features/exam_day/data/exam_answers_local_storage.h"
#include "app/features/exam_day/data/exam_day_repository.h"
#include "sorvani/container/container.h"

namespace sorvani::app {

extern const container::Provider<std::shared_ptr<ExamDayLocalStorage>> examDayLocalStorageProvider;
extern const container::Provider<std::shared_ptr<ExamDayRepository>> examDayRepositoryProvider;
extern const container::Provider<std::shared_ptr<ExamAnswersLocalStorage>> examAnswersStorageProvider;
extern const container::FutureProvider<std::vector<ExamSessionSummary>> examSessionsProvider;
extern const container::FutureProvider<ExamNotifications> examNotificationsProvider;
extern const container::FutureProviderFamily<ExamAttempt, std::string> examAttemptProvider;
extern const container::FutureProviderFamily<ExamResultQuery, std::string> examResultQueryProvider;

}  // namespace sorvani::app
