// The app's entry point, called by the engine once its view is realised.

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/entry.h"
#include "sorvani/channels/textures.h"
#include "sorvani/engine/app_entry.h"

namespace {

// The library's relocation records (.rela.dyn: 1.8 MB, nearly all of it the gtkmm slots of the
// app's vtables) are read once, while the library is loaded, and would stay resident to the
// end. Their pages go back to the kernel; anything that looked again would read them in anew
// from the file. The records lazy binding reads (.rela.plt) are apart and stay.
void releaseLoadTimeRelocations() {
  Dl_info info;
  link_map* map = nullptr;
  if (!dladdr1(reinterpret_cast<void*>(&releaseLoadTimeRelocations), &info, reinterpret_cast<void**>(&map),
               RTLD_DL_LINKMAP) ||
      !map)
    return;
  ElfW(Addr) rela = 0, size = 0;
  for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_RELA) rela = d->d_un.d_ptr;
    if (d->d_tag == DT_RELASZ) size = d->d_un.d_val;
  }
  if (!rela || !size) return;
  // The loader turns the dynamic section's addresses into run-time ones on most machines only.
  if (rela < map->l_addr) rela += map->l_addr;
  const auto page = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
  const ElfW(Addr) begin = (rela + page - 1) & ~(page - 1), end = (rela + size) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void sorvani_app_main(int argc, const char* const* argv,
                                                                        GtkContainer* root,
                                                                        sorvani::engine::PluginBus* messenger,
                                                                        sorvani::engine::TextureRegistry* textures) {
  releaseLoadTimeRelocations();
  sorvani::channels::setDefaultTextureRegistry(textures);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  sorvani::app::runApp(std::move(args), root, messenger);
}
