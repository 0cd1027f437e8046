#include "app/storage/serial_write_chain.h"

#include "app/models/logging/log.h"
#include "app/storage/store_support.h"
#include "sorvani/async/timer.h"

namespace sorvani::app {

namespace {

using Outcome = std::shared_ptr<async::Completer<bool>>;  // true: finished, false: time is up

async::Task<void> signalWhenDone(std::shared_ptr<async::Completer<void>> c, Outcome outcome) {
  try {
    co_await c->wait();
  } catch (...) {
    // The write's own caller gets its failure; here only its end counts.
    log::ignored("storage", "waiting for a write to end");
  }
  outcome->complete(true);
}

async::Task<void> runInto(std::function<async::Task<void>()> op, std::shared_ptr<std::exception_ptr> error,
                          Outcome outcome) {
  try {
    co_await op();
  } catch (...) {
    *error = std::current_exception();
  }
  outcome->complete(true);
}

// Waits for `outcome` or for the time limit, whichever comes first.
async::Task<bool> finishedWithin(Outcome outcome, std::chrono::milliseconds limit) {
  if (outcome->isCompleted()) co_return co_await outcome->wait();
  async::Timer timer;
  timer.once(limit, [outcome] { outcome->complete(false); });
  bool finished = co_await outcome->wait();
  co_return finished;
}

}  // namespace

SerialWriteChain::SerialWriteChain(std::chrono::milliseconds wait, std::chrono::milliseconds limit)
    : state_(std::make_shared<State>(State{wait, limit, std::make_shared<async::Completer<void>>()})) {
  state_->tail->complete();
}

async::Task<void> SerialWriteChain::run(std::function<async::Task<void>()> op) {
  // Nothing of `this` is touched after the first suspension: the owner may be gone.
  const auto epoch = currentSessionEpoch();
  const auto wait = state_->wait;
  const auto limit = state_->limit;
  auto previous = state_->tail;
  auto mine = std::make_shared<async::Completer<void>>();
  state_->tail = mine;

  if (!previous->isCompleted()) {
    auto gate = std::make_shared<async::Completer<bool>>();
    async::spawn(signalWhenDone(previous, gate), "write chain wait");
    co_await finishedWithin(gate, wait);
  }

  if (currentSessionEpoch() != epoch) {
    mine->complete();
    throw SessionEndedError();
  }

  auto error = std::make_shared<std::exception_ptr>();
  auto done = std::make_shared<async::Completer<bool>>();
  async::spawn(runInto(std::move(op), error, done), "store write");
  bool finished = co_await finishedWithin(done, limit);
  mine->complete();
  if (!finished) throw WriteTimeoutError();
  if (*error) std::rethrow_exception(*error);
}

}  // namespace sorvani::app
