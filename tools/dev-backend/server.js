#!/usr/bin/env node
'use strict';
/*
 * Sorvani dev back end: the app's REST API and sockets on loopback, with fixture data, for
 * `make run` and the integration tests. A development tool, not part of the app.
 *
 *   node server.js --port 0       a free port; prints "listening <port>" once it accepts
 *   node server.js --port 8787    what `make run` uses
 *   --data-dir <dir>              keeps accounts, sessions and tokens in <dir>/accounts.json
 *                                 across restarts (`make run` does; the tests run in memory)
 *
 * Demo learner (verified): e-mail "demo@sorvani.test", password "Demo1234!".
 *
 * Access tokens last 15 minutes and refresh tokens 30 days (see /__dev/config); a refresh
 * rotates both; a new sign-in revokes the account's other sessions.
 *
 * Control endpoints (JSON):
 *   POST   /__dev/reset               faults, request log, accounts and sessions back to the start
 *   GET    /__dev/requests[?path=p]   request log (all but control traffic); DELETE clears it
 *   POST   /__dev/faults              add fault rule(s), see lib/faults.js; GET lists, DELETE clears
 *   POST   /__dev/config              { accessTtlMs, refreshTtlMs, singleSession }
 *   POST   /__dev/tokens/expire       { email? } access tokens answer 401 "INVALID_ACCESS_TOKEN"
 *   POST   /__dev/sessions/revoke     { email? } sessions answer 401 "SESSION_REVOKED"
 *   POST   /__dev/users               create an account
 *   GET    /__dev/auth/tokens?email=  latest verification and reset tokens of an account
 *   GET    /__dev/counters            { refresh: number of refresh calls }
 *   GET    /__dev/whoami              a protected resource (bearer token required)   } logged and
 *   ALL    /__dev/echo                echoes the request                             } faultable
 *   GET    /health                    200, or 503 while POST /__dev/health { up: false } holds
 *
 * Route modules: every routes/*.js exports `function (ctx)` and registers its paths on
 * ctx.app (express) and its namespaces on ctx.io (socket.io). ctx also holds accounts
 * (sessions and tokens, with requireAuth()), practice (every scored attempt, which the
 * dashboard's progress is computed from: lib/practice.js), sendError, faults, log and
 * onReset(fn).
 */

const fs = require('fs');
const http = require('http');
const path = require('path');
const express = require('express');
const { Server } = require('socket.io');

const { Accounts } = require('./lib/accounts');
const { Faults } = require('./lib/faults');
const { PracticeLog } = require('./lib/practice');
const { RequestLog } = require('./lib/request-log');
const { sendError, errorBody } = require('./lib/errors');
const registerControl = require('./lib/control');

function parseArgs(argv) {
  const args = { port: 8787, host: '127.0.0.1' };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--port') args.port = Number(argv[++i]);
    else if (argv[i] === '--host') args.host = argv[++i];
    else if (argv[i] === '--data-dir') args.dataDir = argv[++i];
  }
  if (!Number.isInteger(args.port) || args.port < 0 || args.port > 65535) throw new Error('--port needs a number');
  return args;
}

function createServer(options = {}) {
  const app = express();
  app.disable('x-powered-by');
  app.set('etag', false);
  const server = http.createServer(app);
  const io = new Server(server, { cors: { origin: true } });

  const accounts = new Accounts();
  if (options.dataDir) accounts.attachFile(path.join(options.dataDir, 'accounts.json'));
  const faults = new Faults();
  const practice = new PracticeLog();
  const log = new RequestLog();
  const resetHooks = [];
  const resetAll = () => {
    faults.clear();
    log.clear();
    accounts.reset();
    practice.reset();
    resetHooks.forEach((fn) => fn());
  };

  // The reachability probe's address: a test takes the app offline and back with /__dev/health.
  let healthUp = true;
  resetHooks.push(() => {
    healthUp = true;
  });
  app.get('/health', (_req, res) => (healthUp ? res.json({ status: 'ok' }) : res.status(503).json({ status: 'down' })));
  app.use(express.json({ limit: '10mb' }));
  app.post('/__dev/health', (req, res) => {
    healthUp = !(req.body && req.body.up === false);
    res.json({ up: healthUp });
  });
  app.use(log.middleware());
  // Whatever a request changed is on disk once it is answered.
  app.use((req, res, next) => {
    if (req.method !== 'GET') res.on('finish', () => accounts.save());
    next();
  });
  app.use(faults.middleware());

  const ctx = {
    app, io, server, accounts, practice, faults, log, sendError, errorBody, onReset: (fn) => resetHooks.push(fn),
  };
  registerControl({ ...ctx, resetAll });

  const routesDir = path.join(__dirname, 'routes');
  for (const file of fs.readdirSync(routesDir).filter((f) => f.endsWith('.js')).sort()) {
    require(path.join(routesDir, file))(ctx);
  }

  app.use((req, res) => sendError(res, 404, `Cannot ${req.method} ${req.path}`));
  // Malformed JSON bodies and thrown errors answer in the API's error shape, never HTML.
  // eslint-disable-next-line no-unused-vars
  app.use((err, _req, res, _next) => {
    const status = err.status && err.status >= 400 && err.status < 600 ? err.status : 500;
    sendError(res, status, status === 500 ? 'Internal server error' : err.message);
  });

  return { app, server, io, ctx };
}

if (require.main === module) {
  const args = parseArgs(process.argv.slice(2));
  const { server, ctx } = createServer({ dataDir: args.dataDir });
  server.listen(args.port, args.host, () => {
    process.stdout.write(`listening ${server.address().port}\n`);
  });
  const stop = () => {
    ctx.accounts.save();
    server.close();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

module.exports = { createServer };
