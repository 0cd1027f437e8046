'use strict';
// Fault switches that tests flip over HTTP. A rule matches by method and path (exact) or
// path prefix and applies to its next `times` requests (all of them when absent):
//   { path: '/api/x', method: 'GET', pathPrefix: '/api/', times: 2,
//     delayMs: 500,                          wait first (then the rest of the rule, or the route)
//     status: 401, code: 'INVALID_ACCESS_TOKEN',   answer an error body with that code
//     status: 503, body: {...},              answer this JSON body
//     html: true | '<html>..', status: 200, contentType: 'text/html; charset=utf-8'
//     drop: true,                            close the connection without an answer
//     stretch: 20000,                        the route answers, each text in its JSON lengthened
//     grow: 3500000 }                        the route answers, its outermost lists repeated until
//                                            the JSON is about that many bytes (after stretch)
// The first matching rule wins; rules are kept in the order they were added.

const { errorBody } = require('./errors');
const { isControlPath } = require('./paths');

// Texts of an answer, as a hostile server would lengthen them: any string with a space in
// it (prose, never an id, a token, a date or a key) and the names and titles, to `length`
// characters, the text itself first.
const NAME_KEYS = new Set(['name', 'firstName', 'lastName', 'title', 'subtitle', 'level', 'prompt']);
const FILLER = ' Überlange Zeile';

function stretchText(text, length) {
  const chars = Array.from(text);
  while (chars.length < length) chars.push(...FILLER);
  return chars.slice(0, Math.max(length, Array.from(text).length)).join('');
}

function stretched(value, length, key) {
  if (typeof value === 'string') {
    const prose = /\s/.test(value.trim()) && !/^[a-z]+:\/\//i.test(value);
    return prose || (NAME_KEYS.has(key) && value.length > 0) ? stretchText(value, length) : value;
  }
  if (Array.isArray(value)) return value.map((v) => stretched(v, length, key));
  if (value && typeof value === 'object') {
    const out = {};
    for (const [k, v] of Object.entries(value)) out[k] = stretched(v, length, k);
    return out;
  }
  return value;
}

// The answer near a size limit, as a hostile server would fill it: each outermost list (one
// not inside another list) repeated item by item, copies kept as they are (ids too), until
// the JSON reaches about `bytes`; a list grows to at most 10,000 items.
const MAX_GROWN_ITEMS = 10000;

function grown(body, bytes) {
  const out = JSON.parse(JSON.stringify(body));
  const lists = [];
  const find = (v) => {
    if (Array.isArray(v)) {
      if (v.length > 0) lists.push({ list: v, items: v.slice(), sizes: v.map((x) => Buffer.byteLength(JSON.stringify(x)) + 1) });
      return;
    }
    if (v && typeof v === 'object') Object.values(v).forEach(find);
  };
  find(out);
  let size = Buffer.byteLength(JSON.stringify(out));
  for (let i = 0, added = true; added && size < bytes; i += 1) {
    added = false;
    for (const l of lists) {
      if (l.list.length >= MAX_GROWN_ITEMS) continue;
      const k = i % l.items.length;
      if (size + l.sizes[k] > bytes) continue;
      l.list.push(l.items[k]);
      size += l.sizes[k];
      added = true;
    }
  }
  return out;
}

class Faults {
  constructor() {
    this.rules = [];
  }

  clear() {
    this.rules = [];
  }

  add(rule) {
    if (!rule || typeof rule !== 'object') throw new Error('a fault rule is an object');
    this.rules.push({ ...rule, hits: 0 });
  }

  match(req) {
    for (let i = 0; i < this.rules.length; i += 1) {
      const r = this.rules[i];
      if (r.method && r.method.toUpperCase() !== req.method) continue;
      if (r.path !== undefined && r.path !== req.path) continue;
      if (r.pathPrefix !== undefined && !req.path.startsWith(r.pathPrefix)) continue;
      r.hits += 1;
      if (typeof r.times === 'number' && r.hits >= r.times) this.rules.splice(i, 1);
      return r;
    }
    return null;
  }

  middleware() {
    return (req, res, next) => {
      if (isControlPath(req.path)) return next();
      const rule = this.match(req);
      if (!rule) return next();
      const act = () => {
        if (rule.drop) {
          req.socket.destroy();
          return;
        }
        if (rule.html !== undefined) {
          const page = typeof rule.html === 'string' ? rule.html : '<!doctype html><html><body>Maintenance</body></html>';
          res.status(rule.status || 200).set('Content-Type', rule.contentType || 'text/html; charset=utf-8').send(page);
          return;
        }
        if (rule.stretch || rule.grow) {
          const json = res.json.bind(res);
          res.json = (body) => {
            const long = rule.stretch ? stretched(body, rule.stretch, '') : body;
            json(rule.grow ? grown(long, rule.grow) : long);
          };
          next();
          return;
        }
        if (rule.status) {
          let body = rule.body;
          if (body === undefined) body = errorBody(rule.status, rule.code !== undefined ? rule.code : 'Injected fault');
          res.status(rule.status);
          if (rule.contentType) res.set('Content-Type', rule.contentType).send(typeof body === 'string' ? body : JSON.stringify(body));
          else res.json(body);
          return;
        }
        next();
      };
      if (rule.delayMs) setTimeout(act, rule.delayMs);
      else act();
    };
  }
}

module.exports = { Faults, stretched, grown };
