'use strict';
// What each learner practised, kept for the dashboard: every scored attempt of the practice
// modules (the module routes record them as they score them), and "/api/progress/me"
// computed from that record as a real back end would, at the time of the request.
//
// A record: { skill, moduleId, teil, score, durationSeconds, at, mode }
//   skill     the dashboard's skill key: "hoeren", "lesen", "schreiben", "sprachbausteine", "sprechen"
//   moduleId  the module the attempt belongs to ("sprechen_teile" for the speaking practice)
//   at        a Date; days and weeks are counted in UTC, weeks from Monday

const DAY_MS = 24 * 3600 * 1000;
const SKILLS = ['hoeren', 'lesen', 'schreiben', 'sprachbausteine', 'sprechen'];
// The skills the session of the day is chosen from, in the order of preference when several
// have not been practised yet, with the minutes of one session.
const SESSION_SKILLS = [
  ['lesen', 10],
  ['hoeren', 12],
  ['sprachbausteine', 8],
  ['schreiben', 15],
];
const PASS_PERCENT = 60;
const WEEK_MINUTES_GOAL = 150;
const RECENT_ROWS = 5;
// A skill's score is the mean of its latest attempts; the readiness needs a few attempts.
const SKILL_WINDOW = 5;
const READINESS_MIN_ATTEMPTS = 3;

const dayNumber = (d) => Math.floor(d.getTime() / DAY_MS);
const mondayOf = (d) => {
  const day = new Date(dayNumber(d) * DAY_MS);
  return new Date(day.getTime() - ((day.getUTCDay() + 6) % 7) * DAY_MS);
};
const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;

function skillScores(records) {
  const out = {};
  for (const skill of SKILLS) {
    const latest = records.filter((r) => r.skill === skill).slice(-SKILL_WINDOW).map((r) => r.score);
    out[skill] = latest.length ? Math.round(mean(latest)) : null;
  }
  return out;
}

function readinessOf(records) {
  if (records.length < READINESS_MIN_ATTEMPTS) return null;
  const scored = Object.values(skillScores(records)).filter((s) => s !== null);
  return scored.length ? Math.round(mean(scored)) : null;
}

function relativeTimeKey(at, now) {
  const days = dayNumber(now) - dayNumber(at);
  return { 1: 'yesterday', 2: 'twoDaysAgo', 3: 'threeDaysAgo' }[days] || 'thisWeek';
}

// Days in a row up to today (or up to yesterday when today has no practice yet), and the
// longest such run ever.
function streaks(records, now) {
  const days = [...new Set(records.map((r) => dayNumber(r.at)))].sort((a, b) => a - b);
  let record = 0;
  let run = 0;
  for (let i = 0; i < days.length; i += 1) {
    run = i > 0 && days[i] === days[i - 1] + 1 ? run + 1 : 1;
    record = Math.max(record, run);
  }
  const today = dayNumber(now);
  const last = days[days.length - 1];
  const current = last === today || last === today - 1 ? run : 0;
  return { current, record };
}

function sessionOfDay(records, skills) {
  const open = SESSION_SKILLS.find(([skill]) => skills[skill] === null);
  const [skill, minutes] = open || SESSION_SKILLS.reduce((a, b) => (skills[b[0]] < skills[a[0]] ? b : a));
  const score = skills[skill];
  // The part whose latest attempt scored lowest.
  const latestByTeil = new Map();
  for (const r of records) if (r.skill === skill) latestByTeil.set(r.teil, r.score);
  let teil = 1;
  let lowest = Infinity;
  for (const [t, s] of latestByTeil) {
    if (s < lowest) {
      lowest = s;
      teil = t;
    }
  }
  return {
    moduleId: skill,
    teil,
    durationMinutes: minutes,
    mode: score !== null && score >= PASS_PERCENT ? 'exam' : 'practice',
    maxListens: 2,
    weaknessPercent: score === null ? 0 : Math.max(0, 100 - score),
  };
}

// The answer of "/api/progress/me" for these records (any order) at `now`.
function progressOf(unsorted, now = new Date()) {
  const records = [...unsorted].sort((a, b) => a.at - b.at);
  const skills = skillScores(records);
  const score = readinessOf(records);
  const monday = mondayOf(now);
  const before = readinessOf(records.filter((r) => r.at < monday));
  const streak = streaks(records, now);
  const weekSeconds = records.filter((r) => r.at >= monday).reduce((a, r) => a + (r.durationSeconds || 0), 0);
  return {
    readiness: { score, ready: score !== null && score >= PASS_PERCENT && SKILLS.every((s) => skills[s] !== null) },
    weeklyChange: score !== null && before !== null ? score - before : 0,
    skills,
    attempts: records
      .slice(-RECENT_ROWS)
      .reverse()
      .map((r) => ({
        moduleId: r.moduleId,
        teil: r.teil,
        score: r.score,
        relativeTimeKey: relativeTimeKey(r.at, now),
        mode: r.mode,
      })),
    attemptsTotal: records.length,
    attemptsBelowThreshold: records.filter((r) => r.score < PASS_PERCENT).length,
    sessionOfDay: sessionOfDay(records, skills),
    streakDays: streak.current,
    streakRecord: streak.record,
    weekMinutesDone: Math.round(weekSeconds / 60),
    weekMinutesGoal: WEEK_MINUTES_GOAL,
    zarnThresholdPercent: PASS_PERCENT,
  };
}

class PracticeLog {
  constructor() {
    this.reset();
  }

  reset() {
    this.byUser = new Map(); // user id -> records
  }

  // A scored attempt of `userId`; a score outside 0..100 is clamped, a missing one counts 0.
  record(userId, { skill, moduleId, teil, score, durationSeconds = 0, at = new Date(), mode = 'practice' }) {
    if (!userId || !SKILLS.includes(skill)) return;
    const n = Number(teil);
    const entry = {
      skill,
      moduleId: moduleId || skill,
      teil: Number.isInteger(n) && n > 0 ? n : 1,
      score: Number.isFinite(score) ? Math.max(0, Math.min(100, Math.trunc(score))) : 0,
      durationSeconds: Number.isFinite(durationSeconds) && durationSeconds > 0 ? durationSeconds : 0,
      at: at instanceof Date ? at : new Date(at),
      mode: mode === 'exam' ? 'exam' : 'practice',
    };
    if (!this.byUser.has(userId)) this.byUser.set(userId, []);
    this.byUser.get(userId).push(entry);
  }

  list(userId) {
    return this.byUser.get(userId) || [];
  }
}

// The demo learner's earlier practice (days ago, skill, part, score, minutes): four days in a
// row up to yesterday, an older run of eleven days, listening part 2 the weakest.
const DEMO_HISTORY = [
  [30, 'sprachbausteine', 2, 57, 8], [29, 'schreiben', 2, 62, 20], [28, 'lesen', 2, 71, 10],
  [27, 'hoeren', 2, 50, 10], [26, 'sprachbausteine', 1, 49, 8], [25, 'lesen', 1, 84, 10],
  [24, 'hoeren', 3, 58, 10], [23, 'schreiben', 1, 60, 20], [22, 'sprachbausteine', 2, 58, 8],
  [21, 'lesen', 3, 80, 10], [20, 'hoeren', 1, 57, 10],
  [4, 'lesen', 1, 42, 10], [3, 'schreiben', 1, 64, 20], [2, 'sprachbausteine', 1, 60, 8],
  [1, 'hoeren', 2, 55, 10], [1, 'lesen', 2, 78, 12],
];

function seedDemoHistory(log, userId, now = new Date()) {
  const today = dayNumber(now) * DAY_MS;
  DEMO_HISTORY.forEach(([daysAgo, skill, teil, score, minutes], i) => {
    log.record(userId, {
      skill,
      moduleId: skill,
      teil,
      score,
      durationSeconds: minutes * 60,
      at: new Date(today - daysAgo * DAY_MS + 10 * 3600 * 1000 + i * 60 * 1000),
    });
  });
}

module.exports = { PracticeLog, progressOf, seedDemoHistory };
