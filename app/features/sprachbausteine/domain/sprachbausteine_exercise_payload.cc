/*
 * Decodes and encodes the gap-fill content and applies its answer rules. Decoding runs from the
 * payload to its two parts and on to their gaps, options and words, with loose handling of ids and
 * strict handling of structure. The other functions work on the decoded part: they pick the
 * choices for a gap, turn ids into texts, split the body at its markers and describe both parts as
 * exercise types. Ids are compared as plain strings throughout.
 */
#include "app/features/sprachbausteine/domain/sprachbausteine_exercise_payload.h"

#include <algorithm>

namespace sorvani::app {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

constexpr model_json::PayloadFields kFields{"Sprachbausteine payload"};

// The camel-case key, else the snake-case one when the first is absent or null.
std::string lenientEither(const Json& j, const char* camel, const char* snake) {
  // Presence decides, not content: an empty "correctOptionId" still wins over a filled
  // "correct_option_id".
  if (const Json* v = kFields.present(j, camel)) return luckentextJsonString(v);
  return luckentextJsonString(kFields.present(j, snake));
}

// Starting from an array makes an empty list come out as [] and not as null.
template <class T>
OJson listJson(const std::vector<T>& items) {
  OJson a = OJson::array();
  for (const auto& i : items) a.push_back(i.toJson());
  return a;
}

}  // namespace

// Strings are returned directly because dump() would wrap them in quotes. The number 3 becomes "3"
// and true becomes "true".
std::string luckentextJsonString(const nlohmann::json* v) {
  if (!v || v->is_null()) return {};
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

// A missing id or content is accepted and becomes "", while an entry that is not an object is
// refused.
LuckentextGapOption LuckentextGapOption::fromJson(const nlohmann::json& j) {
  if (!j.is_object()) kFields.typeError("option", j, "an object");
  return {luckentextJsonString(kFields.present(j, "id")), luckentextJsonString(kFields.present(j, "content"))};
}
nlohmann::ordered_json LuckentextGapOption::toJson() const {
  OJson o = OJson::object();
  o["id"] = id;
  o["content"] = content;
  return o;
}

LuckentextWordBankItem LuckentextWordBankItem::fromJson(const nlohmann::json& j) {
  if (!j.is_object()) kFields.typeError("word", j, "an object");
  return {luckentextJsonString(kFields.present(j, "id")), luckentextJsonString(kFields.present(j, "content"))};
}
nlohmann::ordered_json LuckentextWordBankItem::toJson() const {
  OJson o = OJson::object();
  o["id"] = id;
  o["content"] = content;
  return o;
}

// A numeric id 3 is decoded as "3", the same form parseLuckentextBody takes from the marker "-3-",
// so gap and marker still meet.
LuckentextGap LuckentextGap::fromJson(const nlohmann::json& j) {
  if (!j.is_object()) kFields.typeError("gap", j, "an object");
  LuckentextGap g;
  g.id = luckentextJsonString(kFields.present(j, "id"));
  g.options = kFields.objects<LuckentextGapOption>(j, "options", LuckentextGapOption::fromJson);
  g.correctOptionId = lenientEither(j, "correctOptionId", "correct_option_id");
  g.correctWordId = lenientEither(j, "correctWordId", "correct_word_id");
  return g;
}
// Writes the camel-case names, which fromJson tries first, so content that came with snake-case
// keys can be read back from this form.
nlohmann::ordered_json LuckentextGap::toJson() const {
  OJson o = OJson::object();
  o["id"] = id;
  o["options"] = listJson(options);
  o["correctOptionId"] = correctOptionId;
  o["correctWordId"] = correctWordId;
  return o;
}

LuckentextTeil LuckentextTeil::fromJson(const nlohmann::json& j) {
  if (!j.is_object()) kFields.typeError("teil", j, "an object");
  LuckentextTeil t;
  t.contentRevision = kFields.text(j, "contentRevision");
  t.label = kFields.text(j, "label");
  t.instruction = kFields.text(j, "instruction");
  t.imageUrl = kFields.text(j, "imageUrl");
  // When absent or null, the duration stays 0, which exerciseTypesFromPayload later replaces with
  // 18.
  if (const Json* d = kFields.present(j, "durationMinutes")) {
    if (!d->is_number()) kFields.typeError("durationMinutes", *d, "a number");
    double v = d->get<double>();
    // Converting a double outside the range of int is undefined behaviour, so the check must
    // precede the cast. The negated form also refuses NaN, for which both comparisons are false.
    if (!(v > -2147483648.0 && v < 2147483648.0)) kFields.typeError("durationMinutes", *d, "a number in range");
    t.durationMinutes = static_cast<int>(v);  // toward zero
  }
  t.body = kFields.text(j, "body");
  t.gaps = kFields.objects<LuckentextGap>(j, "gaps", LuckentextGap::fromJson);
  t.wordBank = kFields.objects<LuckentextWordBankItem>(j, "wordBank", LuckentextWordBankItem::fromJson);
  return t;
}
nlohmann::ordered_json LuckentextTeil::toJson() const {
  OJson o = OJson::object();
  o["contentRevision"] = contentRevision;
  o["label"] = label;
  o["instruction"] = instruction;
  o["imageUrl"] = imageUrl;
  o["durationMinutes"] = durationMinutes;
  o["body"] = body;
  o["gaps"] = listJson(gaps);
  o["wordBank"] = listJson(wordBank);
  return o;
}

SprachbausteineExercisePayload SprachbausteineExercisePayload::fromJson(const nlohmann::json& j) {
  if (!j.is_object()) kFields.typeError("payload", j, "an object");
  SprachbausteineExercisePayload p;
  p.contentRevision = kFields.text(j, "contentRevision");
  p.issuedAt = kFields.text(j, "issuedAt");
  // Both parts are checked before either is decoded, so a missing "teil2" is reported by name even
  // if "teil1" has faults, and the at() calls below find their keys.
  for (const char* key : {"teil1", "teil2"}) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_object()) {
      throw ModelFormatError(std::string("Sprachbausteine payload: ") + key + " must be an object");
    }
  }
  p.teil1 = LuckentextTeil::fromJson(j.at("teil1"));
  p.teil2 = LuckentextTeil::fromJson(j.at("teil2"));
  return p;
}
nlohmann::ordered_json SprachbausteineExercisePayload::toJson() const {
  OJson o = OJson::object();
  o["contentRevision"] = contentRevision;
  o["issuedAt"] = issuedAt;
  o["teil1"] = teil1.toJson();
  o["teil2"] = teil2.toJson();
  return o;
}

// The gap id "1" matches the marker in the body, and the empty word id makes "a" the correct
// answer. The second part has no body and no gaps, so code using the sample must cope with an
// empty part.
SprachbausteineExercisePayload SprachbausteineExercisePayload::tourSample() {
  SprachbausteineExercisePayload p;
  p.contentRevision = "product-tour-sprachbausteine";
  p.issuedAt = "2026-01-01T00:00:00Z";
  p.teil1.label = "Teil 1";
  p.teil1.instruction = "Lesen Sie den Text und wählen Sie die richtigen Wörter.";
  p.teil1.body = "Gestern -1- ich mit meiner Freundin im Café.";
  p.teil1.gaps = {LuckentextGap{"1", {{"a", "war"}, {"b", "bin"}}, "a", ""}};
  p.teil2.label = "Teil 2";
  p.teil2.instruction = "Ergänzen Sie die Lücken im Brief.";
  return p;
}

// The test for an empty choice matters when a gap has no correct id at all: without it, "" would
// equal "" and count as right.
bool isLuckentextGapCorrect(const LuckentextGap& gap, const std::optional<std::string>& chosenId) {
  return chosenId && !chosenId->empty() && *chosenId == gap.correctAnswerId();
}

// Word ids are kept as option ids, so a choice made from the bank can be compared directly with
// correctWordId.
std::vector<LuckentextGapOption> luckentextWordBankAsOptions(const std::vector<LuckentextWordBankItem>& wordBank) {
  std::vector<LuckentextGapOption> out;
  out.reserve(wordBank.size());
  for (const auto& w : wordBank) out.push_back({w.id, w.content});
  return out;
}

std::vector<LuckentextGapOption> luckentextChoicesFor(const LuckentextGap& gap,
                                                      const std::vector<LuckentextWordBankItem>& wordBank) {
  return gap.options.empty() ? luckentextWordBankAsOptions(wordBank) : gap.options;
}

// The order settles clashes: if an option and a word both have the id "a", the option's text is
// returned. The word bank is still searched when the gap has its own options, which covers a
// correct word not offered among them.
std::optional<std::string> luckentextContentForOptionId(const std::string& id,
                                                        const std::vector<LuckentextGapOption>& choices,
                                                        const std::vector<LuckentextWordBankItem>& wordBank) {
  for (const auto& c : choices) {
    if (c.id == id) return c.content;
  }
  for (const auto& w : wordBank) {
    if (w.id == id) return w.content;
  }
  return std::nullopt;
}

// Gives "" for an unknown id as well as for an empty text; buildSprachbausteineCorrections treats
// both alike.
std::string luckentextCorrectAnswerText(const LuckentextGap& gap, const std::vector<LuckentextGapOption>& choices,
                                        const std::vector<LuckentextWordBankItem>& wordBank) {
  return luckentextContentForOptionId(gap.correctAnswerId(), choices, wordBank).value_or("");
}

// No value means nothing was chosen or the id is unknown, whereas an empty string means the entry
// was found but has no text.
std::optional<std::string> luckentextSelectedAnswerText(const std::optional<std::string>& chosenId,
                                                        const std::vector<LuckentextGapOption>& choices,
                                                        const std::vector<LuckentextWordBankItem>& wordBank) {
  if (!chosenId || chosenId->empty()) return std::nullopt;
  return luckentextContentForOptionId(*chosenId, choices, wordBank);
}

// Returns null when no gap matches. The pointer leads into teil.gaps, so it must not outlive the
// part or a change to that list.
const LuckentextGap* luckentextGapById(const LuckentextTeil& teil, const std::string& id) {
  for (const auto& g : teil.gaps) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

// Scans once from left to right; textStart marks where the text not yet emitted begins. "Gestern
// -1- ich" gives the text "Gestern ", the gap "1" and the text " ich". An empty body gives no
// pieces.
std::vector<LuckentextBodyPiece> parseLuckentextBody(const std::string& body) {
  std::vector<LuckentextBodyPiece> out;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t textStart = 0, i = 0;
  while (i < body.size()) {
    if (body[i] == '-') {
      std::size_t j = i + 1;
      while (j < body.size() && isDigit(body[j])) ++j;
      // Needs at least one digit and a closing dash. Otherwise the scan moves on by one character,
      // so "--3-" gives the text "-" and the gap "3", and an unclosed "-12" stays text.
      if (j > i + 1 && j < body.size() && body[j] == '-') {
        if (i > textStart) out.push_back({LuckentextBodyPieceKind::text, body.substr(textStart, i - textStart), {}});
        out.push_back({LuckentextBodyPieceKind::gap, {}, body.substr(i + 1, j - i - 1)});
        // The closing dash is used up and cannot open the next marker: "-1-2-" gives the gap "1"
        // and then the text "2-".
        i = j + 1;
        textStart = i;
        continue;
      }
    }
    ++i;
  }
  if (textStart < body.size()) out.push_back({LuckentextBodyPieceKind::text, body.substr(textStart), {}});
  return out;
}

// Describes the parts in fixed order with the ids "1" and "2", the same part ids the attempt
// history uses for module progress.
std::vector<ExerciseType> exerciseTypesFromPayload(const SprachbausteineExercisePayload& payload, int teil1Progress,
                                                   int teil2Progress) {
  auto trim = [](const std::string& s) {
    auto b = s.find_first_not_of(" \t\n\r\f\v");
    // A blank string has to be caught here, since substr would throw when started at npos.
    if (b == std::string::npos) return std::string();
    auto e = s.find_last_not_of(" \t\n\r\f\v");
    return s.substr(b, e - b + 1);
  };
  std::vector<ExerciseType> out;
  int n = 0;
  for (const LuckentextTeil* t : {&payload.teil1, &payload.teil2}) {
    ++n;
    ExerciseType e;
    e.id = std::to_string(n);
    std::string label = trim(t->label);
    e.title = label.empty() ? "Teil " + std::to_string(n) : label;
    e.prompt = t->instruction;
    std::string image = trim(t->imageUrl);
    e.imagePath = image.empty() ? sprachbausteineModuleImageFallback : image;
    // Progress outside the range is pulled to its edge: 140 becomes 100 and -5 becomes 0.
    e.progress = std::clamp(n == 1 ? teil1Progress : teil2Progress, 0, 100);
    e.part = n;
    // A duration of 0, the decoded default, or a negative one gives 18 minutes.
    e.durationMinutes = t->durationMinutes >= 1 ? t->durationMinutes : 18;
    out.push_back(std::move(e));
  }
  return out;
}

// Works on its own copy of the list. A path that is empty or all whitespace is replaced, while
// others are kept as they are, surrounding blanks included.
std::vector<ExerciseType> sprachbausteineExerciseTypesWithModuleImageFallback(std::vector<ExerciseType> types) {
  for (auto& t : types) {
    if (t.imagePath.find_first_not_of(" \t\n\r\f\v") == std::string::npos)
      t.imagePath = sprachbausteineModuleImageFallback;
  }
  return types;
}

}  // namespace sorvani::app
