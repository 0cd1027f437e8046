/*
 * Turns the gap-fill section of an exam paper into two part views and offers them through a
 * container override. Each view builds its widget on demand, reading the stored answers when it is
 * built and writing every choice back through the callback it was given.
 */
#include "app/features/sprachbausteine/presentation/sprachbausteine_exam_views.h"

#include "app/models/logging/log.h"
#include "app/features/sprachbausteine/presentation/luckentext_body.h"

namespace sorvani::app {

namespace {

ExamPaperPartView partView(std::string id, LuckentextTeil teil) {
  ExamPaperPartView part;
  part.id = std::move(id);
  // The part is captured by value, since the builder runs after partView() has returned.
  part.build = [teil](bool, ExamPartAnswersRead read, ExamPartAnswerWrite write) -> Gtk::Widget* {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* body = Gtk::make_managed<LuckentextBody>(
        teil, read(), false, [write](const std::string& gap, const std::string& chosen) { write(gap, chosen); });
    body->set_margin_start(16);
    body->set_margin_end(16);
    body->set_margin_top(12);
    body->set_margin_bottom(12);
    scroll->add(*body);
    return scroll;
  };
  return part;
}

std::vector<ExamPaperPartView> gapFillParts(const nlohmann::json& section, const ExamPaperTexts&) {
  // A section that is not an object yields no parts, without a log entry; one that fails to parse
  // is logged and yields none either.
  if (!section.is_object()) return {};
  try {
    auto payload = SprachbausteineExercisePayload::fromJson(section);
    return {partView("1", payload.teil1), partView("2", payload.teil2)};
  } catch (...) {
    log::swallowed("sprachbausteine", "reading an exam paper's gap-fill section");
    return {};
  }
}

}  // namespace

container::Override sprachbausteineExamViewsOverride() {
  return examSprachbausteineViewsProvider.overrideWithValue(ExamPartsViews{gapFillParts});
}

}  // namespace sorvani::app
