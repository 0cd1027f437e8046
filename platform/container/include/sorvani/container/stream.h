#pragma once
// What a StreamProvider builds.

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sorvani/async/completer.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/stream.h"
#include "sorvani/async/task.h"

namespace sorvani::container {

// ---------------------------------------------------------------------------------------
// Stream: what a StreamProvider builds. `listen` starts delivery and returns the
// subscription that ends it.
template <class T>
class Stream {
 public:
  using OnData = std::function<void(T)>;
  using OnError = std::function<void(std::exception_ptr)>;
  using Listen = std::function<async::Subscription(OnData, OnError)>;

  explicit Stream(Listen listen) : listen_(std::move(listen)) {}
  // Every later value of the controller. The controller must outlive the listen call.
  static Stream of(async::StreamController<T>& controller) {
    return Stream([&controller](OnData onData, OnError) {
      return controller.listen([onData = std::move(onData)](const T& v) { onData(v); });
    });
  }
  async::Subscription listen(OnData onData, OnError onError) const {
    return listen_(std::move(onData), std::move(onError));
  }

 private:
  Listen listen_;
};

}  // namespace sorvani::container
