#pragma once
// The state of an asynchronous provider.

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

namespace sorvani::container {

// ---------------------------------------------------------------------------------------
// AsyncValue: the state of an asynchronous provider. A reload keeps the previous value
// (and error) and sets the loading flag.
template <class T>
class AsyncValue {
 public:
  static AsyncValue loading() {
    AsyncValue v;
    v.loading_ = true;
    return v;
  }
  static AsyncValue data(T value) {
    AsyncValue v;
    v.value_.emplace(std::move(value));
    return v;
  }
  static AsyncValue error(std::exception_ptr e) {
    AsyncValue v;
    v.error_ = std::move(e);
    return v;
  }
  // Loading, keeping this value's data and error.
  AsyncValue reloading() const {
    AsyncValue v = *this;
    v.loading_ = true;
    return v;
  }
  // An error that keeps this value's previous data.
  AsyncValue failed(std::exception_ptr e) const {
    AsyncValue v;
    v.value_ = value_;
    v.error_ = std::move(e);
    return v;
  }

  bool isLoading() const noexcept { return loading_; }
  bool hasValue() const noexcept { return value_.has_value(); }
  bool hasError() const noexcept { return static_cast<bool>(error_); }
  // Settled: not loading, with data or an error.
  bool isSettled() const noexcept { return !loading_ && (value_ || error_); }

  const T* valueOrNull() const noexcept { return value_ ? &*value_ : nullptr; }
  // Rethrows the error when there is one; throws std::logic_error while loading without data.
  const T& value() const {
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw std::logic_error("AsyncValue has no value yet");
    return *value_;
  }
  const std::exception_ptr& error() const noexcept { return error_; }
  // what() of the error, empty without one.
  std::string errorMessage() const {
    if (!error_) return {};
    try {
      std::rethrow_exception(error_);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "unknown error";
    }
  }

  // Picks one branch. While reloading with earlier data or an error, that earlier
  // outcome is shown instead of `loading`. An error wins over earlier data.
  template <class Data, class Loading, class Error>
  auto when(Data&& onData, Loading&& onLoading, Error&& onError) const {
    if (loading_ && !value_ && !error_) return onLoading();
    if (error_) return onError(error_);
    return onData(*value_);
  }

  bool operator==(const AsyncValue& o) const requires std::equality_comparable<T> {
    return loading_ == o.loading_ && value_ == o.value_ && error_ == o.error_;
  }

 private:
  std::optional<T> value_;
  std::exception_ptr error_;
  bool loading_ = false;
};

}  // namespace sorvani::container
