/*
 * Builds picture paths from module keys, part numbers and topic ids, and lists the pictures known
 * to be bundled. The count tables decide which parts exist: lookups return nothing outside them,
 * and the lists are built with the same path helpers, so both agree on spelling. Each list is
 * built on first use and then kept; no function looks at the disk.
 */
#include "app/foundation/constants/app_assets.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_set>

namespace sorvani::app {

namespace {

// Parts with a picture per module key, for each of the two model tests.
int teilCount(std::string_view key) {
  if (key == "horen" || key == "lesen" || key == "sprechen") return 3;
  if (key == "sprachbausteine") return 2;
  if (key == "schreiben") return 1;
  return 0;
}

// Tips spell the key "hoeren" where teilCount has "horen"; the wrong spelling gives 0 and
// therefore no picture.
int tipCount(std::string_view key) {
  if (key == "hoeren" || key == "lesen" || key == "sprechen") return 3;
  if (key == "sprachbausteine") return 2;
  if (key == "schreiben") return 1;
  return 0;
}

std::string teilPath(int mt, std::string_view key, int teil) {
  return "assets/images/modules/" + std::string(key) + "_mt" + std::to_string(mt) + "_teil" + std::to_string(teil) +
         ".jpg";
}

// Parts count from 1: "sprachbausteine" has parts 1 and 2, so 0 and 3 give nothing.
std::optional<std::string> teilImage(int mt, std::string_view key, int teil) {
  if (teil <= 0 || teil > teilCount(key)) return std::nullopt;
  return teilPath(mt, key, teil);
}

std::string tipPath(std::string_view key, int teil) {
  return "assets/images/prep_tips/prep_tip_" + std::string(key) + "_teil" + std::to_string(teil) + ".jpg";
}

// Padded to three digits, 7 becomes "b1-t2-007" and the file name ends in "topic_b1_t2_007.jpg".
std::string topicPathForNumber(int n) {
  char id[16];
  std::snprintf(id, sizeof id, "b1-t2-%03d", n);
  return AppAssets::sprechenVessaTopicImage(id);
}

// A key added here also needs a count in teilCount, or the bundled list gets only its default
// picture and no others.
const char* const kModuleOrder[] = {"horen", "lesen", "schreiben", "sprechen", "sprachbausteine"};

}  // namespace

std::string AppAssets::moduleImage(std::string_view moduleKey) {
  if (teilCount(moduleKey) > 0) return teilPath(1, moduleKey, 1);
  return "assets/images/modules/" + std::string(moduleKey) + ".jpg";
}

std::optional<std::string> AppAssets::moduleTeilImageMt1(std::string_view moduleKey, int teil) {
  return teilImage(1, moduleKey, teil);
}

std::optional<std::string> AppAssets::moduleTeilImageMt2(std::string_view moduleKey, int teil) {
  return teilImage(2, moduleKey, teil);
}

std::optional<std::string> AppAssets::examTeilImage(int modelTest, std::string_view moduleKey, int teil) {
  std::string_view key = moduleKey == "sprechen_teile" ? std::string_view("sprechen") : moduleKey;
  if (modelTest <= 1) return moduleTeilImageMt1(key, teil);
  if (modelTest == 2) return moduleTeilImageMt2(key, teil);
  return std::nullopt;
}

std::optional<std::string> AppAssets::prepTipImage(std::string_view tipModuleKey, int teil) {
  if (teil <= 0 || teil > tipCount(tipModuleKey)) return std::nullopt;
  return tipPath(tipModuleKey, teil);
}

std::string AppAssets::sprechenVessaTopicImage(std::string_view topicId) {
  std::string id(topicId);
  const char* ws = " \t\n\r\f\v";
  auto b = id.find_first_not_of(ws);
  // A blank id becomes empty; otherwise a non-space character exists, so the search from the end
  // is sure to find one.
  id = b == std::string::npos ? std::string() : id.substr(b, id.find_last_not_of(ws) - b + 1);
  std::replace(id.begin(), id.end(), '-', '_');
  return "assets/images/modules/sprechen_vessa_topic_" + id + ".jpg";
}

std::string AppAssets::randomExaminerPath() {
  // Seeded once, on the first call; later calls continue the same sequence.
  static std::mt19937 rng{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, 1)(rng) == 0 ? vessaIdle : examiner01;
}

const std::vector<std::string>& AppAssets::prepTipImages() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> v;
    // These counts repeat tipCount and must change with it, or prepTipImage returns paths missing
    // from this list. They add up to 12.
    for (auto [key, n] :
         {std::pair{"lesen", 3}, {"hoeren", 3}, {"sprachbausteine", 2}, {"schreiben", 1}, {"sprechen", 3}})
      for (int t = 1; t <= n; ++t) v.push_back(tipPath(key, t));
    return v;
  }();
  return list;
}

const std::vector<std::string>& AppAssets::sprechenVessaTopicImages() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> v;
    for (int n = 1; n <= 60; ++n) v.push_back(topicPathForNumber(n));
    return v;
  }();
  return list;
}

// The total of 116 is 24 part pictures (12 for each model test), 5 module defaults, 15 fixed
// pictures, 60 topics and 12 tips.
const std::vector<std::string>& AppAssets::bundledModuleImages() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> v;
    for (int mt : {1, 2})
      for (const char* key : kModuleOrder)
        for (int t = 1; t <= teilCount(key); ++t) v.push_back(teilPath(mt, key, t));
    // These five are already in the list as part 1 of model test 1, the duplicates that the set in
    // isBundledModuleImage drops.
    for (const char* key : kModuleOrder) v.push_back(teilPath(1, key, 1));
    v.insert(v.end(),
             {sprechenHubCreate, sprechenHubJoin, sprechenHubVessa, sprechenVessaModeRandom, sprechenVessaModeChoose,
              uebenSchreiben, uebenHoeren, uebenLesen, uebenSprachbausteine, uebenSprechen, uebenEnrich,
              enrichCardGrammatik, enrichCardWortschatz, grammarDailyHeute, grammarDailyQcm});
    const auto& topics = sprechenVessaTopicImages();
    v.insert(v.end(), topics.begin(), topics.end());
    const auto& tips = prepTipImages();
    v.insert(v.end(), tips.begin(), tips.end());
    return v;
  }();
  return list;
}

// Compares the whole path exactly, so a bare file name or different case does not match.
bool AppAssets::isBundledModuleImage(std::string_view path) {
  static const std::unordered_set<std::string> set(bundledModuleImages().begin(), bundledModuleImages().end());
  return set.count(std::string(path)) > 0;
}

}  // namespace sorvani::app
