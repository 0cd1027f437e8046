/*
 * Turns exam JSON into typed records, tolerating missing or mistyped fields. The examread helpers
 * fetch and convert single values with a fallback, and the fromJson functions are built on them.
 * Records that make no sense without a known block or valid times return nullopt; the others are
 * filled as far as possible, and list entries of the wrong shape are skipped. The end of the code
 * holds the API exception and the test for errors that count as final.
 */
#include "app/features/exam_day/data/exam_day_models.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace sorvani::app {

namespace examread {

// Returns null for a missing key or when j is not an object, which lets calls be chained without
// checks. A key holding JSON null still gives a pointer, to that null value. The pointer refers
// into j and is valid only while j is alive and unchanged.
const nlohmann::json* at(const nlohmann::json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

// Strings come back without quotes and other values as their JSON text, so an id sent as 42 reads
// as "42". Missing and null both give an empty string.
std::string text(const nlohmann::json* v) {
  if (!v || v->is_null()) return {};
  if (v->is_string()) return v->get<std::string>();
  return v->dump();
}

std::optional<DateTime> date(const nlohmann::json* v) {
  if (!v || !v->is_string()) return std::nullopt;
  return parseIsoDateTime(v->get<std::string>());
}

std::int64_t integer(const nlohmann::json* v, std::int64_t fallback) {
  if (!v) return fallback;
  if (v->is_number_integer()) {
    // is_number_integer() is also true for unsigned values, so these are separated first. Those
    // above the signed maximum are clamped, where a plain cast would turn them negative.
    if (v->is_number_unsigned()) {
      auto u = v->get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(u);
    }
    return v->get<std::int64_t>();
  }
  if (v->is_number_float()) {
    double d = v->get<double>();
    if (!std::isfinite(d)) return fallback;
    d = std::trunc(d);
    // Casting a double outside the int64 range is undefined behaviour, so values are clamped at
    // 9.2e18, slightly inside the limit of about 9.223e18. Within the range the fraction is cut
    // off: 2.9 gives 2 and -2.9 gives -2.
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    std::int64_t out = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole string has to be a number. "12" gives 12, while "12a", " 12", "+12" and text too
    // large for the type give the fallback.
    if (ec == std::errc() && p == s.data() + s.size() && !s.empty()) return out;
  }
  return fallback;
}

// Only a JSON true counts; 1 and "true" are read as false.
bool flag(const nlohmann::json* v) { return v && v->is_boolean() && v->get<bool>(); }

nlohmann::json object(const nlohmann::json* v) {
  if (v && v->is_object()) return *v;
  return nlohmann::json::object();
}

}  // namespace examread

using namespace examread;

const char* examBlockWire(ExamBlockId id) {
  switch (id) {
    case ExamBlockId::lesenSprachbausteine: return "LESEN_SPRACHBAUSTEINE";
    case ExamBlockId::hoeren: return "HOEREN";
    case ExamBlockId::schreiben: return "SCHREIBEN";
  }
  // A value not handled by the switch gets the same text as the first block.
  return "LESEN_SPRACHBAUSTEINE";
}

// Compares with the output of examBlockWire(), so the spelling is kept in one place. The match is
// exact and case-sensitive: "hoeren" gives nullopt. A new block id must be added to this list as
// well as to the switch.
std::optional<ExamBlockId> examBlockTryParse(const std::string& value) {
  for (auto id : {ExamBlockId::lesenSprachbausteine, ExamBlockId::hoeren, ExamBlockId::schreiben}) {
    if (value == examBlockWire(id)) return id;
  }
  return std::nullopt;
}

std::optional<ExamBlockId> examBlockTryParse(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return examBlockTryParse(value.get<std::string>());
}

ExamBlockState examBlockStateParse(const nlohmann::json& value) {
  const auto w = text(&value);
  if (w == "RUNNING") return ExamBlockState::running;
  if (w == "EXPIRED") return ExamBlockState::expired;
  if (w == "SUBMITTED") return ExamBlockState::submitted;
  // A state word that is not known here is treated as not started, as is a missing one in
  // ExamBlockView::fromJson().
  return ExamBlockState::notStarted;
}

ExamSessionStatus examSessionStatusParse(const nlohmann::json& value) {
  return examSessionStatusFromWire(text(&value));
}
ExamGradingTier examGradingTierParse(const nlohmann::json& value) {
  return text(&value) == "AI" ? ExamGradingTier::ai : ExamGradingTier::manual;
}
ExamOutcome examOutcomeParse(const nlohmann::json& value) { return examOutcomeFromWire(text(&value)); }

std::optional<ExamBlockView> ExamBlockView::fromJson(const nlohmann::json& j) {
  const auto* b = at(j, "block");
  auto id = b ? examBlockTryParse(*b) : std::nullopt;
  // Without a known block the row has no identity, so it is rejected and ExamAttempt::fromJson()
  // leaves it out.
  if (!id) return std::nullopt;
  ExamBlockView v;
  v.block = *id;
  v.position = integer(at(j, "position"));
  v.minutes = integer(at(j, "minutes"));
  const auto* s = at(j, "state");
  v.state = s ? examBlockStateParse(*s) : ExamBlockState::notStarted;
  v.deadlineAt = date(at(j, "deadlineAt"));
  return v;
}

ExamAttempt ExamAttempt::fromJson(const nlohmann::json& j) {
  ExamAttempt a;
  const auto* id = at(j, "id");
  // "id" wins over "attemptId" unless it is missing or null. An empty string in "id" still counts
  // as present.
  a.attemptId = (id && !id->is_null()) ? text(id) : text(at(j, "attemptId"));
  a.serverNow = date(at(j, "serverNow"));
  if (const auto* bs = at(j, "blocks"); bs && bs->is_array()) {
    for (const auto& row : *bs) {
      if (!row.is_object()) continue;
      if (auto v = ExamBlockView::fromJson(row)) a.blocks.push_back(*v);
    }
  }
  // nextBlock() depends on this order. The sort is stable, so blocks with equal positions keep the
  // order in which they were sent.
  std::stable_sort(a.blocks.begin(), a.blocks.end(),
                   [](const ExamBlockView& x, const ExamBlockView& y) { return x.position < y.position; });
  const auto* t = at(j, "gradingTier");
  a.gradingTier = t ? examGradingTierParse(*t) : ExamGradingTier::manual;
  return a;
}

// Takes the first block not yet submitted, which includes an expired one. Null means that all are
// submitted or that there are none. The pointer refers into blocks and becomes invalid when that
// vector changes.
const ExamBlockView* ExamAttempt::nextBlock() const {
  for (const auto& b : blocks) {
    if (b.state != ExamBlockState::submitted) return &b;
  }
  return nullptr;
}

const ExamBlockView* ExamAttempt::blockById(ExamBlockId id) const {
  for (const auto& b : blocks) {
    if (b.block == id) return &b;
  }
  return nullptr;
}

namespace {
// Checks that the block is known and both times can be parsed. ExamBlockContent::fromJson() relies
// on this when it dereferences the dates.
bool hasBlockAndTimes(const nlohmann::json& j) {
  const auto* b = at(j, "block");
  return b && examBlockTryParse(*b) && date(at(j, "deadlineAt")) && date(at(j, "serverNow"));
}
}  // namespace

std::optional<ExamBlockTimer> ExamBlockTimer::fromJson(const nlohmann::json& j) {
  if (!hasBlockAndTimes(j)) return std::nullopt;
  return ExamBlockTimer{};
}

ExamListeningTeil ExamListeningTeil::fromJson(const nlohmann::json& j) {
  ExamListeningTeil t;
  t.audioId = text(at(j, "audioId"));
  if (const auto* qs = at(j, "questions"); qs && qs->is_array()) {
    for (const auto& q : *qs) {
      if (!q.is_object()) continue;
      t.questions.push_back({text(at(q, "id")), text(at(q, "prompt"))});
    }
  }
  return t;
}

std::optional<ExamBlockContent> ExamBlockContent::fromJson(const nlohmann::json& j) {
  if (!hasBlockAndTimes(j)) return std::nullopt;
  ExamBlockContent c;
  c.sections = object(at(j, "sections"));
  if (const auto* saved = at(j, "savedAnswers"); saved && saved->is_object()) {
    for (const auto& [part, items] : saved->items()) {
      // The entry is made before the type check, so a part whose value is not an object is kept as
      // an empty part.
      auto& m = c.savedAnswers[part];
      if (!items.is_object()) continue;
      for (const auto& [item, value] : items.items()) m[item] = value;
    }
  }
  // hasBlockAndTimes() has already parsed these same two values, so both optionals hold a date
  // here.
  c.deadlineAt = *date(at(j, "deadlineAt"));
  c.serverNow = *date(at(j, "serverNow"));
  return c;
}

// Empty unless sections has an array under "HOEREN", so it can be called on the content of any
// block.
std::vector<ExamListeningTeil> ExamBlockContent::listeningTeile() const {
  std::vector<ExamListeningTeil> out;
  const auto* h = at(sections, "HOEREN");
  if (!h || !h->is_array()) return out;
  for (const auto& t : *h) {
    if (t.is_object()) out.push_back(ExamListeningTeil::fromJson(t));
  }
  return out;
}

ExamAudioPlay ExamAudioPlay::fromJson(const nlohmann::json& j) {
  ExamAudioPlay p;
  p.audioId = text(at(j, "audioId"));
  p.url = text(at(j, "url"));
  p.playsRemaining = integer(at(j, "playsRemaining"));
  p.expiresAt = date(at(j, "expiresAt"));
  return p;
}

std::optional<ExamBlockSubmitResult> ExamBlockSubmitResult::fromJson(const nlohmann::json& j) {
  const auto* b = at(j, "block");
  if (!b || !examBlockTryParse(*b)) return std::nullopt;
  // The reply must name a known block to be accepted, but a missing "late" simply means false.
  return ExamBlockSubmitResult{flag(at(j, "late"))};
}

ExamNotification ExamNotification::fromJson(const nlohmann::json& j) {
  ExamNotification n;
  n.id = text(at(j, "id"));
  n.kind = text(at(j, "kind"));
  n.payload = object(at(j, "payload"));
  n.readAt = date(at(j, "readAt"));
  return n;
}

ExamNotifications ExamNotifications::fromJson(const nlohmann::json& j) {
  ExamNotifications out;
  if (const auto* list = at(j, "notifications"); list && list->is_array()) {
    for (const auto& n : *list) {
      if (n.is_object()) out.items.push_back(ExamNotification::fromJson(n));
    }
  }
  const auto* u = at(j, "unread");
  // integer() would also accept a numeric string; the check limits the count to real numbers, so
  // "3" gives 0.
  out.unread = (u && u->is_number()) ? integer(u) : 0;
  return out;
}

ExamApiException::ExamApiException(std::string code, std::optional<int> status)
    : std::runtime_error("ExamApiException(" + code + ", status: " + (status ? std::to_string(*status) : "null") + ")"),
      code_(std::move(code)),
      status_(status) {}

std::string ExamApiException::toString() const { return what(); }

bool examErrorIsTerminal(std::exception_ptr error) {
  // Rethrowing a null exception_ptr is undefined behaviour, so it is answered before the try
  // block.
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const ExamApiException& e) {
    // Either the status or the code is enough. Status 409 with "BLOCK_EXPIRED" is terminal through
    // the code, a 404 is terminal whatever its code, and a 500 with an unlisted code is not.
    if (e.status() && (*e.status() == 401 || *e.status() == 403 || *e.status() == 404)) return true;
    static const char* codes[] = {"NOT_A_PARTICIPANT", "EXAM_CANCELLED", "BLOCK_EXPIRED", "BLOCK_ALREADY_SUBMITTED"};
    return std::any_of(std::begin(codes), std::end(codes), [&](const char* c) { return e.code() == c; });
  } catch (...) {
    // Errors of other types are never terminal.
    return false;
  }
}

}  // namespace sorvani::app
