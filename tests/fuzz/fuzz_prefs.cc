// The preferences file: each input is the whole file. Loading it, reading every key in
// every type and writing it back (the first write once crashed on deep nesting) must not
// crash, whatever the bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "sorvani/prefs/preference_store.h"

namespace fs = std::filesystem;
using sorvani::prefs::PreferenceStore;

namespace {
const fs::path& dir() {
  // tmpfs when there is one: each run writes and fsyncs the file.
  static const fs::path d = [] {
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path p = base / ("fuzz-prefs-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
  }();
  return d;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path file = dir() / "preferences.json";
  for (const auto& e : fs::directory_iterator(dir())) fs::remove_all(e.path());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return 0;
  if (::write(fd, data, size) < 0) {
    ::close(fd);
    return 0;
  }
  ::close(fd);
  {
    PreferenceStore s(file);
    for (const auto& k : s.keys()) {
      s.getBool(k);
      s.getInt(k);
      s.getDouble(k);
      s.getString(k);
      s.getStringList(k);
    }
    s.setBool("fuzz", true);
  }  // the destructor writes the whole store
  return 0;
}
