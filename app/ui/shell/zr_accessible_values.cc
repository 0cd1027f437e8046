#include "app/ui/shell/zr_accessible_values.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <map>

namespace sorvani::app {

namespace {

// Each type's own table as GTK filled it, by the table the instance carries.
std::map<const AtkValueIface*, AtkValueIface>& originals() {
  static std::map<const AtkValueIface*, AtkValueIface> tables;
  return tables;
}

// The table GTK filled for this instance, or null when its widget is gone.
const AtkValueIface* live(AtkValue* obj) {
  if (GTK_IS_ACCESSIBLE(obj) && !gtk_accessible_get_widget(GTK_ACCESSIBLE(obj))) return nullptr;
  auto it = originals().find(ATK_VALUE_GET_IFACE(obj));
  return it == originals().end() ? nullptr : &it->second;
}

void currentValue(AtkValue* obj, GValue* value) {
  if (auto* t = live(obj)) t->get_current_value(obj, value);
}
void maximumValue(AtkValue* obj, GValue* value) {
  if (auto* t = live(obj)) t->get_maximum_value(obj, value);
}
void minimumValue(AtkValue* obj, GValue* value) {
  if (auto* t = live(obj)) t->get_minimum_value(obj, value);
}
void minimumIncrement(AtkValue* obj, GValue* value) {
  if (auto* t = live(obj)) t->get_minimum_increment(obj, value);
}
gboolean setCurrentValue(AtkValue* obj, const GValue* value) {
  auto* t = live(obj);
  return t ? t->set_current_value(obj, value) : FALSE;
}
void valueAndText(AtkValue* obj, gdouble* value, gchar** text) {
  if (auto* t = live(obj)) return t->get_value_and_text(obj, value, text);
  if (value) *value = 0;
  if (text) *text = nullptr;
}
AtkRange* range(AtkValue* obj) {
  auto* t = live(obj);
  return t ? t->get_range(obj) : nullptr;
}
gdouble increment(AtkValue* obj) {
  auto* t = live(obj);
  return t ? t->get_increment(obj) : 0;
}
void setValue(AtkValue* obj, gdouble value) {
  if (auto* t = live(obj)) t->set_value(obj, value);
}

void guard(GType type) {
  auto* klass = g_type_class_ref(type);
  auto* iface = static_cast<AtkValueIface*>(g_type_interface_peek(klass, ATK_TYPE_VALUE));
  if (iface && !originals().count(iface)) {
    originals()[iface] = *iface;
    // Only the entries GTK filled: an empty one stays empty, as ATK checks for it.
    if (iface->get_current_value) iface->get_current_value = currentValue;
    if (iface->get_maximum_value) iface->get_maximum_value = maximumValue;
    if (iface->get_minimum_value) iface->get_minimum_value = minimumValue;
    if (iface->get_minimum_increment) iface->get_minimum_increment = minimumIncrement;
    if (iface->set_current_value) iface->set_current_value = setCurrentValue;
    if (iface->get_value_and_text) iface->get_value_and_text = valueAndText;
    if (iface->get_range) iface->get_range = range;
    if (iface->get_increment) iface->get_increment = increment;
    if (iface->set_value) iface->set_value = setValue;
  }
  // The class stays: its table is what the accessibles of that type use from now on.
}

}  // namespace

void zrGuardDefunctValueAccessibles() {
  static bool done = false;
  if (done) return;
  done = true;
  // Each type holds its own copy of the table: a subclass copies its parent's when its class
  // is first made, so every one is guarded here, before any of them is in use.
  for (GType type : {GTK_TYPE_RANGE_ACCESSIBLE, GTK_TYPE_SCALE_ACCESSIBLE, GTK_TYPE_SPIN_BUTTON_ACCESSIBLE,
                     GTK_TYPE_SCALE_BUTTON_ACCESSIBLE, GTK_TYPE_PROGRESS_BAR_ACCESSIBLE, GTK_TYPE_LEVEL_BAR_ACCESSIBLE})
    guard(type);
}

}  // namespace sorvani::app
