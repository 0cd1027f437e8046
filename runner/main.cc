#include <elf.h>
#include <fcntl.h>
#include <glib.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>

#include "heap_pages.h"
#include "my_application.h"
#include "sorvani/engine/bundle.h"

namespace {

// The app library is loaded only after GTK and the D-Bus name are set up, some 60 ms after
// exec. On a first start (after installing, or a reboot) its pages are not cached yet, and
// loading it then waits on the disk for every page it touches. Asking the kernel now to read
// its loaded part (not the symbol tables at its end) lets that reading overlap the set-up.
void readAheadAppLibrary() {
  const auto path = sorvani::engine::defaultAppLibraryPath();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;  // the engine tells of a missing library when it loads it
  Elf64_Ehdr eh;
  off_t end = 0;
  if (pread(fd, &eh, sizeof eh, 0) == static_cast<ssize_t>(sizeof eh) && eh.e_phentsize == sizeof(Elf64_Phdr) &&
      eh.e_phnum < 64) {
    for (int i = 0; i < eh.e_phnum; ++i) {
      Elf64_Phdr ph;
      if (pread(fd, &ph, sizeof ph, static_cast<off_t>(eh.e_phoff + i * sizeof ph)) != static_cast<ssize_t>(sizeof ph))
        break;
      if (ph.p_type == PT_LOAD) end = std::max(end, static_cast<off_t>(ph.p_offset + ph.p_filesz));
    }
  }
  // Without program headers to go by, the whole file.
  posix_fadvise(fd, 0, end, POSIX_FADV_WILLNEED);
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  sorvani::runner::reserveHeapInLargePages();
  readAheadAppLibrary();
  // Every call's media threads would get a malloc arena of their own that keeps its pages after
  // the call; two arenas keep the resident size of a long session flat.
  mallopt(M_ARENA_MAX, 2);
  // Nothing here draws with OpenGL (video frames reach the page as Cairo surfaces), but the
  // first GTK program on a display loads the GL driver stack to choose visuals for it: with
  // a software renderer that is LLVM, about 100 ms of CPU and 50 MB at its peak.
  g_setenv("GDK_GL", "disable", FALSE);
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
