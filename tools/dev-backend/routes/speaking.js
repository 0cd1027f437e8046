'use strict';
// Speaking: the exam parts, the learner's evaluated sessions, an evaluator of our own for a
// transcript, the AI partner's session grants and its topic catalogue.
//
// "/api/speaking/evaluate" is stored (and refused as a repeated attempt id) by
// routes/submit.js; this module adds the evaluation to its answer and keeps the session.
//
// Control endpoints (loopback tests):
//   POST /__dev/speaking/config   { teils, topics, busy, evaluation, liveTokenStatus }
//            busy: a message key answered with 429 by "/api/speaking/live-token"
//                  ("vessaBusyNow", "vessaBusyToday", "vessaRequiresAccount", or any text)
//            evaluation: an object answered by "/api/speaking/evaluate" in place of ours
//            liveTokenStatus: an error status for "/api/speaking/live-token"
//   GET  /__dev/speaking/live     { open: [session ids], ended: [session ids] }

const DEFAULT_TEILS = [
  {
    id: '1',
    part: 1,
    title: 'Gemeinsam etwas planen',
    subtitle: 'Planen Sie mit Ihrem Gesprächspartner eine Aktivität.',
    imagePath: 'https://cdn.example.invalid/sprechen/teil1.jpg',
    progress: 0,
    durationMinutes: 5,
    topicTitle: 'Aufgabe: Ein Abschiedsfest für eine Kollegin',
    topicDescription: 'Eine Kollegin verlässt nach zehn Jahren die Firma. Planen Sie gemeinsam ein kleines Fest.',
    topicPoints: ['Wann und wo?', 'Essen und Getränke', 'Geschenk', 'Wer lädt ein?'],
    prepDurationSeconds: 300,
  },
  {
    id: '2',
    part: 2,
    title: 'Ein Thema präsentieren',
    subtitle: 'Stellen Sie ein Thema vor und sprechen Sie über Ihre Erfahrungen.',
    imagePath: '',
    progress: 0,
    durationMinutes: 4,
    topicTitle: 'AUFGABE :  Homeoffice – Fluch oder Segen?',
    topicDescription: 'Präsentieren Sie das Thema in fünf Schritten.',
    topicPoints: ['Thema vorstellen', 'Eigene Erfahrung', 'Situation im Heimatland', 'Vor- und Nachteile', 'Abschluss'],
    prepDurationSeconds: 90,
  },
  {
    id: '3',
    part: 3,
    title: 'Über ein Thema sprechen',
    subtitle: 'Reagieren Sie auf Fragen zur Präsentation.',
    imagePath: null,
    progress: 0,
    durationMinutes: 3,
    topicTitle: null,
    prepDurationSeconds: 60,
  },
];

const TOPICS = [
  ['Handyverbot an Schulen', 'Handys stören den Unterricht und die Konzentration.', 'Handys sind ein wichtiges Lernwerkzeug.'],
  ['Vier-Tage-Woche', 'Mehr Freizeit macht Mitarbeitende zufriedener.', 'Die Arbeit lässt sich nicht in vier Tagen erledigen.'],
  ['Fleischlose Kantine', 'Weniger Fleisch schützt das Klima.', 'Jeder soll selbst entscheiden, was er isst.'],
  ['Autofreie Innenstadt', 'Ohne Autos wird die Stadt ruhiger und sauberer.', 'Geschäfte verlieren Kundschaft.'],
  ['Haustiere in der Mietwohnung', 'Tiere tun Menschen gut.', 'Tiere können Nachbarn stören.'],
  ['Online-Unterricht', 'Man kann von überall lernen.', 'Der persönliche Kontakt fehlt.'],
].map(([title, a, b], i) => ({
  id: `b1-t2-${String(i + 1).padStart(3, '0')}`,
  title,
  teil: 2,
  level: 'B1',
  positionA: a,
  positionB: b,
  followUpQuestions: ['Was denken Sie persönlich?', 'Wie ist das in Ihrem Heimatland?'],
}));

// Scores a transcript by a few rules of our own: length, sentences, connectors, variety.
function evaluate(transcript) {
  const text = String(transcript || '').trim();
  const words = text.split(/\s+/).filter(Boolean);
  const sentences = text.split(/[.!?]+/).map((s) => s.trim()).filter(Boolean);
  const lower = words.map((w) => w.toLowerCase().replace(/[^\p{L}]/gu, ''));
  const connectors = ['weil', 'deshalb', 'aber', 'denn', 'obwohl', 'trotzdem', 'außerdem', 'dass'];
  const used = connectors.filter((c) => lower.includes(c));
  const variety = words.length ? new Set(lower).size / words.length : 0;
  const clamp = (n) => Math.max(0, Math.min(100, Math.round(n)));
  const vocabulary = clamp(30 + variety * 60 + Math.min(words.length, 60) / 3);
  const coherence = clamp(35 + used.length * 12 + Math.min(sentences.length, 6) * 4);
  const corrections = [];
  words.forEach((w, i) => {
    const bare = w.replace(/[^\p{L}]/gu, '');
    if (i > 0 && /[.!?]$/.test(words[i - 1]) && /^\p{Ll}/u.test(bare)) {
      corrections.push({ original: bare, corrected: bare[0].toUpperCase() + bare.slice(1), explanation: 'Am Satzanfang schreibt man groß.', error_type: 'spelling' });
    }
    if (lower[i] === 'ich' && lower[i + 1] === 'habe' && lower[i + 2] === 'gegeht') {
      corrections.push({ original: 'habe gegeht', corrected: 'bin gegangen', explanation: 'Perfekt mit "sein"; Partizip "gegangen".', errorType: 'grammar' });
    }
  });
  const grammar = clamp(85 - corrections.length * 10 - (sentences.length === 0 ? 20 : 0));
  const overall = clamp((grammar + vocabulary + coherence) / 3);
  return {
    evaluationText: overall >= 60
      ? 'Sie sprechen verständlich und bleiben beim Thema.'
      : 'Sie haben begonnen, das Thema zu behandeln. Sprechen Sie ausführlicher.',
    scores: { grammar, vocabulary, coherence, overall },
    corrections,
    strengths: used.length ? `Gute Verknüpfung mit: ${used.join(', ')}.` : 'Klare, kurze Sätze.',
    areas_for_improvement: used.length < 2 ? 'Verbinden Sie Ihre Sätze mit weil, deshalb oder obwohl.' : 'Variieren Sie Ihren Wortschatz.',
  };
}

module.exports = function registerSpeaking({ app, accounts, practice, sendError, onReset }) {
  let config = {};
  let sessions = []; // { userId, record }
  let live = new Map(); // sessionId -> { userId, open }
  let seq = 0;
  const reset = () => {
    config = {};
    sessions = [];
    live = new Map();
  };
  onReset(reset);

  app.get('/api/speaking/teils', accounts.requireAuth(), (_req, res) => res.json(config.teils || DEFAULT_TEILS));

  app.get('/api/speaking/sessions', accounts.requireAuth(), (req, res) => {
    const teil = req.query.teilNumber;
    res.json(sessions
      .filter((s) => s.userId === req.user.id)
      .filter((s) => teil === undefined || String(s.record.teilNumber) === String(teil))
      .map((s) => s.record)
      .sort((a, b) => String(b.createdAt).localeCompare(String(a.createdAt))));
  });

  // Runs before routes/submit.js: the stored answer gets the evaluation added.
  app.post('/api/speaking/evaluate', accounts.requireAuth(), (req, res, next) => {
    const body = req.body && typeof req.body === 'object' ? req.body : {};
    const json = res.json.bind(res);
    res.json = (answer) => {
      if (res.statusCode !== 201) return json(answer);
      const result = config.evaluation || evaluate(body.transcript);
      const scores = result.scores || {};
      sessions.push({
        userId: req.user.id,
        record: {
          id: answer.attemptId,
          attemptId: answer.attemptId,
          teilNumber: Number.isInteger(body.teilNumber) ? body.teilNumber : 1,
          score: typeof scores.overall === 'number' ? Math.max(0, Math.min(100, Math.trunc(scores.overall))) : 0,
          feedback: result.evaluationText || '',
          durationSeconds: Number.isInteger(body.durationSeconds) ? body.durationSeconds : 0,
          createdAt: new Date().toISOString(),
          date: new Date().toISOString(),
        },
      });
      const { record } = sessions[sessions.length - 1];
      practice.record(req.user.id, {
        skill: 'sprechen', moduleId: 'sprechen_teile', teil: record.teilNumber, score: record.score,
        durationSeconds: record.durationSeconds,
      });
      return json({ attemptId: answer.attemptId, ...result });
    };
    next();
  });

  app.post('/api/speaking/live-token', accounts.requireAuth(), (req, res) => {
    if (config.busy) {
      return res.status(429).json({ statusCode: 429, message: 'Too many live sessions', messageKey: config.busy });
    }
    if (config.liveTokenStatus) return sendError(res, config.liveTokenStatus, 'Live session refused');
    const body = req.body || {};
    const hasTopic = typeof body.topicId === 'string' && body.topicId.trim() !== '';
    const hasTeil = Number.isInteger(body.teilNumber);
    if (hasTopic === hasTeil) return sendError(res, 400, ['exactly one of topicId and teilNumber']);
    const topic = hasTopic ? (config.topics || TOPICS).find((t) => t.id === body.topicId) : null;
    if (hasTopic && !topic) return sendError(res, 404, 'Unknown topic');
    const sessionId = `live-${++seq}`;
    live.set(sessionId, { userId: req.user.id, open: true });
    return res.json({
      sessionId,
      token: `ephemeral-${Math.random().toString(36).slice(2)}`,
      model: 'vessa-dialogue-b1',
      expiresInSeconds: 600,
      teilNumber: hasTeil ? body.teilNumber : 2,
      topic: topic ? { title: topic.title, description: topic.positionA, points: topic.followUpQuestions } : null,
    });
  });

  app.post('/api/speaking/live-session/end', accounts.requireAuth(), (req, res) => {
    const id = req.body && req.body.sessionId;
    const s = live.get(id);
    if (s && s.userId === req.user.id) s.open = false;
    res.json({ ok: true });
  });

  app.get('/api/speaking/vessa-topics', accounts.requireAuth(), (_req, res) => res.json(config.topics || TOPICS));

  app.post('/__dev/speaking/config', (req, res) => {
    const c = req.body || {};
    config = { ...config, ...c };
    for (const k of Object.keys(c)) if (c[k] === null) delete config[k];
    res.json({ ok: true });
  });
  app.get('/__dev/speaking/live', (_req, res) => {
    const open = [];
    const ended = [];
    for (const [id, s] of live) (s.open ? open : ended).push(id);
    res.json({ open, ended });
  });
};
