/*
 * Fills the exam-day view hooks with this feature's own widgets and returns them as a container
 * override, so whoever reads the provider gets the brief and the text field without knowing their
 * classes.
 */
#include "app/features/writing/presentation/writing_exam_views.h"

#include "app/features/writing/presentation/writing_exam_brief_panel.h"
#include "app/features/writing/presentation/writing_text_panel.h"

namespace sorvani::app {

container::Override writingExamViewsOverride() {
  ExamWritingViews views;
  views.readable = [](const nlohmann::json& section) { return section.is_object(); };
  // Point order, checklist and fallback prompt stay unset: the brief shows the payload's own
  // points and no check lines.
  views.brief = [](const nlohmann::json& section, double padding) -> Gtk::Widget* {
    WritingExamBriefPanelProps props;
    props.payload = WritingExercisePayloadMapper::fromJson(section);
    props.horizontalPadding = padding;
    return Gtk::make_managed<WritingExamBriefPanel>(std::move(props));
  };
  views.textPanel = [](Glib::RefPtr<Gtk::TextBuffer> buffer, std::string hint) -> Gtk::Widget* {
    return Gtk::make_managed<WritingTextPanel>(std::move(buffer), std::move(hint));
  };
  return examWritingViewsProvider.overrideWithValue(std::move(views));
}

}  // namespace sorvani::app
