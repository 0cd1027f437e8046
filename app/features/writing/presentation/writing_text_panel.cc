#include "app/features/writing/presentation/writing_text_panel.h"

#include <utility>

#include "app/features/writing/presentation/writing_style.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

WritingTextPanel::WritingTextPanel(Glib::RefPtr<Gtk::TextBuffer> buffer, std::string hint)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), view_(buffer), hint_(hint) {
  ensureWritingStyles();
  zrAddClasses(*this, {"zr-writing-text"});
  view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  view_.set_editable(true);
  // Tab moves on to the next control: a letter has no use for tab characters, and a field
  // that kept them would trap the keyboard.
  view_.set_accepts_tab(false);
  view_.set_left_margin(8);
  view_.set_right_margin(8);
  view_.set_top_margin(8);
  view_.set_bottom_margin(8);
  view_.set_name("writing-text");
  view_.get_accessible()->set_name(hint);
  // A wrapping text view asks for the width it was last given as its minimum: through a
  // POLICY_NEVER scroller that ratchets the window wider with every line typed. The text
  // wraps at whatever width the page gives it instead.
  scroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
  scroll_.add(view_);
  overlay_.add(scroll_);
  hint_.set_halign(Gtk::ALIGN_START);
  hint_.set_valign(Gtk::ALIGN_START);
  hint_.set_margin_start(10);
  hint_.set_margin_top(8);
  zrAddClasses(hint_, {"zr-muted", "zr-body-large"});
  // Shown only while the text is empty: a host's show_all must not bring it back over the text.
  hint_.set_no_show_all(true);
  overlay_.add_overlay(hint_);
  overlay_.set_overlay_pass_through(hint_, true);
  pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
  // Tied to the panel: the host's buffer may outlive it.
  buffer->signal_changed().connect(sigc::mem_fun(*this, &WritingTextPanel::syncHint));
  show_all();
  syncHint();
}

void WritingTextPanel::syncHint() { hint_.set_visible(view_.get_buffer()->size() == 0); }

}  // namespace sorvani::app
