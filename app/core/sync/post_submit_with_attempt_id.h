#pragma once
// The one submit routine of the practice modules: posts with an attempt identifier,
// mints a new one when the server reports it as taken, and hands the submission to the
// offline queue when the network fails.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/core/storage/offline_submit_queue.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

// No answer at all: a time-out, a connection error or an unclassified transport failure.
// An answer with an error status, a rejected certificate or a cancelled call is not.
bool isNetworkFailure(const http::HttpError& error);

// Whether an error answer carries the business code "ATTEMPT_ID_TAKEN" with status 409.
bool isAttemptIdTaken(const http::HttpError& error);

// The server's answer object (copied; {} without a body) with "attemptId" set to the
// identifier finally accepted. The caller's body is never changed. A network failure
// queues the submission and still reaches the caller.
async::Task<nlohmann::json> postSubmitWithAttemptId(nlohmann::json body, std::shared_ptr<http::HttpClient> client,
                                                    std::string endpoint, std::string module, OfflineSubmitQueue queue,
                                                    std::optional<std::string> teilId = std::nullopt,
                                                    std::optional<std::int64_t> localScore = std::nullopt);

}  // namespace sorvani::app
