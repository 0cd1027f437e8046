'use strict';
// Account helpers for local runs and tests. The back end would mail a verification link after
// a registration and a reset code after a forgotten password; here both are printed, so a
// learner can finish either on one machine (tests read them from /__dev/auth/tokens).
// Pending codes can be expired for the expired-link views. The account routes themselves
// live in routes/auth.js.

module.exports = function registerAccount({ app, accounts }) {
  const isLoopback = (req) => {
    const a = req.socket.remoteAddress || '';
    return a === '127.0.0.1' || a === '::1' || a === '::ffff:127.0.0.1';
  };

  // Makes the pending codes of an account expired (tests of the expired-link views).
  app.post('/__dev/accounts/expire-codes', (req, res) => {
    if (!isLoopback(req)) return res.status(403).json({ statusCode: 403, message: 'loopback only' });
    const user = accounts.userByEmail((req.body || {}).email);
    if (!user) return res.status(404).json({ statusCode: 404, message: 'no such account' });
    for (const map of [accounts.verificationTokens, accounts.resetTokens]) {
      for (const v of map.values()) if (v.userId === user.id) v.expiresAt = 0;
    }
    return res.json({ ok: true });
  });

  // Prints the "mails" of a registration (the verification route with its code) and of a
  // forgotten password (the reset code). Registered before the account routes.
  const printMail = (path, map, line) => {
    app.use(path, (req, res, next) => {
      res.on('finish', () => {
        if (res.statusCode >= 300 || process.env.SORVANI_DEV_QUIET) return;
        const user = accounts.userByEmail((req.body || {}).email);
        const token = user && accounts.latestToken(map, user.id);
        if (token) console.error(line(user.email, token));
      });
      next();
    });
  };
  printMail('/api/auth/register', accounts.verificationTokens, (e, t) => `verification link for ${e}: /verify-email?token=${t}`);
  printMail('/api/auth/forgot-password', accounts.resetTokens, (e, t) => `password reset code for ${e}: ${t}`);
};
