'use strict';
// Error bodies in the back end's shape: { statusCode, message, error }.

const REASONS = {
  400: 'Bad Request',
  401: 'Unauthorized',
  403: 'Forbidden',
  404: 'Not Found',
  409: 'Conflict',
  422: 'Unprocessable Entity',
  429: 'Too Many Requests',
  500: 'Internal Server Error',
  502: 'Bad Gateway',
  503: 'Service Unavailable',
};

function errorBody(status, message, error) {
  return { statusCode: status, message, error: error === undefined ? REASONS[status] || 'Error' : error };
}

// sendError(res, 401, 'INVALID_ACCESS_TOKEN') -> { statusCode: 401, message: 'INVALID_ACCESS_TOKEN', error: 'Unauthorized' }
function sendError(res, status, message, error) {
  const body = errorBody(status, message, error);
  if (error === null) delete body.error;
  res.status(status).json(body);
}

// A refusal the app shows by its own text: the key and the fallback text sit in a `message`
// object. No `error` field on purpose: a 400 on an account path with a business code there is
// read as a generic validation failure and the key would be lost. The code, when given, rides
// along as the object's `message`, which the app only reads when no defaultMessage is present.
// sendKeyedError(res, 400, 'authResetAlreadyRequested', 'Password reset is already in process.')
//   -> { statusCode: 400, message: { messageKey: 'authResetAlreadyRequested', defaultMessage: '...' } }
function sendKeyedError(res, status, messageKey, defaultMessage, code) {
  const message = { messageKey, defaultMessage };
  if (code !== undefined) message.message = code;
  res.status(status).json({ statusCode: status, message });
}

module.exports = { errorBody, sendError, sendKeyedError, REASONS };
