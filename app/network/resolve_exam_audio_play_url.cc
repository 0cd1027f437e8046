/*
 * Turns the address in a play grant into an absolute one and decides whether such an address may
 * be fetched. The two steps are separate: resolving applies no scheme or origin rule, so a caller
 * also needs the check on the resolved address.
 */
#include "app/network/resolve_exam_audio_play_url.h"

#include <glib.h>

#include "app/network/config/environment.h"
#include "sorvani/http/types.h"

namespace sorvani::app {

std::string resolveExamAudioPlayUrl(const std::string& address, const std::string& base) {
  GError* err = nullptr;
  // Parsing without a base fails for a relative reference, so a success here means the address
  // already has a scheme.
  if (GUri* absolute = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr)) {
    g_uri_unref(absolute);
    return address;
  }
  const std::string& root = base.empty() ? Environment::apiBaseUrl() : base;
  gchar* resolved = g_uri_resolve_relative(root.c_str(), address.c_str(), G_URI_FLAGS_ENCODED, &err);
  if (!resolved) {
    std::string why = err ? err->message : "not an address";
    g_clear_error(&err);
    throw AddressFormatError("Invalid audio address \"" + address + "\": " + why);
  }
  std::string out = resolved;
  g_free(resolved);
  return out;
}

bool isPlayableGrantAddress(const std::string& address, const std::string& apiBase) {
  GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return false;
  std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  for (auto& c : scheme) c = g_ascii_tolower(c);
  bool hasHost = g_uri_get_host(uri) && *g_uri_get_host(uri);
  g_uri_unref(uri);
  if (!hasHost) return false;
  if (scheme == "https") return true;
  if (scheme != "http") return false;
  const std::string& root = apiBase.empty() ? Environment::apiBaseUrl() : apiBase;
  auto api = http::originOf(root);
  // Without the test for empty, two origins that could not be read would compare as equal.
  return !api.empty() && api == http::originOf(address);
}

}  // namespace sorvani::app
