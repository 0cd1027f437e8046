#pragma once
// From a GLib error to the kind of a transport failure. Only the domain and code decide;
// GLib's messages are translated and never compared.

#include <string>

#include <glib.h>

#include "sorvani/http/types.h"

namespace sorvani::http {

// Where a request was when it failed; a time-out is named after it.
enum class Phase { connect, send, receive };

ErrorKind kindForGError(GQuark domain, int code, Phase phase) noexcept;

// A fixed English text for a connection failure, read by the error mapping of the app
// ("Connection refused", "Failed host lookup", "Network is unreachable"); empty otherwise.
std::string connectionFailureText(GQuark domain, int code);

}  // namespace sorvani::http
