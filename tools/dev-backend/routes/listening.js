'use strict';
// Listening practice: part lists of model tests 1 to 3, exercises with our own German
// questions, play grants of the recordings (fixtures/listening/*.ogg, made by
// tools/make-listening-audio; model test 3 plays model test 1's), the audio files themselves, scored submissions and the
// history of sessions.
//
// A grant costs one play of the learner's allowance for that recording (playsAllowed, 2 by
// default); with none left the play call answers 400 "NO_PLAYS_LEFT". Granted addresses are
// relative ("/media/listening/<file>?token=…") and expire after grantTtlMs.
//
// Control endpoints (loopback tests):
//   POST /__dev/listening/config   { playsAllowed, grantTtlMs, revision, expireNextPlays: n,
//                                    absoluteUrl: 'https://…' (grants name that address),
//                                    slowDownloadMs: n (each audio download waits first) }
//   GET  /__dev/listening/state    { downloads: { file: count }, plays: { "user:audio": used } }

const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const AUDIO_DIR = path.join(__dirname, '..', 'fixtures', 'listening');

// Three parts per model test; questions written for this project.
const PARTS = {
  1: [
    {
      id: '1', title: 'Teil 1', subtitle: 'Kurze Alltagsgespräche', durationMinutes: 12,
      prompt: 'Sie hören kurze Gespräche. Entscheiden Sie, ob die Aussagen richtig oder falsch sind.',
      questions: [
        { id: 'q1', prompt: 'Die Frau möchte am Samstag einkaufen gehen.' },
        { id: 'q2', prompt: 'Der Bus fährt heute später ab.' },
        { id: 'q3', prompt: 'Der Mann hat seinen Schlüssel verloren.' },
      ],
      key: { q1: '+', q2: '-', q3: '+' },
    },
    {
      id: '2', title: 'Teil 2', subtitle: 'Öffentliche Durchsagen', durationMinutes: 15,
      prompt: 'Sie hören Durchsagen. Wählen Sie die richtige Antwort.',
      questions: [
        { id: 'q1', prompt: 'Von welchem Gleis fährt der Zug nach Leipzig?', options: [
          { id: 'a', label: 'Gleis 2' }, { id: 'b', label: 'Gleis 5' }, { id: 'c', label: 'Gleis 9' }] },
        { id: 'q2', prompt: 'Wann öffnet das Schwimmbad wieder?', options: [
          { id: 'a', label: 'Am Montag' }, { id: 'b', label: 'Am Mittwoch' }, { id: 'c', label: 'Am Freitag' }] },
      ],
      key: { q1: 'b', q2: 'c' },
    },
    {
      id: '3', title: 'Teil 3', subtitle: 'Radio- und Interviewausschnitte', durationMinutes: 20,
      prompt: 'Sie hören ein Interview. Entscheiden Sie, ob die Aussagen richtig oder falsch sind.',
      questions: [
        { id: 'q1', prompt: 'Die Bibliothek hat jetzt auch sonntags geöffnet.' },
        { id: 'q2', prompt: 'Die Stadt plant mehr Radwege.' },
      ],
      key: { q1: 'richtig', q2: 'falsch' },
    },
  ],
  2: [
    {
      id: '1', title: 'Teil 1', subtitle: 'Nachrichten auf dem Anrufbeantworter', durationMinutes: 12,
      prompt: 'Sie hören Nachrichten. Entscheiden Sie, ob die Aussagen richtig oder falsch sind.',
      questions: [
        { id: 'q1', prompt: 'Der Arzttermin wird verschoben.' },
        { id: 'q2', prompt: 'Anna bringt einen Kuchen mit.' },
      ],
      key: { q1: '+', q2: '+' },
    },
    {
      id: '2', title: 'Teil 2', subtitle: 'Durchsagen im Kaufhaus', durationMinutes: 15,
      prompt: 'Sie hören Durchsagen. Wählen Sie die richtige Antwort.',
      questions: [
        { id: 'q1', prompt: 'In welchem Stock gibt es heute Angebote?', options: [
          { id: 'a', label: 'Im Erdgeschoss' }, { id: 'b', label: 'Im ersten Stock' }, { id: 'c', label: 'Im dritten Stock' }] },
      ],
      key: { q1: 'a' },
    },
    {
      id: '3', title: 'Teil 3', subtitle: 'Gespräch über den Beruf', durationMinutes: 20,
      prompt: 'Sie hören ein Gespräch. Entscheiden Sie, ob die Aussagen richtig oder falsch sind.',
      questions: [
        { id: 'q1', prompt: 'Herr Weber arbeitet seit zehn Jahren im Hotel.' },
        { id: 'q2', prompt: 'Er möchte bald eine Weiterbildung machen.' },
      ],
      key: { q1: '-', q2: '+' },
    },
  ],
  3: [
    {
      id: '1', title: 'Teil 1', subtitle: 'Gespräche im Büro', durationMinutes: 12,
      prompt: 'Sie hören kurze Gespräche am Arbeitsplatz. Entscheiden Sie, ob die Aussagen richtig oder falsch sind.',
      questions: [
        { id: 'q1', prompt: 'Die Besprechung beginnt heute erst um elf Uhr.' },
        { id: 'q2', prompt: 'Frau Lang hat den Drucker schon repariert.' },
        { id: 'q3', prompt: 'Die Kantine ist am Freitag geschlossen.' },
      ],
      key: { q1: '+', q2: '-', q3: '+' },
    },
    {
      id: '2', title: 'Teil 2', subtitle: 'Durchsagen am Flughafen', durationMinutes: 15,
      prompt: 'Sie hören Durchsagen. Wählen Sie die richtige Antwort.',
      questions: [
        { id: 'q1', prompt: 'Zu welchem Ausgang sollen die Fluggäste nach Wien gehen?', options: [
          { id: 'a', label: 'Ausgang A4' }, { id: 'b', label: 'Ausgang B12' }, { id: 'c', label: 'Ausgang C7' }] },
        { id: 'q2', prompt: 'Wie lange ist der Flug nach Hamburg verspätet?', options: [
          { id: 'a', label: 'Zwanzig Minuten' }, { id: 'b', label: 'Eine Stunde' }, { id: 'c', label: 'Zwei Stunden' }] },
      ],
      key: { q1: 'b', q2: 'a' },
    },
    {
      id: '3', title: 'Teil 3', subtitle: 'Ein Gespräch über Ehrenamt', durationMinutes: 20,
      prompt: 'Sie hören ein Gespräch. Entscheiden Sie, ob die Aussagen richtig oder falsch sind.',
      questions: [
        { id: 'q1', prompt: 'Frau Demir hilft jeden Samstag im Tierheim.' },
        { id: 'q2', prompt: 'Sie möchte bald aufhören.' },
      ],
      key: { q1: 'richtig', q2: 'falsch' },
    },
  ],
};

const DEFAULTS = { playsAllowed: 2, grantTtlMs: 10 * 60 * 1000, revision: 'r1', expireNextPlays: 0, absoluteUrl: null, slowDownloadMs: 0 };

// Unknown model tests answer with model test 1, as before there were more.
function modelltestOf(value) {
  return PARTS[Number(value)] ? Number(value) : 1;
}

function partOf(modelltest, teil) {
  return PARTS[modelltestOf(modelltest)].find((p) => p.id === String(teil)) || null;
}

// The recording of an audio id (model test 3 has none of its own).
function audioFileOf(audioId) {
  return `${audioId.replace(/^mt3-/, 'mt1-')}.ogg`;
}

function audioIdOf(modelltest, teil) {
  return `mt${modelltest}-teil${teil}`;
}

function normalise(a) {
  const t = String(a).trim().toLowerCase();
  if (['plus', '+', 'true', 'richtig', 'r'].includes(t)) return '+';
  if (['minus', '-', 'false', 'falsch', 'f'].includes(t)) return '-';
  return String(a).trim();
}

module.exports = function registerListening({ app, accounts, practice, sendError, onReset }) {
  let config = { ...DEFAULTS };
  let plays = new Map(); // "user:audio" -> used
  let tokens = new Map(); // token -> { file, expiresAt }
  let downloads = {};
  let sessions = []; // { userId, teil, attemptId, score, completedAt, durationSeconds }

  const reset = () => {
    config = { ...DEFAULTS };
    plays = new Map();
    tokens = new Map();
    downloads = {};
    sessions = [];
  };
  onReset(reset);

  app.get('/api/listening/teils', accounts.requireAuth(), (req, res) => {
    const mt = modelltestOf(req.query.modelltest);
    res.json(PARTS[mt].map((p) => ({
      id: p.id,
      title: mt === 1 ? p.title : `${p.title} · Modelltest ${mt}`,
      subtitle: p.subtitle,
      prompt: p.prompt,
      imagePath: `assets/images/modules/horen_mt${mt}_teil${p.id}.jpg`,
      progress: 0,
      part: Number(p.id),
      durationMinutes: p.durationMinutes,
      playsAllowed: config.playsAllowed,
    })));
  });

  app.get('/api/listening/exercise', accounts.requireAuth(), (req, res) => {
    const mt = modelltestOf(req.query.modelltest);
    const part = partOf(mt, req.query.teil);
    if (!part) return sendError(res, 404, 'Listening part not found');
    return res.json({
      contentRevision: config.revision,
      audioId: audioIdOf(mt, part.id),
      imagePath: '',
      durationMinutes: part.durationMinutes,
      playsAllowed: config.playsAllowed,
      questions: part.questions,
    });
  });

  app.post('/api/listening/audio/:audioId/play', accounts.requireAuth(), (req, res) => {
    const audioId = req.params.audioId;
    const m = /^mt([123])-teil([123])$/.exec(audioId);
    if (!m) return sendError(res, 404, 'Recording not found');
    if (config.expireNextPlays > 0) {
      config.expireNextPlays -= 1;
      return sendError(res, 400, 'AUDIO_TOKEN_EXPIRED');
    }
    const k = `${req.user ? req.user.id : ''}:${audioId}`;
    const used = plays.get(k) || 0;
    if (used >= config.playsAllowed) return sendError(res, 400, 'NO_PLAYS_LEFT');
    plays.set(k, used + 1);
    const file = audioFileOf(audioId);
    const token = crypto.randomBytes(12).toString('hex');
    const expiresAt = new Date(Date.now() + config.grantTtlMs);
    tokens.set(token, { file, expiresAt });
    const url = config.absoluteUrl || `/media/listening/${file}?token=${token}`;
    return res.json({ audioId, url, playsRemaining: config.playsAllowed - used - 1, expiresAt: expiresAt.toISOString() });
  });

  app.get('/media/listening/:file', (req, res) => {
    const grant = tokens.get(String(req.query.token || ''));
    if (!grant || grant.file !== req.params.file || grant.expiresAt.getTime() <= Date.now()) {
      return sendError(res, 403, 'AUDIO_TOKEN_EXPIRED');
    }
    const full = path.join(AUDIO_DIR, grant.file);
    if (!fs.existsSync(full)) return sendError(res, 404, 'Recording not found');
    downloads[grant.file] = (downloads[grant.file] || 0) + 1;
    const send = () => res.type('audio/ogg').sendFile(full);
    if (config.slowDownloadMs > 0) {
      // Headers and half the body, then the rest after the wait: a download that can be cut.
      const data = fs.readFileSync(full);
      res.status(200).set('Content-Type', 'audio/ogg').set('Content-Length', String(data.length));
      res.write(data.subarray(0, data.length >> 1));
      setTimeout(() => res.end(data.subarray(data.length >> 1)), config.slowDownloadMs);
      return undefined;
    }
    return send();
  });

  // Scores against the key, then lets the shared submit route store the attempt once
  // (its 409 "ATTEMPT_ID_TAKEN" rule included) and adds the key to its answer.
  app.post('/api/listening/submit', accounts.requireAuth(), (req, res, next) => {
    const body = req.body && typeof req.body === 'object' ? req.body : {};
    const part = partOf(body.modelltestNumber, body.type);
    const key = part ? part.key : {};
    const answers = body.answers && typeof body.answers === 'object' ? body.answers : {};
    const total = part ? part.questions.length : 0;
    let correct = 0;
    for (const q of part ? part.questions : []) {
      if (answers[q.id] !== undefined && normalise(answers[q.id]) === normalise(key[q.id])) correct += 1;
    }
    const score = total > 0 ? Math.round((100 * correct) / total) : 0;
    const json = res.json.bind(res);
    res.json = (answer) => {
      if (res.statusCode < 300 && answer && answer.status === 'stored') {
        sessions.push({
          userId: req.user ? req.user.id : null,
          teil: String(body.type),
          attemptId: answer.attemptId,
          score,
          completedAt: answer.submittedAt,
          durationSeconds: Number.isFinite(body.durationSeconds) ? body.durationSeconds : 0,
        });
        practice.record(req.user.id, { skill: 'hoeren', teil: body.type, score, durationSeconds: body.durationSeconds });
        return json({ ...answer, answerKey: key, score });
      }
      return json(answer);
    };
    next();
  });

  // The sessions of the part "teilNumber" names; a record does not name its part.
  app.get('/api/listening/sessions', accounts.requireAuth(), (req, res) => {
    const teil = String(req.query.teilNumber || '');
    const uid = req.user ? req.user.id : null;
    res.json(sessions.filter((s) => s.userId === uid && s.teil === teil).map((s) => ({
      attemptId: s.attemptId, score: s.score, completedAt: s.completedAt, durationSeconds: s.durationSeconds,
    })));
  });

  app.post('/__dev/listening/config', (req, res) => {
    const c = req.body || {};
    for (const k of Object.keys(DEFAULTS)) if (c[k] !== undefined) config[k] = c[k];
    res.json(config);
  });
  app.get('/__dev/listening/state', (_req, res) => {
    res.json({ downloads, plays: Object.fromEntries(plays), config });
  });
};
