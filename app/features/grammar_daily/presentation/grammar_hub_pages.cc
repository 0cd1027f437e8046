/*
 * Builds two menu pages of exercise cards and a placeholder page, and registers the routes that
 * create the grammar pages. Each menu turns a short fixed list of records into cards, and its
 * selection handler maps the chosen card's id to a route name. Those names tie the file together:
 * back buttons and card taps name routes, and registerGrammarPages binds names to factories that
 * build a fresh managed widget on each call. An id or route name therefore has to be changed in
 * both places at once.
 */
#include <any>

#include "app/foundation/constants/app_assets.h"
#include "app/ui/router/page_registry.h"
#include "app/features/grammar_daily/presentation/grammar_pages.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/zr_buttons.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// Fills the fields a menu card needs; progress and playsAllowed stay at 0 for these cards. The two
// trailing ints are easy to swap: record("qcm", ..., 2, 15) means part 2 and 15 minutes.
ExerciseType record(std::string id, std::string title, std::string subtitle, std::string prompt, std::string image,
                    int part, int minutes) {
  ExerciseType t;
  t.id = std::move(id);
  t.title = std::move(title);
  t.subtitle = std::move(subtitle);
  t.prompt = std::move(prompt);
  t.imagePath = std::move(image);
  t.progress = 0;
  t.part = part;
  t.durationMinutes = minutes;
  t.playsAllowed = 0;
  return t;
}

}  // namespace

// The ids "heute" and "qcm" are the keys that GrammarDailyChoicePage compares in onSelectType. A
// card added here without a branch there would show but do nothing when chosen. Texts are looked
// up on each call, so a page built later gets the texts of that moment.
std::vector<ExerciseType> grammarChoiceTypes() {
  return {record("heute", grammarText("grammarTrackHeuteTitle"), grammarText("grammarTrackHeuteSubtitle"),
                 grammarText("grammarTrackHeutePrompt"), AppAssets::grammarDailyHeute, 1, 10),
          record("qcm", grammarText("grammarTrackQcmTitle"), grammarText("grammarTrackQcmSubtitle"),
                 grammarText("grammarTrackQcmPrompt"), AppAssets::grammarDailyQcm, 2, 15)};
}

// Works like grammarChoiceTypes, with its ids matched in EnrichHubPage's onSelectType.
std::vector<ExerciseType> enrichHubTypes() {
  return {record("grammar", grammarText("enrichGrammarTitle"), grammarText("enrichGrammarSubtitle"),
                 grammarText("enrichGrammarPrompt"), AppAssets::enrichCardGrammatik, 1, 15),
          record("vocab", grammarText("enrichVocabTitle"), grammarText("enrichVocabSubtitle"),
                 grammarText("enrichVocabPrompt"), AppAssets::enrichCardWortschatz, 2, 10)};
}

EnrichHubPage::EnrichHubPage(container::Container&) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("enrich-hub");
  ZrModuleExerciseTypePageProps props;
  props.exerciseTypes = ExerciseTypesValue::data(enrichHubTypes());
  props.data.eyebrow = grammarText("enrichKicker");
  props.data.title = grammarText("enrichTitle");
  props.data.subtitle = grammarText("enrichSubtitle");
  // The records carry part numbers 1 and 2, but this builder returns an empty label for whatever
  // part it is given.
  props.data.partLabelBuilder = [](int) { return std::string(); };
  props.data.icon = "zr-spellcheck-symbolic";
  props.data.stateTitle = grammarText("enrichTitle");
  props.data.showProgress = false;
  props.onBack = [] { grammarGo("ueben"); };
  // The card list is built in memory above, so there is nothing to load again.
  props.onRetry = [] {};
  // An id that matches neither branch is ignored. The vocab card opens "vocabHome", not the
  // "vocabStub" page registered below.
  props.onSelectType = [](const std::string& id) {
    if (id == "grammar") grammarGo("grammarDaily");
    else if (id == "vocab") grammarGo("vocabHome");
  };
  // The props are moved into the page, so they must be complete by this line. The new page is
  // managed and belongs to this box once packed.
  pack_start(*Gtk::make_managed<ZrModuleExerciseTypePage>(std::move(props)), true, true);
  show_all();
}

// One level below the enrich hub: back names "enrich" outright instead of relying on how the user
// got here. The container argument is unnamed because the cards need no service.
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
  // Cards open with grammarPush here, while the hub above uses grammarGo for its cards.
  props.onSelectType = [](const std::string& id) {
    if (id == "heute") grammarPush("grammarDailyLesson");
    else if (id == "qcm") grammarPush("grammarQcmLevels");
  };
  pack_start(*Gtk::make_managed<ZrModuleExerciseTypePage>(std::move(props)), true, true);
  show_all();
}

// One layout serves both placeholders, with the kind choosing name, title, icon, text and way
// back. Kind::vocab, for instance, gives "vocab-stub" and returns to "enrich"; whatever is not
// grammarExam takes the vocab side.
GrammarStubPage::GrammarStubPage(Kind kind) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  ensureGrammarStyles();
  const bool grammar = kind == Kind::grammarExam;
  set_name(grammar ? "grammar-exam-stub" : "vocab-stub");
  zrAddClasses(*this, {"zr-page"});
  // Points at a string literal, which lives as long as the program, so the two back handlers can
  // keep a copy of the pointer after the constructor has returned.
  const char* backRoute = grammar ? "grammarDaily" : "enrich";
  pack_start(*grammarTopBar([backRoute] { grammarGo(backRoute); },
                            grammar ? grammarText("grammarTrackQcmTitle") : grammarText("enrichVocabTitle"),
                            "grammar-stub-bar"),
             false, false);
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  // The box is packed below to take all the remaining space; centring it on both axes keeps it at
  // its natural size in the middle of that space.
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_margin_start(24);
  box->set_margin_end(24);
  ZrIconProps icon;
  icon.icon = grammar ? "zr-spellcheck-symbolic" : "zr-book-open-symbolic";
  icon.size = 48;
  icon.color = zrDefaultColors().primary;
  box->pack_start(*Gtk::make_managed<ZrIcon>(icon), false, false);
  box->pack_start(*zrLabel(grammarText("grammarStubHeading"), {"zr-title-large", "grammar-stub-heading"}), false,
                  false);
  auto* text =
      zrLabel(grammar ? grammarText("grammarStubGrammarText") : grammarText("grammarStubVocabText"), {"zr-muted"});
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  // Caps the natural width at about 48 characters, so a long text wraps into a narrow column
  // instead of stretching the box. The centred justification shows only once there is more than
  // one line.
  text->set_max_width_chars(48);
  box->pack_start(*text, false, false);
  ZrSecondaryButtonProps b;
  b.label = grammarText("grammarStubBack");
  b.onPressed = [backRoute] { grammarGo(backRoute); };
  b.shrinkWrap = true;
  auto* button = Gtk::make_managed<ZrSecondaryButton>(b);
  button->set_halign(Gtk::ALIGN_CENTER);
  box->pack_start(*button, false, false);
  pack_start(*box, true, true);
  show_all();
}

// Factories run when a page is opened, long after this function returns, so they hold a plain
// pointer to the container. The container must outlive the registered entries.
void registerGrammarPages(container::Container& container) {
  auto* c = &container;
  auto& reg = PageRegistry::instance();
  reg.add("enrich", {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<EnrichHubPage>(*c); }, {}, {}});
  reg.add("grammarDaily",
          {[c](const PageArgs&) -> Gtk::Widget* { return Gtk::make_managed<GrammarDailyChoicePage>(*c); }, {}, {}});
  // The placeholders need nothing from the container, so these two factories capture nothing.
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
  reg.add("grammarDailyResult", {[c](const PageArgs& a) -> Gtk::Widget* {
                                   std::optional<GrammarDailyResultArgs> args;
                                   // The pointer form of any_cast yields null instead of throwing
                                   // when the extra is empty or of another type. The page then
                                   // starts without a result and has only attemptId and level to
                                   // work from.
                                   if (const auto* r = std::any_cast<GrammarDailyResultArgs>(&a.extra())) args = *r;
                                   return Gtk::make_managed<GrammarDailyResultPage>(*c, args, a.optional("attemptId"),
                                                                                    a.optional("level"));
                                 },
                                 [](const std::any& extra) -> std::optional<std::string> {
                                   // Uses the same test as the factory above, so both agree on
                                   // whether a result travels with the route.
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
  // Both the level and the timed flag come from the route arguments, so the exercise page needs no
  // extra object.
  reg.add("grammarQcmExercise", {[c](const PageArgs& a) -> Gtk::Widget* {
                                   return Gtk::make_managed<GrammarQcmExercisePage>(*c, a.text("level"),
                                                                                    a.flag("timed"));
                                 },
                                 {},
                                 {}});
}

}  // namespace sorvani::app
