#pragma once
// A cache bounded by the bytes its values hold: adding past the budget drops the least
// recently used entries first. For pictures, whose sizes differ by orders of magnitude, a
// bound by count says nothing about memory.

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <utility>

namespace sorvani::app {

template <class Key, class Value>
class ByteLruCache {
 public:
  // `sizeOf` tells the bytes a value holds (0 for an empty value).
  ByteLruCache(std::size_t budgetBytes, std::function<std::size_t(const Value&)> sizeOf)
      : budget_(budgetBytes), sizeOf_(std::move(sizeOf)) {}

  // The value, which becomes the most recently used; none when absent.
  std::optional<Value> get(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->value;
  }

  bool contains(const Key& key) const { return index_.count(key) != 0; }

  // Adds or replaces; then drops old entries until the budget holds. A value larger than the
  // whole budget is not kept (the caller still has it).
  void put(const Key& key, Value value) {
    erase(key);
    std::size_t bytes = sizeOf_(value);
    if (bytes > budget_) return;
    order_.push_front(Entry{key, std::move(value), bytes});
    index_[key] = order_.begin();
    bytes_ += bytes;
    while (bytes_ > budget_ && !order_.empty()) erase(order_.back().key);
  }

  void erase(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    bytes_ -= it->second->bytes;
    order_.erase(it->second);
    index_.erase(it);
  }

  void clear() {
    order_.clear();
    index_.clear();
    bytes_ = 0;
  }

  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return index_.size(); }
  std::size_t budget() const { return budget_; }

 private:
  struct Entry {
    Key key;
    Value value;
    std::size_t bytes;
  };
  std::size_t budget_;
  std::function<std::size_t(const Value&)> sizeOf_;
  std::list<Entry> order_;  // most recently used first
  std::map<Key, typename std::list<Entry>::iterator> index_;
  std::size_t bytes_ = 0;
};

}  // namespace sorvani::app
