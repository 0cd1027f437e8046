/*
 * Fills the shared page registry with one entry per route of the grammar area. An entry pairs a
 * route name with a builder that takes the route's arguments and returns a new page, so nothing is
 * built here, only when a builder is called. Some builders need just the container, while the
 * config, exercise and result pages also read a level, a flag or an attempt id from the arguments.
 */
#include "app/features/grammar_daily/presentation/grammar_pages.h"

#include <any>

#include "app/ui/router/page_registry.h"
#include "app/features/grammar_daily/presentation/enrich_hub_page.h"
#include "app/features/grammar_daily/presentation/grammar_daily_choice_page.h"
#include "app/features/grammar_daily/presentation/grammar_daily_lesson_page.h"
#include "app/features/grammar_daily/presentation/grammar_daily_result_page.h"
#include "app/features/grammar_daily/presentation/grammar_qcm_config_page.h"
#include "app/features/grammar_daily/presentation/grammar_qcm_exercise_page.h"
#include "app/features/grammar_daily/presentation/grammar_qcm_levels_page.h"
#include "app/features/grammar_daily/presentation/grammar_stub_page.h"

namespace sorvani::app {

void registerGrammarPages(container::Container& container) {
  // The builders outlive this call and copy this pointer, so the container has to live as long as
  // one of them can still be called.
  auto* c = &container;
  auto& reg = PageRegistry::instance();
  reg.add("enrich", {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<EnrichHubPage>(*c); }, {}, {}});
  reg.add("grammarDaily",
          {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<GrammarDailyChoicePage>(*c); }, {}, {}});
  // The two stub routes share one page class and differ only in the kind. They capture nothing, as
  // that page takes no container.
  reg.add("grammarExamStub", {[](const PageArgs&) -> Gtk::Widget* {
                                return Gtk::make_managed<GrammarStubPage>(GrammarStubPage::Kind::grammarExam);
                              },
                              {},
                              {}});
  reg.add("vocabStub", {[](const PageArgs&) -> Gtk::Widget* {
                          return Gtk::make_managed<GrammarStubPage>(GrammarStubPage::Kind::vocab);
                        },
                        {},
                        {}});
  reg.add("grammarDailyLesson",
          {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<GrammarDailyLessonPage>(*c); }, {}, {}});
  // The result page opens either with a finished result in the extra or with just an attempt id,
  // which is how the config page shows an old attempt. In the second case `args` stays empty,
  // because the pointer form of any_cast yields null for another type instead of throwing.
  reg.add("grammarDailyResult", {[c](const PageArgs& a) -> Gtk::Widget* {
                                   std::optional<GrammarDailyResultArgs> args;
                                   if (const auto* r = std::any_cast<GrammarDailyResultArgs>(&a.extra())) args = *r;
                                   return Gtk::make_managed<GrammarDailyResultPage>(*c, args, a.optional("attemptId"),
                                                                                    a.optional("level"));
                                 },
                                 [](const std::any& extra) -> std::optional<std::string> {
                                   // Gives a value only when the extra holds a
                                   // `GrammarDailyResultArgs`; an empty extra or another type
                                   // gives nullopt.
                                   if (std::any_cast<GrammarDailyResultArgs>(&extra)) return std::string();
                                   return std::nullopt;
                                 },
                                 {}});
  reg.add("grammarQcmLevels",
          {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<GrammarQcmLevelsPage>(*c); }, {}, {}});
  reg.add("grammarQcmConfig", {[c](const PageArgs& a) -> Gtk::Widget* {
                                 return Gtk::make_managed<GrammarQcmConfigPage>(*c, a.text("level"));
                               },
                               {},
                               {}});
  reg.add("grammarQcmExercise", {[c](const PageArgs& a) -> Gtk::Widget* {
                                   // The config page sends `timed` as the text "true" or "false",
                                   // so both keys here must match what it pushes.
                                   return Gtk::make_managed<GrammarQcmExercisePage>(*c, a.text("level"),
                                                                                    a.flag("timed"));
                                 },
                                 {},
                                 {}});
}

}  // namespace sorvani::app
