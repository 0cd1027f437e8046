// tools/check-includes over a small tree: the faults it must find, and a clean tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each row writes one source file with a single include into a scratch tree, runs the include
// checker on that tree and compares pass or fail with the row's flag. The rows set forbidden
// directions beside allowed ones, and the last test runs the same checker over the real source
// tree.
struct Case {
  const char* name;
  const char* file;
  const char* include;
  bool fails;
};

int runCheck(const fs::path& root) {
  // Only standard output is discarded, so whatever the script writes to standard error still shows
  // in the test log.
  std::string cmd = "python3 " SORVANI_SOURCE_ROOT "/tools/check-includes " + root.string() + " > /dev/null";
  return std::system(cmd.c_str());
}

TEST(IncludeCheck, FindsUpwardAndCrossFeatureIncludes) {
  const Case cases[] = {
      {"feature includes another feature", "app/features/settings/a.cc", "app/features/auth/b.h", true},
      {"core includes a feature", "app/network/a.cc", "app/features/auth/b.h", true},
      {"storage includes the foundation", "app/storage/a.cc", "app/foundation/utils/b.h", true},
      {"shared widget includes the root", "app/ui/widgets/a.cc", "app/zarn_app.h", true},
      {"feature includes itself and lower layers", "app/features/auth/a.cc", "app/features/auth/b.h", false},
      {"feature includes shared", "app/features/auth/a.cc", "app/ui/widgets/c.h", false},
      {"root includes a feature", "app/entry.cc", "app/features/auth/b.h", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = fs::temp_directory_path() / ("include-check-" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto src = root / c.file;
    fs::create_directories(src.parent_path());
    // The temporary stream closes at the end of this statement, so the line is on disk before the
    // checker starts.
    std::ofstream(src) << "#include \"" << c.include << "\"\n";
    int rc = runCheck(root);
    // system() returns a wait status, not a plain exit code, so only zero against non-zero is
    // compared.
    EXPECT_EQ(rc != 0, c.fails);
    fs::remove_all(root);
  }
}

TEST(IncludeCheck, TheSourceTreePasses) { EXPECT_EQ(runCheck(SORVANI_SOURCE_ROOT), 0); }

}  // namespace
