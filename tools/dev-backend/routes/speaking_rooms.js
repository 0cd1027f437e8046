'use strict';
// Peer speaking rooms: room REST under "/api/speaking/rooms" and the "/speaking-room"
// namespace, which relays offer, answer and ICE candidates between the two members of a
// room, tells each about the other's presence, pairs searching learners in a lobby (the
// first of a pair hosts and gets the host token) and deals topics on shuffle. Sockets
// authenticate with the handshake's auth { token: access token }.
//
// A room lives 30 minutes (config roomTtlMs); at its end both members get "room-ended".
//
// Control endpoints (loopback tests):
//   POST /__dev/speaking-rooms/config   { roomTtlMs, iceServers }
//   GET  /__dev/speaking-rooms          every room: { roomId, code, hasHost, hasGuest, expiresAt }
//   POST /__dev/speaking-rooms/expire   { roomId, inMs } moves a room's end
//   POST /__dev/speaking-rooms/emit     { roomId?, event, payload } sends an event to the
//                                       room's members (or every socket without roomId)
//   GET  /__dev/speaking-rooms/events   events received on the namespace, oldest first
//                                       { event, payload, userId, at (ms since the epoch) };
//                                       DELETE clears

const crypto = require('crypto');

const TOPICS = [
  {
    id: 'freizeit', title: 'Freizeit und Hobbys', description: 'Sprechen Sie über Ihre Freizeit.',
    talkingPoints: ['Was machen Sie am Wochenende?', 'Welches Hobby möchten Sie lernen?'], teil: 1, level: 'B1',
  },
  {
    id: 'reisen', title: 'Reisen', description: 'Erzählen Sie von einer Reise.',
    talkingPoints: ['Wohin sind Sie zuletzt gefahren?', 'Reisen Sie lieber allein oder in der Gruppe?'], teil: 1, level: 'B1',
  },
  {
    id: 'wohnen', title: 'Wohnen in der Stadt oder auf dem Land', description: 'Vergleichen Sie beide Wohnorte.',
    talkingPoints: ['Vorteile der Stadt', 'Vorteile des Landes', 'Wo möchten Sie später wohnen?'], teil: 2, level: 'B1',
  },
  {
    id: 'arbeit', title: 'Arbeit und Beruf', description: 'Sprechen Sie über Ihren Traumberuf.',
    talkingPoints: ['Was ist Ihnen bei der Arbeit wichtig?', 'Homeoffice: ja oder nein?'], teil: 2, level: 'B1',
  },
];

const CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

module.exports = function speakingRooms({ app, io, accounts, sendError, onReset }) {
  const defaults = { roomTtlMs: 30 * 60 * 1000, iceServers: [{ urls: 'stun:127.0.0.1:3478' }] };
  let config = { ...defaults };
  let rooms = new Map(); // roomId -> room
  let lobby = []; // [{ socket, displayName }]
  let events = [];

  const newCode = () => {
    for (;;) {
      let code = '';
      for (let i = 0; i < 6; i += 1) code += CODE_ALPHABET[crypto.randomInt(CODE_ALPHABET.length)];
      if (![...rooms.values()].some((r) => r.code === code)) return code;
    }
  };

  const endRoom = (room, reason) => {
    clearTimeout(room.timer);
    rooms.delete(room.roomId);
    for (const s of [room.host, room.guest]) if (s) s.emit('room-ended', { reason });
  };

  const armExpiry = (room) => {
    clearTimeout(room.timer);
    room.timer = setTimeout(() => endRoom(room, 'expired'), Math.max(0, room.expiresAt - Date.now()));
    if (room.timer.unref) room.timer.unref();
  };

  const createRoom = (ownerId) => {
    const room = {
      roomId: crypto.randomUUID(),
      code: newCode(),
      hostToken: crypto.randomBytes(24).toString('hex'),
      ownerId,
      expiresAt: Date.now() + config.roomTtlMs,
      host: null,
      guest: null,
      guestUserId: null,
      hostName: '',
      guestName: '',
      topic: 0,
    };
    rooms.set(room.roomId, room);
    armExpiry(room);
    return room;
  };

  const statusOf = (room) => ({
    roomId: room.roomId,
    status: room.host && room.guest ? 'active' : 'waiting',
    hasHost: Boolean(room.host) || room.hostAway === true,
    hasGuest: Boolean(room.guest),
    expiresAt: new Date(room.expiresAt).toISOString(),
  });

  onReset(() => {
    for (const room of rooms.values()) clearTimeout(room.timer);
    rooms = new Map();
    lobby = [];
    events = [];
    config = { ...defaults };
  });

  // ---- REST ----
  app.post('/api/speaking/rooms', accounts.requireAuth(), (req, res) => {
    if (req.query.level !== 'B1') return sendError(res, 400, 'level must be B1');
    const room = createRoom(req.user.id);
    return res.status(201).json({
      roomId: room.roomId,
      hostToken: room.hostToken,
      expiresAt: new Date(room.expiresAt).toISOString(),
      shortCode: room.code,
    });
  });
  app.get('/api/speaking/rooms/ice-servers', accounts.requireAuth(), (_req, res) => {
    res.json({ iceServers: config.iceServers, ttlSeconds: 3600 });
  });
  app.get('/api/speaking/rooms/code/:code', accounts.requireAuth(), (req, res) => {
    const code = String(req.params.code).trim().toUpperCase();
    const room = [...rooms.values()].find((r) => r.code === code);
    if (!room) return sendError(res, 404, 'Room not found');
    return res.json(statusOf(room));
  });
  app.get('/api/speaking/rooms/:roomId', accounts.requireAuth(), (req, res) => {
    const room = rooms.get(String(req.params.roomId).toLowerCase());
    if (!room) return sendError(res, 404, 'Room not found');
    return res.json(statusOf(room));
  });

  // ---- control ----
  app.post('/__dev/speaking-rooms/config', (req, res) => {
    config = { ...config, ...(req.body || {}) };
    res.json(config);
  });
  app.get('/__dev/speaking-rooms', (_req, res) => {
    res.json([...rooms.values()].map((r) => ({ ...statusOf(r), code: r.code })));
  });
  app.post('/__dev/speaking-rooms/expire', (req, res) => {
    const room = rooms.get(req.body && req.body.roomId);
    if (!room) return sendError(res, 404, 'Room not found');
    room.expiresAt = Date.now() + Number(req.body.inMs || 0);
    armExpiry(room);
    return res.json(statusOf(room));
  });
  app.post('/__dev/speaking-rooms/emit', (req, res) => {
    const { roomId, event, payload } = req.body || {};
    if (roomId) {
      const room = rooms.get(roomId);
      if (room) for (const s of [room.host, room.guest]) if (s) s.emit(event, payload);
    } else {
      nsp.emit(event, payload);
    }
    res.json({ ok: true });
  });
  app.get('/__dev/speaking-rooms/events', (_req, res) => res.json(events));
  app.delete('/__dev/speaking-rooms/events', (_req, res) => {
    events = [];
    res.json({ ok: true });
  });

  // ---- signalling ----
  const nsp = io.of('/speaking-room');
  nsp.use((socket, next) => {
    const token = socket.handshake.auth && socket.handshake.auth.token;
    const r = typeof token === 'string' && token ? accounts.check(`Bearer ${token}`) : { ok: false, code: 'Unauthorized' };
    if (!r.ok) {
      const err = new Error(r.code);
      err.data = { code: r.code };
      return next(err);
    }
    socket.data.userId = r.user.id;
    return next();
  });

  const roomOf = (payload) => rooms.get(String((payload && payload.roomId) || '').toLowerCase());
  const otherOf = (room, socket) => (room.host === socket ? room.guest : room.guest === socket ? room.host : null);
  const sendTopic = (room) => {
    const topic = TOPICS[room.topic % TOPICS.length];
    for (const s of [room.host, room.guest]) if (s) s.emit('topic-changed', { topic });
  };

  const joinRoom = (socket, payload) => {
    const room = roomOf(payload);
    if (!room) return socket.emit('room-not-found', {});
    const displayName = String((payload && payload.displayName) || '').trim() || 'Gast';
    if (room.host === socket || room.guest === socket) {
      // The same connection joining again (the host's call after its waiting page) is no
      // news: it only gets the topic again.
      if (room.host && room.guest) socket.emit('topic-changed', { topic: TOPICS[room.topic % TOPICS.length] });
      return undefined;
    }
    if (payload.hostToken !== undefined) {
      if (payload.hostToken !== room.hostToken) return socket.emit('unauthorized', {});
      // The host's other connection is still in the room (an app started again before the
      // old one dropped): the new one takes over and is told so.
      if (room.host && room.host.connected && room.host.data.userId === socket.data.userId) {
        room.host.data.roomId = undefined;
        room.host = socket;
        socket.data.roomId = room.roomId;
        socket.emit('already-in-room', {});
        return undefined;
      }
      const returning = room.hostAway === true;
      room.host = socket;
      room.hostAway = false;
      room.hostName = displayName;
      socket.data.roomId = room.roomId;
      if (room.guest) {
        room.guest.emit(returning ? 'host-reconnected' : 'guest-joined', { displayName });
        socket.emit('guest-joined', { displayName: room.guestName, participantId: String(room.guestUserId) });
        sendTopic(room);
      }
      return undefined;
    }
    if (room.guest && room.guest.connected && room.guestUserId !== socket.data.userId) return socket.emit('room-full', {});
    const returning = room.guestUserId === socket.data.userId && room.guestAway === true;
    room.guest = socket;
    room.guestAway = false;
    room.guestUserId = socket.data.userId;
    room.guestName = displayName;
    socket.data.roomId = room.roomId;
    if (room.host) {
      room.host.emit(returning ? 'guest-reconnected' : 'guest-joined', { displayName, participantId: String(socket.data.userId) });
      socket.emit('guest-joined', { displayName: room.hostName, participantId: String(room.ownerId) });
      sendTopic(room);
    }
    return undefined;
  };

  const leave = (socket, reason) => {
    lobby = lobby.filter((w) => w.socket !== socket);
    const room = rooms.get(socket.data.roomId);
    socket.data.roomId = undefined;
    if (!room) return;
    if (room.host === socket) {
      room.host = null;
      if (reason === 'left') {
        endRoom(room, 'host-left');
      } else {
        room.hostAway = true;
        if (room.guest) room.guest.emit('host-disconnected', {});
      }
    } else if (room.guest === socket) {
      room.guest = null;
      if (reason === 'left') {
        room.guestUserId = null;
        if (room.host) room.host.emit('partner-left', { reason: 'left' });
      } else {
        room.guestAway = true;
        if (room.host) room.host.emit('guest-disconnected', {});
      }
    }
  };

  nsp.on('connection', (socket) => {
    socket.onAny((event, payload) => {
      events.push({ event, payload, userId: socket.data.userId, at: Date.now() });
      if (events.length > 500) events.shift();
    });
    socket.on('join-room', (payload) => joinRoom(socket, payload || {}));
    socket.on('leave-room', () => leave(socket, 'left'));
    for (const [event, key] of [['offer', 'offer'], ['answer', 'answer'], ['ice-candidate', 'candidate']]) {
      socket.on(event, (payload) => {
        const room = roomOf(payload);
        if (!room || (room.host !== socket && room.guest !== socket)) return socket.emit('unauthorized', {});
        if (event === 'offer' && room.host !== socket) return socket.emit('unauthorized', {});
        if (event === 'answer' && room.guest !== socket) return socket.emit('unauthorized', {});
        const other = otherOf(room, socket);
        if (!other) return event === 'offer' ? socket.emit('no-guest-ready', {}) : undefined;
        return other.emit(event, { roomId: room.roomId, [key]: payload[key] });
      });
    }
    socket.on('shuffle-topic', (payload) => {
      const room = roomOf(payload);
      if (!room || room.host !== socket) return socket.emit('unauthorized', {});
      room.topic += 1 + crypto.randomInt(TOPICS.length - 1);
      return sendTopic(room);
    });
    socket.on('find-partner', (payload) => {
      const displayName = String((payload && payload.displayName) || '').trim();
      if (lobby.some((w) => w.socket === socket)) return socket.emit('already-searching', {});
      const partner = lobby.find((w) => w.socket.data.userId !== socket.data.userId);
      if (!partner) {
        lobby.push({ socket, displayName });
        return socket.emit('waiting', { count: lobby.length, queuePosition: lobby.length });
      }
      lobby = lobby.filter((w) => w !== partner);
      const room = createRoom(partner.socket.data.userId);
      partner.socket.emit('partner-found', { roomId: room.roomId, displayName, hostToken: room.hostToken });
      socket.emit('partner-found', { roomId: room.roomId, displayName: partner.displayName });
      for (const w of lobby) w.socket.emit('waiting-count', { count: lobby.length });
      return undefined;
    });
    socket.on('cancel-search', () => {
      lobby = lobby.filter((w) => w.socket !== socket);
      socket.emit('search-cancelled', {});
    });
    socket.on('report-partner', () => socket.emit('partner-reported', {}));
    socket.on('disconnect', () => leave(socket, 'disconnected'));
  });
};
