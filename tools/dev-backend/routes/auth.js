'use strict';
// Accounts: sign-in, registration, e-mail verification, password reset, password change,
// profile, sign-out and the token refresh.

const { passwordProblems } = require('../lib/accounts');
const { sendKeyedError } = require('../lib/errors');

module.exports = function registerAuth({ app, accounts, sendError }) {
  const requireAuth = accounts.requireAuth();

  const validationError = (res, codes) => sendError(res, 400, codes, 'VALIDATION_ERROR');
  const isText = (v) => typeof v === 'string';

  app.post('/api/auth/login', (req, res) => {
    const { email, password, deviceId } = req.body || {};
    const user = accounts.userByEmail(email);
    if (!user || !isText(password) || user.password !== password) return sendError(res, 401, 'INVALID_CREDENTIALS');
    if (!user.emailVerified) {
      accounts.newVerificationToken(user);
      return sendError(res, 403, 'EMAIL_NOT_VERIFIED');
    }
    return res.json(accounts.authPayload(user, accounts.startSession(user, deviceId)));
  });

  app.post('/api/auth/register', (req, res) => {
    const { firstName, lastName, email, password, level } = req.body || {};
    const problems = [];
    if (!isText(firstName) || !firstName.trim()) problems.push('FIRST_NAME_REQUIRED');
    if (!isText(lastName) || !lastName.trim()) problems.push('LAST_NAME_REQUIRED');
    if (!isText(email) || !/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(email.trim())) problems.push('EMAIL_INVALID');
    problems.push(...passwordProblems(password));
    if (problems.length) return validationError(res, problems);
    // A 409 reaches the app as a bare network failure; the refusal must carry its key.
    if (accounts.userByEmail(email)) {
      return sendKeyedError(res, 400, 'authEmailAlreadyVerified', 'An account with this e-mail address already exists.', 'EMAIL_ALREADY_EXISTS');
    }
    const user = accounts.createUser({ email: email.trim(), password, firstName: firstName.trim(), lastName: lastName.trim(), level: isText(level) ? level : 'B1' });
    accounts.newVerificationToken(user);
    return res.status(201).json({ message: 'Registered. Check your e-mail to verify your account.' });
  });

  app.post('/api/auth/verify-email', (req, res) => {
    const { token, deviceId } = req.body || {};
    const entry = isText(token) && accounts.verificationTokens.get(token);
    if (!entry) return sendError(res, 400, 'VERIFICATION_TOKEN_INVALID');
    if (entry.expiresAt <= Date.now()) return sendError(res, 400, 'VERIFICATION_TOKEN_EXPIRED');
    const user = accounts.users.get(entry.userId);
    accounts.verificationTokens.delete(token);
    user.emailVerified = true;
    return res.json(accounts.authPayload(user, accounts.startSession(user, deviceId)));
  });

  app.post('/api/auth/forgot-password', (req, res) => {
    const { email } = req.body || {};
    const user = accounts.userByEmail(email);
    if (!user) {
      return sendKeyedError(res, 404, 'authIdentifierNotFound', 'Identifier not found.');
    }
    const pending = accounts.latestToken(accounts.resetTokens, user.id);
    if (pending && Date.now() - accounts.resetTokens.get(pending).at < 60 * 1000) {
      return sendKeyedError(res, 400, 'authResetAlreadyRequested', 'Password reset is already in process.');
    }
    accounts.newResetToken(user);
    return res.json({ message: 'If the account exists, a reset link was sent.' });
  });

  app.post('/api/auth/reset-password', (req, res) => {
    const { token, newPassword, deviceId } = req.body || {};
    if (!isText(token) || !token) return sendError(res, 400, 'RESET_TOKEN_INVALID');
    const entry = accounts.resetTokens.get(token);
    if (!entry) return sendError(res, 400, 'RESET_TOKEN_INVALID');
    if (entry.expiresAt <= Date.now()) return sendError(res, 400, 'RESET_TOKEN_EXPIRED');
    const problems = passwordProblems(newPassword);
    if (problems.length) return validationError(res, problems);
    const user = accounts.users.get(entry.userId);
    if (user.password === newPassword) return sendError(res, 400, 'SAME_PASSWORD');
    user.password = newPassword;
    accounts.resetTokens.delete(token);
    accounts.revokeSessions(user.id);
    return res.json(accounts.authPayload(user, accounts.startSession(user, deviceId)));
  });

  app.post('/api/auth/change-password', requireAuth, (req, res) => {
    const { currentPassword, newPassword } = req.body || {};
    if (req.user.password !== currentPassword) return sendError(res, 401, 'INVALID_CURRENT_PASSWORD');
    if (currentPassword === newPassword) return sendError(res, 400, 'SAME_PASSWORD');
    const problems = passwordProblems(newPassword);
    if (problems.length) return validationError(res, problems);
    req.user.password = newPassword;
    return res.json(accounts.authPayload(req.user, accounts.startSession(req.user, req.authSession.deviceId)));
  });

  app.patch('/api/auth/profile', requireAuth, (req, res) => {
    const body = req.body || {};
    if (body.email !== undefined) return sendError(res, 400, 'EMAIL_NOT_MODIFIABLE');
    const first = isText(body.firstName) ? body.firstName.trim() : '';
    const last = isText(body.lastName) ? body.lastName.trim() : '';
    if (!first && !last) return sendError(res, 400, 'NO_PROFILE_FIELDS');
    if (first) req.user.firstName = first;
    if (last) req.user.lastName = last;
    return res.json(accounts.authPayload(req.user, { accessToken: req.accessToken, refreshToken: req.authSession.refreshToken }));
  });

  app.post('/api/auth/logout', (req, res) => {
    accounts.logout((req.body || {}).refreshToken);
    return res.json({ message: 'Signed out.' });
  });

  app.post('/api/auth/refresh', (req, res) => {
    const r = accounts.refresh((req.body || {}).refreshToken);
    if (!r.ok) return sendError(res, 401, r.code, 'Unauthorized');
    return res.json(r.tokens);
  });
};
