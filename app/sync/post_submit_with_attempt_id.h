#pragma once
// The one submit routine of the practice modules: posts with an attempt identifier,
// mints a new one when the server reports it as taken, and hands the submission to the
// offline queue when the network fails.

#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/storage/offline_submit_queue.h"
#include "sorvani/async/task.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

// By the transport's kind: a time-out, a connection error or an unclassified failure (a cut
// or malformed answer among them). An answer with an error status, a rejected certificate or
// a cancelled call is not.
bool isNetworkFailure(const http::HttpError& error);
// The same of any failure: false for anything that is not an HTTP client error.
bool isNetworkFailure(const std::exception_ptr& error);

// Whether an error answer carries the business code "ATTEMPT_ID_TAKEN" with status 409.
bool isAttemptIdTaken(const http::HttpError& error);

// The server's answer object (copied; {} without a body) with "attemptId" set to the
// identifier finally accepted. The body goes out (and is queued) with its keys in the
// order the caller built them; the caller's body is never changed. A network failure
// queues the submission and still reaches the caller.
async::Task<nlohmann::json> postSubmitWithAttemptId(nlohmann::ordered_json body,
                                                    std::shared_ptr<http::HttpClient> client, std::string endpoint,
                                                    std::string module, OfflineSubmitQueue queue,
                                                    std::optional<std::string> teilId = std::nullopt,
                                                    std::optional<std::int64_t> localScore = std::nullopt);

}  // namespace sorvani::app
