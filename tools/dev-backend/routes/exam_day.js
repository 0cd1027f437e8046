'use strict';
// Exam day: the centre's mock-exam sessions of the signed-in learner, attempts with three
// timed blocks on the server's clock, block papers with saved answers, autosave, hand-in
// (late or in time), granted listening plays, the oral part, results released by the
// centre and the learner's notifications.
//
//   GET  /api/exams/sessions                                   the learner's sessions
//   POST /api/exams/sessions/:sessionId/start                  the attempt (created once)
//   GET  /api/exams/attempts/:attemptId                        blocks with state and deadline
//   POST /api/exams/attempts/:attemptId/blocks/:block/start    starts the block's clock
//   GET  /api/exams/attempts/:attemptId/blocks/:block          the paper and the saved answers
//   PUT  /api/exams/attempts/:attemptId/blocks/:block/answers  autosave { answers }
//   POST /api/exams/attempts/:attemptId/blocks/:block/submit   hand-in { answers }
//   POST /api/exams/attempts/:attemptId/audio/:audioId/play    one play of a listening part
//   POST /api/exams/attempts/:attemptId/speaking               { teilNumber, transcript }
//   GET  /api/exams/attempts/:attemptId/result                 409 RESULT_NOT_RELEASED until released
//   GET  /api/me/notifications?unreadOnly&limit                { notifications, unread }
//   POST /api/me/notifications/:id/read, POST /api/me/notifications/read
//
// Control endpoints (loopback tests):
//   GET  /__dev/examday/state     { saves: [{attemptId, block, answers}], submissions, plays, speaking, attempts }
//   POST /__dev/examday/config    { blockMinutes: {LESEN_SPRACHBAUSTEINE: n, ...}, blockSeconds: {...},
//                                   clockOffsetMs, playsAllowed, gradingTier, leadInAudio }
//   POST /__dev/examday/release   { attemptId? } releases the result of the attempt (or every attempt)
//   POST /__dev/examday/expire    { attemptId, block } moves the block's deadline into the past

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const AUDIO_DIR = path.join(__dirname, '..', 'fixtures', 'listening');
const WIRES = ['LESEN_SPRACHBAUSTEINE', 'HOEREN', 'SCHREIBEN'];

function paper() {
  return {
    LESEN: {
      contentRevision: 'exam-lesen-r1',
      teile: [
        {
          id: '1',
          kind: 'textTitle',
          label: 'Teil 1',
          instruction: 'Lesen Sie die Texte und die Überschriften. Welche Überschrift passt zu welchem Text?',
          texts: [
            { id: '1', von: '', an: '', body: 'Die Stadtbücherei bleibt wegen Renovierung bis Ende März geschlossen. Ausgeliehene Bücher können im Rathaus abgegeben werden.', content: '' },
            { id: '2', von: '', an: '', body: 'Ab nächster Woche fährt die Straßenbahn am Wochenende alle zehn Minuten, auch nachts bis ein Uhr.', content: '' },
            { id: '3', von: '', an: '', body: 'Der Chor der Musikschule sucht neue Stimmen. Proben sind donnerstags um 19 Uhr, Noten lesen ist nicht nötig.', content: '' },
          ],
          titles: [
            { id: 'A', content: 'Bücher woanders zurückgeben' },
            { id: 'B', content: 'Öfter unterwegs am Wochenende' },
            { id: 'C', content: 'Sängerinnen und Sänger willkommen' },
            { id: 'D', content: 'Neue Bücherei eröffnet' },
            { id: 'E', content: 'Straßenbahn fährt nicht mehr' },
          ],
          correctMatches: { 1: 'A', 2: 'B', 3: 'C' },
        },
        {
          id: '2',
          kind: 'emailMcq',
          label: 'Teil 2',
          instruction: 'Lesen Sie die E-Mail und wählen Sie die richtige Lösung.',
          cautionNote: 'Es gibt jeweils nur eine richtige Lösung.',
          sender: 'Jana Köhler',
          receiver: 'Tobias Brandt',
          date: '2. Dezember',
          subject: 'Treffen am Freitag',
          content: 'Hallo Tobias,\n\nwir treffen uns am Freitag um 18 Uhr am Eingang des Stadtparks. Bitte bring eine Decke mit, ich kümmere mich um das Essen.\n\nViele Grüße\nJana',
          quotedThread: '',
          questions: [
            { id: 'q1', content: 'Wann ist das Treffen?', options: [{ id: 'a', content: 'Freitag, 18 Uhr' }, { id: 'b', content: 'Samstag, 18 Uhr' }, { id: 'c', content: 'Freitag, 16 Uhr' }], correctOptionId: 'a' },
            { id: 'q2', content: 'Was soll Tobias mitbringen?', options: [{ id: 'a', content: 'Essen' }, { id: 'b', content: 'Eine Decke' }, { id: 'c', content: 'Getränke' }], correctOptionId: 'b' },
          ],
        },
      ],
    },
    SPRACHBAUSTEINE: {
      teil1: {
        label: 'Teil 1',
        instruction: 'Wählen Sie für jede Lücke das passende Wort.',
        body: 'Liebe Frau Berger,\n\nvielen Dank -1- Ihre Einladung. Leider kann ich am Samstag nicht kommen, -2- ich arbeiten muss.\n\nMit freundlichen Grüßen',
        gaps: [
          { id: '1', options: [{ id: 'a', content: 'für' }, { id: 'b', content: 'an' }, { id: 'c', content: 'mit' }] },
          { id: '2', options: [{ id: 'a', content: 'weil' }, { id: 'b', content: 'denn' }, { id: 'c', content: 'obwohl' }] },
        ],
        wordBank: [],
      },
      teil2: {
        label: 'Teil 2',
        instruction: 'Wählen Sie aus den Wörtern.',
        body: 'Ich -3- seit zwei Jahren in Köln und arbeite -4- Krankenpfleger.',
        gaps: [{ id: '3', options: [] }, { id: '4', options: [] }],
        wordBank: [{ id: 'A', content: 'wohne' }, { id: 'B', content: 'als' }, { id: 'C', content: 'wie' }, { id: 'D', content: 'lebt' }],
      },
    },
    HOEREN: [
      { audioId: 'exam-h1', playsAllowed: 1, questions: [{ id: 'q1', prompt: 'Der Zug nach Hamburg fährt heute später ab.' }, { id: 'q2', prompt: 'Die Fahrgäste sollen auf Gleis 4 warten.' }] },
      { audioId: 'exam-h2', playsAllowed: 1, questions: [{ id: 'q3', prompt: 'Die Praxis ist am Mittwoch geschlossen.' }] },
      { audioId: 'exam-h3', playsAllowed: 1, questions: [{ id: 'q4', prompt: 'Das Konzert beginnt um acht Uhr.' }] },
    ],
    SCHREIBEN: {
      id: 'exam-schreiben-1',
      part: 1,
      title: 'Eine Beschwerde schreiben',
      intro: 'Sie haben im Internet einen Wasserkocher bestellt. Er ist nach einer Woche kaputt gegangen.',
      taskInstructions: 'Schreiben Sie eine E-Mail an den Kundenservice (etwa 100 Wörter).',
      bulletPoints: ['Was ist passiert?', 'Was erwarten Sie?', 'Bis wann?'],
      closingReminder: 'Vergessen Sie Anrede und Gruß nicht.',
    },
  };
}

const AUDIO_FILES = { 'exam-h1': 'mt1-teil1.ogg', 'exam-h2': 'mt1-teil2.ogg', 'exam-h3': 'mt1-teil3.ogg' };

module.exports = function examDay(ctx) {
  const { app, accounts, sendError, onReset } = ctx;
  let state;
  const reset = () => {
    state = {
      config: { blockMinutes: { LESEN_SPRACHBAUSTEINE: 90, HOEREN: 30, SCHREIBEN: 30 }, blockSeconds: {}, clockOffsetMs: 0, playsAllowed: 1, gradingTier: 'AI' },
      attempts: new Map(), // attemptId -> attempt
      byUserSession: new Map(), // userId:sessionId -> attemptId
      saves: [],
      submissions: [],
      plays: new Map(), // attemptId:audioId -> used
      playLog: [],
      speaking: [],
      tokens: new Map(),
      readNotes: new Map(), // userId -> Set(ids)
    };
  };
  reset();
  onReset(reset);

  const now = () => new Date(Date.now() + state.config.clockOffsetMs);
  const iso = (d) => d.toISOString();
  const userId = (req) => (req.user ? String(req.user.id) : '');

  function sessionsFor(uid) {
    const t = now().getTime();
    const h = 3600 * 1000;
    const base = [
      { sessionId: 'sess-open', name: 'Probeprüfung B1 · Dezember', level: 'B1', status: 'OPEN', opensAt: iso(new Date(t - 2 * h)), closesAt: iso(new Date(t + 6 * h)), gradingTier: state.config.gradingTier },
      { sessionId: 'sess-next', name: 'Probeprüfung B1 · Januar', level: 'B1', status: 'SCHEDULED', opensAt: iso(new Date(t + 30 * 24 * h)), closesAt: iso(new Date(t + 30 * 24 * h + 8 * h)), gradingTier: 'MANUAL' },
      { sessionId: 'sess-past', name: 'Einstufung Herbst', level: 'B1', status: 'CLOSED', opensAt: iso(new Date(t - 40 * 24 * h)), closesAt: iso(new Date(t - 40 * 24 * h + 8 * h)), gradingTier: 'MANUAL' },
    ];
    return base.map((s) => {
      const attemptId = state.byUserSession.get(`${uid}:${s.sessionId}`);
      const a = attemptId ? state.attempts.get(attemptId) : null;
      const out = { ...s };
      if (a) {
        out.attemptId = a.id;
        if (a.submittedAt) out.submittedAt = a.submittedAt;
      }
      return out;
    });
  }

  function blockDuration(block) {
    const secs = state.config.blockSeconds[block];
    if (secs) return secs * 1000;
    return (state.config.blockMinutes[block] || 30) * 60 * 1000;
  }

  function refreshStates(a) {
    const t = now().getTime();
    for (const b of a.blocks) {
      if (b.state === 'RUNNING' && b.deadlineAt && Date.parse(b.deadlineAt) <= t) b.state = 'EXPIRED';
    }
  }

  function attemptView(a) {
    refreshStates(a);
    const t = now().getTime();
    return {
      id: a.id,
      sessionId: a.sessionId,
      startedAt: a.startedAt,
      submittedAt: a.submittedAt || null,
      serverNow: iso(now()),
      gradingTier: a.gradingTier,
      blocks: a.blocks.map((b) => ({
        block: b.block,
        position: b.position,
        minutes: Math.max(1, Math.round(blockDuration(b.block) / 60000)),
        state: b.state === 'NOT_STARTED' ? undefined : b.state,
        startedAt: b.startedAt || null,
        deadlineAt: b.deadlineAt || null,
        remainingSeconds: b.deadlineAt ? Math.max(0, Math.floor((Date.parse(b.deadlineAt) - t) / 1000)) : null,
      })),
    };
  }

  function ownAttempt(req, res) {
    const a = state.attempts.get(req.params.attemptId);
    if (!a || a.userId !== userId(req)) {
      sendError(res, 403, 'NOT_A_PARTICIPANT');
      return null;
    }
    refreshStates(a);
    return a;
  }

  function ownBlock(req, res) {
    const a = ownAttempt(req, res);
    if (!a) return null;
    const b = a.blocks.find((x) => x.block === req.params.block);
    if (!b) {
      sendError(res, 404, 'Block not found');
      return null;
    }
    return { a, b };
  }

  function timer(b) {
    const t = now().getTime();
    return { block: b.block, startedAt: b.startedAt, deadlineAt: b.deadlineAt, serverNow: iso(now()), remainingSeconds: Math.max(0, Math.floor((Date.parse(b.deadlineAt) - t) / 1000)) };
  }

  app.get('/api/exams/sessions', accounts.requireAuth(), (req, res) => res.json(sessionsFor(userId(req))));

  app.post('/api/exams/sessions/:sessionId/start', accounts.requireAuth(), (req, res) => {
    const uid = userId(req);
    const s = sessionsFor(uid).find((x) => x.sessionId === req.params.sessionId);
    if (!s) return sendError(res, 403, 'NOT_A_PARTICIPANT');
    if (s.status === 'CANCELLED') return sendError(res, 409, 'EXAM_CANCELLED');
    if (s.status !== 'OPEN') return sendError(res, 409, 'EXAM_NOT_OPEN');
    const key = `${uid}:${s.sessionId}`;
    let a = state.attempts.get(state.byUserSession.get(key));
    if (!a) {
      a = {
        // One attempt per learner and session: its id is stable (the click sweep opens its pages).
        id: `att-${uid}-${s.sessionId}`,
        userId: uid,
        sessionId: s.sessionId,
        startedAt: iso(now()),
        gradingTier: state.config.gradingTier,
        blocks: WIRES.map((w, i) => ({ block: w, position: i + 1, state: 'NOT_STARTED', answers: {} })),
        released: false,
      };
      state.attempts.set(a.id, a);
      state.byUserSession.set(key, a.id);
    }
    return res.json(attemptView(a));
  });

  app.get('/api/exams/attempts/:attemptId', accounts.requireAuth(), (req, res) => {
    const a = ownAttempt(req, res);
    if (a) res.json(attemptView(a));
  });

  app.post('/api/exams/attempts/:attemptId/blocks/:block/start', accounts.requireAuth(), (req, res) => {
    const found = ownBlock(req, res);
    if (!found) return undefined;
    const { a, b } = found;
    const earlier = a.blocks.filter((x) => x.position < b.position && x.state !== 'SUBMITTED');
    if (earlier.length) return sendError(res, 409, 'BLOCK_OUT_OF_ORDER');
    if (b.state === 'SUBMITTED') return sendError(res, 409, 'BLOCK_ALREADY_SUBMITTED');
    if (b.state === 'NOT_STARTED') {
      b.state = 'RUNNING';
      b.startedAt = iso(now());
      b.deadlineAt = iso(new Date(now().getTime() + blockDuration(b.block)));
    }
    return res.json(timer(b));
  });

  app.get('/api/exams/attempts/:attemptId/blocks/:block', accounts.requireAuth(), (req, res) => {
    const found = ownBlock(req, res);
    if (!found) return undefined;
    const { b } = found;
    if (b.state === 'NOT_STARTED') return sendError(res, 409, 'BLOCK_OUT_OF_ORDER');
    const p = paper();
    const sections = {};
    if (b.block === 'LESEN_SPRACHBAUSTEINE') {
      sections.LESEN = p.LESEN;
      sections.SPRACHBAUSTEINE = p.SPRACHBAUSTEINE;
    } else if (b.block === 'HOEREN') sections.HOEREN = p.HOEREN;
    else sections.SCHREIBEN = p.SCHREIBEN;
    return res.json({ ...timer(b), sections, savedAnswers: b.answers });
  });

  app.put('/api/exams/attempts/:attemptId/blocks/:block/answers', accounts.requireAuth(), (req, res) => {
    const found = ownBlock(req, res);
    if (!found) return undefined;
    const { a, b } = found;
    if (b.state === 'SUBMITTED') return sendError(res, 409, 'BLOCK_ALREADY_SUBMITTED');
    if (b.state === 'EXPIRED') return sendError(res, 409, 'BLOCK_EXPIRED');
    // A body without its answers is refused: it must never store nothing over what was saved.
    const answers = req.body && req.body.answers;
    if (!answers || typeof answers !== 'object' || Array.isArray(answers)) return sendError(res, 400, 'VALIDATION_FAILED');
    b.answers = answers;
    state.saves.push({ attemptId: a.id, block: b.block, answers, at: iso(now()) });
    return res.json({ saved: true, savedAt: iso(now()) });
  });

  app.post('/api/exams/attempts/:attemptId/blocks/:block/submit', accounts.requireAuth(), (req, res) => {
    const found = ownBlock(req, res);
    if (!found) return undefined;
    const { a, b } = found;
    if (b.state === 'SUBMITTED') return sendError(res, 409, 'BLOCK_ALREADY_SUBMITTED');
    if (b.state === 'NOT_STARTED') return sendError(res, 409, 'BLOCK_OUT_OF_ORDER');
    const late = b.state === 'EXPIRED';
    // A late hand-in keeps the answers saved in time.
    if (!late && req.body && typeof req.body.answers === 'object' && req.body.answers) b.answers = req.body.answers;
    b.state = 'SUBMITTED';
    b.submittedAt = iso(now());
    state.submissions.push({ attemptId: a.id, block: b.block, answers: b.answers, late });
    if (a.blocks.every((x) => x.state === 'SUBMITTED')) a.submittedAt = iso(now());
    return res.json({ block: b.block, late, submittedAt: b.submittedAt, sections: [] });
  });

  app.post('/api/exams/attempts/:attemptId/audio/:audioId/play', accounts.requireAuth(), (req, res) => {
    const a = ownAttempt(req, res);
    if (!a) return undefined;
    const file = AUDIO_FILES[req.params.audioId];
    if (!file) return sendError(res, 404, 'Recording not found');
    const k = `${a.id}:${req.params.audioId}`;
    const used = state.plays.get(k) || 0;
    if (used >= state.config.playsAllowed) return sendError(res, 409, 'NO_PLAYS_LEFT');
    state.plays.set(k, used + 1);
    state.playLog.push({ attemptId: a.id, audioId: req.params.audioId, at: Date.now() });
    const token = crypto.randomBytes(12).toString('hex');
    state.tokens.set(token, { file, expiresAt: Date.now() + 10 * 60 * 1000 });
    return res.json({ audioId: req.params.audioId, url: `/media/examday/${file}?token=${token}`, playsRemaining: state.config.playsAllowed - used - 1, expiresAt: iso(new Date(Date.now() + 600000)) });
  });

  app.get('/media/examday/:file', (req, res) => {
    const grant = state.tokens.get(String(req.query.token || ''));
    if (!grant || grant.file !== req.params.file || grant.expiresAt <= Date.now()) return sendError(res, 403, 'AUDIO_TOKEN_EXPIRED');
    const full = path.join(AUDIO_DIR, grant.file);
    if (!fs.existsSync(full)) return sendError(res, 404, 'Recording not found');
    return res.type('audio/ogg').sendFile(full);
  });

  app.post('/api/exams/attempts/:attemptId/speaking', accounts.requireAuth(), (req, res) => {
    const a = ownAttempt(req, res);
    if (!a) return undefined;
    const teil = Number(req.body && req.body.teilNumber);
    const transcript = req.body && typeof req.body.transcript === 'string' ? req.body.transcript : '';
    if (![1, 2, 3].includes(teil) || !transcript.trim()) return sendError(res, 400, 'VALIDATION_FAILED');
    if (state.speaking.some((s) => s.attemptId === a.id && s.teilNumber === teil)) return sendError(res, 409, 'EXAM_TEIL_ALREADY_EVALUATED');
    state.speaking.push({ attemptId: a.id, teilNumber: teil, transcript });
    return res.json({ accepted: true });
  });

  app.get('/api/exams/attempts/:attemptId/result', accounts.requireAuth(), (req, res) => {
    const a = ownAttempt(req, res);
    if (!a) return undefined;
    if (!a.released) return sendError(res, 409, 'RESULT_NOT_RELEASED');
    return res.json({
      attemptId: a.id,
      releasedAt: a.releasedAt,
      sections: [
        { skill: 'LESEN', teil: 1, points: 20, maxPoints: 25, percent: 80 },
        { skill: 'SPRACHBAUSTEINE', teil: 1, points: 12.5, maxPoints: 15, percent: 83.3 },
        { skill: 'HOEREN', teil: 2, maxPoints: 25 },
        { skill: 'SCHREIBEN', teil: 1, points: 20, maxPoints: 45, percent: 44.4 },
      ],
      written: { points: 52.5, maxPoints: 75, percent: 70, passed: true },
      oral: { points: 0, maxPoints: 75, percent: 0, passed: false },
      outcome: 'INCOMPLETE',
      awaiting: ['SPRECHEN'],
    });
  });

  function notesFor(uid) {
    const read = state.readNotes.get(uid) || new Set();
    const list = [
      { id: 'n-published', kind: 'EXAM_PUBLISHED', payload: { sessionId: 'sess-next', name: 'Probeprüfung B1 · Januar', opensAt: sessionsFor(uid)[1].opensAt }, createdAt: iso(now()) },
    ];
    for (const a of state.attempts.values()) {
      if (a.userId === uid && a.released) list.unshift({ id: `n-result-${a.id}`, kind: 'EXAM_RESULT_RELEASED', payload: { sessionId: a.sessionId, attemptId: a.id }, createdAt: a.releasedAt });
    }
    return list.map((n) => ({ ...n, readAt: read.has(n.id) ? iso(now()) : null }));
  }

  app.get('/api/me/notifications', accounts.requireAuth(), (req, res) => {
    const list = notesFor(userId(req));
    const unreadOnly = String(req.query.unreadOnly) === 'true';
    const limit = Math.max(1, Math.min(100, Number(req.query.limit) || 50));
    const shown = (unreadOnly ? list.filter((n) => !n.readAt) : list).slice(0, limit);
    res.json({ notifications: shown, unread: list.filter((n) => !n.readAt).length });
  });

  app.post('/api/me/notifications/read', accounts.requireAuth(), (req, res) => {
    const uid = userId(req);
    const read = state.readNotes.get(uid) || new Set();
    for (const n of notesFor(uid)) read.add(n.id);
    state.readNotes.set(uid, read);
    res.json({ ok: true });
  });

  app.post('/api/me/notifications/:id/read', accounts.requireAuth(), (req, res) => {
    const uid = userId(req);
    const read = state.readNotes.get(uid) || new Set();
    read.add(req.params.id);
    state.readNotes.set(uid, read);
    res.json({ ok: true });
  });

  app.get('/__dev/examday/state', (_req, res) => {
    res.json({
      saves: state.saves,
      submissions: state.submissions,
      plays: state.playLog,
      speaking: state.speaking,
      attempts: [...state.attempts.values()].map((a) => ({ id: a.id, sessionId: a.sessionId, blocks: a.blocks.map((b) => ({ block: b.block, state: b.state, answers: b.answers })) })),
    });
  });

  app.post('/__dev/examday/config', (req, res) => {
    const b = req.body || {};
    if (b.blockMinutes) Object.assign(state.config.blockMinutes, b.blockMinutes);
    if (b.blockSeconds) Object.assign(state.config.blockSeconds, b.blockSeconds);
    if (typeof b.clockOffsetMs === 'number') state.config.clockOffsetMs = b.clockOffsetMs;
    if (typeof b.playsAllowed === 'number') state.config.playsAllowed = b.playsAllowed;
    if (b.gradingTier === 'AI' || b.gradingTier === 'MANUAL') state.config.gradingTier = b.gradingTier;
    res.json(state.config);
  });

  app.post('/__dev/examday/release', (req, res) => {
    const id = req.body && req.body.attemptId;
    for (const a of state.attempts.values()) {
      if (!id || a.id === id) {
        a.released = true;
        a.releasedAt = iso(now());
      }
    }
    res.json({ ok: true });
  });

  app.post('/__dev/examday/expire', (req, res) => {
    const a = state.attempts.get(req.body && req.body.attemptId);
    const b = a && a.blocks.find((x) => x.block === (req.body && req.body.block));
    if (!b) return sendError(res, 404, 'Block not found');
    b.deadlineAt = iso(new Date(now().getTime() - 1000));
    if (b.state === 'RUNNING') b.state = 'EXPIRED';
    return res.json({ ok: true });
  });
};
