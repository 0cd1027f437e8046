#include "app/ui/shell/zr_accessible_values.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "app/models/logging/log.h"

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

using RefStateSet = AtkStateSet* (*)(AtkObject*);

AtkStateSet* statesOrDefunct(RefStateSet original, AtkObject* obj) {
  if (GTK_IS_ACCESSIBLE(obj) && !gtk_accessible_get_widget(GTK_ACCESSIBLE(obj))) {
    AtkStateSet* set = atk_state_set_new();
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  return original(obj);
}

// One wrapper per distinct entry, each calling its own original: an entry that chains up to its
// parent's calls the parent's wrapper, which must not call the child's entry again.
constexpr std::size_t kStateSlots = 64;
std::array<RefStateSet, kStateSlots> stateOriginals{};
std::size_t stateSlotsUsed = 0;

template <std::size_t I>
AtkStateSet* guardedStates(AtkObject* obj) {
  return statesOrDefunct(stateOriginals[I], obj);
}
template <std::size_t... I>
constexpr std::array<RefStateSet, kStateSlots> stateWrappers(std::index_sequence<I...>) {
  return {guardedStates<I>...};
}
constexpr auto kStateWrappers = stateWrappers(std::make_index_sequence<kStateSlots>());

// Every accessible class of GTK made now (a class made later would copy its parent's entry as
// it was, unguarded, when it has its own).
void guardStates(GType type) {
  auto* klass = static_cast<AtkObjectClass*>(g_type_class_ref(type));
  const RefStateSet original = klass->ref_state_set;
  if (original && std::find(kStateWrappers.begin(), kStateWrappers.end(), original) == kStateWrappers.end()) {
    const auto known = stateOriginals.begin() + static_cast<std::ptrdiff_t>(stateSlotsUsed);
    auto slot = static_cast<std::size_t>(std::find(stateOriginals.begin(), known, original) - stateOriginals.begin());
    if (slot == stateSlotsUsed && stateSlotsUsed < kStateSlots) stateOriginals[stateSlotsUsed++] = original;
    if (slot < stateSlotsUsed) {
      klass->ref_state_set = kStateWrappers[slot];
    } else {
      log::warning("accessibility", std::string("no slot left to guard the states of ") + g_type_name(type));
    }
  }
  guint n = 0;
  GType* children = g_type_children(type, &n);
  for (guint i = 0; i < n; ++i) guardStates(children[i]);
  g_free(children);
}

}  // namespace

void zrGuardDefunctAccessibles() {
  static bool done = false;
  if (done) return;
  done = true;
  // Each type holds its own copy of the table: a subclass copies its parent's when its class
  // is first made, so every one is guarded here, before any of them is in use.
  for (GType type : {GTK_TYPE_RANGE_ACCESSIBLE, GTK_TYPE_SCALE_ACCESSIBLE, GTK_TYPE_SPIN_BUTTON_ACCESSIBLE,
                     GTK_TYPE_SCALE_BUTTON_ACCESSIBLE, GTK_TYPE_PROGRESS_BAR_ACCESSIBLE, GTK_TYPE_LEVEL_BAR_ACCESSIBLE})
    guard(type);
  // GTK's accessible types are registered when first asked for: all of them now, so that each
  // has its class made and guarded before any accessible of it exists.
  for (GType type : {GTK_TYPE_ARROW_ACCESSIBLE,
                     GTK_TYPE_BOOLEAN_CELL_ACCESSIBLE,
                     GTK_TYPE_BUTTON_ACCESSIBLE,
                     GTK_TYPE_CELL_ACCESSIBLE,
                     GTK_TYPE_CHECK_MENU_ITEM_ACCESSIBLE,
                     GTK_TYPE_COMBO_BOX_ACCESSIBLE,
                     GTK_TYPE_CONTAINER_ACCESSIBLE,
                     GTK_TYPE_CONTAINER_CELL_ACCESSIBLE,
                     GTK_TYPE_ENTRY_ACCESSIBLE,
                     GTK_TYPE_EXPANDER_ACCESSIBLE,
                     GTK_TYPE_FLOW_BOX_ACCESSIBLE,
                     GTK_TYPE_FLOW_BOX_CHILD_ACCESSIBLE,
                     GTK_TYPE_FRAME_ACCESSIBLE,
                     GTK_TYPE_ICON_VIEW_ACCESSIBLE,
                     GTK_TYPE_IMAGE_ACCESSIBLE,
                     GTK_TYPE_IMAGE_CELL_ACCESSIBLE,
                     GTK_TYPE_LABEL_ACCESSIBLE,
                     GTK_TYPE_LEVEL_BAR_ACCESSIBLE,
                     GTK_TYPE_LINK_BUTTON_ACCESSIBLE,
                     GTK_TYPE_LIST_BOX_ACCESSIBLE,
                     GTK_TYPE_LIST_BOX_ROW_ACCESSIBLE,
                     GTK_TYPE_LOCK_BUTTON_ACCESSIBLE,
                     GTK_TYPE_MENU_ACCESSIBLE,
                     GTK_TYPE_MENU_BUTTON_ACCESSIBLE,
                     GTK_TYPE_MENU_ITEM_ACCESSIBLE,
                     GTK_TYPE_MENU_SHELL_ACCESSIBLE,
                     GTK_TYPE_NOTEBOOK_ACCESSIBLE,
                     GTK_TYPE_NOTEBOOK_PAGE_ACCESSIBLE,
                     GTK_TYPE_PANED_ACCESSIBLE,
                     GTK_TYPE_POPOVER_ACCESSIBLE,
                     GTK_TYPE_PROGRESS_BAR_ACCESSIBLE,
                     GTK_TYPE_RADIO_BUTTON_ACCESSIBLE,
                     GTK_TYPE_RADIO_MENU_ITEM_ACCESSIBLE,
                     GTK_TYPE_RANGE_ACCESSIBLE,
                     GTK_TYPE_RENDERER_CELL_ACCESSIBLE,
                     GTK_TYPE_SCALE_ACCESSIBLE,
                     GTK_TYPE_SCALE_BUTTON_ACCESSIBLE,
                     GTK_TYPE_SCROLLED_WINDOW_ACCESSIBLE,
                     GTK_TYPE_SPINNER_ACCESSIBLE,
                     GTK_TYPE_SPIN_BUTTON_ACCESSIBLE,
                     GTK_TYPE_STACK_ACCESSIBLE,
                     GTK_TYPE_STATUSBAR_ACCESSIBLE,
                     GTK_TYPE_SWITCH_ACCESSIBLE,
                     GTK_TYPE_TEXT_CELL_ACCESSIBLE,
                     GTK_TYPE_TEXT_VIEW_ACCESSIBLE,
                     GTK_TYPE_TOGGLE_BUTTON_ACCESSIBLE,
                     GTK_TYPE_TOPLEVEL_ACCESSIBLE,
                     GTK_TYPE_TREE_VIEW_ACCESSIBLE,
                     GTK_TYPE_WIDGET_ACCESSIBLE,
                     GTK_TYPE_WINDOW_ACCESSIBLE})
    g_type_ensure(type);
  guardStates(GTK_TYPE_ACCESSIBLE);
}

}  // namespace sorvani::app
