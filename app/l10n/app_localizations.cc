/*
 * Loads a language's interface texts from its folder of JSON files and formats them as ICU
 * messages. lookupAppLocalizations resolves the code, loads the language on first use and keeps it
 * for the life of the process; text() and format() then serve from that object and compile a
 * pattern when it is first needed. Failures are logged and answered with the key or the raw
 * pattern, so a caller still has something to show.
 */
#include "app/l10n/app_localizations.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "app/l10n/bundle_paths.h"
#include "app/l10n/icu_text.h"
#include "app/models/logging/log.h"

namespace sorvani::app {
namespace fs = std::filesystem;

struct AppLocalizations::Cache {
  // Parsed patterns and finished placeholder-free texts, built on first use.
  std::unordered_map<std::string, std::unique_ptr<icu_text::Message>> formats;
  // Holds only results of text(), which passes no arguments; a result that depends on arguments
  // must not be stored under its key alone.
  std::unordered_map<std::string, std::string> plain;
};

AppLocalizations::AppLocalizations(std::string localeName, std::map<std::string, std::string, std::less<>> texts)
    : localeName_(std::move(localeName)), texts_(std::move(texts)), cache_(std::make_unique<Cache>()) {}

AppLocalizations::~AppLocalizations() = default;

bool AppLocalizations::has(std::string_view key) const { return texts_.find(key) != texts_.end(); }

namespace {

icu_text::MessageArg toArg(const nlohmann::json& v) {
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_unsigned()) return static_cast<std::int64_t>(v.get<std::uint64_t>());
  if (v.is_number_float()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  // Booleans become words, so a pattern can select on true and false; null becomes an empty text,
  // and arrays and objects become their JSON.
  if (v.is_boolean()) return std::string(v.get<bool>() ? "true" : "false");
  if (v.is_null()) return std::string();
  return v.dump();
}

}  // namespace

std::string AppLocalizations::text(std::string_view key) const {
  if (auto hit = cache_->plain.find(std::string(key)); hit != cache_->plain.end()) return hit->second;
  auto out = format(key, nlohmann::json::object());
  // An unknown key is not remembered, so its warning is repeated at each use. A raw pattern
  // returned after a failure is remembered, so text() reports that failure once.
  if (has(key)) cache_->plain.emplace(std::string(key), out);
  return out;
}

std::string AppLocalizations::format(std::string_view key, const nlohmann::json& args) const {
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    log::warning("l10n", "no text for key " + std::string(key) + " in " + localeName_);
    return std::string(key);
  }
  // Without braces or apostrophes a pattern formats to itself: most texts never need ICU's
  // parser (nor its formatters loaded at start).
  if (it->second.find_first_of("{}'") == std::string::npos) return it->second;
  // The slot exists before the pattern is compiled. If compiling fails it stays null, and the next
  // format() call for this key tries and warns again.
  auto& slot = cache_->formats[it->first];
  if (!slot) {
    std::string error;
    auto mf = icu_text::Message::compile(it->second, localeName_, &error);
    if (!mf) {
      log::warning("l10n", "bad pattern for " + std::string(key) + " in " + localeName_ + ": " + error);
      return it->second;
    }
    slot = std::move(mf);
  }
  // Parallel lists: the value at an index belongs to the name at the same index. Arguments that
  // are not a JSON object count as none.
  std::vector<std::string> names;
  std::vector<icu_text::MessageArg> values;
  if (args.is_object()) {
    for (const auto& [name, value] : args.items()) {
      names.push_back(name);
      values.push_back(toArg(value));
    }
  }
  std::string out, error;
  if (!slot->format(names, values, &out, &error)) {
    log::warning("l10n", "cannot format " + std::string(key) + " in " + localeName_ + ": " + error);
    return it->second;
  }
  return out;
}

const std::vector<std::string>& supportedLanguageCodes() {
  static const std::vector<std::string> codes{"de", "en", "fr"};
  return codes;
}

std::string resolveLanguageCode(std::string_view languageCode) {
  for (const auto& c : supportedLanguageCodes()) {
    // Only an exact match counts: "fr" is found, while "FR" and "fr-CA" end up as German.
    if (c == languageCode) return c;
  }
  return "de";
}

L10nTable loadL10nTable(const std::string& l10nDir, const std::string& languageCode) {
  L10nTable table;
  fs::path dir = fs::path(l10nDir) / languageCode;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    table.problems.push_back("missing folder " + dir.string());
    return table;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  }
  // Directory order is unspecified. Sorting makes the same file win a duplicate key on every
  // machine.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::string name = file.filename().string();
    std::ifstream in(file);
    // A syntax error gives a discarded value instead of an exception, so a broken file costs its
    // own keys and the others still load.
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
      table.problems.push_back(languageCode + "/" + name + ": not a JSON object");
      continue;
    }
    for (const auto& [key, value] : doc.items()) {
      if (!value.is_string()) {
        table.problems.push_back(languageCode + "/" + name + ": " + key + " is not a text");
        continue;
      }
      // An existing entry is left as it is: with a key in both a.json and b.json, the text from
      // a.json stays and pos leads to it for the message.
      auto [pos, inserted] = table.entries.emplace(key, L10nTable::Entry{value.get<std::string>(), name});
      if (!inserted) {
        table.problems.push_back(languageCode + ": key " + key + " is in both " + pos->second.file + " and " + name);
      }
    }
  }
  return table;
}

namespace {

std::unique_ptr<AppLocalizations> load(const std::string& code) {
  auto dir = (bundleDataDir() / "assets" / "l10n").string();
  auto table = loadL10nTable(dir, code);
  for (const auto& p : table.problems) log::warning("l10n", p);
  std::map<std::string, std::string, std::less<>> texts;
  // The texts can be moved out because the table is local and its problems have already been
  // logged.
  for (auto& [k, e] : table.entries) texts.emplace(k, std::move(e.text));
  if (code == "en") return std::make_unique<AppLocalizationsEn>(std::move(texts));
  if (code == "fr") return std::make_unique<AppLocalizationsFr>(std::move(texts));
  // Needs no test for "de", since the caller passes a resolved code and the other two are handled
  // above.
  return std::make_unique<AppLocalizationsDe>(std::move(texts));
}

}  // namespace

const AppLocalizations& lookupAppLocalizations(std::string_view languageCode) {
  static std::unordered_map<std::string, std::unique_ptr<AppLocalizations>> loaded;
  auto code = resolveLanguageCode(languageCode);
  // Keyed by the resolved code, so unsupported languages share the German object. The pointer
  // keeps each object in place when the map grows, so references handed out earlier stay valid.
  auto& slot = loaded[code];
  if (!slot) slot = load(code);
  return *slot;
}

}  // namespace sorvani::app
