// The three text tables stay in step (same area files, keys and placeholders), every
// pattern parses, and lookup/formatting behave for the languages the app offers.

#include <gtest/gtest.h>
#include <unicode/messagepattern.h>
#include <unicode/msgfmt.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/l10n/app_localizations.h"

using namespace sorvani::app;
namespace fs = std::filesystem;

namespace {

// Points at the tables in the source tree. Without the environment variable the path is relative
// to the working directory, so the test then has to run from the source root.
std::string sourceL10nDir() {
  const char* src = std::getenv("SORVANI_SOURCE_DIR");
  return (fs::path(src ? src : ".") / "assets" / "l10n").string();
}

// Placeholder name -> kind ("simple", "plural", "select", ...), nested ones included.
std::map<std::string, std::string> placeholders(const std::string& text, std::string* error) {
  std::map<std::string, std::string> out;
  UErrorCode status = U_ZERO_ERROR;
  UParseError pe{};
  // Parsing alone is enough here: the pattern becomes a flat list of parts, and no argument values
  // are needed.
  icu::MessagePattern pattern(icu::UnicodeString::fromUTF8(text), &pe, status);
  // On a parse failure the map is empty, so callers must look at error before comparing
  // placeholders.
  if (U_FAILURE(status)) {
    *error = std::string("does not parse: ") + u_errorName(status) + " at offset " + std::to_string(pe.offset);
    return out;
  }
  // Nested arguments sit in the same flat list as outer ones, so this single loop reaches them
  // without recursion.
  for (int32_t i = 0; i < pattern.countParts(); ++i) {
    const auto& part = pattern.getPart(i);
    if (part.getType() != UMSGPAT_PART_TYPE_ARG_START) continue;
    // ICU puts the argument's name or number directly after its start part.
    const auto& name = pattern.getPart(i + 1);
    std::string n;
    pattern.getSubstring(name).toUTF8String(n);
    // Indexed by ICU's argument type value, so the order of these names must match that enum.
    static const char* kinds[] = {"none", "simple", "choice", "plural", "select", "selectordinal"};
    // A name used more than once keeps the kind seen last: in {n, plural, other {{n}}} the inner
    // use turns "plural" into "simple".
    out[n] = kinds[part.getArgType()];
    if (part.getArgType() == UMSGPAT_ARG_TYPE_PLURAL || part.getArgType() == UMSGPAT_ARG_TYPE_SELECT) {
      // Every plural or select needs an "other" branch.
      bool hasOther = false;
      int32_t limit = pattern.getLimitPartIndex(i);
      for (int32_t j = i + 1; j < limit; ++j) {
        const auto& p = pattern.getPart(j);
        if (p.getType() == UMSGPAT_PART_TYPE_ARG_SELECTOR) {
          std::string sel;
          pattern.getSubstring(p).toUTF8String(sel);
          if (sel == "other") hasOther = true;
        }
        // Jumps to the end of the branch's message. Otherwise an "other" belonging to a nested
        // plural would count for the outer one.
        if (p.getType() == UMSGPAT_PART_TYPE_MSG_START) j = pattern.getLimitPartIndex(j);
      }
      if (!hasOther) *error = "placeholder " + n + " has no other branch";
    }
  }
  return out;
}

}  // namespace

TEST(L10nTables, AllAreaFilesHaveTheSameKeysAndPlaceholdersInEveryLanguage) {
  std::map<std::string, L10nTable> tables;
  for (const auto& code : supportedLanguageCodes()) {
    tables[code] = loadL10nTable(sourceL10nDir(), code);
    for (const auto& p : tables[code].problems) ADD_FAILURE() << p;
  }
  // With all tables empty the key loop below would have nothing to check and would pass.
  ASSERT_FALSE(tables["de"].entries.empty());

  // Area files must exist in every language.
  std::map<std::string, std::set<std::string>> filesByLang;
  // Names are gathered in sets because directory iteration has no defined order.
  for (const auto& code : supportedLanguageCodes()) {
    for (const auto& e : fs::directory_iterator(fs::path(sourceL10nDir()) / code)) {
      filesByLang[code].insert(e.path().filename().string());
    }
  }
  for (const auto& code : supportedLanguageCodes()) {
    EXPECT_EQ(filesByLang[code], filesByLang["de"]) << "area files of " << code << " differ from de";
  }

  // The union of keys from all languages lets a gap show up in any of them, including a key that
  // German lacks.
  std::set<std::string> allKeys;
  for (const auto& [code, t] : tables)
    for (const auto& [k, e] : t.entries) allKeys.insert(k);

  for (const auto& key : allKeys) {
    // The reference is the first language whose text for this key exists and parses. If the first
    // one lacks the key, the next takes over and the remaining languages are compared with that.
    std::map<std::string, std::string> refPlaceholders;
    std::string refLang;
    for (const auto& code : supportedLanguageCodes()) {
      const auto& t = tables[code];
      auto it = t.entries.find(key);
      if (it == t.entries.end()) {
        // Name the file the key lives in elsewhere, so the gap is easy to find.
        std::string where;
        // When several languages have the key, the last one in the map's order is named.
        for (const auto& [c2, t2] : tables)
          if (auto f = t2.entries.find(key); f != t2.entries.end()) where = c2 + "/" + f->second.file;
        ADD_FAILURE() << "key " << key << " (from " << where << ") is missing in " << code;
        continue;
      }
      if (it->second.text.empty()) ADD_FAILURE() << code << "/" << it->second.file << ": " << key << " is empty";
      std::string error;
      auto ph = placeholders(it->second.text, &error);
      if (!error.empty()) {
        ADD_FAILURE() << code << "/" << it->second.file << ": " << key << " " << error;
        continue;
      }
      if (refLang.empty()) {
        refLang = code;
        refPlaceholders = ph;
      } else if (ph != refPlaceholders) {
        // Spells out each side as name:kind pairs, so a plural in one language and a simple
        // placeholder in another can be told apart.
        std::string a, b;
        for (auto& [n, k] : refPlaceholders) a += n + ":" + k + " ";
        for (auto& [n, k] : ph) b += n + ":" + k + " ";
        ADD_FAILURE() << key << ": placeholders in " << refLang << " {" << a << "} but in " << code << " {" << b << "}";
      }
    }
  }
}

// The lookup chooses the locale, while sprechenPart and text read from the chosen table, so each
// row checks that all three agree, also after the fallback.
TEST(L10nLookup, LanguagesAndSharedTexts) {
  struct Case {
    std::string code, wantLocale, part3, message;
  };
  for (const auto& c : std::vector<Case>{
           {"de", "de", "Teil 3", "Nachricht"},
           {"en", "en", "Part 3", "Message"},
           {"fr", "fr", "Partie 3", "Message"},
           {"es", "de", "Teil 3", "Nachricht"},  // not offered: German
           {"", "de", "Teil 3", "Nachricht"},
       }) {
    const auto& l = lookupAppLocalizations(c.code);
    EXPECT_EQ(l.localeName(), c.wantLocale) << c.code;
    EXPECT_EQ(l.sprechenPart(3), c.part3) << c.code;
    EXPECT_EQ(l.text("message"), c.message) << c.code;
  }
  EXPECT_EQ(lookupAppLocalizations("de").hoerenPart(1200), "Teil 1200");  // no digit grouping
  // Comparing addresses shows that a repeated lookup returns the same object, not a new copy.
  EXPECT_EQ(&lookupAppLocalizations("en"), &lookupAppLocalizations("en"));
}

TEST(L10nFormat, PluralsPlaceholdersApostrophesAndGaps) {
  using Texts = std::map<std::string, std::string, std::less<>>;
  // Texts are handed in directly, so these cases do not depend on the shipped tables. "broken"
  // lacks its closing brace on purpose.
  AppLocalizationsDe de(Texts{{"words", "{count, plural, one {# Wort} other {# Wörter}}"},
                              {"hello", "Hallo {name}!"},
                              {"quote", "l''ancien {what}"},
                              {"broken", "Teil {number"}});
  AppLocalizationsFr fr(Texts{{"words", "{count, plural, one {# mot} other {# mots}}"}});
  EXPECT_EQ(de.format("words", {{"count", 1}}), "1 Wort");
  EXPECT_EQ(de.format("words", {{"count", 2}}), "2 Wörter");
  EXPECT_EQ(fr.format("words", {{"count", 0}}), "0 mot");  // French: 0 is singular
  // The # in a plural is written as a number of the language, hence the German grouping point,
  // whereas hoerenPart above gives 1200 without one.
  EXPECT_EQ(de.format("words", {{"count", 1500}}), "1.500 Wörter");
  EXPECT_EQ(de.format("hello", {{"name", "Ada"}}), "Hallo Ada!");
  // In pattern syntax two apostrophes stand for one literal apostrophe.
  EXPECT_EQ(de.format("quote", {{"what", "mot"}}), "l'ancien mot");
  // Faults show, they do not crash: a missing key gives the key, a bad pattern its raw text.
  EXPECT_EQ(de.text("nope"), "nope");
  EXPECT_EQ(de.text("broken"), "Teil {number");
}

// Texts without pattern syntax skip ICU's parser; they must come out exactly as ICU would
// give them, for every shipped text and for the characters that are syntax only elsewhere.
TEST(L10nFormat, TextsWithoutPatternSyntaxComeOutAsIcuFormatsThem) {
  // Builds the reference result with ICU itself. If ICU rejects the pattern, the raw text is
  // returned, the same rule that text() follows for "broken".
  auto viaIcu = [](const std::string& code, const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat mf(icu::UnicodeString::fromUTF8(text), icu::Locale(code.c_str()), status);
    icu::UnicodeString out;
    // These texts take no arguments, so names and values are null with a count of 0.
    if (U_SUCCESS(status)) mf.format(nullptr, nullptr, 0, out, status);
    std::string s;
    out.toUTF8String(s);
    return U_SUCCESS(status) ? s : text;
  };
  using Texts = std::map<std::string, std::string, std::less<>>;
  // Outside a plural or choice, # and | are ordinary characters. A single apostrophe before a
  // letter stays, but a doubled one must shrink to one even when the parser is skipped.
  AppLocalizationsDe edge(Texts{{"hash", "Nr. # 3 | 4"}, {"apostrophe", "l'école"}, {"doubled", "l''école"}});
  for (const auto& [key, text] : std::vector<std::pair<std::string, std::string>>{
           {"hash", "Nr. # 3 | 4"}, {"apostrophe", "l'école"}, {"doubled", "l''école"}})
    EXPECT_EQ(edge.text(key), viaIcu("de", text)) << key;
  std::size_t compared = 0;
  for (const auto& code : supportedLanguageCodes()) {
    const auto& l = lookupAppLocalizations(code);
    for (const auto& [key, entry] : loadL10nTable(sourceL10nDir(), code).entries) {
      // Texts with braces may need arguments, which this comparison does not supply.
      if (entry.text.find_first_of("{}") != std::string::npos) continue;
      EXPECT_EQ(l.text(key), viaIcu(code, entry.text)) << code << "/" << key;
      ++compared;
    }
  }
  // Guards against a pass in which no shipped text was compared, for instance because the tables
  // were not found.
  EXPECT_GT(compared, 0u);
}
