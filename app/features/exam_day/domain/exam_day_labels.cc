/*
 * Turns exam-day codes, enum values, times and numbers into text for display. Most texts come from
 * translation keys, some of them built by appending the server's code to a prefix, while block
 * names are fixed German. The functions are static and share no state. The enum switches have no
 * default, and a value that matches no case gives an empty string.
 */
#include "app/features/exam_day/domain/exam_day_labels.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/foundation/utils/shown_text.h"
#include "app/l10n/locale_format.h"

namespace sorvani::app {

std::string ExamDayLabels::error(const AppLocalizations& t, std::exception_ptr failure) {
  // No exception at all reads as a network error, the same as one that is not an ExamApiException.
  if (!failure) return t.text("examDayErrNetwork");
  try {
    std::rethrow_exception(failure);
  } catch (const ExamApiException& e) {
    const auto& c = e.code();
    // Only these codes have a text of their own, under keys such as "examDayErrEXAM_CANCELLED"; a
    // new code needs both its key and an entry here, or it gets the generic text.
    if (c == "EXAM_NOT_OPEN" || c == "NOT_A_PARTICIPANT" || c == "BLOCK_OUT_OF_ORDER" || c == "EXAM_CANCELLED")
      return t.text("examDayErr" + c);
    return t.text("examDayErrGeneric");
  } catch (...) {
    return t.text("examDayErrNetwork");
  }
}

std::string ExamDayLabels::blockName(ExamBlockId id) {
  switch (id) {
    case ExamBlockId::lesenSprachbausteine: return "Lesen & Sprachbausteine";
    case ExamBlockId::hoeren: return "Hören";
    case ExamBlockId::schreiben: return "Schreiben";
  }
  return {};
}

std::string ExamDayLabels::blockState(const AppLocalizations& t, ExamBlockState s) {
  switch (s) {
    case ExamBlockState::notStarted: return t.text("examDayStateNotStarted");
    case ExamBlockState::running: return t.text("examDayStateRunning");
    case ExamBlockState::expired: return t.text("examDayStateExpired");
    case ExamBlockState::submitted: return t.text("examDayStateSubmitted");
  }
  return {};
}

std::string ExamDayLabels::sessionStatus(const AppLocalizations& t, ExamSessionStatus s) {
  switch (s) {
    // A draft is shown as scheduled.
    case ExamSessionStatus::draft:
    case ExamSessionStatus::scheduled: return t.text("examDayStatusScheduled");
    case ExamSessionStatus::open: return t.text("examDayStatusOpen");
    case ExamSessionStatus::closed: return t.text("examDayStatusClosed");
    case ExamSessionStatus::cancelled: return t.text("examDayStatusCancelled");
  }
  return {};
}

std::string ExamDayLabels::outcome(const AppLocalizations& t, ExamOutcome o) {
  switch (o) {
    case ExamOutcome::passed: return t.text("examDayOutcomePassed");
    case ExamOutcome::failed: return t.text("examDayOutcomeFailed");
    case ExamOutcome::incomplete: return t.text("examDayOutcomeIncomplete");
  }
  return {};
}

std::string ExamDayLabels::skillName(const AppLocalizations& t, const std::string& key) {
  if (key == "LESEN" || key == "SPRACHBAUSTEINE" || key == "HOEREN" || key == "SCHREIBEN" || key == "SPRECHEN")
    return t.text("examDaySkill" + key);
  // An unknown skill is the server's own text: cut like every other.
  return shownText(key);
}

std::string ExamDayLabels::dateTime(const std::string& languageCode, DateTime t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  return formatDateSkeleton(ms, "yMMMd", languageCode) + " " + formatDateSkeleton(ms, "Hm", languageCode);
}

std::string ExamDayLabels::countdown(std::chrono::microseconds d) {
  // The cast drops fractions, so 59.9 s shows as 00:59. For 3725 s the parts are h = 1, m = 2, r =
  // 5, giving 1:02:05.
  long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  if (s < 0) s = 0;
  long long h = s / 3600, m = (s % 3600) / 60, r = s % 60;
  char buf[48];
  if (h >= 1) std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", h, m, r);
  else std::snprintf(buf, sizeof buf, "%02lld:%02lld", m, r);
  return buf;
}

std::string ExamDayLabels::number(double v) {
  if (!std::isfinite(v)) return "0";
  // to_chars, not printf: the point stays a point under a system locale that writes a comma.
  char buf[64];
  // Wholeness is judged before rounding: 14 gives "14", but 13.96 is not whole and rounds to
  // "14.0". A half goes away from zero, so 42.25 gives "42.3".
  const bool whole = v == std::round(v) && std::fabs(v) < 1e15;
  const auto r = whole ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0)
                       : std::to_chars(buf, buf + sizeof buf, std::round(v * 10.0) / 10.0, std::chars_format::fixed, 1);
  return std::string(buf, r.ptr);
}

// Minutes do not roll over into hours: 3725000 ms gives 62:05, where countdown() would give
// 1:02:05.
std::string ExamDayLabels::minutesSeconds(std::chrono::milliseconds d) {
  long long s = d.count() / 1000;
  if (s < 0) s = 0;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", s / 60, s % 60);
  return buf;
}

}  // namespace sorvani::app
