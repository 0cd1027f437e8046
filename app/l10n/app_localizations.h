#pragma once
// The texts of one language. Texts are data: assets/l10n/<lang>/<area>.json, each a flat
// JSON object of key -> ICU MessageFormat text with named placeholders. The three
// languages carry the same keys; German is the default.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorvani::app {

class AppLocalizations {
 public:
  virtual ~AppLocalizations();
  AppLocalizations(const AppLocalizations&) = delete;
  AppLocalizations& operator=(const AppLocalizations&) = delete;

  const std::string& localeName() const { return localeName_; }  // "de", "en" or "fr"

  // A text without placeholders. An unknown key yields the key itself, so a gap shows on
  // screen instead of an empty label.
  std::string text(std::string_view key) const;

  // A text with named placeholders, ICU MessageFormat: {"count": 3} for
  // "{count, plural, one {# Wort} other {# Wörter}}".
  std::string format(std::string_view key, const nlohmann::json& args) const;

  bool has(std::string_view key) const;

  // The shared numbered-part labels ("Teil 3", "Part 3", "Partie 3").
  std::string hoerenPart(int number) const { return format("hoerenPart", {{"number", number}}); }
  std::string lesenPart(int number) const { return format("lesenPart", {{"number", number}}); }
  std::string sprachbausteinePart(int number) const { return format("sprachbausteinePart", {{"number", number}}); }
  std::string sprechenPart(int number) const { return format("sprechenPart", {{"number", number}}); }
  std::string schreibenPart(int number) const { return format("schreibenPart", {{"number", number}}); }

 protected:
  AppLocalizations(std::string localeName, std::map<std::string, std::string, std::less<>> texts);

 private:
  struct Cache;
  std::string localeName_;
  std::map<std::string, std::string, std::less<>> texts_;
  std::unique_ptr<Cache> cache_;
};

class AppLocalizationsDe final : public AppLocalizations {
 public:
  explicit AppLocalizationsDe(std::map<std::string, std::string, std::less<>> texts)
      : AppLocalizations("de", std::move(texts)) {}
};
class AppLocalizationsEn final : public AppLocalizations {
 public:
  explicit AppLocalizationsEn(std::map<std::string, std::string, std::less<>> texts)
      : AppLocalizations("en", std::move(texts)) {}
};
class AppLocalizationsFr final : public AppLocalizations {
 public:
  explicit AppLocalizationsFr(std::map<std::string, std::string, std::less<>> texts)
      : AppLocalizations("fr", std::move(texts)) {}
};

// The supported languages, in the order the app offers them ("de" first: the default).
const std::vector<std::string>& supportedLanguageCodes();

// "de", "en" or "fr" for one of those; "de" for anything else.
std::string resolveLanguageCode(std::string_view languageCode);

// The texts of a language, loaded once per process. An unsupported code gets German.
const AppLocalizations& lookupAppLocalizations(std::string_view languageCode);

// One language's table as read from disk, for the loader and the consistency test.
struct L10nTable {
  struct Entry {
    std::string text;
    std::string file;  // area file it came from, e.g. "common.json"
  };
  std::map<std::string, Entry, std::less<>> entries;
  std::vector<std::string> problems;  // unreadable files, non-text values, duplicate keys
};
L10nTable loadL10nTable(const std::string& l10nDir, const std::string& languageCode);

}  // namespace sorvani::app
