/*
 * Reads the reading payload from JSON into typed slots, writes it back and derives the exercise
 * list from it. Input comes either as a "teile" array or as separate "teil1" to "teil3" objects;
 * both end up in the same vector of slot variants. Output carries the array and, for slots with
 * the matching id and kind, the separate objects as well. The accessors further down work on any
 * slot kind through std::visit, so callers need not know which one they hold.
 */
#include "app/features/reading/domain/reading_exercise_payload.h"

#include <algorithm>
#include <cmath>

namespace sorvani::app {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

constexpr model_json::PayloadFields kFields{"reading payload"};

// A payload without the key gives an empty map. The entries are not checked against the part's
// items.
std::map<std::string, std::string> matches(const Json& j) {
  std::map<std::string, std::string> out;
  const Json* v = kFields.present(j, "correctMatches");
  if (!v) return out;
  // The code after each check takes the type for granted, so typeError must not return.
  if (!v->is_object()) kFields.typeError("correctMatches", *v, "an object");
  for (const auto& [k, val] : v->items()) {
    // The path in the message names the entry: a bad value under "3" is reported as
    // "correctMatches.3".
    if (!val.is_string()) kFields.typeError("correctMatches." + k, val, "a string");
    out.emplace(k, val.get<std::string>());
  }
  return out;
}

ReadingTextItem readText(const Json& j) {
  // Values are placed by position, so their order must follow the struct's members; swapping two
  // strings would still compile.
  return {kFields.text(j, "id"), kFields.text(j, "von"), kFields.text(j, "an"), kFields.text(j, "body"),
          kFields.text(j, "content")};
}
ReadingTitleItem readTitle(const Json& j) { return {kFields.text(j, "id"), kFields.text(j, "content")}; }
ReadingMcqOption readOption(const Json& j) { return {kFields.text(j, "id"), kFields.text(j, "content")}; }
ReadingMcqQuestion readQuestion(const Json& j) {
  ReadingMcqQuestion q;
  q.id = kFields.text(j, "id");
  q.content = kFields.text(j, "content");
  q.options = kFields.objects<ReadingMcqOption>(j, "options", readOption);
  // Taken as it is, without checking that one of the options has this id.
  q.correctOptionId = kFields.text(j, "correctOptionId");
  return q;
}
ReadingSituationItem readSituation(const Json& j) { return {kFields.text(j, "id"), kFields.text(j, "content")}; }
ReadingAnnouncementItem readAnnouncement(const Json& j) {
  return {kFields.text(j, "id"), kFields.text(j, "title"), kFields.text(j, "content")};
}

ReadingTeil1 readTeil1(const Json& j) {
  ReadingTeil1 t;
  t.label = kFields.text(j, "label");
  t.instruction = kFields.text(j, "instruction");
  t.texts = kFields.objects<ReadingTextItem>(j, "texts", readText);
  t.titles = kFields.objects<ReadingTitleItem>(j, "titles", readTitle);
  t.correctMatches = matches(j);
  return t;
}

ReadingTeil2 readTeil2(const Json& j) {
  ReadingTeil2 t;
  t.label = kFields.text(j, "label");
  t.instruction = kFields.text(j, "instruction");
  t.cautionNote = kFields.text(j, "cautionNote");
  t.sender = kFields.text(j, "sender");
  t.receiver = kFields.text(j, "receiver");
  t.date = kFields.text(j, "date");
  t.subject = kFields.text(j, "subject");
  t.content = kFields.text(j, "content");
  t.quotedThread = kFields.text(j, "quotedThread");
  t.questions = kFields.objects<ReadingMcqQuestion>(j, "questions", readQuestion);
  return t;
}

ReadingTeil3 readTeil3(const Json& j) {
  ReadingTeil3 t;
  t.label = kFields.text(j, "label");
  t.instruction = kFields.text(j, "instruction");
  t.situations = kFields.objects<ReadingSituationItem>(j, "situations", readSituation);
  t.announcements = kFields.objects<ReadingAnnouncementItem>(j, "announcements", readAnnouncement);
  t.correctMatches = matches(j);
  return t;
}

// The text form of an id value: a text as it is, a number in decimal.
std::string idText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  // The integer 3 becomes "3" but the float 3.0 becomes "3.0", so the two are different ids to
  // slotById.
  if (v.is_number_integer() || v.is_number_unsigned()) return v.dump();
  if (v.is_number_float()) {
    double d = v.get<double>();
    // In range before the cast: a number past 64 bits arrives as a float, and casting it is undefined.
    if (std::isfinite(d) && std::fabs(d) < 1e15 && d == std::trunc(d)) {
      // The cast drops the fraction and the suffix puts it back: 3.0 becomes 3, then "3.0".
      // Fractions and larger values go through dump instead.
      return std::to_string(static_cast<long long>(d)) + ".0";
    }
    return v.dump();
  }
  return v.dump();
}

std::string lower(std::string s) {
  // The unsigned char parameter matters: passing a negative char to std::tolower is undefined, and
  // bytes of umlauts in UTF-8 are negative where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// position is the entry's 1-based place in "teile" and serves as the id when none is given.
ReadingTeilSlot readSlot(const Json& j, int position) {
  std::string id;
  bool found = false;
  // The first key present wins. If its text is empty, the position is used and the remaining keys
  // are not tried.
  for (const char* key : {"id", "teilId", "teil_id"}) {
    if (const Json* v = kFields.present(j, key)) {
      id = idText(*v);
      found = true;
      break;
    }
  }
  if (!found || id.empty()) id = std::to_string(position);

  std::string kind;
  if (const Json* k = kFields.present(j, "kind")) {
    if (!k->is_string()) kFields.typeError("kind", *k, "a string");
    kind = lower(readingTrim(k->get<std::string>()));
  }
  // The fields can outvote the kind: an entry with "questions" is read as an email part even if
  // its kind says otherwise. This test comes first, so an entry with both "questions" and
  // "situations" is an email part too.
  if (kind == "emailmcq" || kind == "email_mcq" || kind == "mcq" || j.contains("questions")) {
    return ReadingTeilSlotEmailMcq{id, readTeil2(j)};
  }
  if (kind == "situationannouncement" || kind == "situation_announcement" || kind == "situation" ||
      j.contains("situations")) {
    return ReadingTeilSlotSituationAnnouncement{id, readTeil3(j)};
  }
  // Everything else lands here, including an unknown or missing kind, and is read as a
  // text-and-title part.
  return ReadingTeilSlotTextTitle{id, readTeil1(j)};
}

// Adds the part's fields behind whatever `o` already holds. That lets the caller pass either an
// object starting with id and kind or an empty one, as the ordered object keeps insertion order.
OJson writeTeil1(const ReadingTeil1& t, OJson o) {
  o["label"] = t.label;
  o["instruction"] = t.instruction;
  // Created as an array on purpose: a default JSON value would be written as null when there are
  // no texts.
  OJson texts = OJson::array();
  for (const auto& x : t.texts)
    texts.push_back({{"id", x.id}, {"von", x.von}, {"an", x.an}, {"body", x.body}, {"content", x.content}});
  o["texts"] = std::move(texts);
  OJson titles = OJson::array();
  // Each list of key and value pairs becomes one JSON object, since the first element of every
  // pair is a string.
  for (const auto& x : t.titles) titles.push_back({{"id", x.id}, {"content", x.content}});
  o["titles"] = std::move(titles);
  // An explicit object for the same reason as the arrays: no matches must give {} and not null.
  OJson m = OJson::object();
  for (const auto& [k, v] : t.correctMatches) m[k] = v;
  o["correctMatches"] = std::move(m);
  return o;
}

OJson writeTeil2(const ReadingTeil2& t, OJson o) {
  o["label"] = t.label;
  o["instruction"] = t.instruction;
  o["cautionNote"] = t.cautionNote;
  o["sender"] = t.sender;
  o["receiver"] = t.receiver;
  o["date"] = t.date;
  o["subject"] = t.subject;
  o["content"] = t.content;
  o["quotedThread"] = t.quotedThread;
  OJson qs = OJson::array();
  for (const auto& q : t.questions) {
    // Every question gets its own options array, which is moved into the question and must not be
    // used afterwards.
    OJson opts = OJson::array();
    for (const auto& op : q.options) opts.push_back({{"id", op.id}, {"content", op.content}});
    OJson jq = OJson::object();
    jq["id"] = q.id;
    jq["content"] = q.content;
    jq["options"] = std::move(opts);
    jq["correctOptionId"] = q.correctOptionId;
    qs.push_back(std::move(jq));
  }
  o["questions"] = std::move(qs);
  return o;
}

OJson writeTeil3(const ReadingTeil3& t, OJson o) {
  o["label"] = t.label;
  o["instruction"] = t.instruction;
  OJson s = OJson::array();
  for (const auto& x : t.situations) s.push_back({{"id", x.id}, {"content", x.content}});
  o["situations"] = std::move(s);
  OJson a = OJson::array();
  for (const auto& x : t.announcements) a.push_back({{"id", x.id}, {"title", x.title}, {"content", x.content}});
  o["announcements"] = std::move(a);
  OJson m = OJson::object();
  for (const auto& [k, v] : t.correctMatches) m[k] = v;
  o["correctMatches"] = std::move(m);
  return o;
}

bool blank(const std::string& s) { return readingTrim(s).empty(); }

}  // namespace

std::string readingTrim(const std::string& s) {
  // Just these six ASCII characters count as whitespace, whatever the locale; a no-break space
  // stays.
  auto isWs = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = s.size();
  while (b < e && isWs(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isWs(static_cast<unsigned char>(s[e - 1]))) --e;
  // For an all-blank text b has reached e, so the length is 0 and the result empty.
  return s.substr(b, e - b);
}

// The reference points into this item, so it must not be kept longer than the item or taken from a
// temporary.
const std::string& ReadingTextItem::displayBody() const { return blank(body) ? content : body; }

std::string ReadingTeil2::displayEmailBody() const {
  std::string c = readingTrim(content), t = readingTrim(quotedThread);
  if (c.empty()) return t;
  if (t.empty()) return c;
  // Content and quoted thread are separated by one blank line; with just one of them present, no
  // separator appears.
  return c + "\n\n" + t;
}

const std::string& readingSlotId(const ReadingTeilSlot& slot) {
  // The lambda spells out its reference return type; with plain auto it would return a copy, and
  // the caller would get a dangling reference. Every slot kind must have an id member for this to
  // compile.
  return std::visit([](const auto& s) -> const std::string& { return s.id; }, slot);
}
const std::string& readingSlotLabel(const ReadingTeilSlot& slot) {
  return std::visit([](const auto& s) -> const std::string& { return s.data.label; }, slot);
}
const std::string& readingSlotInstruction(const ReadingTeilSlot& slot) {
  return std::visit([](const auto& s) -> const std::string& { return s.data.instruction; }, slot);
}

const ReadingTeilSlot* ReadingExercisePayload::slotById(const std::string& teilId) const {
  // The first slot wins when ids repeat. The pointer goes into the teile vector and is void once
  // that vector changes or dies.
  for (const auto& s : teile) {
    if (readingSlotId(s) == teilId) return &s;
  }
  return nullptr;
}

ReadingExercisePayload ReadingExercisePayload::classic(ReadingTeil1 teil1, ReadingTeil2 teil2, ReadingTeil3 teil3) {
  ReadingExercisePayload p;
  p.contentRevision = "product-tour-lesen";
  p.issuedAt = "2026-01-01T00:00:00Z";
  // The ids match the kinds that the serializer looks for, so a payload built here is also written
  // with teil1, teil2 and teil3.
  p.teile.emplace_back(ReadingTeilSlotTextTitle{"1", std::move(teil1)});
  p.teile.emplace_back(ReadingTeilSlotEmailMcq{"2", std::move(teil2)});
  p.teile.emplace_back(ReadingTeilSlotSituationAnnouncement{"3", std::move(teil3)});
  return p;
}

ReadingExercisePayload ReadingExercisePayload::fromJson(const nlohmann::json& j) {
  return parseReadingExercisePayload(j);
}
nlohmann::ordered_json ReadingExercisePayload::toJson() const { return serializeReadingExercisePayload(*this); }

ReadingExercisePayload parseReadingExercisePayload(const nlohmann::json& j) {
  if (!j.is_object()) kFields.typeError("payload", j, "an object");
  ReadingExercisePayload p;
  p.contentRevision = kFields.text(j, "contentRevision");
  p.issuedAt = kFields.text(j, "issuedAt");
  auto teile = j.find("teile");
  // A missing, empty or non-array "teile" is no error; reading goes on with the separate objects
  // below.
  if (teile != j.end() && teile->is_array() && !teile->empty()) {
    int position = 0;
    for (const auto& e : *teile) {
      // Counted before the skip, so a non-object entry still uses up its number: in [null, {}] the
      // second entry gets the id "2".
      ++position;
      if (!e.is_object()) continue;
      p.teile.push_back(readSlot(e, position));
    }
    // Returns even if every entry was skipped; the separate objects are not consulted then.
    return p;
  }
  auto objectAt = [&](const char* key) -> const Json* {
    auto it = j.find(key);
    // A part that is missing or not an object is left out without an error.
    return it != j.end() && it->is_object() ? &*it : nullptr;
  };
  // The id comes from the key, not from the order: with teil2 missing, the slots are "1" and "3".
  if (const Json* t = objectAt("teil1")) p.teile.emplace_back(ReadingTeilSlotTextTitle{"1", readTeil1(*t)});
  if (const Json* t = objectAt("teil2")) p.teile.emplace_back(ReadingTeilSlotEmailMcq{"2", readTeil2(*t)});
  if (const Json* t = objectAt("teil3")) p.teile.emplace_back(ReadingTeilSlotSituationAnnouncement{"3", readTeil3(*t)});
  return p;
}

nlohmann::ordered_json serializeReadingExercisePayload(const ReadingExercisePayload& payload) {
  OJson out = OJson::object();
  out["contentRevision"] = payload.contentRevision;
  out["issuedAt"] = payload.issuedAt;
  OJson teile = OJson::array();
  // Held back until the loop ends, so that these keys follow "teile" in the output.
  std::optional<OJson> t1, t2, t3;
  for (const auto& slot : payload.teile) {
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          // Filled before the part's own fields, so id and kind come first in each entry.
          OJson head = OJson::object();
          head["id"] = s.id;
          if constexpr (std::is_same_v<S, ReadingTeilSlotTextTitle>) {
            head["kind"] = "textTitle";
            teile.push_back(writeTeil1(s.data, std::move(head)));
            // Both id and kind must fit: a text-and-title slot with the id "2" appears in "teile"
            // only. When an id repeats, the later slot replaces the earlier one here. Parsing the
            // output again uses the array and ignores these copies.
            if (s.id == "1") t1 = writeTeil1(s.data, OJson::object());
          } else if constexpr (std::is_same_v<S, ReadingTeilSlotEmailMcq>) {
            head["kind"] = "emailMcq";
            teile.push_back(writeTeil2(s.data, std::move(head)));
            if (s.id == "2") t2 = writeTeil2(s.data, OJson::object());
          } else {
            head["kind"] = "situationAnnouncement";
            teile.push_back(writeTeil3(s.data, std::move(head)));
            if (s.id == "3") t3 = writeTeil3(s.data, OJson::object());
          }
        },
        slot);
  }
  out["teile"] = std::move(teile);
  if (t1) out["teil1"] = std::move(*t1);
  if (t2) out["teil2"] = std::move(*t2);
  if (t3) out["teil3"] = std::move(*t3);
  return out;
}

std::vector<ExerciseType> exerciseTypesFromPayload(const ReadingExercisePayload& payload,
                                                   const std::map<std::string, int>& progressByTeilId) {
  std::vector<ExerciseType> out;
  int n = 0;
  for (const auto& slot : payload.teile) {
    // Counts slots by position, independent of their ids; it feeds both the part number and the
    // fallback title, such as "Teil 2" for a second slot with a blank label.
    ++n;
    ExerciseType t;
    t.id = readingSlotId(slot);
    std::string label = readingTrim(readingSlotLabel(slot));
    t.title = label.empty() ? "Teil " + std::to_string(n) : label;
    t.prompt = readingSlotInstruction(slot);
    t.imagePath = "assets/images/modules/lesen_mt1_teil1.jpg";
    auto it = progressByTeilId.find(t.id);
    // A slot without an entry gets 0, and values out of range are pulled in: 120 becomes 100, -5
    // becomes 0.
    t.progress = std::clamp(it == progressByTeilId.end() ? 0 : it->second, 0, 100);
    t.part = n;
    t.durationMinutes = std::holds_alternative<ReadingTeilSlotSituationAnnouncement>(slot) ? 20 : 15;
    t.playsAllowed = 0;
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace sorvani::app
