#include "app/features/writing/presentation/writing_style.h"

#include <gtkmm.h>

#include "app/shared/widgets/zr_style.h"

namespace sorvani::app {

void ensureWritingStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  auto css = Gtk::CssProvider::create();
  css->load_from_data(R"CSS(
.zr-writing-verdict { background-color: @zr_primary; border-radius: 20px; padding: 20px; }
.zr-writing-verdict label { color: @zr_on_primary; }
.zr-writing-pill { background-color: alpha(@zr_on_primary, 0.18); border-radius: 999px; padding: 4px 12px; }
.zr-writing-fact { border: 1px solid @zr_outline; border-radius: 14px; padding: 12px; }
.zr-writing-box { border: 1px solid @zr_outline; border-radius: 14px; padding: 14px; background-color: @zr_surface; }
.zr-writing-card { border: 1px solid @zr_outline; border-radius: 16px; padding: 16px; background-color: @zr_surface; }
.zr-writing-tabs button { border-radius: 999px; padding: 6px 12px; background-image: none; background-color: transparent; border: 1px solid @zr_outline; box-shadow: none; }
.zr-writing-tabs button.zr-selected { background-color: alpha(@zr_primary, 0.14); }
.zr-writing-tabs button.zr-selected label { color: @zr_primary; font-weight: 700; }
.zr-writing-halves button { border-radius: 999px; padding: 6px 16px; background-image: none; background-color: @zr_surface; border: 1px solid @zr_outline; box-shadow: none; }
.zr-writing-halves button:checked { background-color: alpha(@zr_primary, 0.14); border-color: @zr_primary; }
.zr-writing-halves button:checked label { color: @zr_primary; font-weight: 700; }
.zr-writing-appbar { border-bottom: 1px solid @zr_outline; padding: 6px 12px; background-color: @zr_surface; }
.zr-writing-timer { color: @zr_primary; font-weight: 700; font-feature-settings: "tnum"; }
.zr-writing-divider-left { border-left: 1px solid @zr_outline; }
.zr-writing-text { border: 1px solid @zr_outline; border-radius: 14px; padding: 8px; background-color: @zr_surface; }
.zr-writing-text textview, .zr-writing-text textview text { background-color: transparent; font-size: 16px; }
.zr-writing-fab { border-radius: 999px; min-width: 56px; min-height: 56px; background-image: none; background-color: @zr_secondary; border: none; }
.zr-writing-fab image, .zr-writing-fab label { color: @zr_on_secondary; }
.zr-writing-row { border: 1px solid @zr_outline; border-radius: 12px; padding: 8px 10px; background-color: @zr_surface; }
.zr-writing-secondary-text { color: @zr_secondary; }
.zr-writing-italic { font-style: italic; }
)CSS");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace sorvani::app
