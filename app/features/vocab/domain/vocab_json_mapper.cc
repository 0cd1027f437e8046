/*
 * Turns the server's JSON into vocabulary records and tidies the texts on the way: trimming,
 * letter case, articles and sort order. It is lenient by default, so a missing field, a list of
 * the wrong type or an unreadable date gives an empty value. A number field holding something
 * else, or a separable that is not a boolean, throws VocabFormatError. Such an error in a single
 * entry leaves weekFromJson and rejects the whole week. The same code maps fresh answers and the
 * cached payload, so both give equal records.
 */
#include "app/features/vocab/domain/vocab_json_mapper.h"

#include <algorithm>
#include <cmath>

#include "app/features/vocab/utils/vocab_text.h"
#include "app/l10n/icu_text.h"

namespace sorvani::app {

namespace {

using Json = nlohmann::json;

// Null for a missing key or when o is not an object; a key holding JSON null gives a pointer to
// that null, which callers test separately. The pointer is valid only as long as o.
const Json* field(const Json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

// A value in its plain text form (a text as it is); null and missing give none.
std::optional<std::string> textForm(const Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number_integer()) return v->dump();
  if (v->is_number_float()) {
    double d = v->get<double>();
    // The limit keeps the cast to long long in range. So 3.0 becomes "3.0", while 2.5 and very
    // large values take the JSON form.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
      // Whole floats keep their ".0", as a number's text form does.
      return std::to_string(static_cast<long long>(d)) + ".0";
    }
    return v->dump();
  }
  return v->dump();
}

// A text of blanks only counts as missing, so optional fields hold either visible text or nothing.
std::optional<std::string> cleaned(const Json* v) {
  auto t = textForm(v);
  if (!t) return std::nullopt;
  auto trimmed = VocabText::trim(*t);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

template <class F>
std::optional<std::string> mapped(std::optional<std::string> v, F f) {
  if (!v) return v;
  return f(*v);
}

// Missing, null and non-finite values give 0, and fractions are cut towards zero: 2.9 gives 2 and
// -2.9 gives -2.
int requiredInt(const Json* v, const char* what) {
  if (!v || v->is_null()) return 0;
  if (!v->is_number()) throw VocabFormatError(std::string("vocab: ") + what + " is not a number");
  double d = v->get<double>();
  if (!std::isfinite(d)) return 0;
  d = std::trunc(d);
  // Needed before the cast, because converting a double outside the range of int is undefined
  // behaviour.
  d = std::clamp(d, -2147483648.0, 2147483647.0);
  return static_cast<int>(d);
}

std::optional<DateTime> dateOf(const Json* period, const char* key) {
  if (!period || !period->is_object()) return std::nullopt;
  auto t = textForm(field(*period, key));
  if (!t) return std::nullopt;
  // An unreadable date gives none; for the period end this makes the cached week follow the
  // undated freshness rule.
  return parseIsoDateTime(*t);
}

VocabSense senseFromJson(const Json& o) {
  VocabSense s;
  s.sortOrder = requiredInt(field(o, "sortOrder"), "sortOrder");
  auto cap = [&](const char* key) {
    return mapped(cleaned(field(o, key)), [](const std::string& t) { return VocabText::capitalize(t); });
  };
  s.meaningFr = cap("meaningFr").value_or("");
  s.meaningEn = cap("meaningEn");
  s.exampleDe = cap("exampleDe").value_or("");
  s.exampleFr = cap("exampleFr");
  s.exampleEn = cap("exampleEn");
  s.noteFr = cap("noteFr");
  s.noteEn = cap("noteEn");
  // The presence of the key decides, even if its value is null or blank; meaningFor then returns
  // an empty text, not the French one.
  s.isLocalized = o.contains("meaning");
  s.meaning = cap("meaning");
  s.exampleGloss = cap("exampleGloss");
  s.note = cap("note");
  return s;
}

// Builds the rows in three steps: clean each form and key, order by person, then merge rows whose
// keys became equal. For instance "ich" and " ICH " both end as "ich" and share one row.
VocabFormTable tableFromJson(const Json* v) {
  VocabFormTable rows;
  if (!v || !v->is_object()) return rows;
  std::vector<std::pair<std::string, std::string>> raw;
  for (const auto& [k, val] : v->items()) {
    // A null value is kept as the text "null", so the person still gets a row.
    std::string form = val.is_string() ? val.get<std::string>() : textForm(&val).value_or("null");
    form = VocabText::collapse(form);
    if (!form.empty()) {
      form = VocabText::lowerFirst(form);
    }
    raw.emplace_back(VocabJsonMapper::personKey(k), std::move(form));
  }
  // A JSON object does not hold its keys in display order, so the rank sets it; being stable, the
  // sort leaves persons of equal rank as they came.
  std::stable_sort(raw.begin(), raw.end(), [](const auto& a, const auto& b) {
    return VocabText::personRank(a.first) < VocabText::personRank(b.first);
  });
  for (auto& entry : raw) {
    auto& key = entry.first;  // a plain reference: clang 14 cannot capture structured bindings
    auto& form = entry.second;
    auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == key; });
    if (it != rows.end()) it->second = std::move(form);  // the later value wins, the first place stays
    else rows.emplace_back(std::move(key), std::move(form));
  }
  return rows;
}

// Works out each sort key once and sorts keys with their indices, not the large entries. Each
// index occurs once, so moving the entries out afterwards is sound, and equal keys keep their
// order.
void sortByLemma(std::vector<VocabEntry>& list) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) keys.emplace_back(VocabText::sortKey(list[i].lemma), i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return VocabText::compareCodeUnits(a.first, b.first) < 0; });
  std::vector<VocabEntry> out;
  out.reserve(list.size());
  for (const auto& k : keys) out.push_back(std::move(list[k.second]));
  list = std::move(out);
}

std::vector<VocabEntry> entriesOf(const Json& week, const char* key) {
  std::vector<VocabEntry> out;
  const Json* v = field(week, key);
  if (!v || !v->is_array()) return out;
  for (const auto& e : *v) {
    // Elements that are not objects are skipped. The part of speech comes from the entry's own
    // "pos", not from the list it stands in.
    if (e.is_object()) out.push_back(VocabJsonMapper::entryFromJson(e));
  }
  sortByLemma(out);
  return out;
}

}  // namespace

std::string VocabJsonMapper::personKey(std::string_view raw) {
  std::string key = VocabText::trim(raw);
  // The formal "Sie" differs from "sie" only by its capital, so it must return before the
  // lower-casing below.
  if (key == "Sie") return key;
  std::string result = VocabText::lower(icu_text::api().joinedRuns(key));
  // Lower-casing also flattens the combined key; its capital is put back so that the formal half
  // stays recognizable.
  if (result == "sie_sie") result = "sie_Sie";
  return result;
}

VocabConjugation VocabJsonMapper::conjugationFromJson(const Json& json) {
  VocabConjugation c;
  c.praesens = tableFromJson(field(json, "praesens"));
  c.praeteritum = tableFromJson(field(json, "praeteritum"));
  c.perfekt = tableFromJson(field(json, "perfekt"));
  c.konjunktivIi = tableFromJson(field(json, "konjunktiv_ii"));
  c.imperativ = tableFromJson(field(json, "imperativ"));
  return c;
}

VocabEntry VocabJsonMapper::entryFromJson(const Json& o) {
  VocabEntry e;
  e.id = textForm(field(o, "id")).value_or("");
  // Read before the lemma and the article, as both depend on whether the word is a noun.
  e.pos = vocabPosFromId(textForm(field(o, "pos")));
  const bool noun = e.pos == VocabPos::noun;
  e.lemma = VocabText::lemma(textForm(field(o, "lemma")).value_or(""), noun);
  e.gender = cleaned(field(o, "gender"));
  // Other parts of speech get no article even if the JSON has one, so nounGender gives none for
  // them.
  if (noun) e.article = VocabText::article(cleaned(field(o, "article")), e.gender);
  e.plural = mapped(cleaned(field(o, "plural")), [](const std::string& t) { return VocabText::capitalize(t); });
  e.cefrLevel = mapped(cleaned(field(o, "cefrLevel")), [](const std::string& t) { return VocabText::upper(t); });
  e.auxiliary = mapped(cleaned(field(o, "auxiliary")), [](const std::string& t) { return VocabText::lower(t); });
  if (const Json* s = field(o, "separable"); s && !s->is_null()) {
    if (!s->is_boolean()) throw VocabFormatError("vocab: separable is not a boolean");
    e.separable = s->get<bool>();
  }
  auto lf = [](const std::string& t) { return VocabText::lowerFirst(t); };
  e.partizipIi = mapped(cleaned(field(o, "partizipIi")), lf);
  e.comparative = mapped(cleaned(field(o, "comparative")), lf);
  e.superlative = mapped(cleaned(field(o, "superlative")), lf);
  e.governsCase = mapped(cleaned(field(o, "governsCase")), [](const std::string& t) { return VocabText::lower(t); });
  if (const Json* s = field(o, "senses"); s && s->is_array()) {
    for (const auto& x : *s) {
      if (x.is_object()) e.senses.push_back(senseFromJson(x));
    }
    // Senses without a sortOrder count as 0 and come before positive ones; equal numbers keep the
    // server's order.
    std::stable_sort(e.senses.begin(), e.senses.end(),
                     [](const VocabSense& a, const VocabSense& b) { return a.sortOrder < b.sortOrder; });
  }
  if (const Json* c = field(o, "conjugation"); c && c->is_object()) e.conjugation = conjugationFromJson(*c);
  e.progressStatus = vocabStatusFromId(textForm(field(o, "progressStatus")));
  return e;
}

// JSON that is not an object gives an empty week instead of an error, which is why the repository
// rejects empty bodies beforehand.
VocabOfTheWeek VocabJsonMapper::weekFromJson(const Json& json) {
  VocabOfTheWeek w;
  const Json* period = field(json, "period");
  w.periodStart = dateOf(period, "start");
  w.periodEnd = dateOf(period, "end");
  w.modelltestNumber = requiredInt(field(json, "modelltestNumber"), "modelltestNumber");
  w.title = textForm(field(json, "title")).value_or("");
  w.nouns = entriesOf(json, "nouns");
  w.verbs = entriesOf(json, "verbs");
  w.adjectives = entriesOf(json, "adjectives");
  w.adverbs = entriesOf(json, "adverbs");
  w.prepositions = entriesOf(json, "prepositions");
  return w;
}

}  // namespace sorvani::app
