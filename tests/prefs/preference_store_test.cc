/*
 * Exercises the preference store against real files: values are changed in memory, written by
 * flush or by the destructor, and read back through a second store on the same path. The fixture
 * gives each test its own folder and leaves the store's parent folder uncreated, so the store has
 * to make it. Flushes are asynchronous and must be run to their end with runUntilDone before the
 * file is looked at. Other tests damage, lock or block the file and check what is kept in memory,
 * what stays on disk and what a later flush repairs. main redirects the default location before
 * any test runs.
 */
#include "sorvani/prefs/preference_store.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "sorvani/async/run.h"

namespace fs = std::filesystem;
using sorvani::async::runUntilDone;
using sorvani::prefs::PreferenceStore;

namespace {

// Reads raw bytes, so invalid UTF-8 compares exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Root reads any file whatever its mode: for the life of this object the calling thread
// loses the capabilities that let it (the store loads on the calling thread).
class WithoutFileReadOverride {
 public:
  WithoutFileReadOverride() {
    // Version 3 of the interface passes the sets as two 32-bit words, hence the arrays of two. The
    // header's pid stays 0, which means the calling thread.
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // Both capabilities have numbers below 32, so they are in the first word. Only the effective
    // set is lowered; the permitted set is kept, and that is what allows the destructor to raise
    // them again.
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, lowered);
  }
  ~WithoutFileReadOverride() { syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
};

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs at the same time apart; a folder left by an earlier
    // process with the same id is removed first.
    dir_ = fs::temp_directory_path() / ("prefs-test-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "sorvani" / "preferences.json";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_, file_;
};

TEST_F(PrefsTest, TypedValuesSurviveAReloadAndOtherTypesReadAsAbsent) {
  {
    // The first store ends with this block, so the values below come from the file and not from
    // its memory.
    PreferenceStore s(file_);
    s.setBool("flag", true);
    s.setInt("count", -42);
    // The largest int64 cannot be held exactly by a double, so this fails if integers pass through
    // floating point on the way.
    s.setInt("big", std::numeric_limits<std::int64_t>::max());
    // Written as a bare 2 it would come back as an integer, and getDouble would find nothing.
    s.setDouble("ratio", 2.0);
    s.setString("name", "Zoë \"quoted\"\n");
    s.setStringList("list", {"a", "", "ç"});
    s.setStringList("empty", {});
    s.setString("gone", "x");
    s.remove("gone");
    runUntilDone(s.flush());
  }
  PreferenceStore s(file_);
  EXPECT_EQ(s.getBool("flag"), true);
  EXPECT_EQ(s.getInt("count"), -42);
  EXPECT_EQ(s.getInt("big"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(s.getDouble("ratio"), 2.0) << "a whole double stays a double";
  EXPECT_EQ(s.getString("name"), "Zoë \"quoted\"\n");
  EXPECT_EQ(s.getStringList("list"), (std::vector<std::string>{"a", "", "ç"}));
  EXPECT_EQ(s.getStringList("empty"), std::vector<std::string>{});
  // The keys come back sorted, not in the order they were set, and the removed one is missing.
  EXPECT_EQ(s.keys(), (std::vector<std::string>{"big", "count", "empty", "flag", "list", "name", "ratio"}));
  EXPECT_FALSE(s.containsKey("gone"));

  struct Case {
    const char* key;
    // One column per getter. Each stored key is true in exactly one, so there is no conversion
    // between types: the integer `count` is not readable as a double, for example.
    bool b, i, d, str, list;
  } cases[] = {
      {"flag", true, false, false, false, false},  {"count", false, true, false, false, false},
      {"ratio", false, false, true, false, false}, {"name", false, false, false, true, false},
      {"list", false, false, false, false, true},  {"missing", false, false, false, false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(s.getBool(c.key).has_value(), c.b);
    EXPECT_EQ(s.getInt(c.key).has_value(), c.i);
    EXPECT_EQ(s.getDouble(c.key).has_value(), c.d);
    EXPECT_EQ(s.getString(c.key).has_value(), c.str);
    EXPECT_EQ(s.getStringList(c.key).has_value(), c.list);
  }
}

TEST_F(PrefsTest, ForeignValuesInTheFileAreReadDefensively) {
  fs::create_directories(file_.parent_path());
  // One value for each way a file can disagree with the getters: a list that is not all strings,
  // an object, 2^64-1, which is above the int64 maximum of 2^63-1, and a null.
  std::ofstream(file_) << R"({"mixed":["a",1],"nested":{"x":1},"huge":18446744073709551615,"n":null})";
  PreferenceStore s(file_);
  EXPECT_EQ(s.getStringList("mixed"), std::nullopt);
  EXPECT_EQ(s.getString("nested"), std::nullopt);
  EXPECT_EQ(s.getInt("huge"), std::nullopt) << "does not fit an int64";
  // A null is present as a key although it has no typed value.
  EXPECT_TRUE(s.containsKey("n"));
  // JSON has no notation for NaN, so it is refused when set and not later, when the file is
  // written.
  EXPECT_THROW(s.setDouble("nan", std::nan("")), std::invalid_argument);
}

TEST_F(PrefsTest, AMissingFileReadsAsEmptyAndIsCreatedOnlyByAChange) {
  PreferenceStore s(file_);
  EXPECT_TRUE(s.keys().empty());
  runUntilDone(s.flush());
  // Gives any write that was merely postponed the chance to run, so that the missing file means
  // none was scheduled.
  sorvani::async::drainPending();
  EXPECT_FALSE(fs::exists(file_));
  s.setInt("a", 1);
  runUntilDone(s.flush());
  ASSERT_TRUE(fs::exists(file_));
  // The mask leaves only the nine rwx bits, which must be 0600: nobody but the owner may read the
  // preferences.
  EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(nlohmann::json::parse(slurp(file_)), nlohmann::json({{"a", 1}}));
}

TEST_F(PrefsTest, AnUndecodableFileIsKeptAsideAndTheStoreStartsEmpty) {
  // In turn: JSON cut off in the middle, valid JSON that is not an object, an empty file, and
  // bytes that are not UTF-8.
  const std::string bad[] = {"{\"a\": tru", "[1,2]", "", "\xff\xfe{}"};
  for (const auto& content : bad) {
    SCOPED_TRACE(content);
    // Each round starts with an empty folder, otherwise the copies set aside by earlier rounds
    // would be counted too.
    fs::remove_all(file_.parent_path());
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << content;
    PreferenceStore s(file_);
    EXPECT_TRUE(s.keys().empty());
    // The bad file was moved, not copied: its old name is free before the first write.
    EXPECT_FALSE(fs::exists(file_));
    int aside = 0;
    for (auto& e : fs::directory_iterator(file_.parent_path())) {
      // rfind with position 0 only matches at the start, so this is a prefix test; the rest of the
      // name is left open.
      if (e.path().filename().string().rfind("preferences.json.corrupt-", 0) == 0) {
        ++aside;
        EXPECT_EQ(slurp(e.path()), content);
      }
    }
    EXPECT_EQ(aside, 1);
    s.setBool("fresh", true);
    runUntilDone(s.flush());
    EXPECT_EQ(PreferenceStore(file_).getBool("fresh"), true);
  }
}

TEST_F(PrefsTest, DamagedFilesAreKeptAsideAndReported) {
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"one invalid byte", "{\"theme\": \"dark\", \"x\": \"\xff\"}"},
      // Nested beyond any real value: once it crashed the first write, at every start.
      {"deep array under a key", "{\"k\": " + std::string(100000, '[') + std::string(100000, ']') + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file_.parent_path());
    fs::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << c.content;
    PreferenceStore s(file_);
    EXPECT_EQ(s.loadProblem(), PreferenceStore::LoadProblem::undecodable);
    EXPECT_TRUE(s.keys().empty());
    // Checked with ASSERT because the next line reads the file at this path.
    ASSERT_FALSE(s.setAsidePath().empty());
    EXPECT_EQ(slurp(s.setAsidePath()), c.content);
    s.setBool("fresh", true);
    runUntilDone(s.flush());
    // The problem belongs to one load: the file written since then is sound, so the next store
    // reports none.
    PreferenceStore again(file_);
    EXPECT_EQ(again.getBool("fresh"), true);
    EXPECT_EQ(again.loadProblem(), PreferenceStore::LoadProblem::none);
  }
}

TEST_F(PrefsTest, AFileThatMayNotBeReadIsLeftAloneAndNeverOverwritten) {
  fs::create_directories(file_.parent_path());
  const std::string content = "{\"theme\":\"dark\",\"streak\":12}";
  std::ofstream(file_, std::ios::binary) << content;
  fs::permissions(file_, fs::perms::none);
  {
    // The optional lets the store be built while the capabilities are lowered and live on after
    // they are restored. The later flush therefore runs with full rights, and the file must stay
    // untouched because the store holds back, not because the system refuses.
    std::optional<PreferenceStore> s;
    {
      WithoutFileReadOverride noOverride;
      s.emplace(file_);
    }
    EXPECT_EQ(s->loadProblem(), PreferenceStore::LoadProblem::unreadable);
    EXPECT_TRUE(s->setAsidePath().empty());
    s->setString("theme", "light");
    EXPECT_EQ(s->getString("theme"), "light");  // the session goes on in memory
    // The flush ends without an exception although nothing is written.
    runUntilDone(s->flush());
  }  // destroying the store writes nothing either
  // The file must be readable again for the comparison, also when the test does not run as root.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(slurp(file_), content);
  int others = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(file_.parent_path())) ++others;
  // The preferences file is the only entry: no copy was set aside and no temporary file was left.
  EXPECT_EQ(others, 1);
}

TEST_F(PrefsTest, ChangesApplyToMemoryAtOnceAndReachDiskInOrder) {
  PreferenceStore s(file_);
  // Read-modify-write with no co_await in between: nothing is lost.
  for (int i = 0; i < 1000; ++i) s.setInt("counter", s.getInt("counter").value_or(0) + 1);
  EXPECT_EQ(s.getInt("counter"), 1000);
  // Asked for before `late` is set, while the second flush is asked for after it. Only once both
  // have finished must the file hold both values.
  auto first = s.flush();
  s.setString("late", "after the first flush was asked");
  auto second = s.flush();
  runUntilDone(std::move(first));
  runUntilDone(std::move(second));
  auto onDisk = nlohmann::json::parse(slurp(file_));
  EXPECT_EQ(onDisk["counter"], 1000);
  EXPECT_EQ(onDisk["late"], "after the first flush was asked");
  // No temporary file stays behind.
  std::vector<fs::path> left;
  for (auto& e : fs::directory_iterator(file_.parent_path())) left.push_back(e.path());
  EXPECT_EQ(left, std::vector<fs::path>{file_});
}

// A key's revision moves with each change of that key only, and no two stores share one, so a
// value decoded from one store is never taken for another's.
TEST_F(PrefsTest, AKeysRevisionMovesWithItsOwnChangesAndIsNeverAnotherStores) {
  // Kept outside the block so that they can be compared with a store created after the first one
  // is gone.
  std::uint64_t aLoaded = 0, aSet = 0;
  std::weak_ptr<const void> alive;
  {
    PreferenceStore a(file_);
    aLoaded = a.revision("k");
    a.setString("other", "x");
    EXPECT_EQ(a.revision("k"), aLoaded);
    a.setString("k", "v");
    aSet = a.revision("k");
    EXPECT_NE(aSet, aLoaded);
    // Removing a key that does not exist changes nothing, so no revision may move.
    a.remove("absent");
    EXPECT_EQ(a.revision("k"), aSet);
    a.remove("k");
    EXPECT_NE(a.revision("k"), aSet);
    // The weak pointer does not keep the store alive; it expires with it, which tells a holder
    // that the store is gone.
    alive = a.liveness();
    EXPECT_FALSE(alive.expired());
  }
  EXPECT_TRUE(alive.expired());
  PreferenceStore b(file_);
  // Revisions must not start from the same number in every store: `b` has had no change yet, and
  // still differs from both values seen in `a`.
  EXPECT_NE(b.revision("k"), aLoaded);
  EXPECT_NE(b.revision("k"), aSet);
}

TEST_F(PrefsTest, AnotherWritersTemporaryFilesAreNeverTakenAndAFailedWriteLeavesNoneOfItsOwn) {
  // What a second writer on the folder may have in flight: the name every store once used,
  // and a per-process one of another process.
  fs::create_directories(file_.parent_path());
  const std::vector<fs::path> theirs = {file_.string() + ".tmp", file_.string() + ".tmp.1.00000000"};
  for (const auto& p : theirs) std::ofstream(p) << "theirs";
  PreferenceStore s(file_);
  // Repeated writes give the store many chances to pick one of the two names already taken.
  for (int i = 0; i < 20; ++i) {
    s.setInt("n", i);
    runUntilDone(s.flush());
  }
  EXPECT_EQ(PreferenceStore(file_).getInt("n"), 19);
  for (const auto& p : theirs) EXPECT_EQ(slurp(p), "theirs") << p;

  // The store's own name is taken by a folder: the rename fails, and the failed write removes
  // its temporary file.
  fs::remove(file_);
  // Makes preferences.json a folder that is not empty, which a rename cannot replace with a file.
  fs::create_directories(file_ / "x");
  s.setInt("n", 20);
  EXPECT_THROW(runUntilDone(s.flush()), std::system_error);
  std::vector<fs::path> left;
  for (auto& e : fs::directory_iterator(file_.parent_path())) left.push_back(e.path());
  // Directory iteration has no fixed order, so both lists are sorted before they are compared.
  std::sort(left.begin(), left.end());
  std::vector<fs::path> expected = theirs;
  expected.push_back(file_);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  fs::remove_all(file_);
  // No setter is called in between: the value 20 from the failed write is still pending, and flush
  // alone writes it.
  runUntilDone(s.flush());
  EXPECT_EQ(PreferenceStore(file_).getInt("n"), 20);
}

TEST_F(PrefsTest, TwoWritersAtOnceNeverTakeEachOthersTemporaryFile) {
  // Two stores on one file write on GIO's worker threads at the same time: each write must
  // reach the disk (with one shared temporary name, one rename finds the file gone).
  PreferenceStore a(file_), b(file_);
  for (int i = 0; i < 200; ++i) {
    a.setInt("a", i);
    b.setInt("b", i);
    // Both flushes are requested before either is waited for, which is what lets the two writes
    // overlap. Only their success is checked, not whose content is in the file at the end.
    auto fa = a.flush();
    auto fb = b.flush();
    ASSERT_NO_THROW(runUntilDone(std::move(fa))) << i;
    ASSERT_NO_THROW(runUntilDone(std::move(fb))) << i;
  }
}

TEST_F(PrefsTest, DestroyingTheStoreWritesWhatIsPending) {
  {
    PreferenceStore s(file_);
    s.setString("k", "v");
  }  // no flush, no main loop
  // A temporary store reads the file back, so the value can only have come from the destructor's
  // write.
  EXPECT_EQ(PreferenceStore(file_).getString("k"), "v");
}

TEST_F(PrefsTest, AFailedWriteFailsFlushKeepsMemoryAndIsRetried) {
  // The parent directory of the store is a file: nothing can be written.
  std::ofstream(dir_ / "blocker") << "x";
  // Opening the store here does not throw; the obstacle shows only when a flush tries to write.
  PreferenceStore s(dir_ / "blocker" / "preferences.json");
  s.setInt("a", 1);
  EXPECT_THROW(runUntilDone(s.flush()), std::system_error);
  EXPECT_EQ(s.getInt("a"), 1);
  fs::remove(dir_ / "blocker");
  // With the blocking file gone, the same path can be created as a folder, and the pending value
  // is written without being set again.
  runUntilDone(s.flush());
  EXPECT_EQ(PreferenceStore(dir_ / "blocker" / "preferences.json").getInt("a"), 1);
}

TEST_F(PrefsTest, TheDefaultStoreLivesUnderXdgDataHome) {
  EXPECT_EQ(PreferenceStore::defaultPath(), fs::path(std::getenv("XDG_DATA_HOME")) / "sorvani" / "preferences.json");
  PreferenceStore mine(file_);
  // The instance is set by address and `mine` lives on the stack, so it has to be reset before the
  // test ends.
  PreferenceStore::setInstance(&mine);
  EXPECT_EQ(&PreferenceStore::instance(), &mine);
  PreferenceStore::setInstance(nullptr);
  // With null set, instance() falls back to a store on the default path, which lies in the
  // temporary folder made by main.
  EXPECT_EQ(PreferenceStore::instance().path(), PreferenceStore::defaultPath());
}

}  // namespace

// The default store must never touch the real home: point XDG_DATA_HOME at a temp dir
// before GLib reads it.
int main(int argc, char** argv) {
  auto home = fs::temp_directory_path() / ("prefs-xdg-" + std::to_string(getpid()));
  fs::remove_all(home);  // a folder left by an earlier process with this pid
  fs::create_directories(home);
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  // The result is kept so that the folder can be removed before the process returns it.
  int rc = RUN_ALL_TESTS();
  fs::remove_all(home);
  return rc;
}
