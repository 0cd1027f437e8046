/*
 * Searches for the data folder on the first request, keeps the answer for the rest of the process
 * and puts asset paths below it, so a later change to the environment variable has no effect.
 */
#include "app/l10n/bundle_paths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace sorvani::app {
namespace fs = std::filesystem;

namespace {

bool hasAssets(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / "assets", ec);
}

fs::path findDataDir() {
  // The override is taken as given, without the assets check; an empty value counts as unset.
  if (const char* env = std::getenv("SORVANI_DATA_DIR"); env && *env) return fs::path(env);

  std::vector<fs::path> candidates;
  // The library that holds this code sits in <bundle>/lib.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&findDataDir), &info) && info.dli_fname) {
    std::error_code ec;
    auto lib = fs::weakly_canonical(fs::path(info.dli_fname), ec);
    if (!ec) candidates.push_back(lib.parent_path().parent_path() / "data");
  }
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    candidates.push_back(exe.parent_path() / "data");
    // Build tree: executables in build/bin, data in build/bundle/data.
    candidates.push_back(exe.parent_path().parent_path() / "bundle" / "data");
  }
  for (const auto& c : candidates) {
    if (hasAssets(c)) return c;
  }
  // When no candidate holds assets the first one is still returned, so the path may not exist.
  return candidates.empty() ? fs::path("data") : candidates.front();
}

}  // namespace

fs::path bundleDataDir() {
  static const fs::path dir = findDataDir();
  return dir;
}

fs::path assetFilePath(std::string_view assetPath) { return bundleDataDir() / fs::path(std::string(assetPath)); }

}  // namespace sorvani::app
