#include "app/sync/post_submit_with_attempt_id.h"

#include "app/models/logging/log.h"
#include "app/network/nest_api_error.h"
#include "app/network/network_exceptions.h"
#include "app/storage/store_support.h"
#include "app/sync/attempt_id.h"

namespace sorvani::app {

bool isNetworkFailure(const http::HttpError& error) {
  // The kind alone decides: a cut or malformed answer (unclassified) is one, any answer with
  // an error status (bad response) is not.
  switch (error.kind) {
    case http::ErrorKind::connectionTimeout:
    case http::ErrorKind::sendTimeout:
    case http::ErrorKind::receiveTimeout:
    case http::ErrorKind::connectionError:
    case http::ErrorKind::unknown: return true;
    default: return false;
  }
}

bool isNetworkFailure(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const http::HttpError& e) {
    return isNetworkFailure(e);
  } catch (...) {
    return false;
  }
}

bool isAttemptIdTaken(const http::HttpError& error) {
  return error.response && error.response->status == 409 &&
         NestApiError::businessCode(error.response->data) == std::optional<std::string>("ATTEMPT_ID_TAKEN");
}

async::Task<nlohmann::json> postSubmitWithAttemptId(nlohmann::ordered_json body,
                                                    std::shared_ptr<http::HttpClient> client, std::string endpoint,
                                                    std::string module, OfflineSubmitQueue queue,
                                                    std::optional<std::string> teilId,
                                                    std::optional<std::int64_t> localScore) {
  // A submission of a session that ends meanwhile is not queued into the next one.
  const auto epoch = currentSessionEpoch();
  std::string attemptId;
  if (auto it = body.find("attemptId"); it != body.end() && it->is_string()) attemptId = it->get<std::string>();
  if (attemptId.empty()) {
    attemptId = newAttemptId();
    body["attemptId"] = attemptId;
  }

  int remintsLeft = 2;
  for (;;) {
    std::exception_ptr failure;
    std::optional<http::HttpError> httpError;
    try {
      // Temporaries with destructors stay out of co_await expressions (GCC 12).
      auto call = client->post(endpoint, body);
      auto response = co_await std::move(call);
      nlohmann::json answer = response.data.is_object() ? nlohmann::json(response.data) : nlohmann::json::object();
      answer["attemptId"] = attemptId;
      co_await queue.removeByAttemptId(attemptId);
      co_return answer;
    } catch (const http::HttpError& e) {
      failure = std::current_exception();
      httpError = e;
    }
    // Anything that is not an HTTP client error has left the loop unchanged above.

    if (isAttemptIdTaken(*httpError) && remintsLeft > 0) {
      --remintsLeft;
      attemptId = newAttemptId();
      body["attemptId"] = attemptId;
      continue;
    }
    if (isNetworkFailure(*httpError) && currentSessionEpoch() == epoch) {
      OfflineSubmitQueueItem item;
      item.attemptId = attemptId;
      item.module = module;
      item.endpoint = endpoint;
      item.body = body;
      item.queuedAtIso = formatIsoUtc(nowMicros());
      item.teilId = teilId;
      item.localScore = localScore;
      co_await queue.enqueue(std::move(item));
    }
    std::rethrow_exception(failure);
  }
}

}  // namespace sorvani::app
