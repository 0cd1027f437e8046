#include "app/ui/utils/pixels_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace sorvani::app {

namespace {

// 64 bytes, so that the pixels start aligned for the compositor's vector loads.
struct Header {
  char magic[8];
  std::uint32_t byteOrder;  // kByteOrder as written: tells a file from a machine of the other order
  std::uint32_t width, height, stride;
  std::uint8_t reserved[40];
};
static_assert(sizeof(Header) == 64);

constexpr char kMagic[8] = {'Z', 'R', 'P', 'I', 'X', '0', '1', '\n'};
constexpr std::uint32_t kByteOrder = 0x01020304;
constexpr int kMaxSide = 16384;

struct Mapping {
  void* base;
  std::size_t size;
};
const cairo_user_data_key_t kMappingKey{};

}  // namespace

bool writePixelsFile(cairo_surface_t* surface, const std::filesystem::path& file) {
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return false;
  cairo_surface_flush(surface);
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.byteOrder = kByteOrder;
  h.width = static_cast<std::uint32_t>(cairo_image_surface_get_width(surface));
  h.height = static_cast<std::uint32_t>(cairo_image_surface_get_height(surface));
  h.stride = static_cast<std::uint32_t>(cairo_image_surface_get_stride(surface));
  // A name of this write's own, created new ("x"): another writer of the same file never
  // takes it away.
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".tmp.%ld.%08x", static_cast<long>(::getpid()), std::random_device{}());
  const std::string tmp = file.string() + suffix;
  std::FILE* out = std::fopen(tmp.c_str(), "wbx");
  if (!out) return false;
  bool ok = std::fwrite(&h, sizeof h, 1, out) == 1 &&
            std::fwrite(cairo_image_surface_get_data(surface), std::size_t{h.stride} * h.height, 1, out) == 1;
  ok = std::fclose(out) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

cairo_surface_t* mapPixelsFile(const std::filesystem::path& file, int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  Header h{};
  struct stat st {};
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  std::size_t size = sizeof h + static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  bool fits = ::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == size &&
              ::pread(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) &&
              std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.byteOrder == kByteOrder &&
              h.width == static_cast<std::uint32_t>(width) && h.height == static_cast<std::uint32_t>(height) &&
              h.stride == static_cast<std::uint32_t>(stride);
  // Private and writable: Cairo never draws into a source, and a write would copy the page.
  void* base = fits ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (base == MAP_FAILED) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(base) + sizeof h,
                                                                 CAIRO_FORMAT_ARGB32, width, height, stride);
  auto* mapping = new Mapping{base, size};
  auto unmap = [](void* data) {
    auto* m = static_cast<Mapping*>(data);
    ::munmap(m->base, m->size);
    delete m;
  };
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kMappingKey, mapping, unmap) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    unmap(mapping);
    return nullptr;
  }
  return surface;
}

void releasePixelsPages(cairo_surface_t* surface) {
  auto* m = static_cast<Mapping*>(cairo_surface_get_user_data(surface, &kMappingKey));
  // Never written (Cairo does not draw into a source): the pages are the file's, and dropping
  // them loses nothing.
  if (m) ::madvise(m->base, m->size, MADV_DONTNEED);
}

}  // namespace sorvani::app
