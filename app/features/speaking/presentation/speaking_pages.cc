/*
 * Builds the hub, configuration and evaluation result pages of the speaking module and registers
 * them, with the other speaking pages, under their route names. The way leads from the hub through
 * the configuration to the exercise, and from a finished evaluation to the result. Pages share no
 * pointers: the part id travels with the route, while mode, attempts and the pending evaluation
 * live in providers of one container. The hub is rebuilt from its provider; the other two pages
 * read first and then listen for changes.
 */
#include "app/features/speaking/presentation/speaking_pages.h"

#include "app/ui/utils/exams_module_navigation.h"

#include <cmath>

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/ui/router/page_registry.h"
#include "app/storage/session/session_events.h"
#include "app/sync/attempt_id.h"
#include "app/features/speaking/domain/speaking_topics.h"
#include "app/features/speaking/presentation/speaking_screens.h"
#include "app/features/speaking/presentation/speaking_style.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/ui/utils/prep_tips_navigation.h"
#include "app/ui/widgets/zr_app_image.h"
#include "app/ui/widgets/zr_buttons.h"
#include "app/ui/widgets/zr_module_pages.h"
#include "app/ui/widgets/zr_practice_result_view.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_state_bodies.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

const AppLocalizations& L() { return AppScope::instance().l10n(); }

// Starts at the left and may break inside a word that is too long for a line, so long text does
// not force the page wider.
Gtk::Label* wrapLabel(const std::string& t, std::initializer_list<const char*> classes = {}) {
  auto* l = zrLabel(t, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return l;
}

// Turns the provider's state into what the module pages show. A value wins over an error, so a
// reload that fails keeps the old cards; the error appears only when there has been no list, and
// loading is what remains when there is neither.
ExerciseTypesValue cardsOf(const container::AsyncValue<std::vector<SpeakingExerciseType>>& v) {
  if (v.hasError() && !v.hasValue()) return ExerciseTypesValue::error(v.error());
  if (const auto* list = v.valueOrNull()) return ExerciseTypesValue::data(exerciseTypesFromSpeaking(*list));
  return ExerciseTypesValue::loading();
}

}  // namespace

// Decides by the current path whether the exercise was opened from the exams catalogue. The slash
// in the prefix test matters: "/exams/b1" counts, "/examsold" does not. Without a router the
// answer is false.
bool speakingUnderExams() {
  auto* r = rootRouter();
  if (!r) return false;
  const auto& p = r->currentState().path;
  return p == "/exams" || p.rfind("/exams/", 0) == 0;
}

void speakingPushNamed(const std::string& name, router::Params query) {
  auto* r = rootRouter();
  if (!r) return;
  // The push yields a task that ends when the pushed page is popped, and the wrapper awaits it and
  // drops the result. The task is passed as a parameter and not captured, because the lambda
  // object is gone before the coroutine ends.
  async::spawn([](async::Task<router::PopResult> t) -> async::Task<void> { co_await std::move(t); }(
                                                        r->pushNamed(name, {}, std::move(query))),
               "speaking navigation");
}

void speakingClosePage() {
  auto* r = rootRouter();
  if (!r) return;
  // A page opened as the first one has nothing below it to return to, so it goes to the hub
  // instead.
  if (r->canPop()) r->pop();
  else r->goNamed("speaking");
}

void speakingOpenTips(const std::string& typeId) { PrepTipsNavigation::openForModule(nullptr, "sprechen", typeId); }

// ---- ready notice ----

void SpeakingEvaluationCoordinator::openResultPage(const std::string& typeId) {
  // The notice goes first, whichever route is taken, so that it does not stay over the result it
  // announced.
  ZrSnackBar::dismissCurrent();
  auto* r = rootRouter();
  if (!r) return;
  // Under the exams the result opens on the catalogue's own route, which needs the module and the
  // part besides the type; typeId serves as both teilId and type.
  if (speakingUnderExams()) {
    async::spawn(
        [](async::Task<router::PopResult> t) -> async::Task<void> {
          co_await std::move(t);
        }(r->pushNamed("examsModuleResult", {{"module", "sprechen_teile"}, {"teilId", typeId}}, {{"type", typeId}})),
        "speaking result");
    return;
  }
  speakingPushNamed("speakingEvaluationResult", {{"type", typeId}});
}

bool SpeakingEvaluationCoordinator::showReadySnackBar(const SpeakingPendingEvaluation& pending) {
  // The tap needs a router to open the result, so without one nothing is shown and the caller is
  // told so by false.
  if (!rootRouter()) return false;
  int score = clampPercent(pending.result.scores.overall);
  // The tap callback keeps its own copy, since pending is only a reference and the notice can stay
  // up after it has gone.
  std::string typeId = pending.typeId;
  ZrSnackBar::showSuccess(
      nullptr, L().format("speakingOverallScore", {{"score", score}}) + "\n" + L().text("speakingTapToView"),
      L().text("speakingEvaluationReady"), [typeId] { openResultPage(typeId); }, true);
  return true;
}

// ---- hub ----

Gtk::Widget* buildSpeakingHub(container::Container& c) {
  // The builder runs again when the watched part list changes and makes a new page each time. It
  // holds the container by reference, so the container has to outlive the hub.
  return Gtk::make_managed<container::gtk::Consumer>(c, [&c](container::Watcher& w) -> Gtk::Widget* {
    ZrModuleExerciseTypePageProps p;
    p.exerciseTypes = cardsOf(w.watch(speakingExerciseTypesProvider));
    p.data.title = "Sprechen";
    p.data.eyebrow = L().text("speakingHubHeader");
    p.data.subtitle = L().text("speakingHubSubtitle");
    p.data.moduleKey = "sprechen";
    p.data.icon = "audio-input-microphone-symbolic";
    p.data.partLabelBuilder = [](int n) { return L().sprechenPart(n); };
    p.data.progressLabel = L().text("speakingProgress");
    p.data.stateTitle = L().text("speakingExerciseType");
    p.data.showProgress = true;
    p.onBack = [] {
      if (auto* r = rootRouter()) r->goNamed("ueben");
    };
    // Invalidating the provider is enough to reload: the consumer watches it and rebuilds the page
    // with the new state.
    p.onRetry = [&c] { c.invalidate(speakingExerciseTypesProvider); };
    p.onSelectType = [](const std::string& id) { speakingPushNamed("speakingConfig", {{"type", id}}); };
    auto* page = Gtk::make_managed<ZrModuleExerciseTypePage>(p);
    page->set_name("speaking-hub-page");
    return page;
  });
}

// ---- configuration ----

bool speakingInitialTimed(const std::optional<SpeakingSessionConfig>& stored, const std::string& typeId) {
  // The stored mode counts only for the part it was chosen for. If part A was last practised
  // untimed, A opens untimed again, while part B, like a first visit, opens timed.
  if (stored && stored->typeId == typeId) return stored->timed;
  return true;
}

// Lets the user choose between practice and timed mode for one part and shows earlier attempts.
// Under the exams it is view-only: the mode toggle is hidden, the start button has another label,
// and the stored session configuration is left alone.
class SpeakingConfigPage : public Gtk::Box {
 public:
  SpeakingConfigPage(container::Container& c, std::string typeId)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), typeId_(std::move(typeId)) {
    set_name("speaking-config-page");
    viewOnly_ = speakingUnderExams();
    ZrModuleConfigPageProps p;
    // These reads fill the first layout, whatever state the providers are in; the listeners at the
    // end of the constructor bring in later changes.
    p.exerciseTypes = cardsOf(c_.read(speakingExerciseTypesProvider));
    p.selectedTypeId = typeId_;
    p.attempts = c_.read(speakingAttemptsProvider(typeId_));
    auto& d = p.data;
    d.underDevelopmentText = L().text("speakingUnderDevelopment");
    d.networkErrorText = L().text("speakingNetworkError");
    d.retryLabel = L().text("speakingRetry");
    d.partLabelBuilder = [](int n) { return L().sprechenPart(n); };
    d.configTitle = L().text("speakingConfiguration");
    d.practiceLabel = L().text("speakingTraining");
    d.examLabel = L().text("speakingTimed");
    d.practiceDescription = L().text("speakingPracticeDescription");
    d.examDescription = L().text("speakingTimedDescription");
    d.historyTitle = L().text("speakingHistory");
    d.noAttemptsTitle = L().text("speakingNoAttempts");
    d.noAttemptsSubtitle = L().text("speakingStartFirst");
    d.startLabel = L().text(viewOnly_ ? "speakingViewExercise" : "speakingStartExercise");
    d.durationLabel = L().text("speakingDuration");
    d.showModeToggle = !viewOnly_;
    d.moduleKey = "sprechen";
    p.initialExamMode = speakingInitialTimed(c_.read(speakingSessionConfigProvider), typeId_);
    p.onBack = [] {
      if (auto* r = rootRouter()) r->pop();
    };
    p.onRetry = [this] { c_.invalidate(speakingExerciseTypesProvider); };
    p.onStart = [this](bool timed) {
      // Stored before the navigation below, so that the configuration is in place when the
      // exercise page is built. A view-only visit must not overwrite the mode chosen in normal
      // practice.
      if (!viewOnly_) c_.read(speakingSessionConfigProvider.notifier()).set(SpeakingSessionConfig{typeId_, timed});
      if (speakingUnderExams()) {
        // The catalogue's route names the module and the part the exercise belongs to.
        ExamsModuleNavigation::pushExercise(ExamsNavContext::current(), !viewOnly_ && timed, typeId_);
        return;
      }
      speakingPushNamed("speakingExercise", {{"type", typeId_}});
    };
    page_ = Gtk::make_managed<ZrModuleConfigPage>(p);
    pack_start(*page_, Gtk::PACK_EXPAND_WIDGET);
    // Built before it has a window, the page lays out for the screen's width (two columns);
    // shown in a narrow window that would widen the window for good. Laid out again as soon
    // as it is placed, before the window measures it.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
      auto* top = get_toplevel();
      // get_toplevel returns the highest ancestor even when that is not a window, hence the second
      // test. placed_ limits the extra layout to the first time the page reaches a window.
      if (placed_ || !top || !top->get_is_toplevel()) return;
      placed_ = true;
      page_->setExerciseTypes(cardsOf(c_.read(speakingExerciseTypesProvider)));
    });
    container::gtk::listenWhileAlive(*this, c_, speakingExerciseTypesProvider,
                                     [this](const auto*, const auto& v) { page_->setExerciseTypes(cardsOf(v)); });
    container::gtk::listenWhileAlive(*this, c_, speakingAttemptsProvider(typeId_),
                                     [this](const auto*, const auto& v) { page_->setAttempts(v); });
    show_all();
  }

 private:
  container::Container& c_;
  std::string typeId_;
  // Fixed when the page is built, so the labels, the toggle and the start callback agree for as
  // long as it is open.
  bool viewOnly_ = false;
  bool placed_ = false;
  ZrModuleConfigPage* page_ = nullptr;
};

// ---- evaluation result ----

class SpeakingEvaluationResultPage : public Gtk::ScrolledWindow {
 public:
  // Shows the pending evaluation of one part. A new pending evaluation redraws the whole page,
  // while a change in the attempts only updates the existing view, which therefore need not be
  // rebuilt.
  SpeakingEvaluationResultPage(container::Container& c, std::string typeId) : c_(c), typeId_(std::move(typeId)) {
    ensureSpeakingStyles();
    set_name("speaking-result-page");
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    zrAddClasses(*this, {"zr-page"});
    holder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    add(*holder_);
    container::gtk::listenWhileAlive(*this, c_, speakingPendingEvaluationProvider,
                                     [this](const auto*, const auto&) { render(); });
    container::gtk::listenWhileAlive(*this, c_, speakingAttemptsProvider(typeId_), [this](const auto*, const auto&) {
      // view_ is null while the page shows the text for an unavailable result.
      if (view_) view_->setAttempts(attempts());
    });
    render();
    show_all();
  }

 private:
  // Prefers the loaded history. While it is loading, failed or empty, the list is made from the
  // pending evaluation instead.
  std::vector<ExerciseAttempt> attempts() {
    const auto& v = c_.read(speakingAttemptsProvider(typeId_));
    if (v.hasValue() && !v.hasError() && !v.valueOrNull()->empty()) return *v.valueOrNull();
    return SpeakingAttemptFactory::forResultPage(c_.read(speakingPendingEvaluationProvider), typeId_);
  }

  // Lays out the correction tab: three scores side by side, the corrected text if there is one,
  // then the single corrections or a line saying that there are none.
  Gtk::Widget* buildCorrection(const SpeakingEvaluationDisplay& d, const SpeakingEvaluationScores& scores) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name("speaking-result-correction");
    auto* scoreRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    for (auto [key, value] :
         {std::pair{"speakingScoreGrammar", scores.grammar}, std::pair{"speakingScoreVocabulary", scores.vocabulary},
          std::pair{"speakingScoreCoherence", scores.coherence}}) {
      auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      zrAddClasses(*cell, {"zr-speaking-score-row"});
      cell->pack_start(*wrapLabel(L().text(key), {"zr-label-small", "zr-muted"}), Gtk::PACK_SHRINK);
      cell->pack_start(*wrapLabel(std::to_string(value), {"zr-title-medium", "zr-bold"}), Gtk::PACK_SHRINK);
      scoreRow->pack_start(*cell, Gtk::PACK_EXPAND_WIDGET);
    }
    box->pack_start(*scoreRow, Gtk::PACK_SHRINK);
    if (d.correctedText) {
      auto* section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      zrAddClasses(*section, {"zr-speaking-box"});
      auto* h = wrapLabel(L().text("speakingEvaluationDetail"), {"zr-title-small", "zr-bold"});
      h->set_name("speaking-result-detail-title");
      section->pack_start(*h, Gtk::PACK_SHRINK);
      auto* t = wrapLabel(*d.correctedText, {"zr-body-medium"});
      t->set_name("speaking-result-narrative");
      t->set_selectable(true);
      section->pack_start(*t, Gtk::PACK_SHRINK);
      box->pack_start(*section, Gtk::PACK_SHRINK);
    }
    auto* ch = wrapLabel(L().text("speakingCorrections"), {"zr-title-small", "zr-bold"});
    box->pack_start(*ch, Gtk::PACK_SHRINK);
    if (d.corrections.empty())
      box->pack_start(*wrapLabel(L().text("speakingNoCorrections"), {"zr-muted"}), Gtk::PACK_SHRINK);
    for (const auto& c : d.corrections) {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
      zrAddClasses(*row, {"zr-speaking-score-row"});
      auto* line = wrapLabel("", {"zr-body-medium"});
      // The texts go into markup, so they are escaped first: "a < b" becomes "a &lt; b".
      // Unescaped, such a character would make the markup invalid and the line would not show.
      line->set_markup("<s>" + Glib::Markup::escape_text(c.original) + "</s>  →  <b>" +
                       Glib::Markup::escape_text(c.corrected) + "</b>");
      row->pack_start(*line, Gtk::PACK_SHRINK);
      if (c.explanation && !c.explanation->empty())
        row->pack_start(*wrapLabel(*c.explanation, {"zr-body-small", "zr-muted"}), Gtk::PACK_SHRINK);
      box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    box->show_all();
    return box;
  }

  void render() {
    // get_children returns a separate vector, so children can be removed inside the loop. view_
    // pointed to one of them and is cleared next, before the early return further down.
    for (auto* ch : holder_->get_children()) holder_->remove(*ch), delete ch;
    view_ = nullptr;
    double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
    // Falls back to 24 when no usable padding is reported.
    if (pad <= 0) pad = 24;
    const auto& pending = c_.read(speakingPendingEvaluationProvider);
    // The provider holds one evaluation for all parts. If it belongs to part A, the result page of
    // part B must not show it and says that no result is available.
    if (!pending || pending->typeId != typeId_) {
      auto* t = zrLabel(L().text("speakingResultUnavailable"), {"zr-body-large"});
      t->set_name("speaking-result-unavailable");
      t->set_line_wrap(true);
      t->set_justify(Gtk::JUSTIFY_CENTER);
      t->set_margin_start(static_cast<int>(pad));
      t->set_margin_end(static_cast<int>(pad));
      t->set_vexpand(true);
      holder_->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
      holder_->show_all();
      return;
    }
    auto display = SpeakingEvaluationDisplayMapper::toWritingResult(*pending);
    auto scores = pending->result.scores;
    PracticeResultViewProps p;
    p.scorePercent = display.score;
    p.durationSeconds = display.durationSeconds.value_or(0);
    p.remark = speakingTrim(pending->result.evaluationText);
    p.passThreshold = 60;
    p.attempts = attempts();
    // A spoken answer has no right/wrong items to count.
    p.showCounts = false;
    // Taken once per render, so leaving follows the place the result was opened from even if the
    // path differs by then.
    bool exams = speakingUnderExams();
    p.onLeave = [exams] {
      if (exams) {
        if (auto* r = rootRouter()) r->goNamed("exams");
        return;
      }
      speakingClosePage();
    };
    // Under the exams no retry callback is set, since it would lead to the practice route outside
    // the catalogue.
    if (!exams) p.onRetry = [type = typeId_] { speakingPushNamed("speakingExercise", {{"type", type}}); };
    p.onOpenTips = [type = typeId_] { speakingOpenTips(type); };
    p.initialTab = PracticeResultTab::verdict;
    // display and scores are captured by value because pending refers to the provider's state,
    // which can change before the view asks for this tab.
    p.buildCorrection = [this, display, scores] { return buildCorrection(display, scores); };
    view_ = Gtk::make_managed<PracticeResultView>(p);
    view_->set_margin_start(static_cast<int>(pad));
    view_->set_margin_end(static_cast<int>(pad));
    view_->set_margin_top(16);
    view_->set_margin_bottom(16);
    holder_->pack_start(*view_, Gtk::PACK_SHRINK);
    holder_->show_all();
  }

  container::Container& c_;
  std::string typeId_;
  // holder_ stays for the life of the page and render replaces what is in it.
  Gtk::Box* holder_ = nullptr;
  PracticeResultView* view_ = nullptr;
};

// ---- registration ----

void registerSpeakingPages(container::Container& c) {
  auto& reg = PageRegistry::instance();
  // The builders run long after this function has returned, so they copy a pointer to the
  // container instead of a reference to the parameter. The container has to outlive the registry's
  // entries.
  container::Container* cp = &c;
  reg.add("speaking", {[cp](const PageArgs&) -> Gtk::Widget* { return buildSpeakingHub(*cp); }, {}, {}});
  reg.add("speakingConfig", {[cp](const PageArgs& a) -> Gtk::Widget* {
                               return Gtk::make_managed<SpeakingConfigPage>(*cp, a.text("partId"));
                             },
                             {},
                             {}});
  reg.add("speakingExercise", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                 // previewOnly comes with the route, so the same exercise page
                                 // serves both the catalogue's view and normal practice.
                                 return Gtk::make_managed<SpeakingExercisePage>(*cp, a.text("partId"),
                                                                                a.flag("previewOnly"));
                               },
                               {},
                               {}});
  reg.add("speakingEvaluationResult", {[cp](const PageArgs& a) -> Gtk::Widget* {
                                         return Gtk::make_managed<SpeakingEvaluationResultPage>(*cp, a.text("partId"));
                                       },
                                       {},
                                       {}});
  reg.add("speakingVessaLive",
          {[cp](const PageArgs&) -> Gtk::Widget* { return buildSpeakingVessaLivePage(*cp); }, {}, {}});
  reg.add("speakingSttSandbox",
          {[cp](const PageArgs&) -> Gtk::Widget* { return buildSpeakingSttSandboxPage(*cp); }, {}, {}});
}

}  // namespace sorvani::app
