/*
 * Supplies the stylesheet set-up and the small widget builders from which the dashboard cards are
 * assembled. A card first calls asCard, which also loads the styles, then packs a cardHeader and,
 * if it can fold, a cardBody. The widgets are managed, so the container they are packed into owns
 * them. Nothing here stores the expanded state: it comes in through the props, and a click on the
 * header only calls back.
 */
#include "app/features/home/presentation/home_dashboard_cards.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <glib.h>

#include "app/l10n/app_localizations.h"
#include "app/features/home/domain/home_dashboard_labels.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// g_utf8_strup follows Unicode rules, so "ü" becomes "Ü" and "ß" becomes "SS", and the result can
// be longer than the input. It returns newly allocated memory, which is copied before being freed.
std::string upper(const std::string& s) {
  gchar* u = g_utf8_strup(s.c_str(), -1);
  std::string out = u ? u : s;
  g_free(u);
  return out;
}

}  // namespace

void ensureHomeStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  // One step above the application priority lets these rules win over a provider installed at
  // exactly that priority.
  zrInstallStylesheet("home.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

Gtk::Label* homeSmallCaps(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(upper(text), {"zr-label-small", "zr-semibold"});
  for (const char* c : classes) l->get_style_context()->add_class(c);
  l->set_xalign(0);
  Pango::AttrList attrs;
  // Pango measures spacing in units of 1/PANGO_SCALE, so 0.8 becomes 819 after truncation.
  auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(0.8 * PANGO_SCALE));
  attrs.insert(spacing);
  l->set_attributes(attrs);
  return l;
}

namespace home_cards {

const AppLocalizations& texts(const std::string& language) { return lookupAppLocalizations(language); }

Gtk::Widget* divider() {
  auto* d = Gtk::make_managed<Gtk::Box>();
  d->set_size_request(-1, 1);
  zrAddClasses(*d, {"home-divider"});
  return d;
}

Gtk::Label* textLabel(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(text, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  // Breaks between words where possible and inside a word only if it is too long for the line.
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return l;
}

Gtk::Widget* figure(const std::string& caption, const std::string& value, const char* name) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  box->set_name(name);
  box->pack_start(*homeSmallCaps(caption, {"home-dim"}), Gtk::PACK_SHRINK);
  box->pack_start(*textLabel(value, {"zr-title-small", "zr-semibold"}), Gtk::PACK_SHRINK);
  return box;
}

Gtk::Image* chevron(const char* icon) {
  auto* img = Gtk::make_managed<Gtk::Image>();
  img->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  return img;
}

Gtk::Widget* cardHeader(const std::string& title, Gtk::Widget* trailing, const HomeCollapsibleProps& p,
                        const std::string& name) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_size_request(-1, 48);
  auto* t = textLabel(title, {"zr-title-medium", "zr-bold"});
  t->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*t, true, true);
  if (trailing) row->pack_start(*trailing, Gtk::PACK_SHRINK);
  // The name goes to whichever widget is returned, the plain row here or the button below, so
  // callers find the header under the same name.
  if (!p.collapsible) {
    row->set_name(name);
    return row;
  }
  auto* c = chevron(p.expanded ? "pan-up-symbolic" : "pan-down-symbolic");
  c->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*c, Gtk::PACK_SHRINK);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  zrAddClasses(*button, {"home-card-header"});
  button->set_tooltip_text(title);
  button->get_accessible()->set_name(title);
  button->add(*row);
  // Copied because `p` is only a reference and may be gone by the time of a click.
  auto toggle = p.onToggle;
  button->signal_clicked().connect([toggle] {
    if (toggle) toggle();
  });
  return button;
}

Gtk::Revealer* cardBody(Gtk::Widget& content, bool expanded) {
  auto* revealer = Gtk::make_managed<Gtk::Revealer>();
  revealer->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  revealer->set_transition_duration(220);
  revealer->add(content);
  // Set before the revealer is on screen, so the card appears already open or closed; the slide
  // applies to later changes.
  revealer->set_reveal_child(expanded);
  return revealer;
}

void asCard(Gtk::Box& card, bool filled, const char* name) {
  ensureHomeStyles();
  card.set_name(name);
  zrAddClasses(card, {"home-card", filled ? "home-card-filled" : "home-card-outlined"});
}

}  // namespace home_cards

}  // namespace sorvani::app
