'use strict';
// Accounts, sessions and tokens, in memory and, with a state file (--data-dir), also on disk
// so that a restart keeps accounts and sessions as a real server does. Access tokens expire after accessTtlMs;
// a refresh rotates both tokens of a session; a new sign-in revokes the account's other
// sessions (their tokens then answer 401 "SESSION_REVOKED"), as does /__dev/sessions/revoke.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { sendError } = require('./errors');

const DEMO = {
  email: 'demo@sorvani.test',
  password: 'Demo1234!',
  firstName: 'Dana',
  lastName: 'Demo',
};

const STORED_MAPS = ['users', 'sessions', 'accessTokens', 'refreshTokens', 'verificationTokens', 'resetTokens'];

function token(prefix) {
  return `${prefix}_${crypto.randomBytes(24).toString('base64url')}`;
}

class Accounts {
  constructor() {
    this.config = { accessTtlMs: 15 * 60 * 1000, refreshTtlMs: 30 * 24 * 3600 * 1000, singleSession: true };
    this.reset();
  }

  // Keeps the state in `file`: loads it now if it exists, and save() writes it back.
  attachFile(file) {
    this.file = file;
    let saved = null;
    try {
      saved = JSON.parse(fs.readFileSync(file, 'utf8'));
    } catch (e) {
      if (e.code !== 'ENOENT') process.stderr.write(`dev back end: ignoring unreadable ${file}: ${e.message}\n`);
    }
    if (!saved || saved.version !== 1) return;
    for (const key of STORED_MAPS) this[key] = new Map(saved[key] || []);
    this.counters = saved.counters || { refresh: 0 };
    this.nextId = saved.nextId || this.users.size + 1;
  }

  // Written to a temporary file and renamed over the old one, so a kill never leaves half a file.
  save() {
    if (!this.file) return;
    const state = { version: 1, nextId: this.nextId, counters: this.counters };
    for (const key of STORED_MAPS) state[key] = [...this[key]];
    fs.mkdirSync(path.dirname(this.file), { recursive: true });
    const tmp = `${this.file}.tmp`;
    fs.writeFileSync(tmp, JSON.stringify(state), { mode: 0o600 });
    fs.renameSync(tmp, this.file);
  }

  reset() {
    this.users = new Map(); // id -> user
    this.sessions = new Map(); // id -> session
    this.accessTokens = new Map(); // token -> { sessionId, expiresAt }
    this.refreshTokens = new Map(); // token -> sessionId (current token of a session only)
    this.verificationTokens = new Map(); // token -> { userId, expiresAt }
    this.resetTokens = new Map(); // token -> { userId, expiresAt }
    this.counters = { refresh: 0 };
    this.nextId = 1;
    this.createUser({ ...DEMO, emailVerified: true });
    this.save();
  }

  createUser({ email, password, firstName = '', lastName = '', level = 'B1', emailVerified = false, role = 'student' }) {
    const id = `u${this.nextId++}`;
    const user = { id, email: String(email).toLowerCase(), password, firstName, lastName, role, course: level, level, emailVerified };
    this.users.set(id, user);
    return user;
  }

  userByEmail(email) {
    const e = String(email || '').trim().toLowerCase();
    for (const u of this.users.values()) if (u.email === e) return u;
    return null;
  }

  publicUser(u) {
    return {
      id: u.id,
      email: u.email,
      firstName: u.firstName,
      lastName: u.lastName,
      role: u.role,
      course: u.course,
      level: u.level,
      emailVerified: u.emailVerified,
    };
  }

  // Starts a session for the user and returns { accessToken, refreshToken }.
  startSession(user, deviceId) {
    if (this.config.singleSession) {
      for (const s of this.sessions.values()) if (s.userId === user.id && s.state === 'active') s.state = 'revoked';
    }
    const session = { id: token('s'), userId: user.id, deviceId: deviceId || null, state: 'active', refreshToken: null, refreshExpiresAt: 0 };
    this.sessions.set(session.id, session);
    return this.issue(session);
  }

  issue(session) {
    if (session.refreshToken) this.refreshTokens.delete(session.refreshToken);
    const accessToken = token('at');
    const refreshToken = token('rt');
    const now = Date.now();
    this.accessTokens.set(accessToken, { sessionId: session.id, expiresAt: now + this.config.accessTtlMs });
    this.refreshTokens.set(refreshToken, session.id);
    session.refreshToken = refreshToken;
    session.refreshExpiresAt = now + this.config.refreshTtlMs;
    return { accessToken, refreshToken };
  }

  authPayload(user, tokens) {
    return { ...tokens, student: this.publicUser(user) };
  }

  // -> { ok: true, tokens } or { ok: false, code }
  refresh(refreshToken) {
    this.counters.refresh += 1;
    const sessionId = typeof refreshToken === 'string' ? this.refreshTokens.get(refreshToken) : undefined;
    const session = sessionId && this.sessions.get(sessionId);
    if (!session) return { ok: false, code: 'INVALID_REFRESH_TOKEN' };
    if (session.state === 'revoked') return { ok: false, code: 'SESSION_REVOKED' };
    if (session.state !== 'active') return { ok: false, code: 'INVALID_SESSION' };
    if (session.refreshExpiresAt <= Date.now()) return { ok: false, code: 'INVALID_REFRESH_TOKEN' };
    return { ok: true, tokens: this.issue(session) };
  }

  logout(refreshToken) {
    const sessionId = typeof refreshToken === 'string' ? this.refreshTokens.get(refreshToken) : undefined;
    const session = sessionId && this.sessions.get(sessionId);
    if (session && session.state === 'active') session.state = 'ended';
  }

  // Checks a bearer token -> { ok: true, user, session } or { ok: false, code }
  check(authorization) {
    const m = /^Bearer (.+)$/.exec(authorization || '');
    if (!m) return { ok: false, code: 'Unauthorized' };
    const entry = this.accessTokens.get(m[1]);
    if (!entry) return { ok: false, code: 'INVALID_ACCESS_TOKEN' };
    const session = this.sessions.get(entry.sessionId);
    if (!session) return { ok: false, code: 'INVALID_ACCESS_TOKEN' };
    if (session.state === 'revoked') return { ok: false, code: 'SESSION_REVOKED' };
    if (session.state !== 'active') return { ok: false, code: 'INVALID_SESSION' };
    if (entry.expiresAt <= Date.now()) return { ok: false, code: 'INVALID_ACCESS_TOKEN' };
    return { ok: true, user: this.users.get(session.userId), session, accessToken: m[1] };
  }

  // Express middleware: sets req.user and req.session, or answers 401 with the reason.
  requireAuth() {
    return (req, res, next) => {
      const r = this.check(req.get('Authorization'));
      if (!r.ok) return sendError(res, 401, r.code, 'Unauthorized');
      req.user = r.user;
      req.authSession = r.session;
      req.accessToken = r.accessToken;
      return next();
    };
  }

  expireAccessTokens(userId) {
    for (const entry of this.accessTokens.values()) {
      const s = this.sessions.get(entry.sessionId);
      if (!userId || (s && s.userId === userId)) entry.expiresAt = 0;
    }
  }

  revokeSessions(userId) {
    for (const s of this.sessions.values()) if ((!userId || s.userId === userId) && s.state === 'active') s.state = 'revoked';
  }

  newVerificationToken(user) {
    const t = token('verify');
    this.verificationTokens.set(t, { userId: user.id, expiresAt: Date.now() + 24 * 3600 * 1000 });
    return t;
  }

  newResetToken(user) {
    const t = token('reset');
    this.resetTokens.set(t, { userId: user.id, expiresAt: Date.now() + 3600 * 1000, at: Date.now() });
    return t;
  }

  latestToken(map, userId) {
    let found = null;
    for (const [t, v] of map) if (v.userId === userId) found = t;
    return found;
  }
}

// The password rules of the back end, as business codes.
function passwordProblems(password) {
  const p = typeof password === 'string' ? password : '';
  const out = [];
  if (p.length < 8) out.push('PASSWORD_TOO_SHORT');
  if (Buffer.byteLength(p, 'utf8') > 72) out.push('PASSWORD_TOO_LONG');
  if (!/[A-Z]/.test(p)) out.push('PASSWORD_NEEDS_UPPERCASE');
  if (!/[0-9]/.test(p)) out.push('PASSWORD_NEEDS_DIGIT');
  if (!/[^A-Za-z0-9]/.test(p)) out.push('PASSWORD_NEEDS_SPECIAL');
  return out;
}

module.exports = { Accounts, DEMO, passwordProblems };
