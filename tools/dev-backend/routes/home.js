'use strict';
// The learner's hub: progress as the back end computes it, the model test of the week and
// the preparation tip sheets (our own texts).
//
//   GET /api/progress/me                 computed from the learner's scored attempts
//                                        (lib/practice.js); the demo learner starts with a few
//                                        weeks of earlier practice, every other learner with none
//   GET /api/modelltests/of-the-week     { id, number, title, periodStart, periodEnd } of this week
//   GET /api/prep-tips                   [{ skill, teil, title }]
//   GET /api/prep-tips/:skill/:teil      one sheet, 404 "PREP_TIP_NOT_FOUND" when there is none
//
// Control endpoints (loopback tests):
//   POST /__dev/progress                 { email?, body } answers `body` as it is to that learner
//                                        (to everyone without email); { email?, delete: true } undoes
//   GET  /__dev/progress?email=          the learner's scored attempts as recorded
//   POST /__dev/modelltests/of-the-week  replaces the week answer with the body (sent as it is)
//   POST /__dev/modelltests/week         { number } names that model test as this week's (1 by
//                                        default; the practice routes serve model tests 1 to 3)

const { DEMO } = require('../lib/accounts');
const { progressOf, seedDemoHistory } = require('../lib/practice');

const DAY_MS = 24 * 3600 * 1000;

// Monday 00:00 UTC of the week holding `now`, and the Sunday after it, as dates.
function weekOf(now) {
  const d = new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate()));
  const monday = new Date(d.getTime() - ((d.getUTCDay() + 6) % 7) * DAY_MS);
  const sunday = new Date(monday.getTime() + 6 * DAY_MS);
  const day = (x) => x.toISOString().slice(0, 10);
  return { start: day(monday), end: day(sunday) };
}

const tip = (skill, teil, title, objective, strategy, traps, practiceHint) => ({
  skill, teil, title, objective, strategy, traps, practiceHint,
});

const TIPS = [
  tip('hoeren', 1, 'Hören, Teil 1: Alltagsgespräche',
    'Sie hören kurze Gespräche aus dem Alltag und entscheiden, ob eine Aussage stimmt.',
    ['Lesen Sie die Aussagen vor dem Hören und markieren Sie Schlüsselwörter.',
      'Achten Sie auf Verneinungen wie „nicht mehr“ oder „kein“.',
      'Entscheiden Sie sofort nach dem Hören und gehen Sie weiter.'],
    ['Ein Wort aus der Aussage kommt im Text vor, die Bedeutung ist aber eine andere.',
      'Die Sprecher korrigieren sich am Ende des Gesprächs.'],
    'Üben Sie jeden Tag ein kurzes Gespräch und schreiben Sie die Hauptaussage in einem Satz auf.'),
  tip('hoeren', 2, 'Hören, Teil 2: Durchsagen und Nachrichten',
    'Sie hören Durchsagen am Bahnhof, im Radio oder am Telefon und wählen die passende Information.',
    ['Notieren Sie Zahlen, Uhrzeiten und Gleise schon beim ersten Hören.',
      'Vergleichen Sie beim zweiten Hören nur noch die unsicheren Antworten.'],
    ['Mehrere Uhrzeiten werden genannt, nur eine gilt.', 'Eine Änderung wird erst am Schluss angesagt.'],
    'Hören Sie Verkehrsmeldungen und schreiben Sie alle Zahlen mit.'),
  tip('hoeren', 3, 'Hören, Teil 3: Gespräche im Beruf',
    'Sie hören ein längeres Gespräch unter Kollegen und ordnen Aussagen den Personen zu.',
    ['Merken Sie sich die Namen und Rollen der Sprecher.', 'Achten Sie auf Meinungen: „ich finde“, „meiner Ansicht nach“.'],
    ['Eine Person wiederholt die Meinung der anderen, ohne zuzustimmen.'],
    'Hören Sie Interviews und fassen Sie die Meinung jeder Person in Stichworten zusammen.'),
  tip('lesen', 1, 'Lesen, Teil 1: Überschriften zuordnen',
    'Sie ordnen kurzen Texten die passende Überschrift zu.',
    ['Lesen Sie zuerst alle Überschriften.', 'Suchen Sie im Text das Hauptthema, nicht einzelne Wörter.',
      'Streichen Sie Überschriften, die Sie schon verwendet haben.'],
    ['Zwei Überschriften passen fast; nur eine trifft das ganze Thema.'],
    'Lesen Sie kurze Zeitungsmeldungen und geben Sie jeder eine eigene Überschrift.'),
  tip('lesen', 2, 'Lesen, Teil 2: Details in einem Artikel',
    'Sie lesen einen längeren Text und beantworten Fragen zu Einzelheiten.',
    ['Lesen Sie die Frage, dann die passende Stelle im Text genau.', 'Die Fragen folgen meist der Reihenfolge des Textes.'],
    ['Die Antwort steht mit anderen Worten im Text.', 'Eine Antwort ist richtig, passt aber nicht zur Frage.'],
    'Unterstreichen Sie in Artikeln Synonyme für häufige Wörter.'),
  tip('lesen', 3, 'Lesen, Teil 3: Anzeigen und Situationen',
    'Sie finden für Personen mit bestimmten Wünschen die passende Anzeige.',
    ['Notieren Sie die Bedingungen jeder Person: Zeit, Ort, Preis.', 'Prüfen Sie jede Bedingung einzeln.'],
    ['Eine Anzeige passt fast, aber eine Bedingung fehlt.', 'Für eine Situation gibt es keine passende Anzeige.'],
    'Lesen Sie Kleinanzeigen und prüfen Sie sie gegen eine Liste von Wünschen.'),
  tip('sprachbausteine', 1, 'Sprachbausteine, Teil 1: Grammatik im Brief',
    'Sie ergänzen Lücken in einem Brief mit dem passenden Wort.',
    ['Lesen Sie den ganzen Satz vor und nach der Lücke.', 'Prüfen Sie Kasus, Verbform und Konnektor.'],
    ['Das Wort passt inhaltlich, aber nicht grammatisch.'],
    'Wiederholen Sie die Präpositionen mit Dativ und Akkusativ.'),
  tip('sprachbausteine', 2, 'Sprachbausteine, Teil 2: Wortschatz im Text',
    'Sie wählen aus einer Liste das Wort, das in die Lücke passt.',
    ['Bestimmen Sie die Wortart, die in die Lücke gehört.', 'Setzen Sie sichere Wörter zuerst ein.'],
    ['Feste Verbindungen wie „eine Entscheidung treffen“ werden übersehen.'],
    'Lernen Sie Nomen-Verb-Verbindungen in kleinen Gruppen.'),
  tip('schreiben', 1, 'Schreiben, Teil 1: Eine E-Mail schreiben',
    'Sie schreiben eine E-Mail zu vier Punkten und achten auf Anrede und Gruß.',
    ['Behandeln Sie jeden Punkt in zwei bis drei Sätzen.', 'Verbinden Sie die Sätze mit Konnektoren wie „deshalb“ oder „außerdem“.',
      'Planen Sie fünf Minuten zum Korrigieren ein.'],
    ['Ein Punkt der Aufgabe fehlt.', 'Die Anrede passt nicht zur Person (du oder Sie).'],
    'Schreiben Sie jede Woche eine E-Mail und prüfen Sie sie mit einer Checkliste.'),
  tip('schreiben', 2, 'Schreiben, Teil 2: Die eigene Meinung',
    'Sie schreiben einen Beitrag, in dem Sie Ihre Meinung begründen.',
    ['Nennen Sie Ihre Meinung am Anfang.', 'Geben Sie zwei Gründe mit einem Beispiel.'],
    ['Der Text wiederholt nur die Aufgabe.'],
    'Sammeln Sie Redemittel für Meinung, Begründung und Beispiel.'),
  tip('sprechen', 1, 'Sprechen, Teil 1: Gemeinsam etwas planen',
    'Sie planen mit Ihrem Partner eine Aktivität und machen Vorschläge.',
    ['Machen Sie Vorschläge und reagieren Sie auf die Ihres Partners.', 'Fassen Sie am Ende das Ergebnis zusammen.'],
    ['Nur eine Person spricht.', 'Das Gespräch endet ohne Ergebnis.'],
    'Üben Sie Redemittel wie „Wie wäre es, wenn …“ und „Einverstanden“.'),
  tip('sprechen', 2, 'Sprechen, Teil 2: Ein Thema präsentieren',
    'Sie stellen ein Thema vor und sprechen über eigene Erfahrungen.',
    ['Gliedern Sie den Vortrag: Einleitung, Erfahrung, Vor- und Nachteile, Schluss.', 'Sprechen Sie frei mit Stichworten.'],
    ['Der Vortrag ist zu kurz oder zu lang.'],
    'Halten Sie jeden Tag einen Vortrag von drei Minuten vor dem Spiegel.'),
  tip('sprechen', 3, 'Sprechen, Teil 3: Über ein Thema sprechen',
    'Sie reagieren auf Fragen zu Ihrer Präsentation und stellen selbst eine Frage.',
    ['Hören Sie genau zu und beantworten Sie die Frage direkt.', 'Bereiten Sie eine Frage zum Thema Ihres Partners vor.'],
    ['Die Antwort weicht der Frage aus.'],
    'Üben Sie Nachfragen: „Habe ich Sie richtig verstanden, dass …?“'),
];

module.exports = function registerHome({ app, accounts, practice, sendError, onReset }) {
  let progressOverrides = new Map(); // email or '*' -> body
  let weekOverride;
  const seedDemo = () => {
    const demo = accounts.userByEmail(DEMO.email);
    if (demo) seedDemoHistory(practice, demo.id);
  };
  seedDemo();
  let weekNumber = 1;

  onReset(() => {
    progressOverrides = new Map();
    weekOverride = undefined;
    seedDemo();
    weekNumber = 1;
  });

  app.get('/api/progress/me', accounts.requireAuth(), (req, res) => {
    const email = req.user.email;
    if (progressOverrides.has(email)) return res.json(progressOverrides.get(email));
    if (progressOverrides.has('*')) return res.json(progressOverrides.get('*'));
    return res.json(progressOf(practice.list(req.user.id)));
  });

  app.get('/api/modelltests/of-the-week', accounts.requireAuth(), (_req, res) => {
    if (weekOverride !== undefined) return res.json(weekOverride);
    const week = weekOf(new Date());
    return res.json({
      id: `mt-week-${week.start}`,
      number: weekNumber,
      title: `Modelltest ${weekNumber}`,
      periodStart: `${week.start}T00:00:00.000Z`,
      periodEnd: `${week.end}T23:59:59.999Z`,
    });
  });

  app.get('/api/prep-tips', accounts.requireAuth(), (_req, res) => {
    res.json(TIPS.map((t) => ({ skill: t.skill, teil: t.teil, title: t.title })));
  });

  app.get('/api/prep-tips/:skill/:teil', accounts.requireAuth(), (req, res) => {
    const t = TIPS.find((x) => x.skill === req.params.skill && String(x.teil) === req.params.teil);
    if (!t) return sendError(res, 404, 'PREP_TIP_NOT_FOUND', 'Not Found');
    return res.json(t);
  });

  app.post('/__dev/progress', (req, res) => {
    const b = req.body || {};
    const key = b.email ? String(b.email).toLowerCase() : '*';
    if (b.delete) progressOverrides.delete(key);
    else progressOverrides.set(key, b.body);
    res.json({ ok: true });
  });
  app.get('/__dev/progress', (req, res) => {
    const user = accounts.userByEmail(req.query.email);
    res.json(user ? practice.list(user.id) : []);
  });
  app.post('/__dev/modelltests/of-the-week', (req, res) => {
    weekOverride = req.body;
    res.json({ ok: true });
  });
  app.post('/__dev/modelltests/week', (req, res) => {
    const n = Number((req.body || {}).number);
    if (!Number.isInteger(n) || n < 1) return res.status(400).json({ statusCode: 400, message: 'number >= 1' });
    weekNumber = n;
    weekOverride = undefined;
    return res.json({ ok: true, number: n });
  });
};
