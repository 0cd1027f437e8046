// The readers of the hub's outside input and the dashboard's label and format functions,
// as tables of cases.

#include <gtest/gtest.h>

#include "app/features/home/domain/home_dashboard_labels.h"
#include "app/models/home_data.h"
#include "app/models/model_json.h"
#include "app/models/modelltest_of_the_week.h"

namespace sorvani::app {
namespace {

using nlohmann::json;

// Feeds small JSON answers to the readers of the progress and of the weekly model test, and plain
// values to the label functions, without a network, a store or shared state. Each table row goes
// through one call and is compared with the expected fields, text or exception. Together the rows
// fix the rules of reading: which key wins, what a missing value becomes, when a fraction is cut
// and which wrong kinds are refused. The label tests then fix the wording per language and what an
// unknown identifier turns into. The rows do not depend on one another, so cases can be added or
// moved freely.
json parse(const char* text) { return json::parse(text); }

// ---- progress reader ----

TEST(HomeDataReader, SkillsTakeTheApiSpellingFirstAndFeedModulesAndOverallPercent) {
  struct Case {
    const char* answer;
    std::vector<std::optional<int>> scores;  // horen, sprechen, lesen, schreiben, sprachbausteine; empty: no skills
    int overall;
  };
  // Fractions of a single score are cut, while the mean is rounded. Scores are held to 0..100 for
  // the mean only: 120 and 49.6 are listed as 120 and 49, but count as 100 and 49, and 74.5 gives
  // 75. Skills without a score are left out of the mean, so 80 alone gives 80. An empty skills
  // object still lists five unscored skills; a missing one lists none.
  const Case cases[] = {
      {R"({"skills":{"hoeren":80,"horen":20}})", {80, {}, {}, {}, {}}, 80},
      {R"({"skills":{"horen":20}})", {20, {}, {}, {}, {}}, 20},
      // The API key is there, so its null wins over the other spelling.
      {R"({"skills":{"hoeren":null,"horen":20}})", {{}, {}, {}, {}, {}}, 0},
      {R"({"skills":{}})", {{}, {}, {}, {}, {}}, 0},
      {R"({"streakDays":1})", {}, 0},
      {R"({"skills":[1,2]})", {}, 0},  // not an object: as if missing
      {R"({"skills":{"lesen":120,"schreiben":49.6}})", {{}, {}, 120, 49, {}}, 75},
      {R"({"skills":{"lesen":-10}})", {{}, {}, -10, {}, {}}, 0},
      {R"({"skills":{"lesen":50,"schreiben":51}})", {{}, {}, 50, 51, {}}, 51},  // 50.5 rounds up
      {R"({"skills":{"sprechen":72.9,"sprachbausteine":0}})", {{}, 72, {}, {}, 0}, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto d = HomeData::fromProgressMe(parse(c.answer));
    // Both sizes are asserted and not just expected, because the loop below indexes the two lists
    // by the length of the expected one.
    ASSERT_EQ(d.skills.size(), c.scores.size());
    ASSERT_EQ(d.modules.size(), c.scores.size());
    // The order is fixed by the reader, not by the answer, and "hoeren" from the API comes out as
    // "horen".
    const char* ids[] = {"horen", "sprechen", "lesen", "schreiben", "sprachbausteine"};
    for (std::size_t i = 0; i < c.scores.size(); ++i) {
      EXPECT_EQ(d.skills[i].moduleId, ids[i]);
      EXPECT_EQ(d.skills[i].score, c.scores[i]) << ids[i];
      EXPECT_EQ(d.modules[i].moduleId, ids[i]);
      // A module has no notion of "no score" and shows 0 there. The value is otherwise taken as it
      // is listed, so 120 and -10 are not held to 0..100 here.
      EXPECT_EQ(d.modules[i].percent, c.scores[i].value_or(0));
    }
    EXPECT_EQ(d.overallPercent, c.overall);
  }
}

TEST(HomeDataReader, AttemptsAndTheirCounts) {
  struct Case {
    const char* answer;
    std::size_t rows;
    int total;
    int below;
  };
  // "attempts" may be a number or a list. A number is the total, cut to 7 from 7.8, and gives no
  // rows. A list gives rows, where an entry that is no object is skipped: of 10, 90, 59 and "x"
  // three remain and two are below 60. Counts sent along with a list win over counting it, so one
  // row can stand beside a total of 12. Another kind counts as no list, and attemptsTotal is used
  // if present.
  const Case cases[] = {
      {R"({"attempts":7})", 0, 7, 0},
      {R"({"attempts":7.8,"attemptsTotal":99})", 0, 7, 0},  // the number wins over attemptsTotal
      {R"({"attempts":[{"score":10},{"score":90},{"score":59},"x"]})", 3, 3, 2},
      {R"({"attempts":[{"score":10}],"attemptsTotal":12,"attemptsBelowThreshold":4})", 1, 12, 4},
      // 59 is below, 60 is not, whatever the pass line of the answer.
      {R"({"attempts":[{"score":59},{"score":60}],"zarnThresholdPercent":70})", 2, 2, 1},
      {R"({"attempts":"many","attemptsTotal":5})", 0, 5, 0},
      {R"({"attempts":null})", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto d = HomeData::fromProgressMe(parse(c.answer));
    EXPECT_EQ(d.attempts.size(), c.rows);
    EXPECT_EQ(d.attemptsTotal, c.total);
    EXPECT_EQ(d.attemptsBelowThreshold, c.below);
  }
}

TEST(HomeDataReader, AttemptRowsAndSessionOfDayReadTheirAlternativeKeys) {
  auto d = HomeData::fromProgressMe(parse(R"({"attempts":[
      {"moduleId":"lesen","teil":3,"score":88.7,"relativeTimeKey":"yesterday","mode":"practice"},
      {"module":"hoeren","teilNumber":2},
      {"skill":"sprechen_teile","teil":null,"teilNumber":4},
      {}]})"));
  // Stops the test before the rows are indexed.
  ASSERT_EQ(d.attempts.size(), 4u);
  EXPECT_EQ(d.attempts[0], (HomeAttemptItem{"lesen", 3, 88, "yesterday", "practice"}));
  // The module is found under "module" and the part under "teilNumber". What the row lacks gets
  // the defaults: score 0, "thisWeek" and "exam".
  EXPECT_EQ(d.attempts[1], (HomeAttemptItem{"horen", 2, 0, "thisWeek", "exam"}));
  // A null "teil" does not block "teilNumber", so the part is 4. This differs from the skills,
  // where a null under the API spelling wins over the other one.
  EXPECT_EQ(d.attempts[2], (HomeAttemptItem{"sprechen_teile", 4, 0, "thisWeek", "exam"}));
  // An empty row is kept, not skipped, with an empty module and part 1, so the list stays as long
  // as the one sent.
  EXPECT_EQ(d.attempts[3], (HomeAttemptItem{"", 1, 0, "thisWeek", "exam"}));

  struct Case {
    const char* answer;
    HomeSessionOfDay session;
  };
  // The fields after module and part are minutes, mode, number of listens and weakness, with 10,
  // "exam", 2 and 0 when missing. "moduleId" wins over "module" and "durationMinutes" over
  // "duration", so the third row reads "schreiben" and 20. Without a usable module the rest is
  // dropped as well: part 3 in the fourth row does not survive, and the default session takes
  // over.
  const Case sessions[] = {
      // clang-format off
      {R"({"sessionOfDay":{"skill":"hoeren","teil":2}})", {"horen", 2, 10, "exam", 2, 0}},
      {R"({"sessionOfDay":{"module":"lesen","teilNumber":3,"duration":15,"mode":"practice","maxListens":1,"weaknessPercent":35.5}})",
       {"lesen", 3, 15, "practice", 1, 35}},
      {R"({"sessionOfDay":{"moduleId":"schreiben","module":"lesen","durationMinutes":20,"duration":5}})",
       {"schreiben", 1, 20, "exam", 2, 0}},
      {R"({"sessionOfDay":{"teil":3}})", HomeSessionOfDay::defaultSession()},
      {R"({"sessionOfDay":{"moduleId":""}})", HomeSessionOfDay::defaultSession()},
      {R"({"sessionOfDay":"lesen"})", HomeSessionOfDay::defaultSession()},
      {R"({})", HomeSessionOfDay::defaultSession()},
      // clang-format on
  };
  for (const auto& c : sessions) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(HomeData::fromProgressMe(parse(c.answer)).sessionOfDay, c.session);
  }
  // The default session is in "practice" mode, although a session that comes without a mode reads
  // as "exam".
  EXPECT_EQ(HomeSessionOfDay::defaultSession(), (HomeSessionOfDay{"sprechen", 1, 10, "practice", 2, 0}));
}

TEST(HomeDataReader, ScalarsDefaultsAndAlternatives) {
  // An empty object is a valid answer. It has no readiness score, which is not the same as a score
  // of 0, and the pass line falls back to 60.
  auto empty = HomeData::fromProgressMe(json::object());
  EXPECT_EQ(empty.readinessScore, std::nullopt);
  EXPECT_FALSE(empty.ready);
  EXPECT_EQ(empty.weeklyChange, 0);
  EXPECT_EQ(empty.passThresholdPercent, 60);
  EXPECT_TRUE(empty.weekActivity.empty());
  EXPECT_EQ(empty.streakDays + empty.streakRecord + empty.weekMinutesDone + empty.weekMinutesGoal, 0);

  auto d = HomeData::fromProgressMe(parse(R"({"readiness":{"score":64.9,"ready":true},"readinessWeekDelta":-5,
      "streakDays":4,"streakRecord":11.2,"weekMinutesDone":95,"weekMinutesGoal":150,"zarnThresholdPercent":130})"));
  // Fractions are cut and not rounded: 64.9 gives 64, and the record of 11.2 below gives 11.
  EXPECT_EQ(d.readinessScore, 64);
  EXPECT_TRUE(d.ready);
  EXPECT_EQ(d.weeklyChange, -5);
  EXPECT_EQ(d.streakDays, 4);
  EXPECT_EQ(d.streakRecord, 11);
  EXPECT_EQ(d.weekMinutesDone, 95);
  EXPECT_EQ(d.weekMinutesGoal, 150);
  EXPECT_EQ(d.passThresholdPercent, 130);  // not clamped here

  // Two keys can carry the weekly change. "weeklyChange" wins with 3 when it has a value; in the
  // next line it is null and the 9 of "readinessWeekDelta" is taken.
  EXPECT_EQ(HomeData::fromProgressMe(parse(R"({"weeklyChange":3,"readinessWeekDelta":9})")).weeklyChange, 3);
  EXPECT_EQ(HomeData::fromProgressMe(parse(R"({"weeklyChange":null,"readinessWeekDelta":9})")).weeklyChange, 9);
  // A readiness that is not an object counts as an empty one.
  auto odd = HomeData::fromProgressMe(parse(R"({"readiness":80})"));
  EXPECT_EQ(odd.readinessScore, std::nullopt);
  EXPECT_FALSE(odd.ready);
}

TEST(HomeDataReader, AValueOfTheWrongKindFailsTheWholeRead) {
  // The line runs between containers and values. A skills list, a readiness number or a session
  // text counts as missing in the tests above, but a text where a number belongs, or a number
  // where a text belongs, is refused. So are 1e40, which fits no int, and an answer that is not an
  // object at all.
  const char* bad[] = {
      R"({"streakDays":"4"})",
      R"({"skills":{"lesen":"80"}})",
      R"({"readiness":{"score":"high"}})",
      R"({"readiness":{"ready":"yes"}})",
      R"({"sessionOfDay":{"moduleId":"lesen","mode":1}})",
      R"({"sessionOfDay":{"moduleId":7}})",
      R"({"attempts":[{"score":"90"}]})",
      R"({"attempts":[{"relativeTimeKey":true}]})",
      R"({"weeklyChange":[1]})",
      R"({"attemptsTotal":1e40})",
      R"([1,2])",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // One bad value gives up the whole answer instead of a dashboard with a gap. The repository
    // relies on this exception to fall back to its cached copy.
    EXPECT_THROW(HomeData::fromProgressMe(parse(text)), ModelFormatError);
  }
}

// ---- model test of the week ----

TEST(ModelltestOfTheWeekReader, ValidatesNumberThenStartThenEnd) {
  // The number 0 can mark a failing row because a valid week starts at 1, so it never stands for
  // an expected result.
  struct Case {
    const char* answer;
    int number;           // 0: fails
    const char* message;  // the failure's text when it fails with a validation error
  };
  // The number loses its fraction before it is tested, so 2.9 is accepted as 2 and 0.5 is refused
  // as 0. Missing, null, negative and too large numbers get the same text. Dates may come with or
  // without time and zone, but must be real: "2026-13-45" is refused. A number in place of a date
  // gives the text for an invalid date, not a type error.
  const Case cases[] = {
      // clang-format off
      {R"({"number":3,"periodStart":"2026-12-14","periodEnd":"2026-12-20"})", 3, nullptr},
      {R"({"number":2.9,"periodStart":"2026-12-14T00:00:00Z","periodEnd":"2026-12-20T23:59:59.999+01:00"})", 2, nullptr},
      {R"({"number":1,"id":null,"title":"Woche","periodStart":"2020-01-06","periodEnd":"2020-01-12"})", 1, nullptr},
      // The period is not compared with the date nor with itself.
      {R"({"number":4,"periodStart":"2030-05-01","periodEnd":"2001-01-01"})", 4, nullptr},
      {R"({"number":0.5,"periodStart":"2026-12-14","periodEnd":"2026-12-20"})", 0, "ModelltestOfTheWeek: invalid number"},
      {R"({"number":-1,"periodStart":"2026-12-14","periodEnd":"2026-12-20"})", 0, "ModelltestOfTheWeek: invalid number"},
      {R"({"number":null,"periodStart":"2026-12-14","periodEnd":"2026-12-20"})", 0, "ModelltestOfTheWeek: invalid number"},
      {R"({"periodStart":"2026-12-14","periodEnd":"2026-12-20"})", 0, "ModelltestOfTheWeek: invalid number"},
      {R"({"number":1e12,"periodStart":"2026-12-14","periodEnd":"2026-12-20"})", 0, "ModelltestOfTheWeek: invalid number"},
      // The start is tested first.
      {R"({"number":1,"periodStart":"","periodEnd":""})", 0, "ModelltestOfTheWeek: invalid periodStart"},
      {R"({"number":1,"periodStart":"14.12.2026","periodEnd":"2026-12-20"})", 0, "ModelltestOfTheWeek: invalid periodStart"},
      {R"({"number":1,"periodStart":20261214,"periodEnd":"2026-12-20"})", 0, "ModelltestOfTheWeek: invalid periodStart"},
      {R"({"number":1,"periodStart":"2026-12-14"})", 0, "ModelltestOfTheWeek: invalid periodEnd"},
      {R"({"number":1,"periodStart":"2026-12-14","periodEnd":"2026-13-45"})", 0, "ModelltestOfTheWeek: invalid periodEnd"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Accepted rows end here. Had the reader thrown, the exception would leave the loop and fail
    // the test.
    if (c.number > 0) {
      EXPECT_EQ(ModelltestOfTheWeek::fromJson(parse(c.answer)).number, c.number);
      continue;
    }
    try {
      ModelltestOfTheWeek::fromJson(parse(c.answer));
      ADD_FAILURE() << "accepted";
    } catch (const ModelltestOfTheWeekInvalid& e) {
      // Only the validation error is caught. The message is compared exactly, since a row with two
      // faults must name the first one tested, as with the empty start and end.
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A wrong JSON type is a type error, not one of the texts above.
  for (const char* text : {R"({"number":"3","periodStart":"2026-12-14","periodEnd":"2026-12-20"})",
                           R"({"number":3,"id":7,"periodStart":"2026-12-14","periodEnd":"2026-12-20"})",
                           R"({"number":3,"title":[],"periodStart":"2026-12-14","periodEnd":"2026-12-20"})", "[]"}) {
    SCOPED_TRACE(text);
    // "id" and "title" may be missing, and a null "id" is accepted above, but when they have a
    // value it must be text. A number sent as "3" is not converted.
    EXPECT_THROW(ModelltestOfTheWeek::fromJson(parse(text)), ModelFormatError);
  }
}

// ---- dashboard labels ----

TEST(HomeDashboardLabels, FormatMinutes) {
  struct Case {
    const char* lang;
    int minutes;
    const char* text;
  };
  // Below 60 the minutes stand alone, and full hours drop the minutes, so 600 gives "10 h".
  // Otherwise the rest is filled to two digits: 65 is one hour and 5, written "1 Std. 05".
  // Negative minutes count as 0.
  const Case cases[] = {
      {"de", 0, "0 Min."},   {"en", 59, "59 min"},  {"en", 60, "1 h"},     {"de", 65, "1 Std. 05"},
      {"fr", 600, "10 h"},   {"fr", 125, "2 h 05"}, {"en", 130, "2 h 10"}, {"de", 45, "45 Min."},
      {"de", -30, "0 Min."}, {"xx", 120, "2 Std."},  // an unknown language reads German
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.minutes));
    EXPECT_EQ(homeDashboardFormatMinutes(c.lang, c.minutes), c.text);
  }
  // Each side is formatted for itself, so minutes and hours can stand side by side.
  EXPECT_EQ(homeWeekMinutesMetric("de", 45, 120), "45 Min. / 2 Std.");
}

TEST(HomeDashboardLabels, ModuleModeAndRelativeLabelsInEveryLanguage) {
  // One row holds an identifier and its text in three languages; the tables for modules, modes and
  // relative times share this type.
  struct Case {
    const char* id;
    const char* de;
    const char* en;
    const char* fr;
  };
  // "sprechen" and "sprechen_teile" read the same here although they open different routes, so a
  // label cannot be used to tell them apart. French keeps the German name for both.
  const Case modules[] = {
      {"horen", "Hören", "Listen", "Écouter"},
      {"sprechen", "Sprechen Teile", "Speaking Teile", "Sprechen Teile"},
      {"sprechen_teile", "Sprechen Teile", "Speaking Teile", "Sprechen Teile"},
      {"lesen", "Lesen", "Read", "Lire"},
      {"schreiben", "Schreiben", "Write", "Écrire"},
      {"sprachbausteine", "Sprachbausteine", "Grammar in context", "Grammaire en contexte"},
      {"hoeren", "hoeren", "hoeren", "hoeren"},  // not an app identifier: shown as it is
      {"", "", "", ""},
  };
  for (const auto& c : modules) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(homeDashboardModuleLabel("de", c.id), c.de);
    EXPECT_EQ(homeDashboardModuleLabel("en", c.id), c.en);
    EXPECT_EQ(homeDashboardModuleLabel("fr", c.id), c.fr);
  }
  // The comparison minds the case: "Practice" is not "practice" and falls to the exam label,
  // unlike an unknown module, which shows its own identifier.
  const Case modes[] = {{"practice", "Training", "Practice", "Entraînement"},
                        {"exam", "Prüfung", "Exam", "Examen"},
                        {"Practice", "Prüfung", "Exam", "Examen"}};
  for (const auto& c : modes) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(homeDashboardModeLabel("de", c.id), c.de);
    EXPECT_EQ(homeDashboardModeLabel("en", c.id), c.en);
    EXPECT_EQ(homeDashboardModeLabel("fr", c.id), c.fr);
  }
  // An unknown key reads as "this week", the same value the reader gives a row that has none.
  const Case relative[] = {{"yesterday", "Gestern", "Yesterday", "Hier"},
                           {"twoDaysAgo", "Vor 2 Tagen", "2 days ago", "Il y a 2 jours"},
                           {"threeDaysAgo", "Vor 3 Tagen", "3 days ago", "Il y a 3 jours"},
                           {"thisWeek", "Diese Woche", "This week", "Cette semaine"},
                           {"lastYear", "Diese Woche", "This week", "Cette semaine"}};
  for (const auto& c : relative) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(homeDashboardRelativeLabel("de", c.id), c.de);
    EXPECT_EQ(homeDashboardRelativeLabel("en", c.id), c.en);
    EXPECT_EQ(homeDashboardRelativeLabel("fr", c.id), c.fr);
  }
}

TEST(HomeDashboardLabels, SentencesOfTheCards) {
  // Starts with a weakness of 0, which counts as not measured: the title appears, but there is no
  // sentence about a weakness until the value is set below.
  HomeSessionOfDay horen2{"horen", 2, 12, "exam", 2, 0};
  EXPECT_EQ(homeSessionTitle("de", horen2), "Hören, Teil 2 — kurze Durchsagen und Nachrichten");
  EXPECT_EQ(homeSessionTitle("en", horen2), "Hören, Teil 2 — short announcements and messages");
  EXPECT_EQ(homeSessionWeakness("de", horen2), std::nullopt);
  horen2.weaknessPercent = 35;
  EXPECT_EQ(homeSessionWeakness("de", horen2),
            "Ihre gemessene Schwäche diese Woche: 35 % bei Hörfragen mit Zahlen und Uhrzeiten.");
  EXPECT_EQ(homeSessionWeakness("en", horen2),
            "Your measured weak spot this week: 35% on listening questions with numbers and times.");
  // The same part number and weakness as above, but for reading. This shows that the longer title
  // and the sentence depend on the module and not on the part or the figure.
  HomeSessionOfDay lesen{"lesen", 2, 10, "exam", 2, 35};
  EXPECT_EQ(homeSessionWeakness("de", lesen), std::nullopt);  // only for listening
  EXPECT_EQ(homeSessionTitle("fr", lesen), "Lire, Teil 2");
  EXPECT_EQ(homeSessionTitle("de", HomeSessionOfDay::defaultSession()), "Sprechen Teile, Teil 1");
  EXPECT_EQ(homeSessionTitle("en", HomeSessionOfDay::defaultSession()), "Speaking Teile, Teil 1");
  // An unknown module still gets a title, built from its bare identifier.
  EXPECT_EQ(homeDashboardPartTitle("de", "unbekannt", 4), "unbekannt, Teil 4");

  struct Readiness {
    const char* lang;
    int score, change;
    const char* text;
  };
  // The change carries its sign in each case, with a plus for 0 as well, so "+0" is the expected
  // text for a week without change.
  const Readiness lines[] = {{"de", 64, 5, "64 / 100 · +5 diese Woche"},
                             {"en", 64, -5, "64 / 100 · -5 this week"},
                             {"fr", 100, 0, "100 / 100 · +0 cette semaine"}};
  for (const auto& c : lines) EXPECT_EQ(homeReadinessLine(c.lang, c.score, c.change), c.text);

  // Figures are plain digits in every language, never grouped.
  EXPECT_EQ(homeStreakLine("de", 1200, 1500), "1200 Tage in Folge · Rekord 1500");
  EXPECT_EQ(homeStreakLine("fr", 4, 11), "4 jours d'affilée · record 11");
  EXPECT_EQ(homeAttemptsMetric("en", 23, 7), "23 including 7 below the threshold");
  EXPECT_EQ(homeAttemptsMetric("fr", 23, 7), "23 dont 7 sous le seuil");
  // The subtitle joins the relative time and the mode label. The order of words differs: German
  // and French put the word for mode first, English puts it last.
  EXPECT_EQ(homeAttemptSubtitle("de", {"lesen", 1, 50, "yesterday", "practice"}), "Gestern · Modus Training");
  EXPECT_EQ(homeAttemptSubtitle("en", {"lesen", 1, 50, "twoDaysAgo", "exam"}), "2 days ago · Exam mode");
  // The unknown time key "x" falls back to "this week" inside the sentence too.
  EXPECT_EQ(homeAttemptSubtitle("fr", {"lesen", 1, 50, "x", "exam"}), "Cette semaine · mode Examen");
  // The figure comes from the caller. English sets the percent sign right behind it, German puts a
  // space between.
  EXPECT_EQ(homePassCaption("en", 60), "The vertical line marks the zarn pass threshold (60%).");
  EXPECT_EQ(homePassCaption("de", 60), "Die vertikale Linie markiert die zarn-Bestehensgrenze (60 %).");
}

TEST(HomeDashboardLabels, ModulesOpenTheirRoutes) {
  // "sprechen" opens the peer route and "sprechen_teile" the other speaking route. The API
  // spelling "hoeren" and an empty identifier have no route, so a caller has to handle an empty
  // result; identifiers must already be in the app's spelling, as the reader delivers them.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"horen", "listening"},         {"sprechen", "speakingPeer"},
      {"sprechen_teile", "speaking"}, {"lesen", "reading"},
      {"schreiben", "writing"},       {"sprachbausteine", "sprachbausteine"},
      {"hoeren", std::nullopt},       {"", std::nullopt}};
  for (const auto& [id, route] : cases) EXPECT_EQ(homeModuleRouteName(id), route) << id;
}

}  // namespace
}  // namespace sorvani::app
