'use strict';
// Writing: the task of each model test (1 to 3; "/api/writing/exercise?modelltest=n"), the
// learner's sessions and a corrector. A submission to
// "/api/writing/submit" (stored by routes/submit.js) is corrected after a delay by a few
// simple rules of our own; the correction is then listed by "/api/writing/sessions" and
// pushed as "correction_ready" on the "/writing" namespace to the learner's sockets, which
// authenticate with the handshake's auth { token: access token }.
//
// Control endpoints (loopback tests):
//   POST /__dev/writing/config    { correctionDelayMs, push, refuse, task }   task: answered
//                                 for every model test; push false: no
//                                 event; refuse true: "/writing" turns every socket away
//                                 (either way the app finds the correction by polling)
//   GET  /__dev/writing/sockets   { connected: n, tokens: [...] } sockets on "/writing" now
//   GET  /__dev/writing/sessions  every stored session, for any learner
//   POST /__dev/writing/complete  { attemptId } corrects a pending submission at once

const DEFAULT_TASK = {
  id: 'schreiben-mt1-teil1',
  part: 1,
  title: 'E-Mail',
  subtitle: 'Schreiben Sie eine E-Mail an Ihre Freundin.',
  task_type: 'email_informal',
  intro: 'Sie haben eine Einladung zu einer Geburtstagsfeier bekommen.',
  stimulus: {
    heading: 'Einladung',
    body: 'Liebe Freunde, am Samstag feiere ich meinen Geburtstag im Garten.',
    features: ['Grillen ab 18 Uhr', 'Musik und Tanz'],
    call_to_action: 'Bitte antwortet bis Donnerstag.',
    contact: { name: 'Ilka', lines: ['Gartenweg 4', '12345 Musterstadt'] },
  },
  task_instructions: 'Schreiben Sie eine E-Mail mit etwa 80 Wörtern an Ilka.',
  bullet_points: [
    'Bedanken Sie sich für die Einladung.',
    'Sagen Sie, ob Sie kommen können.',
    'Fragen Sie, was Sie mitbringen sollen.',
  ],
  closing_reminder: 'Vergessen Sie die Anrede und den Gruß nicht.',
  prep_duration_seconds: 120,
  writing_duration_minutes: 30,
  register_checklist: ['Betreff', 'Anrede', 'Einleitung', 'Schluss'],
};

// Model test 3's task: another letter, so a test can tell which task the app asked for.
const TASK_MT3 = {
  ...DEFAULT_TASK,
  id: 'schreiben-mt3-teil1',
  title: 'E-Mail an die Vermieterin',
  subtitle: 'Schreiben Sie eine E-Mail an Ihre Vermieterin.',
  task_type: 'email_formal',
  intro: 'In Ihrer Wohnung ist die Heizung kaputt.',
  stimulus: {
    heading: 'Aushang im Treppenhaus',
    body: 'Bei Schäden in der Wohnung melden Sie sich bitte schriftlich bei Frau Albrecht.',
    features: ['Antwort innerhalb von zwei Tagen'],
    call_to_action: 'Bitte nennen Sie Ihre Wohnungsnummer.',
    contact: { name: 'Frau Albrecht', lines: ['Lindenallee 12', '12345 Musterstadt'] },
  },
  task_instructions: 'Schreiben Sie eine E-Mail mit etwa 80 Wörtern an Frau Albrecht.',
  bullet_points: [
    'Beschreiben Sie das Problem.',
    'Sagen Sie, seit wann es besteht.',
    'Schlagen Sie einen Termin für die Reparatur vor.',
  ],
};
const TASKS = { 1: DEFAULT_TASK, 2: DEFAULT_TASK, 3: TASK_MT3 };

// Misspellings the corrector knows, with their category and explanation.
const WORD_RULES = {
  wiel: ['weil', 'spelling', 'Rechtschreibung: "weil"'],
  dan: ['dann', 'spelling', 'Rechtschreibung: "dann"'],
  libe: ['liebe', 'spelling', 'Rechtschreibung: "liebe"'],
  Libe: ['Liebe', 'spelling', 'Rechtschreibung: "Liebe"'],
  Grüsse: ['Grüße', 'spelling', 'Nach langem Vokal steht ß.'],
  grüsse: ['grüße', 'spelling', 'Nach langem Vokal steht ß.'],
  Uben: ['Üben', 'spelling', 'Umlaut: "Üben"'],
};
const GRAMMAR_PAIRS = [
  // previous word, wrong word, right word, explanation
  ['habe', 'ein', 'einen', 'Akkusativ maskulin: "einen"'],
  ['ich', 'kommen', 'komme', 'Verb in der 1. Person Singular: "komme"'],
  ['du', 'gehen', 'gehst', 'Verb in der 2. Person Singular: "gehst"'],
];

function correct(text) {
  const tokens = text.split(/(\s+)/).filter((t) => t.length > 0);
  const out = [];
  const corrections = [];
  let sentenceStart = true;
  let prevWord = '';
  for (const tok of tokens) {
    if (/^\s+$/.test(tok)) {
      out.push({ orig: tok, fixed: tok });
      continue;
    }
    const m = /^([^\p{L}]*)([\p{L}-]+)([^\p{L}]*)$/u.exec(tok);
    let fixed = tok;
    if (m) {
      const [, pre, word, post] = m;
      let w = word;
      const rule = WORD_RULES[w];
      if (rule) {
        corrections.push({ original: w, corrected: rule[0], explanation: rule[2], errorType: rule[1] });
        w = rule[0];
      }
      for (const [p, wrong, right, why] of GRAMMAR_PAIRS) {
        if (prevWord.toLowerCase() === p && w === wrong) {
          corrections.push({ original: w, corrected: right, explanation: why, error_type: 'grammar' });
          w = right;
        }
      }
      if (sentenceStart && /^\p{Ll}/u.test(w)) {
        const up = w.charAt(0).toUpperCase() + w.slice(1);
        corrections.push({ original: w, corrected: up, explanation: 'Am Satzanfang schreibt man groß.', errorType: 'spelling' });
        w = up;
      }
      fixed = pre + w + post;
      prevWord = word;
      sentenceStart = /[.!?]$/.test(post);
    } else {
      sentenceStart = /[.!?]$/.test(tok);
    }
    out.push({ orig: tok, fixed });
  }
  // A text that does not end a sentence gets its full stop.
  const lastWord = [...out].reverse().find((t) => !/^\s+$/.test(t.orig));
  if (lastWord && !/[.!?]$/.test(lastWord.fixed)) {
    corrections.push({ original: lastWord.fixed, corrected: `${lastWord.fixed}.`, explanation: 'Satzzeichen am Ende.', errorType: 'punctuation' });
    lastWord.fixed += '.';
  }

  const diff = [];
  const push = (op, t) => {
    if (!t) return;
    const last = diff[diff.length - 1];
    if (last && last.op === op) last.text += t;
    else diff.push({ op, text: t });
  };
  for (const t of out) {
    if (t.orig === t.fixed) push('equal', t.orig);
    else if (t.fixed.startsWith(t.orig)) {
      push('equal', t.orig);
      push('insert', t.fixed.slice(t.orig.length));
    } else {
      push('delete', t.orig);
      push('insert', t.fixed);
    }
  }
  const correctedText = out.map((t) => t.fixed).join('');
  const words = text.split(/\s+/).filter(Boolean).length;
  let score = 100 - 8 * corrections.length - (words < 20 ? 15 : 0);
  score = Math.max(20, Math.min(100, score));
  const feedback = corrections.length === 0
    ? 'Sehr gut. Keine Fehler gefunden.'
    : `Gute Arbeit. ${corrections.length} Korrektur${corrections.length === 1 ? '' : 'en'}: achten Sie auf Rechtschreibung und Grammatik.`;
  return { score, feedback, correctedText, diff, corrections, pointsAddressed: Math.min(3, Math.floor(words / 10)) };
}

module.exports = function registerWriting({ app, io, server, accounts, practice, onReset }) {
  let config = { correctionDelayMs: 1500, push: true, refuse: false, task: null };
  let sessions = []; // { userId, record }
  let timers = new Set();
  const reset = () => {
    config = { correctionDelayMs: 1500, push: true, refuse: false, task: null };
    sessions = [];
    timers.forEach(clearTimeout);
    timers = new Set();
  };
  onReset(reset);

  const nsp = io.of('/writing');
  nsp.use((socket, next) => {
    if (config.refuse) {
      const err = new Error('Unavailable');
      err.data = { code: 'Unavailable' };
      return next(err);
    }
    const token = socket.handshake.auth && socket.handshake.auth.token;
    const r = typeof token === 'string' && token ? accounts.check(`Bearer ${token}`) : { ok: false, code: 'Unauthorized' };
    if (!r.ok) {
      const err = new Error(r.code);
      err.data = { code: r.code };
      return next(err);
    }
    socket.data.userId = r.user.id;
    socket.data.token = token;
    return next();
  });
  nsp.on('connection', (socket) => socket.join(`user:${socket.data.userId}`));

  const complete = (entry) => {
    if (entry.record.status === 'completed') return;
    const c = correct(entry.content);
    Object.assign(entry.record, {
      status: 'completed',
      score: c.score,
      feedback: c.feedback,
      original_text: entry.content,
      corrected_text: c.correctedText,
      diff: c.diff,
      corrections: c.corrections,
      points_addressed: c.pointsAddressed,
      completedAt: new Date().toISOString(),
    });
    // The text counts for the dashboard once it is corrected (the time spent writing is not sent).
    practice.record(entry.userId, { skill: 'schreiben', teil: entry.record.teilNumber, score: c.score });
    if (config.push) nsp.to(`user:${entry.userId}`).emit('correction_ready', entry.record);
  };

  // The submission itself is stored by routes/submit.js; this listens for its answer.
  server.on('request', (req, res) => {
    if (req.method !== 'POST' || !req.url.startsWith('/api/writing/submit')) return;
    res.on('finish', () => {
      if (res.statusCode !== 201 || !req.user || !req.body) return;
      const body = req.body;
      const content = typeof body.content === 'string' ? body.content : '';
      const exerciseId = typeof body.exerciseId === 'string' ? body.exerciseId : '';
      const teil = /teil(\d+)$/.exec(exerciseId);
      const entry = {
        userId: req.user.id,
        content,
        record: {
          attemptId: body.attemptId,
          exerciseId,
          teilNumber: teil ? Number(teil[1]) : 1,
          status: 'pending',
          createdAt: new Date().toISOString(),
        },
      };
      sessions.push(entry);
      const t = setTimeout(() => {
        timers.delete(t);
        complete(entry);
      }, Math.max(0, Number(config.correctionDelayMs) || 0));
      timers.add(t);
    });
  });

  app.get('/api/writing/exercise', accounts.requireAuth(), (req, res) => {
    res.json(config.task || TASKS[Number(req.query.modelltest)] || DEFAULT_TASK);
  });

  app.get('/api/writing/sessions', accounts.requireAuth(), (req, res) => {
    const teil = req.query.teilNumber;
    const mine = sessions
      .filter((s) => s.userId === req.user.id)
      .filter((s) => teil === undefined || String(s.record.teilNumber) === String(teil))
      .map((s) => s.record)
      .sort((a, b) => String(b.createdAt).localeCompare(String(a.createdAt)));
    res.json(mine);
  });

  app.post('/__dev/writing/config', (req, res) => {
    const c = req.body || {};
    if (typeof c.correctionDelayMs === 'number') config.correctionDelayMs = c.correctionDelayMs;
    if (typeof c.push === 'boolean') config.push = c.push;
    if (typeof c.refuse === 'boolean') config.refuse = c.refuse;
    if (c.task && typeof c.task === 'object') config.task = c.task;
    res.json({ ok: true, config: { correctionDelayMs: config.correctionDelayMs, push: config.push, refuse: config.refuse } });
  });
  app.get('/__dev/writing/sockets', async (_req, res) => {
    const sockets = await nsp.fetchSockets();
    res.json({ connected: sockets.length, tokens: sockets.map((s) => s.data.token) });
  });
  app.get('/__dev/writing/sessions', (_req, res) => res.json(sessions.map((s) => s.record)));
  app.post('/__dev/writing/complete', (req, res) => {
    const id = req.body && req.body.attemptId;
    const entry = sessions.find((s) => s.record.attemptId === id);
    if (!entry) return res.status(404).json({ ok: false });
    complete(entry);
    return res.json({ ok: true, record: entry.record });
  });
};

module.exports.correct = correct;
