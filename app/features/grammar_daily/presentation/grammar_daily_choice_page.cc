/*
 * Fills the shared exercise-type page with the grammar texts and two destinations, then packs it
 * as the sole child. Going back uses grammarGo to "enrich", while a choice uses grammarPush.
 */
#include "app/features/grammar_daily/presentation/grammar_daily_choice_page.h"

#include "app/ui/practice_module/zr_module_exercise_type_page.h"
#include "app/features/grammar_daily/presentation/grammar_track_types.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"

namespace sorvani::app {

GrammarDailyChoicePage::GrammarDailyChoicePage(container::Container&) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("grammar-choice");
  ZrModuleExerciseTypePageProps props;
  props.exerciseTypes = ExerciseTypesValue::data(grammarChoiceTypes());
  props.data.eyebrow = grammarText("grammarChoiceKicker");
  props.data.title = grammarText("grammarChoiceTitle");
  props.data.subtitle = grammarText("grammarChoiceSubtitle");
  props.data.partLabelBuilder = [](int) { return std::string(); };
  props.data.icon = "zr-spellcheck-symbolic";
  props.data.stateTitle = grammarText("grammarChoiceKicker");
  props.data.showProgress = false;
  props.onBack = [] { grammarGo("enrich"); };
  props.onRetry = [] {};
  // These ids have to match the ones grammarChoiceTypes supplies. An id other than "heute" or
  // "qcm" does nothing, so a new type needs a branch here too.
  props.onSelectType = [](const std::string& id) {
    if (id == "heute") grammarPush("grammarDailyLesson");
    else if (id == "qcm") grammarPush("grammarQcmLevels");
  };
  pack_start(*Gtk::make_managed<ZrModuleExerciseTypePage>(std::move(props)), true, true);
  show_all();
}

}  // namespace sorvani::app
