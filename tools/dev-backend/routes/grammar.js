'use strict';
// Grammar of the day and the three multiple-choice levels: our own lessons (rules in French,
// German and English, German examples), the exercises of the day, practice pools per
// difficulty, practice sessions and the completion of the day's lesson.
//
// The server's calendar counts days from 2026-01-01 (UTC); the topic of a day is the lesson
// at that day number modulo the number of lessons. A completion may name its day and topic
// (a completion queued offline the day before completes that lesson, not today's); without
// them it completes today's lesson.
//
// Control endpoints (loopback tests):
//   GET    /__dev/grammar/state    { day, completions: [{ userId, day, topicId }], sessions: [...], submits: n }
//                                   (sessions: the submitted ones, without the demo learner's seeded one)
//   POST   /__dev/grammar/day      { day: n } the server's day number from now on ({} back to the clock)
//   POST   /__dev/grammar/topic    replaces the topic-of-the-day answer with the body (sent as it is)
//   POST   /__dev/grammar/long     { paragraphs: n } today's lesson gets a rule of n paragraphs (benchmarks)
//   POST   /__dev/grammar/levels   { minutes: { "1": n, ... } } the timed session's minutes of a level

const EPOCH = Date.UTC(2026, 0, 1);

const lessons = [
  {
    id: 'wechselpraepositionen',
    title: 'Wechselpräpositionen: Wo? oder Wohin?',
    ruleFr: '## Wo ? ou Wohin ?\n\nLes prépositions **an, auf, hinter, in, neben, über, unter, vor, zwischen** prennent le **datif** quand on répond à *Wo?* (lieu, sans déplacement) et l\'**accusatif** quand on répond à *Wohin?* (direction, changement de lieu).\n\n| Question | Cas | Exemple |\n|---|---|---|\n| Wo? | Datif | Das Buch liegt auf dem Tisch. |\n| Wohin? | Accusatif | Ich lege das Buch auf den Tisch. |\n\n- Verbes de position : *liegen, stehen, hängen, sitzen* → datif\n- Verbes de mouvement : *legen, stellen, hängen, setzen* → accusatif',
    ruleDe: '## Wo? oder Wohin?\n\nDie Präpositionen **an, auf, hinter, in, neben, über, unter, vor, zwischen** stehen mit dem **Dativ**, wenn man nach dem Ort fragt (*Wo?*), und mit dem **Akkusativ**, wenn man nach der Richtung fragt (*Wohin?*).\n\n- Position: *liegen, stehen, hängen, sitzen* → Dativ\n- Bewegung: *legen, stellen, hängen, setzen* → Akkusativ',
    ruleEn: '## Where? or where to?\n\nThe prepositions **an, auf, hinter, in, neben, über, unter, vor, zwischen** take the **dative** for a place (*Wo?*) and the **accusative** for a direction (*Wohin?*).\n\n- Position verbs: *liegen, stehen, hängen, sitzen* → dative\n- Movement verbs: *legen, stellen, hängen, setzen* → accusative',
    notesFr: 'Astuce : **in + dem = im**, **in + das = ins**, **an + dem = am**, **an + das = ans**.',
    notesEn: 'Tip: **in + dem = im**, **in + das = ins**, **an + dem = am**, **an + das = ans**.',
    notesDe: 'Tipp: **in + dem = im**, **in + das = ins**, **an + dem = am**, **an + das = ans**.',
    examples: [
      ['Die Katze schläft unter dem Sofa.', 'Le chat dort sous le canapé.', 'The cat sleeps under the sofa.'],
      ['Die Katze läuft unter das Sofa.', 'Le chat court sous le canapé.', 'The cat runs under the sofa.'],
      ['Wir hängen das Bild an die Wand.', 'Nous accrochons le tableau au mur.', 'We hang the picture on the wall.'],
    ],
  },
  {
    id: 'nebensaetze-weil-dass',
    title: 'Nebensätze mit weil und dass',
    ruleFr: '## Le verbe à la fin\n\nDans une subordonnée introduite par **weil** (parce que) ou **dass** (que), le **verbe conjugué** se place **à la fin** de la proposition.\n\n- Ich lerne Deutsch, **weil** ich in Berlin arbeiten **möchte**.\n- Ich glaube, **dass** der Kurs morgen **beginnt**.\n\nUne virgule sépare toujours la principale de la subordonnée.',
    ruleDe: '## Das Verb am Ende\n\nIm Nebensatz mit **weil** oder **dass** steht das **konjugierte Verb am Ende**.\n\n- Ich lerne Deutsch, **weil** ich in Berlin arbeiten **möchte**.\n- Ich glaube, **dass** der Kurs morgen **beginnt**.\n\nZwischen Hauptsatz und Nebensatz steht immer ein Komma.',
    ruleEn: '## The verb goes last\n\nIn a clause with **weil** (because) or **dass** (that), the **conjugated verb** goes to the **end**.\n\n- Ich lerne Deutsch, **weil** ich in Berlin arbeiten **möchte**.\n- Ich glaube, **dass** der Kurs morgen **beginnt**.',
    notesFr: 'Avec un verbe à particule séparable, la particule se recolle : *…, weil der Zug um acht **ankommt**.*',
    notesEn: 'A separable verb joins up again: *…, weil der Zug um acht **ankommt**.*',
    notesDe: 'Trennbare Verben stehen im Nebensatz zusammen: *…, weil der Zug um acht **ankommt**.*',
    examples: [
      ['Ich komme später, weil der Bus Verspätung hat.', 'J\'arrive plus tard parce que le bus a du retard.', 'I will be late because the bus is delayed.'],
      ['Sie sagt, dass sie morgen keine Zeit hat.', 'Elle dit qu\'elle n\'a pas le temps demain.', 'She says she has no time tomorrow.'],
    ],
  },
  {
    id: 'perfekt-haben-sein',
    title: 'Perfekt mit haben oder sein',
    ruleFr: '## Haben ou sein ?\n\nLa plupart des verbes forment le parfait avec **haben**. Les verbes de **déplacement** (*gehen, fahren, fliegen*) et de **changement d\'état** (*aufstehen, einschlafen, werden*) le forment avec **sein**, ainsi que *sein* et *bleiben*.\n\n- Ich **habe** gestern lange **gearbeitet**.\n- Wir **sind** nach Hamburg **gefahren**.',
    ruleDe: '## Haben oder sein?\n\nDie meisten Verben bilden das Perfekt mit **haben**. Verben der **Bewegung** (*gehen, fahren, fliegen*) und der **Zustandsänderung** (*aufstehen, einschlafen, werden*) sowie *sein* und *bleiben* bilden es mit **sein**.',
    ruleEn: '## Haben or sein?\n\nMost verbs form the perfect with **haben**. Verbs of **movement** and **change of state**, and *sein* and *bleiben*, use **sein**.',
    notesFr: '',
    notesEn: '',
    notesDe: '',
    examples: [
      ['Ich bin um sechs Uhr aufgestanden.', 'Je me suis levé à six heures.', 'I got up at six.'],
      ['Hast du schon gegessen?', 'Tu as déjà mangé ?', 'Have you eaten yet?'],
    ],
  },
];

const optionsOf = (...texts) => texts.map((t, i) => ({ id: String.fromCharCode(97 + i), content: t }));

// Practice pools: multiple-choice cards (options with ids, the right one by id) and gap fills.
function pools() {
  return {
    easy: [
      { id: 'e1', kind: 'mcq', promptFr: 'Das Buch liegt auf ___ Tisch.', promptEn: 'Das Buch liegt auf ___ Tisch.', promptDe: 'Das Buch liegt auf ___ Tisch.',
        options: optionsOf('den', 'dem', 'der', 'des'), correctOptionId: 'b',
        explanationFr: 'Wo? → datif : **dem** Tisch.', explanationDe: 'Wo? → Dativ: **dem** Tisch.', explanationEn: 'Wo? → dative: **dem** Tisch.' },
      { id: 'e2', kind: 'mcq', promptFr: 'Ich stelle die Vase auf ___ Regal.', promptEn: 'Ich stelle die Vase auf ___ Regal.', promptDe: 'Ich stelle die Vase auf ___ Regal.',
        options: optionsOf('das', 'dem', 'den'), correctOptionId: 'a',
        explanationFr: 'Wohin? → accusatif : **das** Regal.', explanationDe: 'Wohin? → Akkusativ: **das** Regal.', explanationEn: 'Wohin? → accusative: **das** Regal.' },
      { id: 'e3', kind: 'cloze', promptFr: 'Wir fahren am Wochenende ___ Berge. (in + die)', promptEn: 'Wir fahren am Wochenende ___ Berge. (in + die)', promptDe: 'Wir fahren am Wochenende ___ Berge.',
        answer: 'in die', explanationFr: 'Direction → accusatif pluriel : **in die** Berge.', explanationDe: 'Richtung → Akkusativ Plural: **in die** Berge.', explanationEn: 'Direction → accusative plural: **in die** Berge.' },
      { id: 'e4', kind: 'mcq', promptFr: 'Er wohnt ___ Erdgeschoss.', promptEn: 'Er wohnt ___ Erdgeschoss.', promptDe: 'Er wohnt ___ Erdgeschoss.',
        options: optionsOf('ins', 'im', 'in den'), correctOptionId: 'b',
        explanationFr: 'in + dem = **im** - lieu - pas de mouvement', explanationDe: 'in + dem = **im** - Ort - keine Bewegung', explanationEn: 'in + dem = **im** - place - no movement' },
    ],
    medium: [
      { id: 'm1', kind: 'mcq', promptFr: 'Ich lerne Deutsch, weil ich in Wien ___.', promptEn: 'Ich lerne Deutsch, weil ich in Wien ___.', promptDe: 'Ich lerne Deutsch, weil ich in Wien ___.',
        options: optionsOf('arbeiten möchte', 'möchte arbeiten', 'arbeite möchte'), correctOptionId: 'a',
        explanationFr: 'Après **weil**, le verbe conjugué va à la fin.', explanationDe: 'Nach **weil** steht das konjugierte Verb am Ende.', explanationEn: 'After **weil**, the conjugated verb goes last.' },
      { id: 'm2', kind: 'cloze', promptFr: 'Sie sagt, dass der Kurs um neun Uhr ___. (beginnen)', promptEn: 'Sie sagt, dass der Kurs um neun Uhr ___. (beginnen)', promptDe: 'Sie sagt, dass der Kurs um neun Uhr ___.',
        answer: 'beginnt', explanationFr: 'Subordonnée avec **dass** : verbe à la fin.', explanationDe: 'Nebensatz mit **dass**: Verb am Ende.', explanationEn: 'Clause with **dass**: verb last.' },
      { id: 'm3', kind: 'mcq', promptFr: 'Wir bleiben zu Hause, ___ es regnet.', promptEn: 'Wir bleiben zu Hause, ___ es regnet.', promptDe: 'Wir bleiben zu Hause, ___ es regnet.',
        options: optionsOf('denn', 'weil', 'deshalb'), correctOptionId: 'b',
        explanationFr: '**weil** + verbe à la fin ; *denn* garde l\'ordre principal.', explanationDe: '**weil** + Verb am Ende; *denn* behält die Wortstellung des Hauptsatzes.', explanationEn: '**weil** + verb last; *denn* keeps main-clause order.' },
    ],
    hard: [
      { id: 'h1', kind: 'mcq', promptFr: 'Gestern ___ wir nach Hamburg gefahren.', promptEn: 'Gestern ___ wir nach Hamburg gefahren.', promptDe: 'Gestern ___ wir nach Hamburg gefahren.',
        options: optionsOf('haben', 'sind', 'waren'), correctOptionId: 'b',
        explanationFr: 'Déplacement → **sein**.', explanationDe: 'Bewegung → **sein**.', explanationEn: 'Movement → **sein**.' },
      { id: 'h2', kind: 'cloze', promptFr: 'Ich ___ heute früh aufgestanden. (sein)', promptEn: 'Ich ___ heute früh aufgestanden. (sein)', promptDe: 'Ich ___ heute früh aufgestanden.',
        answer: 'bin', explanationFr: 'Changement d\'état → **sein** : ich **bin** aufgestanden.', explanationDe: 'Zustandsänderung → **sein**: ich **bin** aufgestanden.', explanationEn: 'Change of state → **sein**: ich **bin** aufgestanden.' },
      { id: 'h3', kind: 'cloze', promptFr: 'Er fährt ___ als ich. (schnell, comparatif)', promptEn: 'Er fährt ___ als ich. (schnell, comparative)', promptDe: 'Er fährt ___ als ich.',
        answer: 'schneller', explanationFr: 'Comparatif : **schneller** als.', explanationDe: 'Komparativ: **schneller** als.', explanationEn: 'Comparative: **schneller** als.' },
      { id: 'h4', kind: 'mcq', promptFr: 'Wer ___ gestern so lange geblieben?', promptEn: 'Wer ___ gestern so lange geblieben?', promptDe: 'Wer ___ gestern so lange geblieben?',
        options: optionsOf('hat', 'ist', 'wird'), correctOptionId: 'b',
        explanationFr: '*bleiben* forme le parfait avec **sein**.', explanationDe: '*bleiben* bildet das Perfekt mit **sein**.', explanationEn: '*bleiben* forms the perfect with **sein**.' },
    ],
  };
}

module.exports = function registerGrammar({ app, accounts, sendError, onReset }) {
  let fixedDay = null;
  let topicOverride = null;
  let longParagraphs = 0;
  const defaultMinutes = () => ({ 1: 5, 2: 7, 3: 10 });
  let levelMinutes = defaultMinutes();
  let completions = []; // { userId, day, topicId }
  // { userId | email, attemptId, date, score, correctCount, total, durationSeconds, difficulty }; the demo
  // learner has one session from three days ago.
  const seeded = () => [{ email: 'demo@sorvani.test', attemptId: 'seed-session-1', date: new Date(Date.now() - 3 * 86400000).toISOString(),
    score: 75, correctCount: 3, total: 4, durationSeconds: 184, difficulty: 'easy' }];
  let sessions = seeded();
  let submits = 0;

  onReset(() => {
    fixedDay = null;
    topicOverride = null;
    longParagraphs = 0;
    levelMinutes = defaultMinutes();
    completions = [];
    sessions = seeded();
    submits = 0;
  });
  const mine = (req, s) => s.userId === req.user.id || (s.email && s.email === req.user.email);

  const today = () => (fixedDay !== null ? fixedDay : Math.floor((Date.now() - EPOCH) / 86400000));
  const lessonOf = (day) => lessons[((day % lessons.length) + lessons.length) % lessons.length];
  const langOf = (req) => (['de', 'en', 'fr'].includes(req.query.lang) ? req.query.lang : 'fr');
  const completed = (userId, day, topicId) => completions.some((c) => c.userId === userId && c.day === day && c.topicId === topicId);
  const ruleIn = (l, lang) => (lang === 'en' ? l.ruleEn : lang === 'de' ? l.ruleDe : l.ruleFr);
  const explanationIn = (e, lang) => (lang === 'en' ? e.explanationEn : lang === 'de' ? e.explanationDe : e.explanationFr);
  const notesIn = (l, lang) => (lang === 'en' ? l.notesEn : lang === 'de' ? l.notesDe : l.notesFr);
  const longRule = (rule) => {
    let out = rule;
    for (let i = 0; i < longParagraphs; i += 1) {
      out += `\n\n### Abschnitt ${i + 1}\n\nDer **Dativ** antwortet auf *Wo?*, der **Akkusativ** auf *Wohin?*: `
        + 'Ich sitze im Garten; ich gehe in den Garten. [mehr](https://example.invalid/x) ![Bild](x.png)\n\n'
        + '- auf dem Tisch\n- auf den Tisch\n\n| Wo? | Wohin? |\n|---|---|\n| im | ins |';
    }
    return out;
  };

  app.get('/api/grammar/of-the-day', accounts.requireAuth(), (req, res) => {
    if (topicOverride !== null) return res.json(topicOverride);
    const lang = langOf(req);
    const day = today();
    const l = lessonOf(day);
    const rule = longRule(ruleIn(l, lang));
    const topic = {
      id: l.id,
      title: l.title,
      lang,
      rule,
      // A German lesson carries only the German rule: nothing in another language beside it.
      ruleDe: lang === 'de' ? undefined : l.ruleDe,
      notes: notesIn(l, lang),
      examples: l.examples.map(([de, fr, en]) => ({ de, gloss: lang === 'en' ? en : lang === 'de' ? '' : fr })),
    };
    return res.json({
      topic,
      progress: { lessonCompleted: completed(req.user.id, day, l.id), nextExerciseIndex: 0 },
      day: { indexInEpoch: day },
    });
  });

  app.get('/api/grammar/exercises/of-the-day', accounts.requireAuth(), (req, res) => {
    const lang = langOf(req);
    const day = today();
    const l = lessonOf(day);
    const done = completed(req.user.id, day, l.id);
    const pool = pools().easy;
    res.json({
      topicId: l.id,
      exercises: pool.map((e, i) => ({
        id: `${l.id}-${e.id}`,
        kind: e.kind,
        prompt: lang === 'en' ? e.promptEn : lang === 'de' ? e.promptDe : e.promptFr,
        promptDe: e.promptDe,
        options: e.options ? e.options.map((o) => o.content) : undefined,
        answer: e.answer || (e.options || []).find((o) => o.id === e.correctOptionId).content,
        explanation: explanationIn(e, lang),
        status: done ? 'unlocked' : i === 0 ? 'unlocked' : 'locked',
        difficulty: 'easy',
        index: i,
      })),
    });
  });

  app.get('/api/grammar/exercises/practice', accounts.requireAuth(), (req, res) => {
    const lang = langOf(req);
    const difficulty = ['easy', 'medium', 'hard'].includes(req.query.difficulty) ? req.query.difficulty : 'easy';
    res.json({
      exercises: pools()[difficulty].map((e, i) => ({
        id: e.id,
        kind: e.kind,
        prompt: lang === 'en' ? e.promptEn : lang === 'de' ? e.promptDe : e.promptFr,
        promptDe: e.promptDe,
        options: e.options,
        correctOptionId: e.correctOptionId,
        answer: e.answer,
        explanation: explanationIn(e, lang),
        difficulty,
        index: i,
      })),
    });
  });

  app.get('/api/grammar/levels', accounts.requireAuth(), (_req, res) => {
    res.json({ levels: [
      { id: '1', difficulty: 'easy', durationMinutes: levelMinutes[1] },
      { id: '2', difficulty: 'medium', durationMinutes: levelMinutes[2] },
      { id: '3', difficulty: 'hard', durationMinutes: levelMinutes[3] },
    ] });
  });

  app.post('/api/grammar/of-the-day/lesson/complete', accounts.requireAuth(), (req, res) => {
    const body = req.body && typeof req.body === 'object' ? req.body : {};
    let day = today();
    let topicId = lessonOf(day).id;
    if (Number.isInteger(body.day)) {
      day = body.day;
      topicId = typeof body.topicId === 'string' && body.topicId ? body.topicId : lessonOf(day).id;
    }
    if (!completed(req.user.id, day, topicId)) completions.push({ userId: req.user.id, day, topicId });
    res.json({ ok: true, day, topicId });
  });

  app.post('/api/grammar/practice/submit', accounts.requireAuth(), (req, res) => {
    submits += 1;
    const body = req.body && typeof req.body === 'object' ? req.body : {};
    const answers = body.answers && typeof body.answers === 'object' ? body.answers : {};
    const difficulty = ['easy', 'medium', 'hard'].includes(body.difficulty) ? body.difficulty : 'easy';
    const attemptId = typeof body.attemptId === 'string' && body.attemptId ? body.attemptId : `srv-${Date.now()}-${submits}`;
    if (sessions.some((s) => s.attemptId === attemptId && mine(req, s))) {
      return sendError(res, 409, 'ATTEMPT_ID_TAKEN', 'Conflict');
    }
    const answerKey = {};
    let correct = 0;
    for (const e of pools()[difficulty]) {
      const key = e.answer || (e.options || []).find((o) => o.id === e.correctOptionId).content;
      answerKey[e.id] = key;
      const given = answers[e.id];
      if (typeof given === 'string' && given.trim().toLowerCase() === key.trim().toLowerCase()) correct += 1;
    }
    const total = Math.max(1, Object.keys(answers).length);
    const score = Math.round((correct / total) * 100);
    const durationSeconds = Number.isInteger(body.durationSeconds) ? body.durationSeconds : 0;
    sessions.push({ userId: req.user.id, attemptId, date: new Date().toISOString(), score, correctCount: correct, total, durationSeconds, difficulty });
    return res.json({ answerKey, attemptId, score, correctCount: correct, total });
  });

  app.get('/api/grammar/practice/sessions', accounts.requireAuth(), (req, res) => {
    res.json(sessions.filter((s) => mine(req, s)).map(({ userId, email, ...rest }) => rest).reverse());
  });

  app.get('/__dev/grammar/state', (_req, res) => res.json({ day: today(), completions, sessions: sessions.filter((s) => !s.email), submits }));
  app.post('/__dev/grammar/day', (req, res) => {
    fixedDay = req.body && Number.isInteger(req.body.day) ? req.body.day : null;
    res.json({ day: today() });
  });
  app.post('/__dev/grammar/topic', (req, res) => {
    topicOverride = req.body;
    res.json({ ok: true });
  });
  app.post('/__dev/grammar/levels', (req, res) => {
    const minutes = (req.body && req.body.minutes) || {};
    for (const id of ['1', '2', '3']) if (Number.isInteger(minutes[id])) levelMinutes[id] = minutes[id];
    res.json({ minutes: levelMinutes });
  });
  app.post('/__dev/grammar/long', (req, res) => {
    longParagraphs = req.body && Number.isInteger(req.body.paragraphs) ? req.body.paragraphs : 0;
    res.json({ ok: true });
  });
};
