/*
 * Chooses picture paths for module entries and composes part titles. The path functions try
 * sources in a fixed order and fall through to the next when one is absent, with bundled pictures
 * looked up through AppAssets. Titles are compared in lower case, but the returned text keeps its
 * original case.
 */
#include "app/ui/widgets/module_image_paths.h"

#include "app/models/trimmed_text.h"

#include <algorithm>
#include <regex>

#include <glib.h>

#include "app/foundation/constants/app_assets.h"

namespace sorvani::app {

namespace {
std::string lower(const std::string& s) {
  gchar* l = g_utf8_strdown(s.c_str(), static_cast<gssize>(s.size()));
  std::string out(l);
  g_free(l);
  return out;
}
}  // namespace

std::string modulePartCardTitle(std::string_view partLabel, std::string_view title, std::string_view separator) {
  std::string label = trimmed(partLabel);
  std::string t = trimmed(title);
  if (label.empty()) return t;
  if (t.empty()) return label;
  std::string ll = lower(label);
  std::string tl = lower(t);
  if (tl == ll) return t;
  // A title that already starts with the label and a separator is kept whole: "Teil 1: Lesen" with
  // label "Teil 1". As the separator must follow directly, "Teil 10" does not count as a repeat of
  // "Teil 1".
  for (std::string_view sep : {":", " :", "\u2013", " \u2013", "-", " -"}) {
    std::string prefix = ll + std::string(sep);
    if (tl.rfind(prefix, 0) == 0) return t;
  }
  static const std::regex partPattern(R"(^(?:teil|partie)\s*(\d+)$)", std::regex::icase);
  std::smatch a, b;
  // Both words for a part count as equal when the numbers match, so "Teil 2" with the title
  // "Partie 2" gives just "Teil 2". The digits are compared as text, so "02" and "2" differ.
  if (std::regex_match(ll, a, partPattern) && std::regex_match(tl, b, partPattern) && a[1].str() == b[1].str()) {
    return label;
  }
  return label + std::string(separator) + t;
}

std::optional<std::string> resolvePreferredModuleTeilImagePath(const std::optional<std::string>& moduleKey, int part,
                                                               std::string_view typeImagePath) {
  if (moduleKey && !moduleKey->empty()) {
    // The part is forced into 1 to 99 before the lookup, so 0 asks for part 1.
    if (auto p = AppAssets::moduleTeilImageMt1(*moduleKey, std::clamp(part, 1, 99))) return p;
  }
  std::string t = trimmed(typeImagePath);
  if (!t.empty()) return t;
  return std::nullopt;
}

std::string resolveModuleImagePath(const std::optional<std::string>& imagePath,
                                   const std::optional<std::string>& moduleKey, std::optional<int> part) {
  // An explicit path wins here, unlike in resolvePreferredModuleTeilImagePath; one that is blank
  // after trimming counts as absent.
  if (imagePath) {
    std::string t = trimmed(*imagePath);
    if (!t.empty()) return t;
  }
  // Without a module key the part is ignored, and the result is still a path because this function
  // has no way to return none.
  if (!moduleKey) return AppAssets::moduleImage("sprechen");
  if (part) {
    if (auto p = AppAssets::moduleTeilImageMt1(*moduleKey, *part)) return *p;
  }
  return AppAssets::moduleImage(*moduleKey);
}

std::optional<std::string> resolveModuleImageFallbackAsset(const std::optional<std::string>& moduleKey,
                                                           std::optional<int> part) {
  // Here a missing key yields no fallback at all, rather than the "sprechen" picture
  // resolveModuleImagePath uses.
  if (!moduleKey) return std::nullopt;
  if (part) {
    if (auto p = AppAssets::moduleTeilImageMt1(*moduleKey, *part)) return p;
  }
  return AppAssets::moduleImage(*moduleKey);
}

bool isNetworkPath(std::string_view source) {
  std::string t = trimmed(source);
  return t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0;
}

std::optional<std::string> moduleCardImagePath(const std::optional<std::string>& imagePath,
                                               std::string_view moduleKey) {
  if (!imagePath) return AppAssets::moduleImage(moduleKey);
  // Only a string of length zero means no picture; other text is returned untrimmed.
  if (imagePath->empty()) return std::nullopt;
  return *imagePath;
}

bool moduleCardCanDraw(const std::string& path) { return isNetworkPath(path) || AppAssets::isBundledModuleImage(path); }

}  // namespace sorvani::app
