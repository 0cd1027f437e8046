#include "app/features/speaking/presentation/speaking_style.h"

#include <gtkmm.h>

#include "app/shared/widgets/zr_style.h"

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
  auto css = Gtk::CssProvider::create();
  css->load_from_data(R"CSS(
.zr-speaking-page { background-color: @zr_surface; }
.zr-speaking-pick-arrow { padding: 4px; min-width: 32px; min-height: 32px; }
.zr-speaking-box { border: 1px solid @zr_outline; border-radius: 14px; padding: 14px; background-color: @zr_surface; }
.zr-speaking-topic { border: 1px solid @zr_outline; border-radius: 14px; padding: 12px; }
.zr-speaking-quote { color: @zr_primary; }
.zr-speaking-clock { color: @zr_primary; font-weight: 700; font-feature-settings: "tnum"; }
.zr-speaking-countdown { font-size: 64px; font-weight: 800; color: @zr_primary; font-feature-settings: "tnum"; }
.zr-speaking-thread-panel { border: 1px solid @zr_outline; border-radius: 16px; background-color: @zr_surface; }
.zr-speaking-camera { border-radius: 12px; background-color: alpha(@zr_on_surface, 0.08); padding: 4px; }
.zr-speaking-avatar { border-radius: 999px; padding: 6px; font-weight: 700; }
.zr-speaking-avatar-partner { background-color: alpha(@zr_primary, 0.12); color: @zr_primary; }
.zr-speaking-avatar-you { background-color: @zr_primary; color: @zr_on_primary; }
.zr-speaking-bubble { padding: 10px 12px; }
.zr-speaking-bubble-partner { border: 1px solid @zr_outline; background-color: alpha(@zr_primary, 0.06); color: @zr_primary;
  border-radius: 12px 12px 12px 4px; }
.zr-speaking-bubble-you { background-color: @zr_primary; color: @zr_on_primary; border-radius: 12px 12px 4px 12px; }
.zr-speaking-pill { border-radius: 999px; padding: 2px 8px; background-color: alpha(@zr_surface, 0.85); }
.zr-speaking-round { border-radius: 999px; min-width: 32px; min-height: 32px; padding: 4px; background-image: none; border: none; }
.zr-speaking-neutral { background-color: alpha(@zr_on_surface, 0.14); }
.zr-speaking-danger { background-color: @zr_error; color: @zr_on_error; }
.zr-speaking-round:disabled { opacity: 0.4; }
.zr-speaking-badge { border-radius: 999px; }
.zr-speaking-badge-on { background-color: @zr_primary; color: @zr_on_primary; }
.zr-speaking-badge-off { background-color: alpha(@zr_on_surface, 0.08); }
.zr-speaking-secondary { border-radius: 999px; padding: 6px 14px; }
.zr-speaking-fab { border-radius: 999px; min-width: 56px; min-height: 56px; background-image: none; background-color: @zr_secondary; border: none; }
.zr-speaking-fab image, .zr-speaking-fab label { color: @zr_on_secondary; }
.zr-speaking-error { color: @zr_error; }
.zr-speaking-ok { color: @zr_primary; }
.zr-speaking-ptt { border-radius: 999px; min-width: 72px; min-height: 72px; background-image: none; border: none;
  background-color: alpha(@zr_on_surface, 0.08); }
.zr-speaking-ptt.recording { background-color: @zr_error; color: @zr_on_error; }
.zr-speaking-score-row { border: 1px solid @zr_outline; border-radius: 12px; padding: 8px 10px; }
)CSS");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace sorvani::app
