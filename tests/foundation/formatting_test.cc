// Width classes, layout decisions, duration formats, progress averaging, content
// language constants and locale-aware dates and numbers.

#include <gtest/gtest.h>

#include <glib.h>

#include <cmath>
#include <limits>

#include "app/foundation/constants/grammar_daily_constants.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/l10n/locale_format.h"
#include "app/storage/progress_utils.h"
#include "app/models/time/iso8601.h"
#include "app/foundation/utils/shown_text.h"
#include "app/foundation/utils/time_format.h"
#include "sorvani/async/run.h"
#include "sorvani/async/timer.h"

using namespace sorvani::app;
namespace async = sorvani::async;

// The limit counts characters, and the ellipsis takes up one of them: "Probeklausur" with a limit
// of 5 keeps four letters plus the ellipsis.
TEST(ShownText, LongTextIsCutAtACharacterWithAnEllipsis) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string shown;
  };
  const std::string umlauts = "\u00c4\u00d6\u00dc\u00e4\u00f6";  // 5 characters, 10 bytes
  // The run of c is joined on as a separate string because c is a hex digit and would otherwise be
  // read as part of the \xff escape.
  for (const auto& c : std::vector<Case>{
           {"Probe", 5, "Probe"},
           {"Probeklausur", 5, "Prob\u2026"},
           {umlauts, 5, umlauts},  // more bytes than the limit, not more characters
           {umlauts, 4, "\u00c4\u00d6\u00dc\u2026"},
           {"ab\xff" + std::string(10, 'c'), 5, "ab\u2026"},  // cut before a broken byte
           {"", 0, ""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shownText(c.text, c.max), c.shown);
  }
  // Without a second argument the limit is kShownTextMaxChars. Counting with g_utf8_strlen matters
  // here, because the ellipsis is one character but three bytes.
  EXPECT_EQ(g_utf8_strlen(shownText(std::string(20000, 'W')).c_str(), -1), static_cast<glong>(kShownTextMaxChars));
}

// Exactly one class holds at each sampled width. The lower bounds are inclusive: 600 is already
// tablet and 1024 already desktop, while 599.9 and 1023.9 still belong to the class below.
TEST(Responsive, WidthClassesAndPadding) {
  struct Case {
    double w;
    bool mobile, tablet, desktop;
    double padding;
  };
  for (auto c : std::vector<Case>{{320, true, false, false, 16},
                                  {599.9, true, false, false, 16},
                                  {600, false, true, false, 24},
                                  {1023.9, false, true, false, 24},
                                  {1024, false, false, true, 24},
                                  {1920, false, false, true, 24}}) {
    EXPECT_EQ(isMobileWidth(c.w), c.mobile) << c.w;
    EXPECT_EQ(isTabletWidth(c.w), c.tablet) << c.w;
    EXPECT_EQ(isDesktopWidth(c.w), c.desktop) << c.w;
    EXPECT_EQ(responsiveHorizontalPaddingFor(c.w), c.padding) << c.w;
  }
}

TEST(Responsive, LayoutDecisions) {
  const double inf = std::numeric_limits<double>::infinity();
  // The split layout needs a finite width that is greater than a non-zero height, and enough width
  // in itself. 1024 by 1024 fails for being square and 1024 by 1023 passes, whereas 1000 by 600
  // fails although it is clearly wider than high.
  EXPECT_FALSE(useAuthWideSplitLayout(1024, 1024));
  EXPECT_FALSE(useAuthWideSplitLayout(1400, 0));
  EXPECT_FALSE(useAuthWideSplitLayout(inf, 700));
  EXPECT_FALSE(useAuthWideSplitLayout(1000, 600));
  EXPECT_TRUE(useAuthWideSplitLayout(1280, 720));
  EXPECT_TRUE(useAuthWideSplitLayout(1024, 1023));
  // The row starts at exactly 520. Infinity and NaN must give the stacked answer, so a plain "not
  // below 520" test would not do: it would accept both.
  EXPECT_FALSE(useOnboardingCtaRowLayout(519.9));
  EXPECT_FALSE(useOnboardingCtaRowLayout(inf));
  EXPECT_FALSE(useOnboardingCtaRowLayout(std::nan("")));
  EXPECT_TRUE(useOnboardingCtaRowLayout(520));
}

// Both formatters take whole seconds but treat the extremes differently. The timer shows negative
// values as zero and stops at 999:59, while the duration keeps the sign and has no such cap:
// 600000 / 60 gives 10000 min. The duration also leaves out a zero seconds part after full
// minutes.
TEST(TimeFormat, TimerDisplayAndDuration) {
  struct Case {
    long long s;
    const char* timer;
    const char* duration;
  };
  for (auto c : std::vector<Case>{{-3, "00 s", "-3 s"},
                                  {0, "00 s", "0 s"},
                                  {5, "05 s", "5 s"},
                                  {45, "45 s", "45 s"},
                                  {59, "59 s", "59 s"},
                                  {60, "01:00", "1 min"},
                                  {61, "01:01", "1 min 1 s"},
                                  {65, "01:05", "1 min 5 s"},
                                  {120, "02:00", "2 min"},
                                  {125, "02:05", "2 min 5 s"},
                                  {59999, "999:59", "999 min 59 s"},
                                  {600000, "999:59", "10000 min"}}) {
    EXPECT_EQ(formatTimerDisplay(c.s), c.timer) << c.s;
    EXPECT_EQ(formatDuration(c.s), c.duration) << c.s;
  }
}

TEST(Progress, AverageLatestTeilProgress) {
  struct Case {
    std::vector<int> parts;
    int want;
  };
  for (const auto& c :
       std::vector<Case>{{{}, 0}, {{100, 50, 0}, 50}, {{50, 51}, 51}, {{120, 100}, 100}, {{-10, 0}, 0}}) {
    std::vector<int> order;
    // The loader captures order by reference, so the run has to finish inside this statement,
    // while both the closure and the vector are alive.
    auto got = async::runUntilDone(averageLatestTeilProgress(c.parts, [&order](int p) -> async::Task<int> {
      order.push_back(p);
      co_await async::yieldToLoop();
      co_return p;
    }));
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(order, c.parts);  // one after the other, in list order
  }
}

TEST(ContentLanguage, GrammarAndVocab) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Input is trimmed and lower-cased before the match. Unknown and empty codes get French content
  // here, unlike the interface texts, which fall back to German.
  for (auto c : std::vector<Case>{{"de", "de"}, {"  EN ", "en"}, {"fr", "fr"}, {"it", "fr"}, {"", "fr"}}) {
    EXPECT_EQ(GrammarDailyConstants::grammarLangForLocale(c.in), c.want) << c.in;
    EXPECT_EQ(VocabConstants::langForLocale(c.in), c.want) << c.in;
  }
  EXPECT_EQ(GrammarDailyConstants::qcmTimedMinutesForLevel("1"), 5);
  EXPECT_EQ(GrammarDailyConstants::qcmTimedMinutesForLevel("2"), 7);
  EXPECT_EQ(GrammarDailyConstants::qcmTimedMinutesForLevel("3"), 10);
  // An unknown level gets the same 5 minutes as level 1.
  EXPECT_EQ(GrammarDailyConstants::qcmTimedMinutesForLevel("4"), 5);
}

TEST(LocaleFormat, DatesAndNumbersPerLanguage) {
  // Fixes the zone before any formatting, so that the expected day and the 09:05 below do not
  // depend on the machine running the test.
  setFormattingTimeZoneForTesting("UTC");
  auto t = parseIso8601("2026-12-14T09:05:00Z");
  ASSERT_TRUE(t.has_value());
  // The value is in milliseconds since the epoch, unlike parseMicros below, which returns
  // microseconds.
  EXPECT_EQ(*t, 1797239100000LL);
  EXPECT_FALSE(parseIso8601("yesterday").has_value());
  EXPECT_TRUE(parseIso8601("2026-03-01").has_value());

  struct Case {
    const char* lang;
    const char* shortDate;
    const char* longDate;
    const char* number;
    const char* percent;
  };
  // The separators are part of the expectation: German and French put a no-break space before the
  // percent sign, and French groups thousands with a narrow no-break space. formatPercent takes 42
  // for 42%, not 0.42.
  for (auto c : std::vector<Case>{
           {"de", "14.12.26", "14. Dezember 2026", "1.234,5", "42\u00a0%"},
           {"en", "12/14/26", "December 14, 2026", "1,234.5", "42%"},
           {"fr", "14/12/2026", "14 décembre 2026", "1\u202f234,5", "42\u00a0%"},
       }) {
    EXPECT_EQ(formatDate(*t, c.lang, DateStyle::Short), c.shortDate) << c.lang;
    EXPECT_EQ(formatDate(*t, c.lang, DateStyle::Long), c.longDate) << c.lang;
    EXPECT_EQ(formatNumber(1234.5, c.lang), c.number) << c.lang;
    EXPECT_EQ(formatPercent(42, c.lang), c.percent) << c.lang;
  }
  // A skeleton names only the wanted fields; order and punctuation come from the language.
  EXPECT_EQ(formatDateSkeleton(*t, "Hm", "de"), "09:05");
  EXPECT_EQ(formatDateSkeleton(*t, "yMMMd", "en"), "Dec 14, 2026");
  setFormattingTimeZoneForTesting("");
}

// The one ISO-8601 reading every store, format and statistic uses: the spellings it must
// take as the same instant, and the texts it must refuse.
TEST(Iso8601, SpellingsOfOneInstantAndRefusals) {
  using sorvani::app::iso8601::parseMicros;
  constexpr std::int64_t kTenUtc = 1772359200LL * 1'000'000;  // 2026-03-01T10:00:00Z
  // A null as means the text must equal kTenUtc. Texts without a zone are compared with another
  // local spelling instead, which keeps the test valid in whatever zone it runs.
  struct Same {
    const char* text;
    const char* as;  // parsed to the same instant
  } same[] = {
      {"2026-03-01T10:00:00Z", nullptr},      {"2026-03-01 10:00:00Z", nullptr},      {"2026-03-01t10:00:00Z", nullptr},
      {"2026-03-01T11:00:00+01:00", nullptr}, {"2026-03-01", "2026-03-01T00:00:00"},  // a bare date is local midnight
      {"2026-3-1", "2026-03-01T00:00:00"},    {"+2026-03-01", "2026-03-01T00:00:00"},
  };
  for (const auto& s : same) {
    SCOPED_TRACE(s.text);
    auto got = parseMicros(s.text);
    ASSERT_TRUE(got.has_value());
    if (s.as) EXPECT_EQ(*got, *parseMicros(s.as));
    else EXPECT_EQ(*got, kTenUtc);
  }
  // Impossible dates are refused, not rolled over, so 2026-02-30 does not become a day in March. A
  // five-digit year without a sign, trailing text and a missing day are refused too.
  for (const char* bad : {"", "yesterday", "2026-13-01", "2026-02-30", "12026-03-01", "2026-03-01x", "2026-03"}) {
    EXPECT_FALSE(parseMicros(bad).has_value()) << bad;
  }
  // Written back: milliseconds always, microseconds when there are some.
  EXPECT_EQ(sorvani::app::iso8601::formatUtc(kTenUtc + 120'000), "2026-03-01T10:00:00.120Z");
  EXPECT_EQ(sorvani::app::iso8601::formatUtc(*parseMicros("2026-03-01T10:00:00.123456Z")),
            "2026-03-01T10:00:00.123456Z");
  // Times before the epoch must round down to the earlier second: -1 microsecond is second -1 plus
  // 999999 microseconds, which keeps the fraction positive.
  EXPECT_EQ(sorvani::app::iso8601::formatUtc(-1), "1969-12-31T23:59:59.999999Z");
}
