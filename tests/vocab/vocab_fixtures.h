/*
 * Builds vocabulary weeks in memory, so a test can have words without a back end or a cache. One
 * helper fills the fields that the words share and gives each word a single sense. The small week
 * uses it almost alone, while the rich week wraps it in one lambda per part of speech that adds a
 * grammar field or two. Each call returns a new value and nothing is shared, so a test may change
 * its week freely.
 */
#pragma once
// Small weeks of our own words for the vocabulary tests.

#include <optional>
#include <string>

#include "app/features/vocab/domain/vocab_entities.h"

namespace sorvani::app::testing_fixtures {

// Fields that are not parameters, such as plural or auxiliary, keep the defaults of VocabEntry.
// Pass std::nullopt as the article for words that are not nouns.
inline VocabEntry entry(std::string id, std::string lemma, VocabPos pos, std::optional<std::string> article,
                        std::string meaningFr, std::string exampleDe) {
  VocabEntry e;
  e.id = std::move(id);
  e.lemma = std::move(lemma);
  e.pos = pos;
  e.article = std::move(article);
  VocabSense s;
  s.meaningFr = std::move(meaningFr);
  s.exampleDe = std::move(exampleDe);
  e.senses.push_back(s);
  return e;
}

// Adjectives and adverbs are left unassigned, and no word gets a grammar field beyond the article.
inline VocabOfTheWeek smallWeek() {
  VocabOfTheWeek w;
  w.modelltestNumber = 3;
  w.nouns = {entry("n1", "Bahnhof", VocabPos::noun, "der", "Gare", "Der Bahnhof ist groß."),
             entry("n2", "Tasche", VocabPos::noun, "die", "Sac", "Die Tasche ist rot.")};
  w.verbs = {entry("v1", "gehen", VocabPos::verb, std::nullopt, "Aller", "Wir gehen nach Hause.")};
  w.prepositions = {entry("p1", "wegen", VocabPos::prep, std::nullopt, "À cause de", "Wegen des Regens bleiben wir.")};
  return w;
}

// Twenty words across five lists, with modelltestNumber left at its default. Ids are unique only
// within one week: "v1" is "abholen" here but "gehen" in smallWeek(), so progress stored by id
// must not be carried from one week to the other.
inline VocabOfTheWeek richWeek() {
  VocabOfTheWeek w;
  auto noun = [](std::string id, std::string lemma, std::string art, std::string plural, std::string meaning,
                 std::string ex) {
    auto e = entry(std::move(id), std::move(lemma), VocabPos::noun, std::move(art), std::move(meaning), std::move(ex));
    e.plural = std::move(plural);
    return e;
  };
  // All parameters are strings, so swapped arguments still compile: "sein", "angekommen" must come
  // in that order to reach auxiliary and partizipIi.
  auto verb = [](std::string id, std::string lemma, std::string aux, std::string p2, std::string meaning,
                 std::string ex) {
    auto e = entry(std::move(id), std::move(lemma), VocabPos::verb, std::nullopt, std::move(meaning), std::move(ex));
    e.auxiliary = std::move(aux);
    e.partizipIi = std::move(p2);
    return e;
  };
  auto adj = [](std::string id, std::string lemma, std::string comp, std::string meaning, std::string ex) {
    auto e = entry(std::move(id), std::move(lemma), VocabPos::adj, std::nullopt, std::move(meaning), std::move(ex));
    e.comparative = std::move(comp);
    return e;
  };
  auto prep = [](std::string id, std::string lemma, std::string gov, std::string meaning, std::string ex) {
    auto e = entry(std::move(id), std::move(lemma), VocabPos::prep, std::nullopt, std::move(meaning), std::move(ex));
    e.governsCase = std::move(gov);
    return e;
  };
  // "Fenster" is the one noun here whose plural equals its lemma, and the only one with "das".
  w.nouns = {noun("n1", "Bahnhof", "der", "Bahnhöfe", "Gare", "Der Bahnhof ist groß."),
             noun("n2", "Tasche", "die", "Taschen", "Sac", "Meine Tasche ist rot."),
             noun("n3", "Fenster", "das", "Fenster", "Fenêtre", "Das Fenster ist offen."),
             noun("n4", "Wohnung", "die", "Wohnungen", "Appartement", "Die Wohnung ist hell."),
             noun("n5", "Termin", "der", "Termine", "Rendez-vous", "Der Termin ist morgen."),
             noun("n6", "Rechnung", "die", "Rechnungen", "Facture", "Die Rechnung kommt heute.")};
  // Every example sentence holds its lemma in one piece, apart from a capital at the start. "hole
  // dich ab" alone would break that for "abholen", hence the second clause.
  w.verbs = {verb("v1", "abholen", "haben", "abgeholt", "Aller chercher", "Ich hole dich ab, abholen ist leicht."),
             verb("v2", "ankommen", "sein", "angekommen", "Arriver", "Der Zug wird ankommen."),
             verb("v3", "bezahlen", "haben", "bezahlt", "Payer", "Wir bezahlen die Rechnung."),
             verb("v4", "fahren", "sein", "gefahren", "Conduire", "Fahren Sie langsam!"),
             verb("v5", "warten", "haben", "gewartet", "Attendre", "Wir warten hier.")};
  w.adjectives = {adj("a1", "pünktlich", "pünktlicher", "Ponctuel", "Sei pünktlich!"),
                  adj("a2", "günstig", "günstiger", "Bon marché", "Das Zimmer ist günstig."),
                  adj("a3", "schnell", "schneller", "Rapide", "Er ist schnell."),
                  adj("a4", "ruhig", "ruhiger", "Calme", "Hier ist es ruhig.")};
  w.adverbs = {entry("d1", "leider", VocabPos::adv, std::nullopt, "Malheureusement", "Leider kann ich nicht."),
               entry("d2", "sofort", VocabPos::adv, std::nullopt, "Tout de suite", "Komm sofort!")};
  // "wechsel" marks a preposition that takes either accusative or dative, unlike the fixed "gen"
  // and "dat".
  w.prepositions = {prep("p1", "wegen", "gen", "À cause de", "Wegen des Regens bleiben wir."),
                    prep("p2", "mit", "dat", "Avec", "Ich komme mit dem Bus."),
                    prep("p3", "auf", "wechsel", "Sur", "Das Buch liegt auf dem Tisch.")};
  return w;
}

}  // namespace sorvani::app::testing_fixtures
