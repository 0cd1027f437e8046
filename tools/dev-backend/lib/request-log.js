'use strict';
// Every request except control traffic, oldest first, for tests to read.

const { isControlPath } = require('./paths');

class RequestLog {
  constructor() {
    this.entries = [];
    this.seq = 0;
  }

  clear() {
    this.entries = [];
  }

  middleware() {
    return (req, _res, next) => {
      if (!isControlPath(req.path)) {
        this.entries.push({
          seq: ++this.seq,
          at: new Date().toISOString(),
          method: req.method,
          path: req.path,
          query: req.query,
          headers: { ...req.headers },
          body: req.body === undefined ? null : req.body,
        });
      }
      next();
    };
  }

  list(path) {
    return path ? this.entries.filter((e) => e.path === path) : this.entries;
  }
}

module.exports = { RequestLog };
