/*
 * Keeps submissions waiting to be sent as one JSON array under a single key. Every change reads
 * the whole list with loadNow, alters it in memory, writes it back with put and then waits for the
 * flush. Items are identified by attemptId, which both enqueue and removeByAttemptId compare.
 */
#include "app/storage/offline_submit_queue.h"

#include <algorithm>

#include "app/models/logging/log.h"

namespace sorvani::app {

namespace {

// A missing or null field reads as empty text, while a value of another type throws; loadNow
// catches that and leaves out the item.
std::string textField(const StoreJson& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return {};
  if (!it->is_string()) throw StoredValueError(std::string("queued item: ") + name + " is not a text");
  return it->get<std::string>();
}

}  // namespace

OfflineSubmitQueueItem OfflineSubmitQueueItem::fromJson(const StoreJson& j) {
  if (!j.is_object()) throw StoredValueError("queued item: not an object");
  OfflineSubmitQueueItem item;
  item.attemptId = textField(j, "attemptId");
  item.module = textField(j, "module");
  item.endpoint = textField(j, "endpoint");
  // A body that is missing or not an object leaves the item's default body and does not reject the
  // item.
  if (auto b = j.find("body"); b != j.end() && b->is_object()) item.body = *b;
  item.queuedAtIso = textField(j, "queuedAtIso");
  if (auto t = j.find("teilId"); t != j.end() && !t->is_null()) {
    if (!t->is_string()) throw StoredValueError("queued item: teilId is not a text");
    item.teilId = t->get<std::string>();
  }
  if (auto s = j.find("localScore"); s != j.end() && !s->is_null()) {
    auto n = jsonWholeNumber(*s);
    if (!n) throw StoredValueError("queued item: localScore is not a number");
    item.localScore = *n;
  }
  return item;
}

StoreJson OfflineSubmitQueueItem::toJson() const {
  StoreJson j = StoreJson::object();
  j["attemptId"] = attemptId;
  j["module"] = module;
  j["endpoint"] = endpoint;
  j["body"] = StoreJson(body);
  j["queuedAtIso"] = queuedAtIso;
  // The optional fields are written only when set, so fromJson gets them back as unset.
  if (teilId) j["teilId"] = *teilId;
  if (localScore) j["localScore"] = *localScore;
  return j;
}

std::vector<OfflineSubmitQueueItem> OfflineSubmitQueue::loadNow() {
  std::vector<OfflineSubmitQueueItem> items;
  auto decoded = readStoredJson(handle_.get(), kKey);
  if (!decoded || !decoded->is_array()) return items;
  for (const auto& e : *decoded) {
    if (!e.is_object()) continue;
    // One unreadable item is left out on its own; the others stay queued.
    try {
      auto item = OfflineSubmitQueueItem::fromJson(e);
      // Without an endpoint or an id the item is skipped, even though fromJson accepts empty texts
      // for both.
      if (item.attemptId.empty() || item.endpoint.empty()) continue;
      items.push_back(std::move(item));
    } catch (const std::exception& ex) {
      log::warning("offline submit queue", std::string("skipping unreadable item: ") + ex.what());
    }
  }
  return items;
}

// Replaces the whole stored list, so elements that loadNow skipped are gone after the next put.
void OfflineSubmitQueue::put(const std::vector<OfflineSubmitQueueItem>& items) {
  StoreJson list = StoreJson::array();
  for (const auto& i : items) list.push_back(i.toJson());
  handle_.get().setString(kKey, list.dump());
}

async::Task<std::vector<OfflineSubmitQueueItem>> OfflineSubmitQueue::loadAll() { co_return loadNow(); }

async::Task<void> OfflineSubmitQueue::enqueue(OfflineSubmitQueueItem item) {
  // No suspension lies between loadNow and put, so another coroutine on the same thread cannot
  // change the list in between and have its change overwritten.
  auto items = loadNow();
  bool queued = std::any_of(items.begin(), items.end(),
                            [&](const OfflineSubmitQueueItem& i) { return i.attemptId == item.attemptId; });
  // The first item of an id stays as it is: a second enqueue with the same attemptId but another
  // body changes nothing.
  if (!queued) {
    items.push_back(std::move(item));
    put(items);
  }
  // Also when it was queued already: that earlier write may still be on its way to disk.
  co_await handle_.get().flush();
}

async::Task<void> OfflineSubmitQueue::removeByAttemptId(std::string attemptId) {
  auto items = loadNow();
  std::erase_if(items, [&](const OfflineSubmitQueueItem& i) { return i.attemptId == attemptId; });
  // An unknown id is no error; the list is then written back without a removal.
  put(items);
  co_await handle_.get().flush();
}

async::Task<void> OfflineSubmitQueue::clear() {
  handle_.get().remove(kKey);
  co_await handle_.get().flush();
}

}  // namespace sorvani::app
