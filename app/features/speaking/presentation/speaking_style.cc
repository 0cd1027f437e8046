/*
 * Trims whitespace at both ends without copying, so the result points into the caller's text, and
 * installs the speaking stylesheet once, after the shared styles and at a higher priority.
 */
#include "app/features/speaking/presentation/speaking_style.h"

#include <gtkmm.h>

#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

std::string_view speakingTrimView(std::string_view s) {
  const char* ws = " \t\n\r\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

void ensureSpeakingStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("speaking.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace sorvani::app
