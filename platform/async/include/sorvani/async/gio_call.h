#pragma once
// Awaiting one GIO async operation from a coroutine:
//   GAsyncResult* res = co_await async::GioCall([&](GAsyncReadyCallback cb, gpointer data) {
//     g_..._async(..., cb, data);
//   });
// yields the result to pass to the matching _finish. If the awaiting frame goes away first,
// the late callback finds no handle and does nothing.

#include <gio/gio.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace sorvani::async {

class GioCall {
 public:
  using Start = std::function<void(GAsyncReadyCallback, gpointer)>;
  explicit GioCall(Start start) : start_(std::move(start)), slot_(std::make_shared<Slot>()) {}
  GioCall(const GioCall&) = delete;
  GioCall& operator=(const GioCall&) = delete;
  ~GioCall() {
    slot_->handle = {};
    if (slot_->result) g_object_unref(slot_->result);
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    slot_->handle = h;
    start_(&GioCall::done, new std::shared_ptr<Slot>(slot_));
  }
  GAsyncResult* await_resume() const noexcept { return slot_->result; }

 private:
  struct Slot {
    std::coroutine_handle<> handle;
    GAsyncResult* result = nullptr;
  };
  static void done(GObject*, GAsyncResult* res, gpointer data) {
    std::unique_ptr<std::shared_ptr<Slot>> keep(static_cast<std::shared_ptr<Slot>*>(data));
    auto slot = *keep;
    if (!slot->handle) return;
    slot->result = G_ASYNC_RESULT(g_object_ref(res));
    std::exchange(slot->handle, {}).resume();
  }
  Start start_;
  std::shared_ptr<Slot> slot_;
};

}  // namespace sorvani::async
