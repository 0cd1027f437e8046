#include "heap_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace sorvani::runner {

namespace {
constexpr int kReserveBytes = 32 << 20;
// Setting any of malloc's thresholds stops their sliding; these are where they slide to for
// the app's largest blocks (pictures of a window's size).
constexpr int kMmapThresholdBytes = 4 << 20;
constexpr int kTrimThresholdBytes = 2 * kMmapThresholdBytes;
constexpr int kDefaultTopPadBytes = 128 << 10;
}  // namespace

void reserveHeapInLargePages() {
  char* before = static_cast<char*>(sbrk(0));
  if (before == reinterpret_cast<char*>(-1)) return;
  mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
  mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
  mallopt(M_TOP_PAD, kReserveBytes);
  // The heap grows by the pad the next time its top runs out: blocks are taken until it has.
  void* blocks[64];
  int taken = 0;
  while (taken < 64 && static_cast<char*>(sbrk(0)) == before) blocks[taken++] = std::malloc(60 << 10);
  for (int i = 0; i < taken; ++i) std::free(blocks[i]);
  char* after = static_cast<char*>(sbrk(0));
  // A malloc of its own (the sanitizers') does not grow the break.
  if (after <= before) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  auto* start = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(before) & ~(page - 1));
  // Refused where the kernel has no such pages; the heap then works as before.
  madvise(start, static_cast<std::size_t>(after - start), MADV_HUGEPAGE);
}

void settleHeapAfterStart() {
  mallopt(M_TOP_PAD, kDefaultTopPadBytes);
  malloc_trim(0);
}

}  // namespace sorvani::runner
