/*
 * Downloads a web picture to a temporary file, decodes it from there and caches the pixbuf in
 * memory under its address. A cache hit returns before a file name is made or a request is sent.
 */
#include "app/ui/widgets/network_pixbuf.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#include <glib.h>
#include <unistd.h>

#include "app/ui/utils/byte_lru_cache.h"
#include "app/ui/widgets/zr_paint.h"
#include "sorvani/http/client.h"

namespace sorvani::app {

namespace {

std::shared_ptr<http::HttpClient> pictureClient() {
  static std::shared_ptr<http::HttpClient> client = [] {
    http::ClientOptions o;
    o.validateStatus = [](int s) { return s >= 200 && s <= 299; };
    return http::HttpClient::create(o);
  }();
  return client;
}

// Decoded web pictures by address, least recently used dropped first.
ByteLruCache<std::string, Glib::RefPtr<Gdk::Pixbuf>>& pictureCache() {
  static ByteLruCache<std::string, Glib::RefPtr<Gdk::Pixbuf>> cache(kNetworkPictureCacheBytes, zrPixbufBytes);
  return cache;
}

std::filesystem::path tempPictureFile() {
  static std::mt19937_64 rng{std::random_device{}()};
  auto dir = std::filesystem::path(g_get_tmp_dir());
  // The process id keeps two running instances apart, and the random number keeps overlapping
  // loads within one process from writing to the same file.
  return dir / ("sorvani-picture-" + std::to_string(getpid()) + "-" + std::to_string(rng()) + ".img");
}

}  // namespace

async::Task<Glib::RefPtr<Gdk::Pixbuf>> loadNetworkPixbuf(std::string url) {
  if (auto hit = pictureCache().get(url)) co_return *hit;
  auto file = tempPictureFile();
  std::exception_ptr failure;
  Glib::RefPtr<Gdk::Pixbuf> pix;
  try {
    co_await pictureClient()->download(url, file);
    pix = Gdk::Pixbuf::create_from_file(file.string());
  } catch (...) {
    failure = std::current_exception();
  }
  std::error_code ec;
  // The caught error is held back until here so the file goes away on success and on failure. The
  // error_code overload keeps a failed removal from throwing in its place.
  std::filesystem::remove(file, ec);
  if (failure) std::rethrow_exception(failure);
  if (!pix) throw std::runtime_error("picture could not be decoded");
  // Reached only with a decoded picture, so an address that failed is requested again on the next
  // call.
  pictureCache().put(url, pix);
  co_return pix;
}

}  // namespace sorvani::app
