/*
 * Hands out the installation's identifier, creating and flushing it on the first request so that
 * later calls return the same text.
 */
#include "app/storage/device_id_storage.h"

#include "app/storage/process_stores.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace sorvani::app {

std::string DeviceIdStorage::newIdentifier() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked for, so the loop requests the rest from offset
    // got; an interrupted call is simply repeated.
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (unsigned char b : bytes) {
    // High half first: byte 0x3f becomes "3f".
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 0xf]);
  }
  return out;
}

async::Task<std::string> DeviceIdStorage::getOrCreate() {
  auto& store = appPreferences(store_);
  if (auto stored = store.getString(kKey); stored && !stored->empty()) co_return *stored;
  auto id = newIdentifier();
  store.setString(kKey, id);
  co_await store.flush();
  co_return id;
}

}  // namespace sorvani::app
