// The asset catalogue's derivation rules, and that every path it lists is a file we ship.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/foundation/constants/app_assets.h"
#include "app/l10n/bundle_paths.h"

using namespace sorvani::app;
namespace fs = std::filesystem;
using Opt = std::optional<std::string>;

// Three kinds of check follow: exact strings for known keys, nullopt for pairs a rule excludes,
// and membership in the bundled list. A builder can return a path that is not bundled, as for
// grammar, so a non-empty result alone does not mean the picture exists.
TEST(AppAssets, DerivedPaths) {
  EXPECT_EQ(AppAssets::moduleImage("horen"), "assets/images/modules/horen_mt1_teil1.jpg");
  EXPECT_EQ(AppAssets::moduleImage("grammar"), "assets/images/modules/grammar.jpg");
  EXPECT_FALSE(AppAssets::isBundledModuleImage(AppAssets::moduleImage("grammar")));

  // mt selects the function under test: 1 calls moduleTeilImageMt1, any other value
  // moduleTeilImageMt2.
  struct Case {
    int mt;
    const char* key;
    int teil;
    Opt want;
  };
  // The highest part depends on the key: for Mt1, schreiben ends at 1 and sprachbausteine at 2.
  // Parts count from 1, so 0 is refused.
  for (const auto& c : std::vector<Case>{
           {1, "schreiben", 1, "assets/images/modules/schreiben_mt1_teil1.jpg"},
           {1, "schreiben", 2, std::nullopt},
           {1, "sprachbausteine", 2, "assets/images/modules/sprachbausteine_mt1_teil2.jpg"},
           {1, "sprachbausteine", 3, std::nullopt},
           {1, "horen", 0, std::nullopt},
           {1, "Horen", 1, std::nullopt},  // keys are compared exactly
           {2, "lesen", 3, "assets/images/modules/lesen_mt2_teil3.jpg"},
       }) {
    auto got = c.mt == 1 ? AppAssets::moduleTeilImageMt1(c.key, c.teil) : AppAssets::moduleTeilImageMt2(c.key, c.teil);
    EXPECT_EQ(got, c.want) << c.mt << " " << c.key << " " << c.teil;
  }

  // The first argument is not the number in the file name: 0 leads to mt1 and 2 to mt2.
  EXPECT_EQ(AppAssets::examTeilImage(0, "sprechen_teile", 2), Opt("assets/images/modules/sprechen_mt1_teil2.jpg"));
  EXPECT_EQ(AppAssets::examTeilImage(2, "sprechen_teile", 3), Opt("assets/images/modules/sprechen_mt2_teil3.jpg"));
  EXPECT_EQ(AppAssets::examTeilImage(3, "sprechen", 1), std::nullopt);

  // Prep tips are keyed by "hoeren" while module pictures use "horen"; the two spellings are not
  // interchangeable.
  EXPECT_EQ(AppAssets::prepTipImage("horen", 1), std::nullopt);
  EXPECT_EQ(AppAssets::prepTipImage("hoeren", 1), Opt("assets/images/prep_tips/prep_tip_hoeren_teil1.jpg"));
  EXPECT_EQ(AppAssets::prepTipImage("schreiben", 2), std::nullopt);

  // The id is trimmed and its hyphens become underscores before it enters the file name.
  auto topic7 = AppAssets::sprechenVessaTopicImage("  b1-t2-007 ");
  EXPECT_EQ(topic7, "assets/images/modules/sprechen_vessa_topic_b1_t2_007.jpg");
  EXPECT_TRUE(AppAssets::isBundledModuleImage(topic7));
  EXPECT_FALSE(AppAssets::isBundledModuleImage(AppAssets::sprechenVessaTopicImage("b1-t2-061")));

  // The set collapses repeats, so 64 draws must produce both pictures and nothing else.
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) seen.insert(AppAssets::randomExaminerPath());
  EXPECT_EQ(seen, (std::set<std::string>{AppAssets::vessaIdle, AppAssets::examiner01}));
}

TEST(AppAssets, ListsHaveTheirOrderAndSize) {
  const auto& all = AppAssets::bundledModuleImages();
  // Fatal on purpose, because the fixed indexes below would read past the end of a shorter list.
  ASSERT_EQ(all.size(), 116u);
  EXPECT_EQ(all[0], "assets/images/modules/horen_mt1_teil1.jpg");
  EXPECT_EQ(all[6], "assets/images/modules/schreiben_mt1_teil1.jpg");
  EXPECT_EQ(all[12], "assets/images/modules/horen_mt2_teil1.jpg");
  EXPECT_EQ(all[24], "assets/images/modules/horen_mt1_teil1.jpg");  // defaults listed again
  EXPECT_EQ(all[29], AppAssets::sprechenHubCreate);
  EXPECT_EQ(all[34], AppAssets::uebenSchreiben);
  EXPECT_EQ(all[44], "assets/images/modules/sprechen_vessa_topic_b1_t2_001.jpg");
  // The 60 topics fill indexes 44 to 103, and the 12 prep tips from 104 bring the total to 116.
  EXPECT_EQ(all[104], "assets/images/prep_tips/prep_tip_lesen_teil1.jpg");
  EXPECT_EQ(AppAssets::prepTipImages().size(), 12u);
  EXPECT_EQ(AppAssets::prepTipImages()[3], "assets/images/prep_tips/prep_tip_hoeren_teil1.jpg");
  EXPECT_EQ(AppAssets::sprechenVessaTopicImages().size(), 60u);
}

TEST(AppAssets, EveryListedFileIsShipped) {
  const char* src = std::getenv("SORVANI_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  std::vector<std::string> paths = AppAssets::bundledModuleImages();
  for (const char* p : {AppAssets::logo, AppAssets::sorvaniLogo, AppAssets::soundSuccess, AppAssets::soundFailure,
                        AppAssets::soundComplete, AppAssets::vessaIdle, AppAssets::examiner01})
    paths.push_back(p);
  std::uintmax_t total = 0;
  for (const auto& p : paths) {
    auto file = fs::path(src) / p;
    // Stops at the first missing file, since file_size throws for one.
    ASSERT_TRUE(fs::is_regular_file(file)) << p;
    total += fs::file_size(file);
  }
  EXPECT_LT(total, 4u * 1024 * 1024);  // the app's own pictures stay small
}
