#pragma once
// The app's own pictures and sounds: fixed paths and the rules that derive the picture of
// a module, an exam part, a preparation tip or a speaking topic. Paths are asset paths
// under "assets/" (resolve them with assetFilePath).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvani::app {

struct AppAssets {
  static constexpr const char* logo = "assets/images/logo.png";
  static constexpr const char* sorvaniLogo = "assets/images/sorvani_logo.png";

  static constexpr const char* soundSuccess = "assets/sounds/success.wav";
  static constexpr const char* soundFailure = "assets/sounds/failure.wav";
  static constexpr const char* soundComplete = "assets/sounds/complete.wav";

  static constexpr const char* uebenHoeren = "assets/images/ueben/ueben_hoeren.jpg";
  static constexpr const char* uebenLesen = "assets/images/ueben/ueben_lesen.jpg";
  static constexpr const char* uebenSprachbausteine = "assets/images/ueben/ueben_sprachbausteine.jpg";
  static constexpr const char* uebenSchreiben = "assets/images/ueben/ueben_schreiben.jpg";
  static constexpr const char* uebenSprechen = "assets/images/ueben/ueben_sprechen.jpg";
  static constexpr const char* uebenEnrich = "assets/images/ueben/ueben_enrich.jpg";

  static constexpr const char* enrichCardGrammatik = "assets/images/enrich/enrich_card_grammatik.jpg";
  static constexpr const char* enrichCardWortschatz = "assets/images/enrich/enrich_card_wortschatz.jpg";
  static constexpr const char* grammarDailyHeute = "assets/images/enrich/grammar_daily_heute.jpg";
  static constexpr const char* grammarDailyQcm = "assets/images/enrich/grammar_daily_qcm.jpg";

  static constexpr const char* sprechenHubCreate = "assets/images/modules/sprechen_hub_create.jpg";
  static constexpr const char* sprechenHubJoin = "assets/images/modules/sprechen_hub_join.jpg";
  static constexpr const char* sprechenHubVessa = "assets/images/modules/sprechen_hub_vessa.jpg";

  static constexpr const char* sprechenVessaModeRandom = "assets/images/modules/sprechen_vessa_mode_random.jpg";
  static constexpr const char* sprechenVessaModeChoose = "assets/images/modules/sprechen_vessa_mode_choose.jpg";

  static constexpr const char* vessaIdle = "assets/images/examiners/vessa_idle.gif";  // animated
  static constexpr const char* examiner01 = "assets/images/examiners/examiner_01.jpg";

  // The module's default picture: its model-test-1 part-1 picture for the five practice
  // modules, "assets/images/modules/<key>.jpg" (usually without a file) otherwise.
  static std::string moduleImage(std::string_view moduleKey);
  static std::optional<std::string> moduleTeilImageMt1(std::string_view moduleKey, int teil);
  static std::optional<std::string> moduleTeilImageMt2(std::string_view moduleKey, int teil);
  // "sprechen_teile" counts as "sprechen"; model test <= 1 -> 1, 2 -> 2, higher -> none.
  static std::optional<std::string> examTeilImage(int modelTest, std::string_view moduleKey, int teil);
  // Tip keys: "hoeren" (not "horen"), "lesen", "sprachbausteine", "schreiben", "sprechen".
  static std::optional<std::string> prepTipImage(std::string_view tipModuleKey, int teil);
  // Derived, not checked: look it up in bundledModuleImages().
  static std::string sprechenVessaTopicImage(std::string_view topicId);
  // One of the two examiner pictures, at random on each call.
  static std::string randomExaminerPath();

  // Every module picture the app ships (116 entries, a few twice); a membership list.
  static const std::vector<std::string>& bundledModuleImages();
  static bool isBundledModuleImage(std::string_view path);
  static const std::vector<std::string>& prepTipImages();
  static const std::vector<std::string>& sprechenVessaTopicImages();
};

}  // namespace sorvani::app
