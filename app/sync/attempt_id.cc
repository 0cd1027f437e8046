/*
 * Builds a random version-4 UUID from 16 bytes of the kernel's random source, ending the process
 * when no source delivers them.
 */
#include "app/sync/attempt_id.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <fstream>

#include "app/models/logging/log.h"

namespace sorvani::app {

namespace {

void secureRandomBytes(std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    // A call may return fewer bytes than asked or be interrupted by a signal, so the loop
    // continues from what it has.
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      break;
    }
  }
  if (got == n) return;
  // Kernels without getrandom(2): the same source through the device file.
  std::ifstream urandom("/dev/urandom", std::ios::binary);
  if (urandom.read(reinterpret_cast<char*>(out + got), static_cast<std::streamsize>(n - got))) return;
  log::warning("attempt id", "no secure random source is available");
  std::terminate();
}

}  // namespace

std::string newAttemptId() {
  std::uint8_t b[16];
  secureRandomBytes(b, sizeof b);
  // Sets the version and variant bits: 0xA7 becomes 0x47 here, and 0xFF becomes 0xBF below.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before these bytes give groups of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0x0F];
  }
  return out;
}

}  // namespace sorvani::app
