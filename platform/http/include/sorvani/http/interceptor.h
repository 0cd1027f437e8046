#pragma once
// The interceptor chain. Each step ends in exactly one of: pass on (next), resolve (the
// call succeeds with the given answer) or reject (the call fails with the given error).
// Only the first decision of a handler counts; a step that finishes without deciding
// passes its input on unchanged.
//
// Order: every onRequest in turn, then the transport, then every onResponse (2xx) or every
// onError (anything else). A resolve or reject ends the call at once unless asked to run
// the following interceptors of the other phase.

#include <memory>
#include <optional>
#include <variant>

#include "sorvani/async/task.h"
#include "sorvani/http/types.h"

namespace sorvani::http {

namespace detail {
struct Decision {
  enum class Type { none, next, resolve, reject };
  Type type = Type::none;
  bool callFollowing = false;
  std::optional<Request> request;
  std::optional<Response> response;
  std::optional<HttpError> error;
};
}  // namespace detail

class HandlerBase {
 public:
  HandlerBase() : d_(std::make_shared<detail::Decision>()) {}
  bool isCompleted() const noexcept { return d_->type != detail::Decision::Type::none; }
  const detail::Decision& decision() const noexcept { return *d_; }

 protected:
  bool claim(detail::Decision::Type t, bool callFollowing = false) {
    if (isCompleted()) return false;
    d_->type = t;
    d_->callFollowing = callFollowing;
    return true;
  }
  std::shared_ptr<detail::Decision> d_;
};

class RequestHandler : public HandlerBase {
 public:
  void next(Request request) {
    if (claim(detail::Decision::Type::next)) d_->request = std::move(request);
  }
  void resolve(Response response, bool callFollowingResponseInterceptor = false) {
    if (claim(detail::Decision::Type::resolve, callFollowingResponseInterceptor)) d_->response = std::move(response);
  }
  void reject(HttpError error, bool callFollowingErrorInterceptor = false) {
    if (claim(detail::Decision::Type::reject, callFollowingErrorInterceptor)) d_->error = std::move(error);
  }
};

class ResponseHandler : public HandlerBase {
 public:
  void next(Response response) {
    if (claim(detail::Decision::Type::next)) d_->response = std::move(response);
  }
  void resolve(Response response) {
    if (claim(detail::Decision::Type::resolve)) d_->response = std::move(response);
  }
  void reject(HttpError error, bool callFollowingErrorInterceptor = false) {
    if (claim(detail::Decision::Type::reject, callFollowingErrorInterceptor)) d_->error = std::move(error);
  }
};

class ErrorHandler : public HandlerBase {
 public:
  void next(HttpError error) {
    if (claim(detail::Decision::Type::next)) d_->error = std::move(error);
  }
  void resolve(Response response) {
    if (claim(detail::Decision::Type::resolve)) d_->response = std::move(response);
  }
  void reject(HttpError error) {
    if (claim(detail::Decision::Type::reject)) d_->error = std::move(error);
  }
};

// Steps get their input and handler by value: they are coroutines that may outlive nothing.
class Interceptor {
 public:
  virtual ~Interceptor() = default;
  virtual async::Task<void> onRequest(Request request, RequestHandler handler);
  virtual async::Task<void> onResponse(Response response, ResponseHandler handler);
  virtual async::Task<void> onError(HttpError error, ErrorHandler handler);
};

}  // namespace sorvani::http
