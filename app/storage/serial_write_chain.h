#pragma once
// Orders the writes made through one store object: each waits for the one before it, but
// never longer than `wait`, and runs with a limit of `limit`. A write whose session ended
// while it waited is dropped. Copies share one chain.

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "sorvani/async/completer.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

struct WriteTimeoutError : std::runtime_error {
  WriteTimeoutError() : std::runtime_error("store write timed out") {}
};

class SerialWriteChain {
 public:
  SerialWriteChain() : SerialWriteChain(std::chrono::seconds(4), std::chrono::seconds(4)) {}
  SerialWriteChain(std::chrono::milliseconds wait, std::chrono::milliseconds limit);

  // Fails with the operation's error, WriteTimeoutError (the operation goes on) or
  // SessionEndedError (the operation never ran).
  async::Task<void> run(std::function<async::Task<void>()> op);

 private:
  struct State {
    std::chrono::milliseconds wait;
    std::chrono::milliseconds limit;
    std::shared_ptr<async::Completer<void>> tail;
  };
  std::shared_ptr<State> state_;
};

}  // namespace sorvani::app
