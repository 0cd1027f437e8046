// The vocabulary's pure rules: enumerations, text normalisation, the mapper's defaults and
// strictness, the lemma pattern, accents, case labels, sense texts, facts and the quiz
// generator's properties over many seeded rounds.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/l10n/app_localizations.h"
#include "app/features/vocab/data/vocab_repository_impl.h"
#include "app/features/vocab/domain/vocab_json_mapper.h"
#include "app/features/vocab/domain/vocab_quiz_generator.h"
#include "app/features/vocab/domain/vocab_service.h"
#include "app/features/vocab/utils/vocab_display_helpers.h"
#include "app/features/vocab/utils/vocab_text.h"
#include "app/foundation/constants/grammar_daily_constants.h"
#include "vocab_fixtures.h"

namespace sorvani::app {
namespace {

using nlohmann::json;

// Calls the vocabulary rules with literal inputs and compares exact results, without a server or a
// widget. JSON goes through the mapper into entries and weeks; the display helpers turn entries
// into labels, facts and highlighted text; weeks then feed the quiz generator. Whole quiz rounds
// are built through round(), while tests about one word's questions call
// VocabQuizGenerator::generate directly. Random choices come from fixed seeds, so a failing case
// can be run again. The closing test feeds the mapper thousands of damaged answers to show which
// error may leave it.
const AppLocalizations& de() { return lookupAppLocalizations("de"); }
const AppLocalizations& en() { return lookupAppLocalizations("en"); }
const AppLocalizations& fr() { return lookupAppLocalizations("fr"); }

// Ids are matched exactly, so "Noun" and " noun" both fall back to other. Articles are matched
// more loosely: they are trimmed and their case is ignored, so " DER " still gives masculine.
TEST(VocabEnums, IdsAreExactAndUnknownsFallBack) {
  struct Case {
    std::optional<std::string> id;
    VocabPos pos;
  };
  for (const auto& c : std::vector<Case>{{"noun", VocabPos::noun},
                                         {"verb", VocabPos::verb},
                                         {"adj", VocabPos::adj},
                                         {"adv", VocabPos::adv},
                                         {"prep", VocabPos::prep},
                                         {"other", VocabPos::other},
                                         {"Noun", VocabPos::other},
                                         {" noun", VocabPos::other},
                                         {std::nullopt, VocabPos::other}}) {
    EXPECT_EQ(vocabPosFromId(c.id), c.pos) << c.id.value_or("(none)");
  }
  EXPECT_EQ(vocabStatusFromId("known"), VocabStatus::known);
  EXPECT_EQ(vocabStatusFromId("learning"), VocabStatus::learning);
  // "new" has no status value of its own. It gives none, just as a misspelt id does, so callers
  // must read an empty status as not started or not known.
  for (auto bad : {"new", "KNOWN", "", " known"}) EXPECT_EQ(vocabStatusFromId(std::string(bad)), std::nullopt) << bad;
  EXPECT_EQ(vocabGenderFromArticle(" DER "), VocabGender::masculine);
  EXPECT_EQ(vocabGenderFromArticle("die"), VocabGender::feminine);
  EXPECT_EQ(vocabGenderFromArticle("Das"), VocabGender::neuter);
  // Two articles name no single gender, so the result is none rather than the first of the two.
  EXPECT_EQ(vocabGenderFromArticle("die/der"), std::nullopt);
  EXPECT_EQ(vocabGenderFromArticle(std::nullopt), std::nullopt);
}

// The strings are UTF-8, but the rules work on UTF-16 code units. "ä" is two bytes and one unit,
// so the text has to be decoded before its first letter changes case; a bytewise upper-casing
// would leave "äpfel" as it is.
TEST(VocabText, NormalisesByFirstCodeUnit) {
  EXPECT_EQ(VocabText::collapse("  a \t b\n\nc  "), "a b c");
  // Capitalising also collapses white space: the leading blanks go first, so the first letter is
  // really "ä", and the double space inside becomes one.
  EXPECT_EQ(VocabText::capitalize("  äpfel  essen "), "Äpfel essen");
  EXPECT_EQ(VocabText::lowerFirst("Gehen"), "gehen");
  EXPECT_EQ(VocabText::capitalize(""), "");
  // Blank text collapses to nothing before the first letter is looked at, so there may be no
  // letter to change.
  EXPECT_EQ(VocabText::lowerFirst("   "), "");
  // A character outside the basic plane starts with a surrogate: left as it is.
  EXPECT_EQ(VocabText::capitalize("\xF0\x9D\x90\x80x"), "\xF0\x9D\x90\x80x");
  // The flag chooses the direction: true raises the first letter, as German nouns need, and false
  // lowers it. Both trim the text.
  EXPECT_EQ(VocabText::lemma("  haus ", true), "Haus");
  EXPECT_EQ(VocabText::lemma("Gehen", false), "gehen");
}

// A non-blank article wins and is just trimmed and lower-cased, so "die/der" survives. A blank or
// absent one falls back to the gender, which is accepted as a letter, a short form or a whole word
// in either case. An unknown gender such as "x" gives none.
TEST(VocabText, ArticleFromArticleOrGender) {
  struct Case {
    std::optional<std::string> article, gender, out;
  };
  for (const auto& c : std::vector<Case>{{"DIE ", std::nullopt, "die"},
                                         {"die/der", std::nullopt, "die/der"},
                                         {"  ", "n", "das"},
                                         {std::nullopt, "Mask", "der"},
                                         {std::nullopt, "f", "die"},
                                         {std::nullopt, "feminine", "die"},
                                         {std::nullopt, "neuter", "das"},
                                         {std::nullopt, "x", std::nullopt},
                                         {std::nullopt, std::nullopt, std::nullopt}}) {
    EXPECT_EQ(VocabText::article(c.article, c.gender), c.out)
        << c.article.value_or("-") << "/" << c.gender.value_or("-");
  }
}

// sortKey folds case and reduces umlauts to their base letter ("Ä" to "a", not "ae") and "ß" to
// "ss". compareCodeUnits folds nothing and compares as UTF-16 would. Its last pair would come out
// the other way on raw UTF-8 bytes, because 0xF0 is greater than 0xEF.
TEST(VocabText, SortKeysCompareInCodeUnitOrder) {
  EXPECT_EQ(VocabText::sortKey("Ärger"), "arger");
  EXPECT_EQ(VocabText::sortKey("Straße"), "strasse");
  EXPECT_EQ(VocabText::sortKey("ÖL"), "ol");
  // Code-unit order, not a collation: "é" (U+00E9) sorts after "z".
  EXPECT_LT(VocabText::compareCodeUnits("z", "é"), 0);
  // Capitals sort first (0x42 before 0x61), which is why word lists have to be compared by their
  // folded key and not by the lemma itself.
  EXPECT_LT(VocabText::compareCodeUnits("B", "a"), 0);
  EXPECT_EQ(VocabText::compareCodeUnits("a", "a"), 0);
  // A character outside the basic plane (two units, the first 0xD835) sorts before U+FF21.
  EXPECT_LT(VocabText::compareCodeUnits("\xF0\x9D\x90\x80", "\xEF\xBC\xA1"), 0);
}

// Slashes and runs of white space become one underscore, and words are lower-cased except an exact
// "Sie". That capital is the sole difference between the formal "you" and "she" or "they", so
// "Sie" and "sie" keep separate keys and ranks, while "SIE" counts as the plain pronoun.
TEST(VocabText, PersonKeysNormaliseAndRank) {
  struct Case {
    const char* raw;
    const char* key;
    int rank;
  };
  for (const auto& c : std::vector<Case>{{"er/sie/es", "er_sie_es", 2},
                                         {"sie / Sie", "sie_Sie", 5},
                                         {"Ich", "ich", 0},
                                         {" Sie ", "Sie", 7},
                                         {"SIE", "sie", 6},
                                         {"er  sie\tes", "er_sie_es", 2},
                                         {"xyz", "xyz", 8}}) {
    EXPECT_EQ(VocabJsonMapper::personKey(c.raw), c.key) << c.raw;
    // personRank expects a key that personKey has already normalised. An unknown person such as
    // "xyz" gets 8, behind the ranks of the known ones listed here, and so ends up last in a
    // table.
    EXPECT_EQ(VocabText::personRank(VocabJsonMapper::personKey(c.raw)), c.rank) << c.raw;
  }
}

TEST(VocabMapper, EntryNormalisation) {
  // The numeric id becomes text. "  haus " is trimmed and capitalised because the word is a noun.
  // No article is given, so gender "n" supplies "das", while the gender field keeps the text it
  // came with.
  auto noun = VocabJsonMapper::entryFromJson({{"id", 7}, {"lemma", "  haus "}, {"gender", "n"}, {"pos", "noun"}});
  EXPECT_EQ(noun.id, "7");
  EXPECT_EQ(noun.lemma, "Haus");
  EXPECT_EQ(noun.article, "das");
  EXPECT_EQ(noun.gender, "n");
  EXPECT_EQ(noun.nounGender(), VocabGender::neuter);

  // A verb loses its article even when the answer sends one, and its lemma and participle get a
  // small first letter. The auxiliary is trimmed and lower-cased, so that " SEIN " can later be
  // matched with the quiz option "sein".
  auto verb = VocabJsonMapper::entryFromJson({{"lemma", "Gehen"},
                                              {"pos", "verb"},
                                              {"article", "der"},
                                              {"auxiliary", " SEIN "},
                                              {"partizipIi", "Gegangen"},
                                              {"separable", nullptr}});
  EXPECT_EQ(verb.lemma, "gehen");
  EXPECT_EQ(verb.article, std::nullopt);
  EXPECT_EQ(verb.auxiliary, "sein");
  EXPECT_EQ(verb.partizipIi, "gegangen");
  // A null counts as not stated, which is different from false. A text in the same field is an
  // error, as the strictness test below shows.
  EXPECT_EQ(verb.separable, std::nullopt);
  EXPECT_EQ(verb.id, "");

  auto die = VocabJsonMapper::entryFromJson(
      {{"lemma", "katze"}, {"pos", "noun"}, {"article", "DIE "}, {"plural", " katzen"}, {"cefrLevel", "b1"}});
  EXPECT_EQ(die.article, "die");
  EXPECT_EQ(die.plural, "Katzen");
  EXPECT_EQ(die.cefrLevel, "B1");
  // A double article is kept for display, yet it yields no gender, so code that colours or groups
  // by gender needs a fallback for nouns like this one.
  auto odd = VocabJsonMapper::entryFromJson({{"lemma", "x"}, {"pos", "noun"}, {"article", "die/der"}});
  EXPECT_EQ(odd.article, "die/der");
  EXPECT_EQ(odd.nounGender(), std::nullopt);
  // "Noun" is not an exact id, so the word becomes other and the noun rules no longer apply: the
  // article is dropped and the lemma stays "haus" instead of becoming "Haus".
  auto other = VocabJsonMapper::entryFromJson({{"lemma", "haus"}, {"pos", "Noun"}, {"article", "das"}});
  EXPECT_EQ(other.pos, VocabPos::other);
  EXPECT_EQ(other.article, std::nullopt);
  EXPECT_EQ(other.lemma, "haus");

  // An unknown or null status is read as none and does not throw, unlike a wrongly typed number or
  // boolean. One odd status therefore cannot cost the reader the entry.
  for (auto [status, out] : std::vector<std::pair<json, std::optional<VocabStatus>>>{
           {"new", std::nullopt}, {"KNOWN", std::nullopt}, {"known", VocabStatus::known}, {nullptr, std::nullopt}}) {
    EXPECT_EQ(VocabJsonMapper::entryFromJson({{"progressStatus", status}}).progressStatus, out) << status.dump();
  }
  // Blank optional texts are none; "plural" "  " gives no plural.
  EXPECT_EQ(VocabJsonMapper::entryFromJson({{"plural", "  "}, {"pos", "noun"}}).plural, std::nullopt);
}

// Elements that are not objects are skipped, and the rest are sorted by sortOrder, where an absent
// number counts as 0. The input order 3, none, 1 thus becomes 0, 1, 3. A sense counts as localised
// when the "meaning" key is there at all, even with a null value, as the first sense here shows.
TEST(VocabMapper, SensesLocalisationAndOrder) {
  auto e = VocabJsonMapper::entryFromJson(
      {{"senses", json::array({{{"sortOrder", 3}, {"meaningFr", "trois"}},
                               {{"meaningFr", "zéro"}, {"meaning", nullptr}},
                               "not an object",
                               {{"sortOrder", 1}, {"meaningFr", " un "}, {"exampleDe", "  das   ist  eins "}}})}});
  // An ASSERT, because the lines below index the list and would read past its end if a sense were
  // lost.
  ASSERT_EQ(e.senses.size(), 3u);
  EXPECT_EQ(e.senses[0].meaningFr, "Zéro");
  EXPECT_TRUE(e.senses[0].isLocalized);
  EXPECT_EQ(e.senses[0].meaning, std::nullopt);
  EXPECT_EQ(e.senses[1].meaningFr, "Un");
  EXPECT_EQ(e.senses[1].exampleDe, "Das ist eins");
  EXPECT_FALSE(e.senses[1].isLocalized);
  EXPECT_EQ(e.senses[2].sortOrder, 3);
  // After sorting, the first sense is "Zéro", which has no example. The example of the second
  // sense is not used in its place.
  EXPECT_EQ(e.primaryExampleDe(), std::nullopt);  // only the first sense counts
}

// Numbers and booleans must have the right JSON type, or VocabFormatError is thrown. Texts and
// containers are lenient: a number becomes text, and a period or word list of the wrong type
// counts as absent.
TEST(VocabMapper, StrictWhereNumbersAndBooleansAreRequired) {
  EXPECT_THROW(VocabJsonMapper::weekFromJson({{"modelltestNumber", "3"}}), VocabFormatError);
  EXPECT_THROW(VocabJsonMapper::entryFromJson({{"separable", "true"}}), VocabFormatError);
  EXPECT_THROW(VocabJsonMapper::entryFromJson({{"senses", json::array({{{"sortOrder", "1"}}})}}), VocabFormatError);
  // A wrong sense inside a week fails the whole week.
  EXPECT_THROW(
      VocabJsonMapper::weekFromJson({{"nouns", json::array({{{"senses", json::array({{{"sortOrder", true}}})}}})}}),
      VocabFormatError);
  // Each field shows a different kind of tolerance: 4.9 is cut to 4 and not rounded to 5, the
  // title 12 becomes "12", a period that is no object gives no dates, and a word list that is no
  // array is empty.
  auto w =
      VocabJsonMapper::weekFromJson({{"modelltestNumber", 4.9}, {"title", 12}, {"period", "soon"}, {"nouns", "x"}});
  EXPECT_EQ(w.modelltestNumber, 4);
  EXPECT_EQ(w.title, "12");
  EXPECT_EQ(w.periodEnd, std::nullopt);
  EXPECT_TRUE(w.nouns.empty());
  auto empty = VocabJsonMapper::weekFromJson(json::object());
  EXPECT_EQ(empty.modelltestNumber, 0);
  EXPECT_EQ(empty.title, "");
  // The two dates are read independently, so an unreadable end leaves a good start in place.
  // Freshness then has to work without an end, as the cache test does.
  auto dated = VocabJsonMapper::weekFromJson({{"period", {{"start", "2026-12-07T00:00:00Z"}, {"end", "nonsense"}}}});
  EXPECT_TRUE(dated.periodStart.has_value());
  EXPECT_FALSE(dated.periodEnd.has_value());
}

// The lemmas compare as "apfel", "arger", "ol", "zug". Unfolded code-unit order would put "Ärger"
// and "Öl" after "Zug", because their first letters lie beyond "z".
TEST(VocabMapper, ListsSortByFoldedLemma) {
  json nouns = json::array();
  for (auto l : {"Öl", "Zug", "Ärger", "Apfel"}) nouns.push_back({{"lemma", l}, {"pos", "noun"}});
  // None of the verbs is an object. Each is skipped without an error, and the list ends up empty.
  auto w = VocabJsonMapper::weekFromJson({{"nouns", nouns}, {"verbs", json::array({1, "x", nullptr})}});
  std::vector<std::string> order;
  for (const auto& e : w.nouns) order.push_back(e.lemma);
  EXPECT_EQ(order, (std::vector<std::string>{"Apfel", "Ärger", "Öl", "Zug"}));
  EXPECT_TRUE(w.verbs.empty());
}

TEST(VocabMapper, ConjugationTables) {
  // A nlohmann object iterates in key order, here "Sie", "du", "ich", "wir", "xyz", so the order
  // expected below can come only from the person ranks. Forms are trimmed and get a small first
  // letter, a number becomes text, and a table that is not an object stays empty.
  auto c = VocabJsonMapper::conjugationFromJson(
      {{"praesens", {{"Sie", "gehen"}, {"wir", "gehen"}, {"du", "Gehst"}, {"ich", "gehe"}, {"xyz", "?"}}},
       {"konjunktiv_ii", {{"er/sie/es", "  Ginge  "}}},
       {"perfekt", "not an object"},
       {"imperativ", {{"du", 5}}}});
  std::vector<std::string> keys;
  for (const auto& [k, v] : c.praesens) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ich", "du", "wir", "Sie", "xyz"}));
  EXPECT_EQ(c.praesens[1].second, "gehst");
  EXPECT_EQ(c.konjunktivIi, (VocabFormTable{{"er_sie_es", "ginge"}}));
  EXPECT_TRUE(c.perfekt.empty());
  EXPECT_EQ(c.imperativ, (VocabFormTable{{"du", "5"}}));
  EXPECT_FALSE(c.isEmpty());
  // Two keys that normalise alike: one row, the later value, the first place.
  auto dup = VocabJsonMapper::conjugationFromJson({{"praesens", {{"Ich", "a"}, {"ich", "b"}, {"du", "c"}}}});
  // The size proves the merge: "Ich" and "ich" share the key "ich", so three JSON members leave
  // two rows. Code that looks up a person can therefore expect one row for a key.
  ASSERT_EQ(dup.praesens.size(), 2u);
  EXPECT_EQ(dup.praesens[0].first, "ich");
  EXPECT_TRUE(VocabJsonMapper::conjugationFromJson(json::object()).isEmpty());
}

TEST(VocabHelpers, LemmaPattern) {
  struct Case {
    std::string lemma, text;
    std::optional<std::string> token;
  };
  // The search looks for the lemma's stem at the start of a word, ignores case, and takes the
  // letters that follow. "gehen" has the stem "geh", which finds "Gehst" but not "ging"; "Rathaus"
  // fails because "haus" does not start the word. The rows with brackets, dots and backslashes
  // make sure that a lemma is never read as pattern syntax.
  for (const auto& c : std::vector<Case>{
           {"gehen", "Gehst du heute?", "Gehst"},
           {"gehen", "Er ging", std::nullopt},
           {"Haus", "Das Haus und die Häuser", "Haus"},
           {"Haus", "Das Rathaus", std::nullopt},
           {"an", "an", std::nullopt},
           {"Übung", "Die übungen sind gut", "übungen"},
           {"a.b(c", "x a.b(cd y", "a.b"},  // stem "a.b": the "." is literal
           {"a.b(c", "x aXb(cd y", std::nullopt},
           {"[x]+y", "say [x]+yes", "[x]"},  // stem "[x]" then letters: "+" is no letter
           {"[x]yy", "say [x]yyy", "[x]yyy"},
           {"\\Equal", "x \\Equality", "\\Equality"},
           {"Bahnhof", "am Bahnhöfen", "Bahnhöfen"},
       }) {
    auto m = vocabFindLemmaToken(c.text, c.lemma);
    EXPECT_EQ(m ? std::optional<std::string>(m->text) : std::nullopt, c.token) << c.lemma << " in " << c.text;
  }
  // Two letters come off the end: seven leave five and five leave three. This lets changed endings
  // match, such as "Bahnhöfen" for "Bahnhof".
  EXPECT_EQ(vocabLemmaStem("Bahnhof"), "Bahnh");
  EXPECT_EQ(vocabLemmaStem("Tisch"), "Tis");
  // The length is measured after trimming. With its blanks " an " is as long as "Haus", which does
  // have a stem, but its two letters are too few to search for.
  EXPECT_EQ(vocabLemmaStem(" an "), std::nullopt);
}

// Joined together, the runs give back the whole text, so a widget can draw them one after another.
// Each match is marked, not just the first, and "Häuser" stays plain because its "ä" is not the
// "a" of the stem.
TEST(VocabHelpers, HighlightRunsCoverTheText) {
  auto runs = vocabHighlightLemma("Haus", "Das Haus und die Häuser, ein Haus.");
  EXPECT_EQ(runs,
            (std::vector<VocabTextRun>{
                {"Das ", false}, {"Haus", true}, {" und die Häuser, ein ", false}, {"Haus", true}, {".", false}}));
  // Empty text still gives one run, with empty content, so a caller may rely on having a first
  // run.
  EXPECT_EQ(vocabHighlightLemma("Haus", ""), (std::vector<VocabTextRun>{{"", false}}));
  EXPECT_EQ(vocabHighlightLemma("an", "an an"), (std::vector<VocabTextRun>{{"an an", false}}));
  // A match that fills the whole text leaves no empty runs before or after it.
  EXPECT_EQ(vocabHighlightLemma("Haus", "Haus"), (std::vector<VocabTextRun>{{"Haus", true}}));
}

// A noun's accent follows its article, while other words take the accent of their part of speech.
// onAccent then chooses white or one dark ink for text drawn on that colour.
TEST(VocabHelpers, AccentsAndTextOnThem) {
  VocabEntry noun;
  noun.pos = VocabPos::noun;
  noun.article = "die";
  EXPECT_EQ(VocabStyle::entryAccent(noun), Color(0xFFE0457B));
  noun.article = "das";
  EXPECT_EQ(VocabStyle::entryAccent(noun), Color(0xFF2FAE6B));
  // Without an article a noun falls back to the accent that the table below expects for other.
  noun.article.reset();
  EXPECT_EQ(VocabStyle::entryAccent(noun), Color(0xFF2F6FED));
  struct Case {
    VocabPos pos;
    std::uint32_t accent;
    std::uint32_t on;
  };
  for (const auto& c : std::vector<Case>{{VocabPos::verb, 0xFF7A4DE8, 0xFFFFFFFF},
                                         {VocabPos::adj, 0xFFFF8A3D, 0xFF002A42},
                                         {VocabPos::adv, 0xFF17A2B8, 0xFFFFFFFF},
                                         {VocabPos::prep, 0xFFE0A100, 0xFF002A42},
                                         {VocabPos::other, 0xFF2F6FED, 0xFFFFFFFF}}) {
    VocabEntry e;
    e.pos = c.pos;
    EXPECT_EQ(VocabStyle::entryAccent(e), Color(c.accent)) << vocabPosId(c.pos);
    EXPECT_EQ(VocabStyle::onAccent(Color(c.accent)), Color(c.on)) << vocabPosId(c.pos);
  }
  EXPECT_EQ(VocabStyle::onAccent(Color(0xFFE0457B)), Color(0xFFFFFFFF));
  // This green and the one in the next line lie close to either side of the switch: their WCAG
  // relative luminance is about 0.32 and 0.35, and the first gets white while the second gets the
  // dark ink. Changing an accent slightly can therefore flip its text colour.
  EXPECT_EQ(VocabStyle::onAccent(Color(0xFF2FAE6B)), Color(0xFFFFFFFF));
  EXPECT_EQ(VocabStyle::onAccent(Color(0xFF1FB814)), Color(0xFF002A42));
  EXPECT_EQ(VocabStyle::onAccent(Color(0xFFE5484D)), Color(0xFFFFFFFF));
  EXPECT_EQ(VocabStyle::onAccent(Color::black()), Color::white());
  EXPECT_EQ(VocabStyle::onAccent(Color::white()), Color(0xFF002A42));
}

TEST(VocabHelpers, CaseLabelsAndConjugationPresence) {
  EXPECT_EQ(vocabCaseLabel(de(), "Dat "), "Dativ");
  EXPECT_EQ(vocabCaseLabel(en(), "wechsel"), "Accusative or dative");
  EXPECT_EQ(vocabCaseLabel(fr(), "GEN"), "Génitif");
  // A code without a label comes back as it was given, so the reader still sees something.
  EXPECT_EQ(vocabCaseLabel(de(), "nom"), "nom");
  VocabEntry v;
  v.pos = VocabPos::verb;
  EXPECT_FALSE(vocabHasConjugation(v));
  v.conjugation = VocabConjugation{};
  // A conjugation object whose tables are all empty counts as none; otherwise the screen could
  // offer a conjugation with no rows.
  EXPECT_FALSE(vocabHasConjugation(v));
  v.conjugation->imperativ = {{"du", "geh"}};
  EXPECT_TRUE(vocabHasConjugation(v));
  // The part of speech is checked as well as the tables, so forms attached to a noun are ignored.
  v.pos = VocabPos::noun;
  EXPECT_FALSE(vocabHasConjugation(v));
}

// A sense that is not localised uses its English text for "en" and its French text for the other
// languages tried here, with French also standing in for absent English. Once isLocalized is set,
// just the fields without a language suffix count, whatever language is asked for.
TEST(VocabHelpers, SenseTextChoice) {
  VocabSense s;
  s.meaningFr = "maison";
  s.meaningEn = "house";
  s.exampleFr = "fr ex";
  s.exampleEn = "en ex";
  s.noteFr = "fr note";
  EXPECT_EQ(s.meaningFor("en"), "house");
  EXPECT_EQ(s.meaningFor("de"), "maison");
  EXPECT_EQ(s.meaningFor("fr"), "maison");
  EXPECT_EQ(s.exampleTranslationFor("en"), "en ex");
  EXPECT_EQ(s.noteFor("en"), "fr note");  // no English note: the French one
  // Blank counts as absent, so the French meaning steps in.
  s.meaningEn = "  ";
  EXPECT_EQ(s.meaningFor("en"), "maison");
  // The French and English texts are still set, but a localised sense no longer falls back to
  // them. An absent meaning gives an empty string and an absent example gives none, so callers
  // test the two differently.
  s.isLocalized = true;
  EXPECT_EQ(s.meaningFor("en"), "");
  EXPECT_EQ(s.exampleTranslationFor("fr"), std::nullopt);
  s.meaning = "Haus (de)";
  s.note = "n";
  EXPECT_EQ(s.meaningFor("fr"), "Haus (de)");
  EXPECT_EQ(s.noteFor("de"), "n");
}

// Each part of speech has its own list of facts, and an unset field adds no row. A fact without a
// value, such as the separable one, is a label that stands alone. The order is fixed: auxiliary,
// separable, participle.
TEST(VocabHelpers, FactsByPartOfSpeech) {
  VocabEntry noun;
  noun.pos = VocabPos::noun;
  EXPECT_TRUE(vocabFactsFor(de(), noun).empty());
  noun.plural = "Häuser";
  EXPECT_EQ(vocabFactsFor(de(), noun), (std::vector<VocabFact>{{"Plural", "Häuser"}}));
  VocabEntry verb;
  verb.pos = VocabPos::verb;
  verb.separable = true;
  EXPECT_EQ(vocabFactsFor(de(), verb), (std::vector<VocabFact>{{"Trennbares Verb", std::nullopt}}));
  verb.auxiliary = "sein";
  verb.partizipIi = "angekommen";
  EXPECT_EQ(vocabFactsFor(en(), verb),
            (std::vector<VocabFact>{
                {"Auxiliary", "sein"}, {"Separable verb", std::nullopt}, {"Past participle", "angekommen"}}));
  VocabEntry prep;
  prep.pos = VocabPos::prep;
  prep.governsCase = "dat";
  EXPECT_EQ(vocabFactsFor(de(), prep), (std::vector<VocabFact>{{"Verlangt", "Dativ"}}));
  // An unknown case code passes through vocabCaseLabel unchanged, so the fact shows "Lok" and the
  // row is not dropped.
  prep.governsCase = "Lok";
  EXPECT_EQ(vocabFactsFor(de(), prep), (std::vector<VocabFact>{{"Verlangt", "Lok"}}));
  VocabEntry adv;
  // The plural and comparative are set on purpose: fields that do not belong to an adverb must not
  // show up as facts.
  adv.pos = VocabPos::adv;
  adv.plural = "x";
  adv.comparative = "y";
  EXPECT_TRUE(vocabFactsFor(de(), adv).empty());
  EXPECT_EQ(VocabStyle::posLabel(fr(), VocabPos::prep), "Prépositions");
  EXPECT_EQ(VocabStyle::posLabel(de(), VocabPos::other), "");
}

TEST(VocabWeek, AllAndOverlay) {
  auto w = testing_fixtures::smallWeek();
  auto all = w.all();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().pos, VocabPos::noun);
  EXPECT_EQ(all.back().pos, VocabPos::prep);
  // withProgress returns a new week and matches by entry id. Words whose id is not in the map keep
  // the status they had, which the second entry checks.
  auto over = w.withProgress({{all.front().id, VocabStatus::known}});
  EXPECT_EQ(over.all().front().progressStatus, VocabStatus::known);
  EXPECT_EQ(over.all()[1].progressStatus, all[1].progressStatus);
  // copyWith never clears.
  EXPECT_EQ(over.all().front().copyWith(std::nullopt).progressStatus, VocabStatus::known);
}

TEST(VocabCache, Freshness) {
  auto w = testing_fixtures::smallWeek();
  // The time is read once and all cases are offsets from it, so the result does not depend on how
  // long the test runs.
  auto t0 = nowMicros();
  using namespace std::chrono;
  w.periodEnd.reset();
  // Without an end date, age decides: five hours is fresh and exactly six is not, so the limit
  // itself is excluded.
  EXPECT_TRUE(VocabRepositoryImpl::isFresh(w, t0, t0 + hours(5)));
  EXPECT_FALSE(VocabRepositoryImpl::isFresh(w, t0, t0 + hours(6)));
  // An end in the past makes the week stale even at age zero. An end in the future keeps it fresh
  // well beyond six hours, as the case with fifty hours shows.
  w.periodEnd = t0 - seconds(1);
  EXPECT_FALSE(VocabRepositoryImpl::isFresh(w, t0, t0));
  w.periodEnd = t0 + hours(100);
  EXPECT_TRUE(VocabRepositoryImpl::isFresh(w, t0 - hours(50), t0));
  // Judged by age alone this week would be fresh, but a week with no content is refused, so an
  // empty answer is not kept in place of a new request.
  EXPECT_FALSE(VocabRepositoryImpl::isFresh(VocabOfTheWeek{}, t0, t0));
  // These statuses count as a final no. Sign-in failures, timeouts, conflicts, rate limits and
  // server errors do not, so they must not be handled as if the week did not exist.
  for (int s : {400, 404, 422}) EXPECT_TRUE(VocabRepositoryImpl::isDefiniteRefusal(s)) << s;
  for (int s : {401, 403, 408, 409, 429, 500, 503}) EXPECT_FALSE(VocabRepositoryImpl::isDefiniteRefusal(s)) << s;
  EXPECT_EQ(VocabConstants::langForLocale(" EN"), "en");
  EXPECT_EQ(VocabConstants::langForLocale("it"), "fr");
}

// ---- quiz generator ---------------------------------------------------------------------

std::string caseLabelDe(const std::string& code) { return vocabCaseLabel(de(), code); }

// Builds one whole round, optionally for one part of speech and with words already played. The
// service gets a null argument, so buildQuiz has to work from its parameters alone; making it use
// what the constructor receives would break these tests.
std::vector<VocabQuestion> round(const VocabOfTheWeek& w, std::uint32_t seed,
                                 std::optional<VocabPos> pos = std::nullopt, const std::set<std::string>& played = {}) {
  VocabService service(nullptr);
  return service.buildQuiz(w, played, caseLabelDe, pos, seed);
}

TEST(VocabQuiz, PropertiesOverManySeededRounds) {
  auto w = testing_fixtures::richWeek();
  // These kinds offer a fixed list in a fixed order, so the minimum of three options does not
  // apply to them: the auxiliary question has just two.
  const std::set<VocabQuestionKind> fixedKinds{VocabQuestionKind::article, VocabQuestionKind::auxiliary,
                                               VocabQuestionKind::governedCase};
  std::map<std::string, VocabPos> posOf;
  std::map<std::string, VocabEntry> byId;
  for (const auto& e : w.all()) {
    posOf[e.id] = e.pos;
    byId[e.id] = e;
  }
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    for (auto pos : {std::optional<VocabPos>(), std::optional<VocabPos>(VocabPos::noun),
                     std::optional<VocabPos>(VocabPos::prep)}) {
      auto qs = round(w, seed, pos);
      ASSERT_LE(qs.size(), 10u);
      ASSERT_EQ(qs.size(), 10u) << "the fixture has enough words for a full round";
      std::set<std::string> keys;
      for (std::size_t i = 0; i < qs.size(); ++i) {
        const auto& q = qs[i];
        // A word may come back within a round, but not with the same kind of question, hence the
        // key made of id and kind.
        EXPECT_TRUE(keys.insert(q.entry.id + ":" + vocabQuestionKindName(q.kind)).second) << "seed " << seed;
        ASSERT_GE(q.options.size(), 2u);
        ASSERT_LE(q.options.size(), 4u);
        ASSERT_GE(q.correctIndex, 0);
        ASSERT_LT(q.correctIndex, static_cast<int>(q.options.size()));
        // Options are compared without case, because "Table" beside "table" would show the same
        // answer twice.
        std::set<std::string> lower;
        for (const auto& o : q.options)
          EXPECT_TRUE(lower.insert(VocabText::lower(o)).second) << "seed " << seed << " " << o;
        if (fixedKinds.contains(q.kind)) {
          if (q.kind == VocabQuestionKind::article) {
            EXPECT_EQ(q.options, (std::vector<std::string>{"der", "die", "das"}));
          }
          if (q.kind == VocabQuestionKind::auxiliary) {
            EXPECT_EQ(q.options, (std::vector<std::string>{"haben", "sein"}));
          }
          if (q.kind == VocabQuestionKind::governedCase) {
            EXPECT_EQ(q.options, (std::vector<std::string>{"Akkusativ", "Dativ", "Genitiv", "Wechselpräposition"}));
          }
        } else {
          EXPECT_GE(q.options.size(), 3u) << "2 or 3 distractors";
        }
        // Same part of speech first: a distractor of the plural, participle or comparative
        // kinds is always of the word's own part of speech.
        if (q.kind == VocabQuestionKind::plural) {
          // Each wrong option must be the plural of some noun of the week. A noun without a plural
          // never equals an option, since an empty optional differs from any string.
          for (std::size_t k = 0; k < q.options.size(); ++k) {
            if (static_cast<int>(k) == q.correctIndex) continue;
            bool fromNoun = false;
            for (const auto& e : w.nouns) fromNoun |= e.plural == q.options[k];
            EXPECT_TRUE(fromNoun) << q.options[k];
          }
        }
        // No two adjacent questions of one kind unless the second word had nothing else left.
        if (i > 0 && qs[i - 1].kind == q.kind) {
          // Repeating a kind is allowed only if the word had no other kind left. The kinds it was
          // asked before this place are collected here, and everything the generator could ask
          // about it is then listed and compared.
          std::set<VocabQuestionKind> askedBefore;
          for (std::size_t j = 0; j < i; ++j) {
            if (qs[j].entry.id == q.entry.id) askedBefore.insert(qs[j].kind);
          }
          std::mt19937 other(seed);
          // The word is passed as the single one to ask about, with the whole week to draw wrong
          // answers from. Other words can follow as top-up, which is why the loop skips foreign
          // ids.
          auto candidates = VocabQuizGenerator::generate({}, caseLabelDe, w.all(), other, {q.entry});
          for (const auto& c : candidates) {
            if (c.entry.id != q.entry.id) continue;
            EXPECT_TRUE(c.kind == q.kind || askedBefore.contains(c.kind))
                << "seed " << seed << ": " << q.entry.lemma << " had " << vocabQuestionKindName(c.kind) << " left";
          }
        }
      }
    }
  }
}

TEST(VocabQuiz, PoolFirstPlayedLastAndTopUp) {
  auto w = testing_fixtures::richWeek();
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    auto qs = round(w, seed, VocabPos::noun);
    // The nouns come first: once a question of another part of speech appears, no noun follows.
    bool left = false;
    // The flag stays set from the first word that is not a noun, so a noun after it fails the
    // test.
    for (const auto& q : qs) {
      if (q.entry.pos != VocabPos::noun) left = true;
      else EXPECT_FALSE(left) << "seed " << seed;
    }
    // Played words come after the others within the first pass.
    std::set<std::string> played{w.nouns[0].id, w.nouns[1].id};
    auto again = round(w, seed, VocabPos::noun, played);
    std::size_t firstPass = std::min<std::size_t>(w.nouns.size(), again.size());
    // The first pass asks each noun once, and the two played ones take its last two places. With
    // six nouns, places 0 to 3 must be unplayed. Writing i + 2 on the left avoids an unsigned
    // subtraction that would wrap for a pass shorter than two.
    for (std::size_t i = 0; i + 2 < firstPass; ++i) EXPECT_FALSE(played.contains(again[i].entry.id)) << "seed " << seed;
  }
  // No words of that part of speech: the round is all top-up.
  VocabOfTheWeek noPreps = w;
  noPreps.prepositions.clear();
  EXPECT_EQ(round(noPreps, 3, VocabPos::prep).size(), 10u);
  // The same seed gives the same round.
  EXPECT_EQ(round(w, 42), round(w, 42));
}

TEST(VocabQuiz, KindsOfOneWord) {
  auto w = testing_fixtures::richWeek();
  // Asks the generator about one word and returns its question of the wanted kind, or none. The
  // random source is created anew in each call, so the calls do not influence one another.
  auto only = [&](const VocabEntry& e, VocabQuestionKind kind) -> std::optional<VocabQuestion> {
    std::mt19937 r(5);
    for (auto& q : VocabQuizGenerator::generate({}, caseLabelDe, w.all(), r, {e})) {
      if (q.kind == kind && q.entry.id == e.id) return q;
    }
    return std::nullopt;
  };
  VocabEntry aux = w.verbs[0];
  // The stored auxiliary is trimmed and its case ignored before it is looked up, so "Haben " is
  // option 0 of "haben" and "sein".
  aux.auxiliary = "Haben ";
  auto qa = only(aux, VocabQuestionKind::auxiliary);
  ASSERT_TRUE(qa);
  EXPECT_EQ(qa->correctIndex, 0);
  VocabEntry prep = w.prepositions[0];
  prep.governsCase = "wechsel";
  auto qp = only(prep, VocabQuestionKind::governedCase);
  ASSERT_TRUE(qp);
  EXPECT_EQ(qp->correctIndex, 3);
  EXPECT_EQ(qp->correctAnswer(), "Wechselpräposition");

  // The gap replaces the word found by the lemma search, and the answer is that word as it stands
  // in the sentence. All options of a noun must be capitalised, or the spelling would give the
  // answer away.
  auto haus = testing_fixtures::entry("n-haus", "Haus", VocabPos::noun, "das", "Maison", "Das Haus ist alt.");
  auto qc = only(haus, VocabQuestionKind::cloze);
  ASSERT_TRUE(qc);
  EXPECT_EQ(qc->prompt, "Das ___ ist alt.");
  EXPECT_EQ(qc->sentence, "Das ___ ist alt.");
  EXPECT_EQ(qc->correctAnswer(), "Haus");
  for (const auto& o : qc->options) EXPECT_EQ(o, VocabText::capitalize(o));
  // The answer is the inflected "Gehst", not the lemma "gehen", because that is what fits the gap.
  auto gehen = testing_fixtures::entry("v-gehen", "gehen", VocabPos::verb, std::nullopt, "Aller", "Gehst du heute?");
  auto qg = only(gehen, VocabQuestionKind::cloze);
  ASSERT_TRUE(qg);
  EXPECT_EQ(qg->correctAnswer(), "Gehst");
  // Nothing but blanks would remain around the gap, so no cloze question is made.
  auto bare = testing_fixtures::entry("n-bare", "Haus", VocabPos::noun, "das", "Maison", " Haus ");
  EXPECT_FALSE(only(bare, VocabQuestionKind::cloze));
  // "an" has no stem and is therefore not found, although it stands in the sentence.
  auto two = testing_fixtures::entry("p-an", "an", VocabPos::prep, std::nullopt, "à", "an der Wand");
  EXPECT_FALSE(only(two, VocabQuestionKind::cloze));
}

TEST(VocabQuiz, MeaningQuestionsNeedTwoDistinctOtherMeanings) {
  // "Table" and "table" count as one meaning, so word b adds no wrong answer for word a. Only
  // "Lit" is left, one short of the two that are needed.
  auto a = testing_fixtures::entry("a", "Tisch", VocabPos::noun, "der", "Table", "");
  auto b = testing_fixtures::entry("b", "Stuhl", VocabPos::noun, "der", "table", "");
  auto c = testing_fixtures::entry("c", "Bett", VocabPos::noun, "das", "Lit", "");
  std::mt19937 r(1);
  auto qs = VocabQuizGenerator::generate({}, caseLabelDe, {a, b, c}, r, {a});
  for (const auto& q : qs) EXPECT_NE(q.kind, VocabQuestionKind::meaningOfWord) << "only one distinct other meaning";
  bool article = false;
  for (const auto& q : qs) article |= q.kind == VocabQuestionKind::article;
  EXPECT_TRUE(article) << "the article question needs no other word";
  auto d = testing_fixtures::entry("d", "Lampe", VocabPos::noun, "die", "Lampe", "");
  // The seed is the same as before, so the added word d is the one difference. Its "Lampe" joins
  // "Lit" as the second wrong answer, and the meaning question becomes possible.
  std::mt19937 r2(1);
  bool meaning = false;
  for (const auto& q : VocabQuizGenerator::generate({}, caseLabelDe, {a, b, c, d}, r2, {a}))
    meaning |= q.kind == VocabQuestionKind::meaningOfWord;
  EXPECT_TRUE(meaning);
}

// A summary names the word and the question. A noun is shown with its article, except for the
// article question, where that would reveal the answer. Questions from meaning to word show the
// prompt, and cloze questions show the sentence with its gap.
TEST(VocabQuiz, Summaries) {
  VocabQuestion q;
  q.entry = testing_fixtures::entry("n", "Tisch", VocabPos::noun, "der", "Table", "");
  q.kind = VocabQuestionKind::plural;
  q.prompt = "Tisch";
  EXPECT_EQ(vocabQuestionSummary(en(), q), "der Tisch · What is the plural?");
  q.kind = VocabQuestionKind::article;
  EXPECT_EQ(vocabQuestionSummary(de(), q), "Tisch · Welcher Artikel?");
  q.kind = VocabQuestionKind::wordOfMeaning;
  q.prompt = "Table";
  EXPECT_EQ(vocabQuestionSummary(fr(), q), "Table");
  q.kind = VocabQuestionKind::cloze;
  q.sentence = "Der ___ ist neu.";
  EXPECT_EQ(vocabQuestionSummary(fr(), q), "Der ___ ist neu.");
}

}  // namespace
}  // namespace sorvani::app

namespace sorvani::app {
namespace {

// Mutated answers: every reader either maps or fails with its own error, never anything else.
TEST(VocabMapper, MutatedAnswersFailOnlyWithTheMappersError) {
  // A valid answer that contains the strict fields (modelltestNumber, sortOrder and separable) as
  // well as lenient texts, a date, nested senses and a conjugation, so that a mutation can land on
  // each kind.
  nlohmann::json base = nlohmann::json::parse(R"({"modelltestNumber":3,"period":{"end":"2030-01-01T00:00:00Z"},
    "nouns":[{"id":"n","lemma":"haus","pos":"noun","gender":"n","plural":"häuser","senses":[{"sortOrder":1,"meaningFr":"maison",
    "exampleDe":"Das Haus ist alt."}]}],
    "verbs":[{"id":"v","lemma":"gehen","pos":"verb","separable":false,"conjugation":{"praesens":{"ich":"gehe","er/sie/es":"geht"}}}]})");
  // One value or more for each JSON type, with a very long text and one holding a character
  // outside the basic plane to exercise the decoding.
  const std::vector<nlohmann::json> values = {nullptr,
                                              true,
                                              7,
                                              -1.5,
                                              "",
                                              "  x  ",
                                              nlohmann::json::array(),
                                              nlohmann::json::object(),
                                              nlohmann::json::array({1, "a", nullptr}),
                                              std::string(2000, 'a'),
                                              "\xC3\xA4\xF0\x9D\x90\x80"};
  std::mt19937 r(7);
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    nlohmann::json j = base;
    // Replace one value somewhere in the tree.
    std::vector<nlohmann::json*> nodes;
    // Collects pointers to the root and everything below it, so even the whole answer may be
    // replaced. The pointers hold only until the tree changes, which is why each round makes one
    // replacement in a new copy.
    std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& n) {
      nodes.push_back(&n);
      if (n.is_object() || n.is_array())
        for (auto& c : n) walk(c);
    };
    walk(j);
    *nodes[r() % nodes.size()] = values[r() % values.size()];
    // Only the mapper's own error is caught. Another exception, such as a type error from the JSON
    // library, leaves the block and fails the test.
    try {
      auto w = VocabJsonMapper::weekFromJson(j);
      // The base has one sense for each word and no replacement value contains an object with
      // content, so a second sense could only come from a mapper that invents entries.
      for (const auto& e : w.all()) EXPECT_LE(e.senses.size(), 1u);
      // The whole answer also goes to the two smaller readers, for which it has the wrong shape.
      // They too must either cope or throw VocabFormatError.
      VocabJsonMapper::entryFromJson(j);
      VocabJsonMapper::conjugationFromJson(j);
    } catch (const VocabFormatError&) {
      ++failures;
    }
  }
  // Makes sure the mutations really reach the strict fields; without it, a mapper that accepted
  // everything would pass.
  EXPECT_GT(failures, 0) << "some mutations hit the strict fields";
}

}  // namespace
}  // namespace sorvani::app
