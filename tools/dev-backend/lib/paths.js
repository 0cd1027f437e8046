'use strict';
// Control traffic stays out of the request log and is never faulted; the test resources
// under /__dev/ (whoami, echo) are ordinary requests.
const TEST_RESOURCES = new Set(['/__dev/whoami', '/__dev/echo']);

function isControlPath(path) {
  return path === '/health' || (path.startsWith('/__dev/') && !TEST_RESOURCES.has(path));
}

module.exports = { isControlPath };
