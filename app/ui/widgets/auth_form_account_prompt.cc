/*
 * Sets a wrapping prompt and a tertiary link button side by side and passes the link's clicks to
 * the given action. setWide aligns the row as a whole and can be called again when the layout
 * changes.
 */
#include "app/ui/widgets/auth_form_account_prompt.h"

#include <utility>

namespace sorvani::app {

AuthFormAccountPrompt::AuthFormAccountPrompt(const std::string& prompt, const std::string& linkName,
                                             const std::string& linkLabel, std::function<void()> action, bool wide)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), link_(linkName, linkLabel, AuthButtonKind::tertiary) {
  prompt_.set_text(prompt);
  prompt_.get_style_context()->add_class("auth-prompt-text");
  prompt_.set_line_wrap(true);
  // Called without a check, so the action must not be empty: an empty std::function throws.
  link_.signal_clicked().connect([action] { action(); });
  prompt_.set_valign(Gtk::ALIGN_CENTER);
  link_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(prompt_, Gtk::PACK_SHRINK);
  pack_start(link_, Gtk::PACK_SHRINK);
  setWide(wide);
  show_all_children();
}

void AuthFormAccountPrompt::setWide(bool wide) { set_halign(wide ? Gtk::ALIGN_START : Gtk::ALIGN_CENTER); }

}  // namespace sorvani::app
