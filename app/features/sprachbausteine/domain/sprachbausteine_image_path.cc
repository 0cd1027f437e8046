/*
 * Chooses between a picture address from the server and the module's bundled picture, by comparing
 * scheme and origin without regard to letter case.
 */
#include "app/features/sprachbausteine/domain/sprachbausteine_image_path.h"

#include <algorithm>

#include "app/features/sprachbausteine/domain/sprachbausteine_exercise_payload.h"

namespace sorvani::app {

namespace {

// scheme://host[:port] of an absolute address, lower-cased; "" when it has none.
std::string originOf(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  auto end = url.find_first_of("/?#", scheme + 3);
  // Without a path, query or fragment, end is npos and the whole rest counts as the origin. A port
  // stays part of it.
  std::string o = url.substr(0, end);
  std::transform(o.begin(), o.end(), o.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return o;
}

}  // namespace

std::string sprachbausteineSafeImagePath(const std::string& path, const std::string& apiBaseUrl) {
  std::string p = path;
  // A path of blanks alone is emptied here; the next erase then starts at 0, because npos + 1
  // wraps around, and the fallback is returned.
  p.erase(0, p.find_first_not_of(" \t\r\n"));
  p.erase(p.find_last_not_of(" \t\r\n") + 1);
  if (p == sprachbausteineModuleImageFallback) return p;
  std::string lower = p;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  // An https address with nothing after the scheme has an origin of exactly this length and is
  // refused.
  bool hasHost = originOf(p).size() > std::string("https://").size();
  if (lower.rfind("https://", 0) == 0 && hasHost) return p;
  if (lower.rfind("http://", 0) == 0 && hasHost && !originOf(apiBaseUrl).empty() &&
      originOf(p) == originOf(apiBaseUrl)) {
    return p;
  }
  return sprachbausteineModuleImageFallback;
}

}  // namespace sorvani::app
