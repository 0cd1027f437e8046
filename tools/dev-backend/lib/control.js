'use strict';
// Control endpoints for tests and developers, all under /__dev/.

module.exports = function registerControl({ app, accounts, faults, log, resetAll }) {
  const userFor = (email) => (email ? accounts.userByEmail(email) : null);

  app.post('/__dev/reset', (_req, res) => {
    resetAll();
    res.json({ ok: true });
  });

  app.get('/__dev/requests', (req, res) => res.json(log.list(req.query.path)));
  app.delete('/__dev/requests', (_req, res) => {
    log.clear();
    res.json({ ok: true });
  });

  app.get('/__dev/faults', (_req, res) => res.json(faults.rules));
  app.post('/__dev/faults', (req, res) => {
    const rules = Array.isArray(req.body) ? req.body : [req.body];
    try {
      rules.forEach((r) => faults.add(r));
    } catch (e) {
      return res.status(400).json({ statusCode: 400, message: e.message });
    }
    return res.json({ ok: true, count: faults.rules.length });
  });
  app.delete('/__dev/faults', (_req, res) => {
    faults.clear();
    res.json({ ok: true });
  });

  // { accessTtlMs, refreshTtlMs, singleSession }
  app.post('/__dev/config', (req, res) => {
    const body = req.body || {};
    for (const k of ['accessTtlMs', 'refreshTtlMs']) if (typeof body[k] === 'number') accounts.config[k] = body[k];
    if (typeof body.singleSession === 'boolean') accounts.config.singleSession = body.singleSession;
    res.json(accounts.config);
  });

  // Expires access tokens (of one account when `email` is given): they answer "INVALID_ACCESS_TOKEN".
  app.post('/__dev/tokens/expire', (req, res) => {
    const user = userFor((req.body || {}).email);
    accounts.expireAccessTokens(user && user.id);
    res.json({ ok: true });
  });

  // Revokes sessions: their tokens answer "SESSION_REVOKED", also on refresh.
  app.post('/__dev/sessions/revoke', (req, res) => {
    const user = userFor((req.body || {}).email);
    accounts.revokeSessions(user && user.id);
    res.json({ ok: true });
  });

  // Creates an account: { email, password, firstName, lastName, level, emailVerified }.
  app.post('/__dev/users', (req, res) => {
    const b = req.body || {};
    if (typeof b.email !== 'string' || typeof b.password !== 'string') return res.status(400).json({ statusCode: 400, message: 'email and password' });
    if (accounts.userByEmail(b.email)) return res.status(409).json({ statusCode: 409, message: 'EMAIL_ALREADY_EXISTS' });
    return res.json(accounts.publicUser(accounts.createUser(b)));
  });

  // The latest verification and reset tokens of an account (what the e-mails would carry).
  app.get('/__dev/auth/tokens', (req, res) => {
    const user = userFor(req.query.email);
    if (!user) return res.status(404).json({ statusCode: 404, message: 'no such account' });
    return res.json({
      verificationToken: accounts.latestToken(accounts.verificationTokens, user.id),
      resetToken: accounts.latestToken(accounts.resetTokens, user.id),
    });
  });

  app.get('/__dev/counters', (_req, res) => res.json(accounts.counters));

  // A protected resource: who the bearer token belongs to.
  app.get('/__dev/whoami', accounts.requireAuth(), (req, res) => res.json({ id: req.user.id, email: req.user.email }));

  // Echoes what arrived (method, path, query, headers, body).
  app.all('/__dev/echo', (req, res) => res.json({ method: req.method, path: req.path, query: req.query, headers: req.headers, body: req.body || null }));
};
