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

module.exports = { errorBody, sendError, REASONS };
