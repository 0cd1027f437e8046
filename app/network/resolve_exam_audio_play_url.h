#pragma once
// Play-grant addresses of the listening module and of exam day: a relative address is
// resolved against the API's base address, and only addresses the app may fetch with its
// player are let through.

#include <stdexcept>
#include <string>

namespace sorvani::app {

struct AddressFormatError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// An address with a scheme unchanged; anything else resolved as a reference against
// Environment::apiBaseUrl() (or `base` when given). Throws AddressFormatError for a text
// that is not an address reference.
std::string resolveExamAudioPlayUrl(const std::string& address, const std::string& base = {});

// Whether a granted address may be played or downloaded: https anywhere, http only on the
// API's own origin. file:, data:, smb:, rtsp: and every other scheme are refused.
bool isPlayableGrantAddress(const std::string& address, const std::string& apiBase = {});

}  // namespace sorvani::app
