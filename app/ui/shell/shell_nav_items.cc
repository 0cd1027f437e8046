/*
 * Turns paths, widths and learner names into the plain values the shell displays, without touching
 * a widget or keeping state. A path goes through the prefix table to a branch, then to the branch
 * whose item stands for it, and last to that item's position in the list.
 */
#include "app/ui/shell/shell_nav_items.h"

#include "app/models/trimmed_text.h"

#include <array>
#include <cmath>
#include <utility>

#include <glib.h>

#include "app/l10n/app_localizations.h"

namespace sorvani::app {

namespace {

// The n-th character (not byte) of a UTF-8 text, or "".
std::string utf8CharAt(std::string_view s, int n) {
  const char* p = s.data();
  const char* end = s.data() + s.size();
  for (int i = 0; i < n && p < end; ++i) p = g_utf8_find_next_char(p, end);
  // g_utf8_find_next_char answers null when it reaches the end, so a null p means the text is too
  // short.
  if (!p || p >= end) return {};
  const char* q = g_utf8_find_next_char(p, end);
  if (!q) q = end;
  return std::string(p, q);
}

std::size_t utf8Length(std::string_view s) {
  return static_cast<std::size_t>(g_utf8_strlen(s.data(), static_cast<gssize>(s.size())));
}

std::string upper(std::string_view s) {
  gchar* u = g_utf8_strup(s.data(), static_cast<gssize>(s.size()));
  std::string out(u);
  g_free(u);
  return out;
}

}  // namespace

// An item's position and its branch number are separate: position 1 carries branch 11.
std::vector<ShellNavItem> buildDesktopShellNavItems(const AppLocalizations& l10n) {
  return {
      {0, "go-home-symbolic", l10n.text("shellNavHome")},
      {11, "zr-target-symbolic", l10n.text("shellNavPractice")},
      {3, "camera-video-symbolic", l10n.text("shellNavSpeakingLive")},
      {8, "zr-clipboard-symbolic", l10n.text("shellNavExams")},
      {9, "zr-school-symbolic", l10n.text("shellNavExamDay")},
      {7, "avatar-default-symbolic", l10n.text("shellNavProfile")},
  };
}

// The first match wins, so a longer prefix must stand before the shorter one it contains: with
// "/speaking" ahead of "/speaking-peer", peer paths would give 2 instead of 3.
int shellBranchForPath(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, int>, 19> kTable = {{
      {"/exam-day", 9},        {"/exams/day", 9},
      {"/exams", 8},           {"/mock-exams", 8},
      {"/reglages", 7},        {"/prep-tips", 12},
      {"/ueben", 11},          {"/enrich", 13},
      {"/vocab", 13},          {"/grammar-daily", 13},
      {"/grammar-exam", 13},   {"/listening", 1},
      {"/vessa", 10},          {"/speaking/vessa-live", 10},
      {"/speaking-peer", 3},   {"/speaking", 2},
      {"/reading", 4},         {"/writing", 5},
      {"/sprachbausteine", 6},
  }};
  for (const auto& [prefix, branch] : kTable) {
    if (path.substr(0, prefix.size()) == prefix) return branch;
  }
  return 0;
}

int shellNavHighlightBranch(std::string_view path) {
  int b = shellBranchForPath(path);
  switch (b) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 12:
    case 13: return 11;
    case 10: return 3;
    default: return b;
  }
}

// "/vocab/list" belongs to branch 13, is highlighted as 11 and so gives index 1.
int shellHighlightedItemIndex(const std::vector<ShellNavItem>& items, std::string_view path) {
  int target = shellNavHighlightBranch(path);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].branch == target) return static_cast<int>(i);
  }
  return 0;
}

// 599 gives the bottom bar, 600 the overlay and 1024 the fixed sidebar. Zero, negative and still
// infinite widths fail both range tests and end at the fixed sidebar too.
ShellForm shellFormForWidth(double width, double screenWidth) {
  double w = std::isfinite(width) ? width : screenWidth;
  if (std::isnan(w)) w = 0;
  if (w > 0 && w < 600) return ShellForm::bottomBar;
  if (w >= 600 && w < 1024) return ShellForm::overlaySidebar;
  return ShellForm::fixedSidebar;
}

// "Anna" and "Berg" give "AB", "Anna" alone "AN", "Berg" as last name alone "B". Upper-casing
// comes last and may lengthen the text, as "ß" becomes "SS".
std::string shellInitials(std::string_view firstName, std::string_view lastName, std::string_view fallbackName) {
  auto first = trimmedView(firstName);
  auto last = trimmedView(lastName);
  if (first.empty() && last.empty()) {
    auto f = utf8CharAt(fallbackName, 0);
    return f.empty() ? "U" : upper(f);
  }
  std::string out = utf8CharAt(first, 0);
  if (!last.empty()) {
    out += utf8CharAt(last, 0);
  } else if (utf8Length(first) >= 2) {
    out += utf8CharAt(first, 1);
  }
  return upper(out);
}

std::string shellDisplayName(std::string_view firstName, std::string_view fallbackName) {
  auto first = trimmedView(firstName);
  return first.empty() ? std::string(fallbackName) : std::string(first);
}

// The level wins over the course; the fallback is returned untrimmed.
std::string shellLevelLine(std::string_view level, std::string_view course, std::string_view fallback) {
  auto l = trimmedView(level);
  if (!l.empty()) return std::string(l);
  auto c = trimmedView(course);
  if (!c.empty()) return std::string(c);
  return std::string(fallback);
}

}  // namespace sorvani::app
