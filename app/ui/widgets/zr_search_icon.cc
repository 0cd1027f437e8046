#include "app/ui/widgets/zr_search_icon.h"

#include <gtk/gtk.h>

#include "app/ui/widgets/zr_l10n.h"

namespace sorvani::app {

void zrSetSearchIcon(Gtk::Entry& entry) {
  entry.set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
  // The entry's first accessible child is its start icon; GTK keeps it for the entry's life and
  // renames it only when the icon changes.
  AtkObject* field = gtk_widget_get_accessible(GTK_WIDGET(entry.gobj()));
  if (AtkObject* icon = field ? atk_object_ref_accessible_child(field, 0) : nullptr) {
    atk_object_set_name(icon, zrText("searchFieldIcon").c_str());
    g_object_unref(icon);
  }
}

}  // namespace sorvani::app
