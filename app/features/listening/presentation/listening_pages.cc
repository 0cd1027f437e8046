/*
 * Holds the pages a learner passes through: hub, configuration, exercise, result, and a stored
 * result loaded by attempt id. The first four watch providers and answer a change with an update
 * on an idle turn. The exercise page keeps its state in a controller and draws from it in render,
 * which rebuilds the body when a text key of the shown state has changed. Navigation goes through
 * the root router or, under the exams catalogue, through ExamsModuleNavigation. Coroutines that
 * work on a page test its liveness token after waiting, before they touch the page again.
 */
#include "app/features/listening/presentation/listening_pages.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "app/foundation/extensions/context_ext.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/storage/session/app_container.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/features/listening/data/listening_repository_impl.h"
#include "app/features/listening/domain/listening_scoring.h"
#include "app/features/listening/presentation/listening_exercise_controls.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "app/ui/utils/exams_module_navigation.h"
#include "app/ui/utils/prep_tips_navigation.h"
#include "app/ui/widgets/zr_focus_order.h"
#include "app/ui/widgets/zr_buttons.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_module_pages.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_state_bodies.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

namespace {

const AppLocalizations& L() { return zrL10n(); }
container::Container& C() { return appContainer(); }
router::Router* R() { return rootRouter(); }

// get_children returns a separate list, so removing during the loop does not disturb it. gtkmm
// keeps a managed child alive when it is removed, so it has to be deleted here or it would leak.
// Pointers to widgets below c are invalid afterwards.
void clear(Gtk::Container& c) {
  for (auto* child : c.get_children()) {
    c.remove(*child);
    delete child;
  }
}

void pushNamed(const std::string& name, router::Params query, std::any extra = {}) {
  // The lambda captures nothing and takes copies as parameters, which live in the coroutine's
  // frame; captures would die with the temporary lambda. With no root router the request is
  // dropped.
  if (auto* r = R())
    async::spawn(
        [](router::Router* r, std::string n, router::Params q, std::any e) -> async::Task<void> {
          router::Params path;
          co_await r->pushNamed(n, path, q, std::move(e));
        }(r, name, std::move(query), std::move(extra)),
        "listening navigation");
}

std::string partLabel(int n) { return L().hoerenPart(n); }

// Searches depth first, root included, and returns the first match, so a name that is to be found
// again has to be unique below root.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
  if (root.get_name() == name) return &root;
  auto* box = dynamic_cast<Gtk::Container*>(&root);
  if (!box) return nullptr;
  for (auto* child : box->get_children())
    if (auto* found = findNamed(*child, name)) return found;
  return nullptr;
}

// The same walk, by type. In the two-column body just the question column scrolls, so the first
// scroller found is the one whose place matters.
Gtk::ScrolledWindow* firstScroller(Gtk::Widget& root) {
  if (auto* s = dynamic_cast<Gtk::ScrolledWindow*>(&root)) return s;
  auto* box = dynamic_cast<Gtk::Container*>(&root);
  if (!box) return nullptr;
  for (auto* child : box->get_children())
    if (auto* found = firstScroller(*child)) return found;
  return nullptr;
}

// Scrolls the new body back to where the old one was, once it has been laid out.
void keepScrollPlace(Gtk::ScrolledWindow& scroller, double value) {
  // A plain pointer, because the handler is stored on this very adjustment: a counted reference
  // inside it would form a cycle and keep the adjustment alive.
  Gtk::Adjustment* adj = scroller.get_vadjustment().get();
  // The connection is shared so that the handler can drop itself after its first useful run.
  // Otherwise each later layout change would pull the learner back to the old place.
  auto once = std::make_shared<sigc::connection>();
  *once = adj->signal_changed().connect([adj, value, once] {
    // Before the first layout the page size is 0 and there is no range to scroll in, so the
    // handler waits for the next change.
    if (adj->get_page_size() <= 0) return;
    // The new body may be shorter than the old one. An old place of 400, with content of 900 and
    // 600 visible, becomes min(400, 900 - 600) = 300.
    adj->set_value(std::min(value, adj->get_upper() - adj->get_page_size()));
    once->disconnect();
  });
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Result view and page.

bool listeningCorrectionRowCorrect(const ListeningQuestion& q, const ListeningAnswers& answers,
                                   const ListeningAnswers& answerKey) {
  // A question missing from either map counts as wrong. Both iterators are tested before the
  // comparison, which would otherwise dereference end().
  auto a = answers.find(q.id);
  auto k = answerKey.find(q.id);
  return a != answers.end() && k != answerKey.end() && isListeningAnswerCorrect(k->second, a->second);
}

namespace {
PracticeResultViewProps practiceProps(const ListeningResultViewProps& p) {
  PracticeResultViewProps out;
  out.scorePercent = p.scorePercent;
  out.correctCount = p.correctCount;
  out.totalCount = p.totalCount;
  out.durationSeconds = p.durationSeconds;
  out.remark = p.remark;
  out.passThreshold = p.passThreshold;
  out.attempts = p.attempts;
  out.onRetry = p.onRetry;
  out.onCorrectionOpened = p.onCorrectionOpened;
  out.onLeave = p.onLeave;
  out.onOpenTips = p.onOpenTips;
  out.initialTab = p.initialTab;
  // The lambda captures copies, because it can be called after p, a reference to the caller's
  // props, has gone.
  auto questions = p.questions;
  auto answers = p.answers;
  auto key = p.answerKey;
  out.buildCorrection = [questions, answers, key]() -> Gtk::Widget* {
    ensureListeningStyles();
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    const auto& l = L();
    int i = 0;
    for (const auto& q : questions) {
      ++i;
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      zrAddClasses(*row, {"zr-correction-row"});
      // A question without a key entry is marked wrong too, yet gets no chip below, as there is
      // nothing to compare with.
      if (!listeningCorrectionRowCorrect(q, answers, key)) zrAddClasses(*row, {"zr-wrong"});
      auto* prompt = zrLabel(std::to_string(i) + ". " + q.prompt, {"zr-body-large"});
      prompt->set_xalign(0);
      prompt->set_line_wrap(true);
      row->pack_start(*prompt, Gtk::PACK_SHRINK);
      if (auto k = key.find(q.id); k != key.end()) {
        std::optional<std::string> given;
        if (auto a = answers.find(q.id); a != answers.end()) given = a->second;
        bool ok = given && isListeningAnswerCorrect(k->second, *given);
        row->pack_start(
            *Gtk::make_managed<ListeningAnswerReviewChip>(ok, given, k->second, l.text("listeningPlusLabel"),
                                                          l.text("listeningMinusLabel"), "—", q.options),
            Gtk::PACK_SHRINK);
      }
      col->pack_start(*row, Gtk::PACK_SHRINK);
    }
    return col;
  };
  return out;
}
}  // namespace

ListeningResultView::ListeningResultView(ListeningResultViewProps props) : PracticeResultView(practiceProps(props)) {}

ListeningResultPage::ListeningResultPage(ListeningResultArgs args)
    : args_(std::move(args)), watcher_(C(), [this] {
        // The update waits for an idle turn, so the view is not changed from inside the provider's
        // notification. The page may be deleted in between, hence the token test before a member
        // is touched.
        Glib::signal_idle().connect_once([this, t = alive_.token()] {
          if (!t) return;
          const auto& v = C().read(listeningAttemptsProvider(args_.type));
          if (view_) view_->setAttempts(v.valueOrNull() ? *v.valueOrNull() : std::vector<ExerciseAttempt>{});
        });
      }) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_name("listening-result-page");
  // The page's own background: the card style would frame the whole page with rounded corners.
  zrAddClasses(*this, {"zr-page"});
  const auto& v = watcher_.watch(listeningAttemptsProvider(args_.type));
  ListeningResultViewProps p;
  p.scorePercent = args_.score;
  p.correctCount = args_.correctCount;
  p.totalCount = args_.totalQuestions;
  p.durationSeconds = args_.durationSeconds;
  p.remark = args_.remark;
  p.questions = args_.questions;
  p.answers = args_.answers;
  p.answerKey = args_.answerKey;
  // Attempts that have not loaded yet start as an empty list; the watcher's callback fills them in
  // later.
  p.attempts = v.valueOrNull() ? *v.valueOrNull() : std::vector<ExerciseAttempt>{};
  const std::string type = args_.type;
  const bool timed = args_.timed;
  // Under the exams catalogue the page stays in the catalogue's branch.
  const auto nav = ExamsNavContext::current();
  p.onRetry = [type, timed, nav] {
    if (ExamsModuleNavigation::isUnderExams(nav)) return ExamsModuleNavigation::pushExercise(nav, timed, type);
    pushNamed("listeningExercise", {{"type", type}, {"timed", timed ? "true" : "false"}});
  };
  p.onCorrectionOpened = [] {};
  p.onLeave = [nav] {
    if (ExamsModuleNavigation::isUnderExams(nav)) return ExamsModuleNavigation::goToCatalog(nav);
    // With nothing beneath it on the router the page cannot pop, so it goes to the route named
    // listening instead.
    if (auto* r = R()) {
      if (r->canPop()) r->pop();
      else r->goNamed("listening");
    }
  };
  p.onOpenTips = [type] { PrepTipsNavigation::openForModule(nullptr, "hoeren", listeningTeilQueryValue(type)); };
  // The view keeps its own page margins.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  view_ = Gtk::make_managed<ListeningResultView>(std::move(p));
  column->pack_start(*view_, Gtk::PACK_SHRINK);
  add(*column);
  show_all();
}

ListeningResultPage::~ListeningResultPage() { watcher_.clear(); }

// ---------------------------------------------------------------------------------------
// Exercise page.

ListeningExercisePage::ListeningExercisePage(std::string teilId, bool timed)
    : teilId_(std::move(teilId)), timed_(timed), watcher_(C(), [this] { scheduleRender(); }) {
  ensureListeningStyles();
  set_name("listening-exercise-page");
  ListeningExerciseController::Hooks hooks;
  // The controller's hooks may fire from work that ends late, so those that use the page test this
  // token first.
  auto token = alive_.token();
  hooks.changed = [this, token] {
    if (token) scheduleRender();
  };
  hooks.showError = [this, token](const std::string& t) {
    if (token) ZrSnackBar::showError(this, t);
  };
  hooks.showInfo = [this, token](const std::string& t) {
    if (token) ZrSnackBar::showInfo(this, t);
  };
  hooks.l10n = []() -> const AppLocalizations& { return L(); };
  // Created before the widgets, because the title label below already asks it for its text.
  controller_ = std::make_unique<ListeningExerciseController>(C(), teilId_, timed_, std::move(hooks));

  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  zrAddClasses(*column_, {"zr-page"});
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  zrAddClasses(*bar, {"zr-top-bar"});
  auto* leave = Gtk::make_managed<Gtk::Button>(L().text("listeningLeave"));
  leave->set_relief(Gtk::RELIEF_NONE);
  leave->set_name("listening-leave");
  leave->set_margin_start(8);
  // Popping may delete this page and the button with it, so it waits until the click has been
  // handled. Neither lambda captures the page.
  leave->signal_clicked().connect([] {
    Glib::signal_idle().connect_once([] {
      if (auto* r = R()) r->pop();
    });
  });
  bar->pack_start(*leave, Gtk::PACK_SHRINK);
  title_ = zrLabel(controller_->headerTitle(), {"zr-title-medium", "zr-bold"});
  // Narrow windows wrap the mode onto a second line rather than cutting it off.
  title_->set_line_wrap(true);
  title_->set_lines(2);
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  title_->set_justify(Gtk::JUSTIFY_CENTER);
  bar->pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
  clock_ = zrLabel("", {"zr-title-medium", "zr-bold"});
  clock_->set_name("listening-exam-clock");
  clock_->set_margin_end(16);
  bar->pack_end(*clock_, Gtk::PACK_SHRINK);
  bar->set_size_request(-1, 56);
  column_->pack_start(*bar, Gtk::PACK_SHRINK);
  // A stable holder for a body that gets replaced: rebuildBody swaps its single child while the
  // top bar and the action button stay.
  bodyHolder_ = Gtk::make_managed<Gtk::EventBox>();
  column_->pack_start(*bodyHolder_, Gtk::PACK_EXPAND_WIDGET);
  add(*column_);

  fab_ = Gtk::make_managed<Gtk::Button>();
  fab_->set_name("listening-action-button");
  productTourFabShowcaseTarget(*fab_, product_tour_keys::horenExercise);
  zrAddClasses(*fab_, {"zr-play-button"});
  fab_->set_halign(Gtk::ALIGN_END);
  fab_->set_valign(Gtk::ALIGN_END);
  fab_->set_margin_end(24);
  fab_->set_margin_bottom(24);
  fab_->set_size_request(56, 56);
  fab_->signal_clicked().connect([this] {
    Glib::signal_idle().connect_once([this, t = alive_.token()] {
      if (t) onAction();
    });
  });
  add_overlay(*fab_);
  zrTabThroughOverlayInOrder(*this);  // the action button right after the answers
  // The body's layout follows the width (one column when narrow).
  zrOnWindowWidthChanged(*this, [this](double) { scheduleRender(); });
  show_all();
  // The first render runs at once and needs the controller, labels, holder and button made above.
  // Renders requested through scheduleRender come from an idle callback, and so after the
  // constructor.
  render();
}

ListeningExercisePage::~ListeningExercisePage() {
  // Killing the token first silences the hooks while the rest is taken down. The idle render
  // captures this without a token, so it has to be disconnected. The controller goes after the
  // watcher, so that no notification can lead to a render without it.
  alive_.kill();
  idle_.disconnect();
  watcher_.clear();
  controller_.reset();
}

void ListeningExercisePage::scheduleRender() {
  // Requests made before the idle callback runs fold into one: a state change and a resize in the
  // same turn give a single render.
  if (idle_.connected()) return;
  idle_ = Glib::signal_idle().connect([this] {
    render();
    return false;
  });
}

void ListeningExercisePage::onAction() {
  auto token = alive_.token();
  async::spawn(
      [](ListeningExercisePage* self, async::LivenessToken token) -> async::Task<void> {
        // The page may be closed during the wait, so the token is tested before self is used
        // again. An empty result means there is nothing to open, and the page stays.
        auto args = co_await self->controller_->onActionPressed();
        if (!token || !args) co_return;
        // The result replaces the exercise.
        if (ExamsModuleNavigation::isUnderExams(self->nav_)) {
          ExamsModuleNavigation::openResult(self->nav_, {{"attemptId", args->attemptId}},
                                            ExamsOpenResultOptions{*args});
        } else if (auto* r = R()) {
          r->replaceNamed("listeningResult", {}, {{"type", args->type}, {"attemptId", args->attemptId}}, *args);
        }
      }(this, token),
      "listening action");
}

void ListeningExercisePage::render() {
  // A direct call makes a pending idle render needless, so it is cancelled.
  idle_.disconnect();
  watcher_.beginBuild();
  const auto& payload = watcher_.watch(listeningExerciseSessionProvider(teilId_));
  // The value is not used here, but bodyKey and buildExerciseBody read the part's prompt from it.
  // Without the watch, types that arrive late would not bring the prompt onto the page.
  watcher_.watch(listeningExerciseTypesProvider);
  watcher_.endBuild();
  auto& c = *controller_;
  title_->set_text(c.headerTitle());
  // Zero seconds left still count as a time to show; the text is empty for untimed runs and until
  // the exam timer has started.
  clock_->set_text(c.timed() && c.examTimerStarted() && c.remainingSeconds() >= 0
                       ? formatListeningCountdown(c.remainingSeconds())
                       : "");
  // Comes before the key is made, so a state change caused by this call is already part of the key
  // in the same render. It runs on each render that has a payload, not just the first.
  if (payload.valueOrNull() && !payload.hasError()) c.payloadShown(*payload.valueOrNull());

  // A new body only when what it shows changed: the exam clock ticks every second, and a
  // body drawn anew each time would drop the learner's focus and scroll place, and any
  // click whose press and release straddle it.
  const std::string key = bodyKey(payload);
  // A missing child forces the first build, whatever the key says.
  if (key != bodyKey_ || !bodyHolder_->get_child()) {
    bodyKey_ = key;
    rebuildBody(payload);
  } else if (card_) {
    // With an equal key the card in place is still valid and takes the new position and times. In
    // review card_ is null, so nothing is moved.
    card_->setProgress(c.progress(), c.positionLabel(), c.durationLabel());
  }

  // On the tour's step the button is there from the start (the exercise starts at once).
  const bool fabShown =
      payload.valueOrNull() && !payload.hasError() && (c.started() || (c.tourShowsThisStep() && !c.reviewing()));
  fab_->set_visible(fabShown);
  fab_->set_sensitive(!c.busy());
  // A button holds one child, so the old icon or spinner has to be removed and deleted before the
  // next one goes in.
  if (auto* old = fab_->get_child()) {
    fab_->remove();
    delete old;
  }
  if (c.busy()) {
    auto* sp = Gtk::make_managed<Gtk::Spinner>();
    sp->start();
    fab_->add(*Gtk::manage(sp));
  } else {
    fab_->add(*Gtk::manage(new Gtk::Image("object-select-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR)));
  }
  const std::string tip = L().text(c.reviewing() ? "listeningSaveAnswers" : "listeningCheckAnswers");
  fab_->set_tooltip_text(tip);
  fab_->get_accessible()->set_name(tip);
  fab_->show_all();
  // show_all also shows the button itself and so undoes set_visible(false) above; a button that
  // should not appear has to be hidden again.
  if (!fabShown) fab_->hide();
}

std::string ListeningExercisePage::bodyKey(const container::AsyncValue<ListeningExercisePayload>& payload) {
  auto& c = *controller_;
  // A value that changes the body has to be part of this key, or the screen goes stale. Values
  // updated in place, such as the progress and the exam clock, have to stay out, or each tick
  // would rebuild. The payload enters by revision, audio id and question count, not by its full
  // text.
  std::string k = payload.when(
      [](const ListeningExercisePayload& p) {
        return "data " + p.contentRevision + " " + p.audioId + " " + std::to_string(p.questions.size());
      },
      [] { return std::string("loading"); }, [&](std::exception_ptr) { return "error " + payload.errorMessage(); });
  // The flags have a fixed order, so their position tells them apart. The last one stands for the
  // column layout: a resize from 900 to 700 px leaves the key alone, while one from 700 to 500 px
  // flips it and rebuilds the body.
  for (bool b : {c.started(), c.reviewing(), c.busy(), c.playing(), c.hasSource(), c.playButtonAction().has_value(),
                 c.playbackAllowed(), c.tourShowsThisStep(), zrWindowWidth(*this) < 600})
    k += b ? " 1" : " 0";
  // The countdown counts just until the start; afterwards it is held at 0 so that it cannot cause
  // a rebuild.
  k += " " + std::to_string(c.started() ? 0 : c.prepCount()) + " " + std::to_string(c.playsLeft());
  // An answer + to question q1 adds " aq1=+" and its key entry " kq1=+"; the letter keeps given
  // answers apart from the solution.
  for (const auto& [q, a] : c.answers()) k += " a" + q + "=" + a;
  for (const auto& [q, a] : c.answerKey()) k += " k" + q + "=" + a;
  if (const auto* types = C().read(listeningExerciseTypesProvider).valueOrNull())
    k += " " + listeningTeilPromptFor(*types, teilId_).value_or("");
  return k;
}

void ListeningExercisePage::rebuildBody(const container::AsyncValue<ListeningExercisePayload>& payload) {
  auto& c = *controller_;
  // The focused control and the scroll place come back on the new body.
  std::string focused;
  if (auto* win = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    // Just the name is kept, because the widget itself is deleted below and its replacement
    // carries the same name. Focus outside the body is left where it is.
    if (auto* f = win->get_focus(); f && f->is_ancestor(*bodyHolder_)) focused = f->get_name();
  }
  double scrolled = 0;
  if (auto* s = firstScroller(*bodyHolder_)) scrolled = s->get_vadjustment()->get_value();
  // Reset before clear() deletes the card, so that no stale pointer is left for render when the
  // new body has no card.
  card_ = nullptr;
  clear(*bodyHolder_);
  Gtk::Widget* body = payload.when(
      [&](const ListeningExercisePayload& p) -> Gtk::Widget* {
        // The same condition as for the action button in render. Until the start the body is the
        // get-ready countdown, which the tour's step skips.
        if (c.started() || (c.tourShowsThisStep() && !c.reviewing())) return buildExerciseBody(p);
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        box->set_valign(Gtk::ALIGN_CENTER);
        box->set_halign(Gtk::ALIGN_CENTER);
        // The ring is not updated in place: each new prepCount changes the body key, and the ring
        // is built again.
        auto* ring = Gtk::make_managed<ZrNumericCountdownDisplay>(c.prepCount(), 3, 160, 6);
        ring->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*ring, Gtk::PACK_SHRINK);
        auto* t = zrLabel(L().text("listeningGetReady"), {"zr-body-large"});
        t->set_line_wrap(true);
        t->set_justify(Gtk::JUSTIFY_CENTER);
        box->pack_start(*t, Gtk::PACK_SHRINK);
        return box;
      },
      [&]() -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        box->set_valign(Gtk::ALIGN_CENTER);
        auto* sp = Gtk::make_managed<Gtk::Spinner>();
        sp->start();
        box->pack_start(*sp, Gtk::PACK_SHRINK);
        box->pack_start(*zrLabel(L().text("listeningPreparingAudio"), {"zr-body-large"}), Gtk::PACK_SHRINK);
        return box;
      },
      [&](std::exception_ptr e) -> Gtk::Widget* {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
        box->set_valign(Gtk::ALIGN_CENTER);
        box->set_halign(Gtk::ALIGN_CENTER);
        std::string text = isNoInternetError(e) ? L().text("listeningLoadNeedsConnection") : networkErrorToL10n(e, L());
        auto* t = zrLabel(text, {"zr-body-large", "zr-error-text"});
        t->set_line_wrap(true);
        t->set_justify(Gtk::JUSTIFY_CENTER);
        box->pack_start(*t, Gtk::PACK_SHRINK);
        auto teil = teilId_;
        ZrPrimaryButtonProps rp;
        rp.label = L().text("listeningRetry");
        // Captures the part id and not the page. render watches the session provider, so
        // invalidating it brings the page back through its watcher.
        rp.onPressed = [teil] {
          C().invalidate(listeningExerciseProvider(teil));
          C().invalidate(listeningExerciseSessionProvider(teil));
        };
        rp.shrinkWrap = true;
        auto* retry = Gtk::make_managed<ZrPrimaryButton>(std::move(rp));
        retry->set_halign(Gtk::ALIGN_CENTER);
        box->pack_start(*retry, Gtk::PACK_SHRINK);
        return box;
      });
  bodyHolder_->add(*Gtk::manage(body));
  bodyHolder_->show_all();
  // A widget that was given no name reports its type name, which starts with gtkmm__ for gtkmm
  // types. Searching for that would focus the first widget of the same type, not the one the
  // learner was on.
  if (!focused.empty() && focused.rfind("gtkmm__", 0) != 0) {
    if (auto* w = findNamed(*bodyHolder_, focused)) w->grab_focus();
  }
  if (scrolled > 0) {
    if (auto* s = firstScroller(*bodyHolder_)) keepScrollPlace(*s, scrolled);
  }
}

// Lays out the audio card and the questions in one of two ways: a single scrolling column on
// narrow windows or in review, else two equal halves where the card stays put beside the scrolling
// questions. The widgets take a snapshot of the controller's state; apart from the card's progress
// and times they change by a rebuild.
Gtk::Widget* ListeningExercisePage::buildExerciseBody(const ListeningExercisePayload& payload) {
  auto& c = *controller_;
  const auto& l = L();
  std::optional<std::string> prompt;
  if (const auto* types = C().read(listeningExerciseTypesProvider).valueOrNull()) {
    prompt = listeningTeilPromptFor(*types, teilId_);
  }
  Gtk::Widget* card = nullptr;
  // Review has no audio card: card_ keeps the null set by rebuildBody, and the layout below falls
  // back to one column.
  if (!c.reviewing()) {
    ListeningExerciseAudioCardProps p;
    p.title = prompt.value_or(l.text("listeningQuestions"));
    p.isPlaying = c.playing();
    p.examMode = c.timed();
    // The tour's sample has no recording to play.
    p.showControl = c.playbackAllowed();
    p.showDisabledControl = true;
    p.progress = c.progress();
    p.positionLabel = c.positionLabel();
    p.durationLabel = c.durationLabel();
    // The order of the tests matters: with a source that is not playing, the play-once text wins
    // even if plays are left. The count comes next, and the last text is for when none remain.
    if (c.hasSource() && !c.playing()) p.playsLabel = l.text("listeningPlayOnce");
    else if (c.playsLeft() >= 1)
      p.playsLabel = l.format("listeningPlaysLeft", {{"count", std::to_string(c.playsLeft())}});
    else p.playsLabel = l.text("listeningPlayed");
    if (c.timed()) p.notice = l.text("listeningExamNotice");
    // Without an action the callback stays empty, and showDisabledControl then leaves a greyed-out
    // button instead of none, as long as playback is allowed.
    if (auto action = c.playButtonAction()) p.onPlayPause = *action;
    card_ = Gtk::make_managed<ListeningExerciseAudioCard>(std::move(p));
    card = card_;
  }
  auto* questions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  auto* heading = zrLabel(l.text("listeningQuestions"), {"zr-title-medium", "zr-bold"});
  heading->set_xalign(0);
  questions->pack_start(*heading, Gtk::PACK_SHRINK);
  int n = 0;
  for (const auto& q : payload.questions) {
    ListeningExerciseQuestionCardProps qp;
    qp.number = ++n;
    qp.question = q;
    qp.reviewMode = c.reviewing();
    // A question without an entry leaves the optional empty, which the card reads as not answered;
    // the key lookup below works the same way.
    if (auto a = c.answers().find(q.id); a != c.answers().end()) qp.selectedAnswer = a->second;
    if (auto k = c.answerKey().find(q.id); k != c.answerKey().end()) qp.expectedAnswer = k->second;
    qp.plusLabel = l.text("listeningPlusLabel");
    qp.minusLabel = l.text("listeningMinusLabel");
    // Without a callback the question card builds no selector, so answers cannot be changed in
    // review or while the controller is busy.
    if (!c.reviewing() && !c.busy()) {
      auto* ctl = &c;
      std::string qid = q.id;
      qp.onAnswerSelected = [ctl, qid](const std::string& opt) { ctl->setAnswer(qid, opt); };
    }
    questions->pack_start(*Gtk::make_managed<ListeningExerciseQuestionCard>(std::move(qp)), Gtk::PACK_SHRINK);
  }
  // The padding counts on both sides of the empty box, so this leaves 80 px of space.
  questions->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_SHRINK, 40);  // room for the action button

  // The same limit as in bodyKey. If the two differed, a resize across just one of them could
  // leave the wrong layout in place until something else changed the key.
  const bool mobile = zrWindowWidth(*this) < 600;
  auto scroll = [](Gtk::Widget* inner) {
    auto* s = Gtk::make_managed<Gtk::ScrolledWindow>();
    s->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* pad = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    pad->set_margin_start(16);
    pad->set_margin_end(16);
    pad->set_margin_top(16);
    pad->pack_start(*inner, Gtk::PACK_SHRINK);
    s->add(*pad);
    return s;
  };
  if (mobile || !card) {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    if (card) col->pack_start(*card, Gtk::PACK_SHRINK);
    col->pack_start(*questions, Gtk::PACK_SHRINK);
    return scroll(col);
  }
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  row->set_homogeneous(false);
  auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  left->set_margin_start(24);
  left->set_margin_end(16);
  left->set_margin_top(16);
  left->pack_start(*card, Gtk::PACK_SHRINK);
  // Homogeneous packing gives both halves the same width, whatever their contents ask for.
  auto* halves = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  halves->set_homogeneous(true);
  halves->pack_start(*left, Gtk::PACK_EXPAND_WIDGET);
  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  right->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL), Gtk::PACK_SHRINK);
  right->pack_start(*scroll(questions), Gtk::PACK_EXPAND_WIDGET);
  halves->pack_start(*right, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(*halves, Gtk::PACK_EXPAND_WIDGET);
  return row;
}

// ---------------------------------------------------------------------------------------
// Hub and configuration.

ListeningExerciseTypePage::ListeningExerciseTypePage()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), watcher_(C(), [this] {
        Glib::signal_idle().connect_once([this, t = alive_.token()] {
          // A notification can come before the constructor has made the template, so the pointer
          // is tested as well as the token.
          if (t && template_)
            template_->setExerciseTypes([] {
              // Read anew here, since the value may have changed again between the notification
              // and this idle turn.
              const auto& v = C().read(listeningExerciseTypesProvider);
              return v.when([](const ListeningExerciseTypesResult& r) { return ExerciseTypesValue::data(r.types); },
                            [] { return ExerciseTypesValue::loading(); },
                            [](std::exception_ptr e) { return ExerciseTypesValue::error(e); });
            }());
        });
      }) {
  set_name("listening-hub-page");
  // Watched for its effect: the returned value is not used, and watching ties the provider to this
  // page's lifetime.
  watcher_.watch(listeningRefreshOnReconnectProvider);
  const auto& v = watcher_.watch(listeningExerciseTypesProvider);
  ZrModuleExerciseTypePageProps p;
  p.exerciseTypes = v.when([](const ListeningExerciseTypesResult& r) { return ExerciseTypesValue::data(r.types); },
                           [] { return ExerciseTypesValue::loading(); },
                           [](std::exception_ptr e) { return ExerciseTypesValue::error(e); });
  const auto& l = L();
  p.data.eyebrow = l.text("listeningHubKicker");
  p.data.title = l.text("listeningHubTitle");
  p.data.subtitle = l.text("listeningHubSubtitle");
  p.data.moduleKey = "horen";
  p.data.partLabelBuilder = partLabel;
  p.data.progressLabel = l.text("listeningProgressLabel");
  p.data.icon = "zr-headphones-symbolic";
  p.data.stateTitle = l.text("listeningHubStateTitle");
  p.data.showProgress = true;
  p.onBack = [] {
    if (auto* r = R()) r->goNamed("ueben");
  };
  p.onRetry = [] { refreshListeningWeekAndParts(C()); };
  p.onSelectType = [](const std::string& id) { pushNamed("listeningConfig", {{"type", id}}); };
  template_ = Gtk::make_managed<ZrModuleExerciseTypePage>(std::move(p));
  pack_start(*template_, Gtk::PACK_EXPAND_WIDGET);
  // Refresh (F5) asks for the week again as the retry does: a new week's parts show.
  zrOnCommand(*this, ZrCommand::refresh, [] { refreshListeningWeekAndParts(C()); });
  show_all();
}

ListeningExerciseTypePage::~ListeningExerciseTypePage() { watcher_.clear(); }

ListeningConfigPage::ListeningConfigPage(std::string teilId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), teilId_(std::move(teilId)), watcher_(C(), [this, t = alive_.token()] {
        Glib::signal_idle().connect_once([this, t] {
          if (!t || !template_) return;
          const auto& types = C().read(listeningExerciseTypesProvider);
          template_->setExerciseTypes(
              types.when([](const ListeningExerciseTypesResult& r) { return ExerciseTypesValue::data(r.types); },
                         [] { return ExerciseTypesValue::loading(); },
                         [](std::exception_ptr e) { return ExerciseTypesValue::error(e); }));
          // The attempts go in as a whole async value, so loading and errors reach the template;
          // the result page turns a missing value into an empty list instead.
          template_->setAttempts(C().read(listeningAttemptsProvider(teilId_)));
        });
      }) {
  set_name("listening-config-page");
  const auto& types = watcher_.watch(listeningExerciseTypesProvider);
  const auto& attempts = watcher_.watch(listeningAttemptsProvider(teilId_));
  const auto& l = L();
  ZrModuleConfigPageProps p;
  p.exerciseTypes = types.when([](const ListeningExerciseTypesResult& r) { return ExerciseTypesValue::data(r.types); },
                               [] { return ExerciseTypesValue::loading(); },
                               [](std::exception_ptr e) { return ExerciseTypesValue::error(e); });
  p.selectedTypeId = teilId_;
  p.attempts = attempts;
  p.data.underDevelopmentText = l.text("listeningUnderDevelopment");
  p.data.networkErrorText = l.text("listeningNetworkError");
  p.data.retryLabel = l.text("listeningRetry");
  p.data.partLabelBuilder = partLabel;
  p.data.configTitle = l.text("listeningConfigTitle");
  p.data.practiceLabel = l.text("listeningModeTraining");
  p.data.examLabel = l.text("listeningTimed");
  p.data.practiceDescription = l.text("listeningTrainingDescription");
  p.data.examDescription = l.text("listeningTimedDescription");
  p.data.historyTitle = l.text("listeningHistory");
  p.data.noAttemptsTitle = l.text("listeningNoAttempts");
  p.data.noAttemptsSubtitle = l.text("listeningFirstExercise");
  p.data.startLabel = l.text("listeningStart");
  p.data.durationLabel = l.text("listeningDuration");
  p.data.showModeToggle = true;
  p.data.moduleKey = "horen";
  p.onBack = [] {
    if (auto* r = R()) r->pop();
  };
  p.onRetry = [] {
    retryFailedModelltestOfTheWeek(C());
    C().invalidate(listeningExerciseTypesProvider);
  };
  std::string teil = teilId_;
  // The part id and the navigation context are copied, so the callback does not reach back into
  // the page.
  p.onStart = [teil, nav = nav_](bool exam) {
    if (ExamsModuleNavigation::isUnderExams(nav)) return ExamsModuleNavigation::pushExercise(nav, exam, teil);
    pushNamed("listeningExercise", {{"type", teil}, {"timed", exam ? "true" : "false"}});
  };
  p.onOpenAttempt = [this](const ExerciseAttempt& a) { openAttempt(a); };
  p.initialExamMode = true;
  template_ = Gtk::make_managed<ZrModuleConfigPage>(std::move(p));
  pack_start(*template_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

ListeningConfigPage::~ListeningConfigPage() {
  // The token dies first, so an idle update or a detail load still under way finds it dead and
  // leaves the page alone.
  alive_.kill();
  watcher_.clear();
}

void ListeningConfigPage::openAttempt(const ExerciseAttempt& attempt) {
  // Loads the stored detail and opens the result just when it has a correction; otherwise a notice
  // appears and the page stays. The id is copied as a parameter, because attempt is a reference
  // that may not outlive this call.
  async::spawn(
      [](ListeningConfigPage* self, async::LivenessToken token, std::string teil, std::string id) -> async::Task<void> {
        std::optional<ListeningAttemptDetail> detail;
        // A failure is logged and leaves detail empty, so the learner gets the same notice as for
        // an attempt without a correction.
        try {
          detail = co_await C().read(listeningServiceProvider)->getAttemptDetail(teil, id);
        } catch (const std::exception& e) {
          std::cerr << "Listening attempt detail failed: " << e.what() << "\n";
        }
        if (!token) co_return;
        if (detail && listeningHasCorrige(*detail)) {
          if (ExamsModuleNavigation::isUnderExams(self->nav_)) {
            ExamsModuleNavigation::openResult(self->nav_, {{"type", teil}, {"attemptId", id}},
                                              ExamsOpenResultOptions{{}, std::nullopt, std::nullopt, false});
          } else {
            // Unlike after a finished exercise, no result is passed along, just the part and the
            // attempt id.
            pushNamed("listeningResult", {{"type", teil}, {"attemptId", id}});
          }
        } else {
          ZrSnackBar::showInfo(self, L().text("listeningNoCorrectionStored"));
        }
      }(this, alive_.token(), teilId_, attempt.id),
      "listening open attempt");
}

// ---------------------------------------------------------------------------------------
// Stored result.

ListeningStoredResultPage::ListeningStoredResultPage(std::string teilId, std::string attemptId, std::string backRoute)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("listening-stored-result-page");
  // The spinner fills the page until the task below replaces it with a result or a notice.
  auto* sp = Gtk::make_managed<Gtk::Spinner>();
  sp->start();
  sp->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*sp, Gtk::PACK_EXPAND_WIDGET);
  show_all();
  async::spawn(
      [](ListeningStoredResultPage* self, async::LivenessToken token, std::string teil, std::string id,
         std::string back) -> async::Task<void> {
        std::optional<ListeningAttemptDetail> detail;
        std::optional<ListeningExercisePayload> payload;
        // If the exercise load fails after the detail has arrived, detail stays set and the result
        // is shown without its questions. If the detail load itself fails, the page ends at the
        // notice.
        try {
          auto service = C().read(listeningServiceProvider);
          detail = co_await service->getAttemptDetail(teil, id);
          if (detail && listeningHasCorrige(*detail)) {
            // The attempt does not record its model test: this week's is the one most
            // likely answered (and its exercise is the one cached).
            int mt = co_await C().future(activeTrainingModelltestNumberProvider);
            payload = co_await service->getExercise(teil, mt);
          }
        } catch (const std::exception& e) {
          std::cerr << "Listening stored result failed: " << e.what() << "\n";
        }
        if (!token) co_return;
        clear(*self);
        if (detail && listeningHasCorrige(*detail)) {
          ListeningResultArgs args;
          args.type = teil;
          args.timed = detail->timed;
          args.score = detail->attempt.score;
          // The stored total wins, then the question count of the loaded exercise, then 0. With no
          // stored total and 10 loaded questions the result is 10.
          args.totalQuestions = static_cast<int>(
              detail->totalQuestions.value_or(payload ? static_cast<std::int64_t>(payload->questions.size()) : 0));
          // value_or takes a finished value, so the fallback count is computed even when a stored
          // one exists. The question list is passed as null when the exercise did not load.
          args.correctCount = static_cast<int>(detail->correctCount.value_or(
              listeningCorrectCount(detail->answerKey, detail->answers, payload ? &payload->questions : nullptr)));
          args.durationSeconds = detail->attempt.durationSeconds.value_or(0);
          args.remark = detail->attempt.feedback;
          if (payload) args.questions = payload->questions;
          args.answers = detail->answers;
          args.answerKey = detail->answerKey;
          args.attemptId = id;
          // The result page is nested here, so stored and fresh results share the same view and
          // the same retry and leave actions.
          self->pack_start(*Gtk::make_managed<ListeningResultPage>(std::move(args)), Gtk::PACK_EXPAND_WIDGET);
        } else {
          // The notice offers no action of its own, so this bar is the way out, to the route the
          // caller named.
          auto* bar = buildZrBackTopBar([back] {
            if (auto* r = R()) r->goNamed(back);
          });
          self->pack_start(*bar, Gtk::PACK_SHRINK);
          auto* t = zrLabel(L().text("listeningNoCorrectionStored"), {"zr-body-large"});
          t->set_line_wrap(true);
          self->pack_start(*t, Gtk::PACK_EXPAND_WIDGET);
        }
        // The children added above came after the constructor's show_all and would stay hidden
        // without this second call.
        self->show_all();
      }(this, alive_.token(), std::move(teilId), std::move(attemptId), std::move(backRoute)),
      "listening stored result");
}

}  // namespace sorvani::app
