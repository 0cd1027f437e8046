'use strict';
// Practice submissions. Each carries an attempt id minted by the client; the first request
// of an id is stored, a repeat is answered 409 "ATTEMPT_ID_TAKEN", so a submission can be
// sent again safely after a lost answer (the app's offline queue relies on it).
//
// Control endpoints (loopback tests):
//   GET    /__dev/submissions          { stored: [{ seq, attemptId, endpoint, userId }], taken: n }
//                                      every store in order; an id stored twice would show twice
//   DELETE /__dev/submissions          forgets every stored attempt
//   POST   /__dev/submissions/chaos    random faults on the submit paths only:
//            { dropBeforeStore: p,     close the connection before the attempt is stored
//              dropAfterStore: p,      store the attempt, then close without an answer
//              serverError: p,         answer 503 without storing
//              seed: n }               probabilities 0..1; the same seed gives the same faults
//                                      an empty object switches them off

const SUBMIT_PATHS = [
  '/api/listening/submit',
  '/api/reading/submit',
  '/api/sprachbausteine/submit',
  '/api/writing/submit',
  '/api/speaking/evaluate',
];

// A small seeded generator, so that a failing run can be repeated.
function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

module.exports = function registerSubmit({ app, accounts, sendError, onReset }) {
  let byId = new Map();
  let stored = [];
  let taken = 0;
  let seq = 0;
  let chaos = null;

  const reset = () => {
    byId = new Map();
    stored = [];
    taken = 0;
    chaos = null;
  };
  onReset(reset);

  const roll = (p) => chaos && typeof p === 'number' && p > 0 && chaos.random() < p;

  const submit = (req, res) => {
    const body = req.body && typeof req.body === 'object' && !Array.isArray(req.body) ? req.body : null;
    const attemptId = body && typeof body.attemptId === 'string' ? body.attemptId : '';
    if (!attemptId) return sendError(res, 400, ['attemptId must be a non-empty string'], 'Bad Request');

    if (chaos && roll(chaos.dropBeforeStore)) return req.socket.destroy();
    if (chaos && roll(chaos.serverError)) return sendError(res, 503, 'Injected fault');

    if (byId.has(attemptId)) {
      taken += 1;
      return sendError(res, 409, 'ATTEMPT_ID_TAKEN', 'Conflict');
    }
    const entry = { seq: ++seq, attemptId, endpoint: req.path, userId: req.user ? req.user.id : null };
    byId.set(attemptId, entry);
    stored.push(entry);

    if (chaos && roll(chaos.dropAfterStore)) return req.socket.destroy();

    const score = Number.isFinite(body.localScore) ? Math.max(0, Math.min(100, Math.trunc(body.localScore))) : 0;
    return res.status(201).json({ attemptId, status: 'stored', score, submittedAt: new Date().toISOString() });
  };

  for (const p of SUBMIT_PATHS) app.post(p, accounts.requireAuth(), submit);

  app.get('/__dev/submissions', (_req, res) => res.json({ stored, taken }));
  app.delete('/__dev/submissions', (_req, res) => {
    reset();
    res.json({ ok: true });
  });
  app.post('/__dev/submissions/chaos', (req, res) => {
    const c = req.body || {};
    const active = ['dropBeforeStore', 'dropAfterStore', 'serverError'].some((k) => typeof c[k] === 'number' && c[k] > 0);
    chaos = active ? { ...c, random: mulberry32(Number.isInteger(c.seed) ? c.seed : 1) } : null;
    res.json({ ok: true, active });
  });
};
