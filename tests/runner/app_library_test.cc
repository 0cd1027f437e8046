// The app library maps neither ICU nor libsoup: both come on first use (app/l10n/icu_text.h,
// platform/http/soup_on_demand.cc). Loaded with every symbol bound at once, the library also
// shows that each libsoup function it calls has its forwarder: one without would be left for
// the first call to fail on.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

bool mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

TEST(AppLibrary, LoadsWithEverySymbolBoundAndWithoutIcuOrLibsoup) {
  ASSERT_FALSE(mapped("libapp.so"));
  void* app = dlopen(SORVANI_APP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(app, nullptr) << dlerror();
  EXPECT_NE(dlsym(app, "sorvani_app_main"), nullptr);
  EXPECT_FALSE(mapped("libicu")) << "ICU is mapped with the app library";
  EXPECT_FALSE(mapped("libsorvani_icu")) << "the text module is mapped with the app library";
  EXPECT_FALSE(mapped("libsoup")) << "libsoup is mapped with the app library";
}

}  // namespace
