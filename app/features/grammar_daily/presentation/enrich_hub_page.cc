/*
 * Fills a vertical box with the shared exercise type page, set up for the enrichment hub, and
 * turns its back button and its choices into route changes through grammarGo.
 */
#include "app/features/grammar_daily/presentation/enrich_hub_page.h"

#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "app/features/grammar_daily/presentation/grammar_track_types.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"

namespace sorvani::app {

EnrichHubPage::EnrichHubPage(container::Container&) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("enrich-hub");
  ZrModuleExerciseTypePageProps props;
  // The list is handed over as ready data, which is why the retry handler below has nothing to do.
  props.exerciseTypes = ExerciseTypesValue::data(enrichHubTypes());
  props.data.eyebrow = grammarText("enrichKicker");
  props.data.title = grammarText("enrichTitle");
  props.data.subtitle = grammarText("enrichSubtitle");
  props.data.partLabelBuilder = [](int) { return std::string(); };
  props.data.icon = "zr-spellcheck-symbolic";
  props.data.stateTitle = grammarText("enrichTitle");
  props.data.showProgress = false;
  props.onBack = [] { grammarGo("ueben"); };
  props.onRetry = [] {};
  // These ids must match those from enrichHubTypes; a different id leaves the learner on this
  // page.
  props.onSelectType = [](const std::string& id) {
    if (id == "grammar") grammarGo("grammarDaily");
    else if (id == "vocab") grammarGo("vocabHome");
  };
  pack_start(*Gtk::make_managed<ZrModuleExerciseTypePage>(std::move(props)), true, true);
  show_all();
}

}  // namespace sorvani::app
