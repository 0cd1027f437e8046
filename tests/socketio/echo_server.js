#!/usr/bin/env node
'use strict';
// The dev back end (tools/dev-backend) with one more namespace, "/echo", for the socket
// client tests. `--port N` listens on N (so a test can restart it on the same port).
//
// "/echo": a CONNECT whose auth token is "refuse" gets CONNECT_ERROR "refused"; a connected
// socket first gets "welcome" { auth, transport }, "upgraded" with the new transport's name
// when the connection upgrades; "echo" (...args, ack) answers the args through the ack,
// "bounce" (...args) emits "bounce" back with the same args, "bye" makes the server leave.

const path = require('path');
const { createServer } = require(process.env.SORVANI_DEV_BACKEND ||
  path.join(__dirname, '..', '..', 'tools', 'dev-backend', 'server.js'));

let port = 0;
for (let i = 2; i < process.argv.length; i += 1) if (process.argv[i] === '--port') port = Number(process.argv[++i]);

const { server, io } = createServer();
const echo = io.of('/echo');
echo.use((socket, next) => {
  const auth = socket.handshake.auth || {};
  if (auth.token === 'refuse') {
    const err = new Error('refused');
    err.data = { reason: 'bad token' };
    return next(err);
  }
  return next();
});
echo.on('connection', (socket) => {
  socket.emit('welcome', { auth: socket.handshake.auth, transport: socket.conn.transport.name });
  socket.conn.once('upgrade', (t) => socket.emit('upgraded', t.name));
  socket.on('echo', (...args) => {
    const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
    if (ack) ack(...args);
  });
  socket.on('bounce', (...args) => socket.emit('bounce', ...args));
  socket.on('bye', () => socket.disconnect(true));
});

server.listen(port, '127.0.0.1', () => process.stdout.write(`listening ${server.address().port}\n`));
const stop = () => {
  io.close();
  server.close();
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
