/*
 * Sorts GLib errors into the kinds that the HTTP client reports and gives connection failures a
 * short text. Both functions look at the domain first, because a code has a meaning only within
 * its domain. The request phase matters for a single case, a time-out reported by GLib.
 */
#include "sorvani/http/error_kind.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace sorvani::http {

namespace {
ErrorKind timeoutFor(Phase phase) {
  switch (phase) {
    case Phase::connect: return ErrorKind::connectionTimeout;
    case Phase::send: return ErrorKind::sendTimeout;
    case Phase::receive: return ErrorKind::receiveTimeout;
  }
  // The switch covers the three named phases; this return serves a value outside them.
  return ErrorKind::receiveTimeout;
}
}  // namespace

ErrorKind kindForGError(GQuark domain, int code, Phase phase) noexcept {
  if (domain == G_IO_ERROR) {
    switch (code) {
      case G_IO_ERROR_CANCELLED: return ErrorKind::cancelled;
      // A time-out from the system or GLib itself. The client's own limits arrive as a
      // cancellation, and fromGError settles those without calling this function.
      case G_IO_ERROR_TIMED_OUT: return timeoutFor(phase);
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_HOST_NOT_FOUND:
      case G_IO_ERROR_CONNECTION_CLOSED:  // also G_IO_ERROR_BROKEN_PIPE
      case G_IO_ERROR_NOT_CONNECTED:
      case G_IO_ERROR_PARTIAL_INPUT:
      case G_IO_ERROR_PROXY_FAILED:
      case G_IO_ERROR_PROXY_AUTH_FAILED:
      case G_IO_ERROR_PROXY_NEED_AUTH:
      case G_IO_ERROR_PROXY_NOT_ALLOWED:
      case G_IO_ERROR_ADDRESS_IN_USE: return ErrorKind::connectionError;
      default: return ErrorKind::unknown;
    }
  }
  if (domain == G_RESOLVER_ERROR) return ErrorKind::connectionError;
  if (domain == G_TLS_ERROR) {
    // Only a refused certificate has its own kind; other TLS errors, such as a failed handshake,
    // count as connection errors.
    return code == G_TLS_ERROR_BAD_CERTIFICATE ? ErrorKind::badCertificate : ErrorKind::connectionError;
  }
  // Malformed answers, redirect loops, bad addresses and everything else.
  return ErrorKind::unknown;
}

// An empty result means there is no wording here, and fromGError then uses GLib's message.
std::string connectionFailureText(GQuark domain, int code) {
  if (domain == G_RESOLVER_ERROR) return "Failed host lookup";
  if (domain == G_IO_ERROR) {
    switch (code) {
      case G_IO_ERROR_HOST_NOT_FOUND: return "Failed host lookup";
      case G_IO_ERROR_CONNECTION_REFUSED: return "Connection refused";
      case G_IO_ERROR_NETWORK_UNREACHABLE: return "Network is unreachable";
      case G_IO_ERROR_HOST_UNREACHABLE: return "Host is unreachable";
      case G_IO_ERROR_CONNECTION_CLOSED: return "Connection closed";
      case G_IO_ERROR_NOT_CONNECTED: return "Not connected";
      case G_IO_ERROR_PARTIAL_INPUT: return "Connection terminated before the answer was complete";
      case G_IO_ERROR_PROXY_FAILED:
      case G_IO_ERROR_PROXY_AUTH_FAILED:
      case G_IO_ERROR_PROXY_NEED_AUTH:
      case G_IO_ERROR_PROXY_NOT_ALLOWED: return "Proxy failure";
      case G_IO_ERROR_ADDRESS_IN_USE: return "Address in use";
      default: return {};
    }
  }
  if (domain == G_TLS_ERROR) return "TLS failure";
  return {};
}

}  // namespace sorvani::http
