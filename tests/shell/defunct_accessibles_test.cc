// An accessible that a screen reader or the accessibility bridge still holds after its widget
// went: asked about itself, it answers a state set that says "defunct" and no value, and the
// toolkit reports nothing. A null state set is read and unreffed by the bridge as a set.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/shell/zr_accessible_values.h"
#include "support/widget_finders.h"

namespace {

// Builds one widget of each kind, keeps its accessible alive past the widget's destruction and
// then queries it as a bridge would. The log handler counts warnings and criticals from the
// toolkit's domains in these two globals, which each case checks at its end. A case passes when
// the accessible reports the defunct state and nothing was logged.
int complaints = 0;
std::string lastComplaint;

// GLib may pass a null domain, and a std::string must not be built from a null pointer, hence the
// fallbacks.
void countComplaint(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
  ++complaints;
  lastComplaint = std::string(domain ? domain : "") + ": " + (message ? message : "");
}

struct Case {
  const char* name;
  std::function<GtkWidget*()> make;
};

TEST(DefunctAccessibles, AnswerDefunctAndNoValueOnceTheirWidgetIsGone) {
  sorvani::testing::initGtkOnce();
  sorvani::app::zrGuardDefunctAccessibles();
  const std::vector<Case> cases = {
      {"label", [] { return gtk_label_new("Weiter"); }},
      {"label with a link", [] { return gtk_label_new(nullptr); }},
      {"button", [] { return gtk_button_new_with_label("Anmelden"); }},
      {"toggle button", [] { return gtk_toggle_button_new_with_label("a"); }},
      {"check button", [] { return gtk_check_button_new_with_label("a"); }},
      {"radio button", [] { return gtk_radio_button_new_with_label(nullptr, "a"); }},
      {"link button", [] { return gtk_link_button_new("https://example.org/"); }},
      {"menu button", [] { return gtk_menu_button_new(); }},
      {"scale", [] { return gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 10, 1); }},
      {"spin button", [] { return gtk_spin_button_new_with_range(0, 10, 1); }},
      {"progress bar", [] { return gtk_progress_bar_new(); }},
      {"level bar", [] { return gtk_level_bar_new(); }},
      {"entry", [] { return gtk_entry_new(); }},
      {"text view", [] { return gtk_text_view_new(); }},
      {"switch", [] { return gtk_switch_new(); }},
      {"expander", [] { return gtk_expander_new("a"); }},
      {"image", [] { return gtk_image_new_from_icon_name("edit-find-symbolic", GTK_ICON_SIZE_BUTTON); }},
      {"combo box", [] { return gtk_combo_box_text_new(); }},
  };
  // Each id is kept with its domain because g_log_remove_handler needs both.
  std::vector<std::pair<const char*, guint>> handlers;
  for (const char* domain : {"Gtk", "Atk", "GLib-GObject", "GLib"})
    handlers.emplace_back(domain, g_log_set_handler(domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                                                    countComplaint, nullptr));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset before the widget is made, so complaints during its creation count against this case
    // too.
    complaints = 0;
    GtkWidget* widget = c.make();
    // The link needs markup set after construction, so this row is picked out by its name; the
    // text here must match the table.
    if (std::string(c.name) == "label with a link")
      gtk_label_set_markup(GTK_LABEL(widget), "<a href=\"https://example.org/\">Datenschutz</a>");
    // Turns the floating reference into one the test owns, so the widget's memory outlives
    // gtk_widget_destroy until the unref below.
    g_object_ref_sink(widget);
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    // gtk_widget_get_accessible lends its result without a reference; this one keeps the
    // accessible valid once the widget is gone.
    g_object_ref(accessible);
    // Baseline on the living widget: a set must come back here too. The caller owns it and
    // releases it.
    AtkStateSet* before = atk_object_ref_state_set(accessible);
    ASSERT_NE(before, nullptr);
    g_object_unref(before);

    gtk_widget_destroy(widget);
    g_object_unref(widget);

    AtkStateSet* states = atk_object_ref_state_set(accessible);
    ASSERT_NE(states, nullptr) << "no state set once the widget is gone";
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
    g_object_unref(states);
    // Kinds whose accessible has no value interface, such as a plain label, skip this block.
    if (ATK_IS_VALUE(accessible)) {
      gdouble number = -1;
      gchar* text = nullptr;
      // The results are not compared; the call only has to pass without a logged complaint. The
      // text may stay null, which g_free accepts.
      atk_value_get_value_and_text(ATK_VALUE(accessible), &number, &text);
      g_free(text);
      // A returned range belongs to the caller, and null is an accepted answer.
      if (AtkRange* range = atk_value_get_range(ATK_VALUE(accessible))) atk_range_free(range);
    }
    g_object_unref(accessible);
    EXPECT_EQ(complaints, 0) << lastComplaint;
  }
  for (const auto& [domain, id] : handlers) g_log_remove_handler(domain, id);
}

}  // namespace
