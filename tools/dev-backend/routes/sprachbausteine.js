'use strict';
// Sprachbausteine: the gap-fill model tests (two parts each), the learner's sessions of a
// part and the scoring of a submission. As for reading, routes/submit.js stores the
// submission; this file adds the score and the session record to its answer.
//
//   GET  /api/sprachbausteine/exercise?modelltest=n   model test 1 to 3, 404 otherwise
//   GET  /api/sprachbausteine/sessions?teilNumber=t   the learner's attempts of that part
//   POST /api/sprachbausteine/submit                  { modelltestNumber, teil_id, answers, contentRevision, attemptId, durationSeconds }

const opt = (id, content) => ({ id, content });

const MODELLTESTS = {
  1: {
    contentRevision: 'sb-mt1-r2',
    issuedAt: '2026-11-02T08:00:00Z',
    teil1: {
      contentRevision: 'sb-mt1-t1-r2',
      label: 'Teil 1',
      instruction: 'Lesen Sie den Text und schließen Sie die Lücken 1 bis 6. Welche Lösung passt in die Lücke?',
      imageUrl: '',
      durationMinutes: 0,
      body:
        'Liebe Frau Sommerfeld,\n\nvielen Dank für Ihre Einladung zur Betriebsversammlung, -1- ich sehr gern teilnehmen möchte. ' +
        'Leider kann ich erst eine halbe Stunde später kommen, -2- ich am Vormittag einen Arzttermin habe. ' +
        'Könnten Sie mir bitte die Unterlagen vorher -3- E-Mail schicken? Dann kann ich mich gut -4-. ' +
        'Außerdem wollte ich fragen, -5- die Versammlung auch online übertragen wird. ' +
        'Für die Kinderbetreuungsmöglichkeiten während der Veranstaltung bedanke ich mich schon jetzt -6-.\n\nMit freundlichen Grüßen\nAndreas Kowalczyk',
      gaps: [
        { id: '1', options: [opt('a', 'an der'), opt('b', 'auf die'), opt('c', 'mit der')], correctOptionId: 'a', correctWordId: '' },
        { id: '2', options: [opt('a', 'deshalb'), opt('b', 'weil'), opt('c', 'trotzdem')], correctOptionId: 'b', correctWordId: '' },
        { id: '3', options: [opt('a', 'mit'), opt('b', 'durch'), opt('c', 'per')], correctOptionId: 'c', correctWordId: '' },
        { id: '4', options: [opt('a', 'vorbereiten'), opt('b', 'vorbereite'), opt('c', 'vorbereitet')], correctOptionId: 'a', correctWordId: '' },
        { id: '5', options: [opt('a', 'dass'), opt('b', 'ob'), opt('c', 'wenn')], correctOptionId: 'b', correctWordId: '' },
        { id: '6', options: [opt('a', 'herzlich'), opt('b', 'herzliche'), opt('c', 'herzlicher')], correctOptionId: 'a', correctWordId: '' },
      ],
      wordBank: [],
    },
    teil2: {
      contentRevision: 'sb-mt1-t2-r1',
      label: 'Teil 2',
      instruction: 'Lesen Sie den Text und schließen Sie die Lücken. Benutzen Sie die Wörter aus dem Kasten. Jedes Wort passt nur einmal.',
      imageUrl: '',
      durationMinutes: 0,
      body:
        'Hallo zusammen,\n\nam nächsten Freitag -7- wir unser Sommerfest im Innenhof. Alle Nachbarinnen und Nachbarn sind herzlich -8-. ' +
        'Wer möchte, kann einen Salat oder einen Kuchen -9-. Für Getränke sorgt die Hausgemeinschaft. ' +
        'Falls es regnet, -10- wir in den Gemeinschaftsraum im Erdgeschoss. Bitte sagen Sie bis Mittwoch Bescheid, -11- Sie kommen.\n\nBis bald\nIhre Hausgemeinschaft',
      gaps: [
        { id: '7', options: [], correctOptionId: '', correctWordId: 'w1' },
        { id: '8', options: [], correctOptionId: '', correctWordId: 'w2' },
        { id: '9', options: [], correctOptionId: '', correctWordId: 'w3' },
        { id: '10', options: [], correctOptionId: '', correctWordId: 'w4' },
        { id: '11', options: [], correctOptionId: '', correctWordId: 'w5' },
      ],
      wordBank: [opt('w1', 'feiern'), opt('w2', 'eingeladen'), opt('w3', 'mitbringen'), opt('w4', 'gehen'), opt('w5', 'ob'), opt('w6', 'obwohl'), opt('w7', 'fahren')],
    },
  },
  2: {
    contentRevision: 'sb-mt2-r1',
    issuedAt: '2026-11-09T08:00:00Z',
    teil1: {
      contentRevision: '',
      label: 'Teil 1',
      instruction: 'Welche Lösung passt in die Lücke?',
      imageUrl: '',
      durationMinutes: 0,
      body: 'Sehr geehrte Damen und Herren,\n\nich interessiere mich -1- den Deutschkurs am Abend. Wie viele Teilnehmende sind in -2- Kurs?\n\nMit freundlichen Grüßen\nLena Brandt',
      gaps: [
        { id: '1', options: [opt('a', 'für'), opt('b', 'über'), opt('c', 'an')], correctOptionId: 'a', correctWordId: '' },
        { id: '2', options: [opt('a', 'einen'), opt('b', 'einem'), opt('c', 'einer')], correctOptionId: 'b', correctWordId: '' },
      ],
      wordBank: [],
    },
    teil2: {
      contentRevision: '',
      label: 'Teil 2',
      instruction: 'Benutzen Sie die Wörter aus dem Kasten.',
      imageUrl: '',
      durationMinutes: 0,
      body: 'Der Kurs -3- um 18 Uhr. Bitte -4- Sie pünktlich.',
      gaps: [
        { id: '3', options: [], correctOptionId: '', correctWordId: 'x1' },
        { id: '4', options: [], correctOptionId: '', correctWordId: 'x2' },
      ],
      wordBank: [opt('x1', 'beginnt'), opt('x2', 'kommen'), opt('x3', 'endet')],
    },
  },
  3: {
    contentRevision: 'sb-mt3-r1',
    issuedAt: '2026-11-16T08:00:00Z',
    teil1: {
      contentRevision: 'sb-mt3-t1-r1',
      label: 'Teil 1',
      instruction: 'Lesen Sie die Nachricht und schließen Sie die Lücken 1 bis 3. Welche Lösung passt in die Lücke?',
      imageUrl: '',
      durationMinutes: 0,
      body: 'Liebe Nachbarn,\n\nam Samstag -1- im Hof ein Flohmarkt statt. Wer etwas verkaufen möchte, meldet sich bitte -2- Freitag bei mir. Tische bringt jeder -3- mit.\n\nViele Grüße\nPetra Winkler',
      gaps: [
        { id: '1', options: [opt('a', 'findet'), opt('b', 'fand'), opt('c', 'finden')], correctOptionId: 'a', correctWordId: '' },
        { id: '2', options: [opt('a', 'seit'), opt('b', 'bis'), opt('c', 'ab')], correctOptionId: 'b', correctWordId: '' },
        { id: '3', options: [opt('a', 'sich'), opt('b', 'ihm'), opt('c', 'selbst')], correctOptionId: 'c', correctWordId: '' },
      ],
      wordBank: [],
    },
    teil2: {
      contentRevision: 'sb-mt3-t2-r1',
      label: 'Teil 2',
      instruction: 'Benutzen Sie die Wörter aus dem Kasten. Jedes Wort passt nur einmal.',
      imageUrl: '',
      durationMinutes: 0,
      body: 'Der Flohmarkt -4- um zehn Uhr. Bitte -5- Sie Ihre Sachen bis neun Uhr auf.',
      gaps: [
        { id: '4', options: [], correctOptionId: '', correctWordId: 'y1' },
        { id: '5', options: [], correctOptionId: '', correctWordId: 'y2' },
      ],
      wordBank: [opt('y1', 'beginnt'), opt('y2', 'bauen'), opt('y3', 'schließt')],
    },
  },
};

function scoreGaps(teil, answers) {
  if (!teil || !answers || typeof answers !== 'object') return null;
  const total = teil.gaps.length;
  const correct = teil.gaps.filter((g) => {
    const key = g.correctWordId || g.correctOptionId;
    return key && answers[g.id] === key;
  }).length;
  return { correct, total };
}

module.exports = function registerSprachbausteine({ app, accounts, practice, sendError, onReset }) {
  // Bodies without model test or revision are stored all the same (the queue replay tests
  // send bare ones); the app refuses to send them in the first place.
  const requireAuth = accounts.requireAuth();
  let sessions = [];
  onReset(() => {
    sessions = [];
  });

  app.get('/api/sprachbausteine/exercise', requireAuth, (req, res) => {
    const n = Number(req.query.modelltest || 1);
    if (!MODELLTESTS[n]) return sendError(res, 404, 'MODELLTEST_NOT_FOUND');
    return res.json(MODELLTESTS[n]);
  });

  app.get('/api/sprachbausteine/sessions', requireAuth, (req, res) => {
    const teil = String(req.query.teilNumber || '');
    res.json(
      sessions
        .filter((s) => s.userId === req.user.id && (!teil || s.teilNumber === teil))
        .sort((a, b) => (a.completedAt < b.completedAt ? 1 : -1))
        .map(({ userId, teilNumber, ...rest }) => rest),
    );
  });

  app.post('/api/sprachbausteine/submit', requireAuth, (req, res, next) => {
    const body = req.body && typeof req.body === 'object' ? req.body : {};
    const mt = MODELLTESTS[body.modelltestNumber] || MODELLTESTS[1];
    const teil = String(body.teil_id) === '2' ? mt.teil2 : mt.teil1;
    const counts = scoreGaps(teil, body.answers);
    const json = res.json.bind(res);
    res.json = (answer) => {
      if (res.statusCode === 201 && answer && answer.attemptId) {
        const score = counts && counts.total > 0 ? Math.round((100 * counts.correct) / counts.total) : answer.score;
        answer.score = score;
        sessions.push({
          userId: req.user.id,
          teilNumber: String(body.teil_id || ''),
          attemptId: answer.attemptId,
          score,
          completedAt: new Date().toISOString(),
          durationSeconds: Number.isFinite(body.durationSeconds) ? body.durationSeconds : 0,
        });
        practice.record(req.user.id, {
          skill: 'sprachbausteine', teil: body.teil_id, score, durationSeconds: body.durationSeconds,
        });
      }
      return json(answer);
    };
    return next();
  });
};

module.exports.MODELLTESTS = MODELLTESTS;
