#include "app/features/writing/presentation/pages/writing_exercise_page.h"

#include <algorithm>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/foundation/analytics/analytics_service.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/storage/session/session_end.h"
#include "app/storage/process_stores.h"
#include "app/storage/vx_secure_storage.h"
#include "app/sync/attempt_id.h"
#include "app/foundation/utils/time_format.h"
#include "app/features/writing/domain/writing_tour_samples.h"
#include "app/features/writing/presentation/writing_page_parts.h"
#include "app/features/writing/presentation/writing_exam_brief_panel.h"
#include "app/features/writing/presentation/writing_text_panel.h"
#include "app/features/writing/presentation/writing_style.h"
#include "app/features/writing/writing_feature.h"
#include "app/foundation/providers/product_tour.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {}  // namespace

std::string writingTeilAppBarTitle(const std::string& partId) {
  if (partId == "1") return currentL10n().text("writingTitleEmail");
  if (partId == "2") return currentL10n().text("writingTitleBeitrag");
  long long n = 0;
  bool digits = !partId.empty() && partId.size() < 9 && std::all_of(partId.begin(), partId.end(), ::isdigit);
  if (digits) n = std::stoll(partId);
  return currentL10n().schreibenPart(static_cast<int>(n));
}

WritingExercisePage::WritingExercisePage(container::Container& c, std::string type, bool timed, bool viewOnly)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c), type_(std::move(type)), timed_(timed), viewOnly_(viewOnly) {
  ensureWritingStyles();
  set_name("writing-exercise-page");
  zrAddClasses(*this, {"zr-page"});
  buffer_ = Gtk::TextBuffer::create();
  c_.read(writingCorrectionWsBinderProvider);
  // The session's end stops the clock before it can submit at 0.
  subs_.push_back(onSessionEnded(c_, [this] {
    countdownStarted_ = true;
    countdown_.cancel();
    alive_.kill();
  }));
  bool timedRun = timed_ && !viewOnly_;
  pack_start(*writingAppBar(
                 writingTeilAppBarTitle(type_), [this] { leave(); }, timedRun ? &timerLabel_ : nullptr, true),
             Gtk::PACK_SHRINK);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  overlay->add(*content_);
  briefHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  briefHolder_->set_hexpand(true);
  briefHolder_->set_vexpand(true);
  if (!viewOnly_) {
    answer_ = Gtk::make_managed<WritingTextPanel>(buffer_, currentL10n().text("writingTextHint"));
    answer_->set_margin_top(16);
    answer_->set_margin_bottom(96);
    answer_->set_hexpand(true);
    answer_->set_vexpand(true);
    fab_ = Gtk::make_managed<Gtk::Button>();
    fab_->set_image_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    zrAddClasses(*fab_, {"zr-writing-fab"});
    zrAccessible(fab_, currentL10n().text("writingSubmit"));
    fab_->set_tooltip_text(currentL10n().text("writingSubmit"));
    fab_->set_name("writing-submit");
    productTourFabShowcaseTarget(*fab_, product_tour_keys::schreibenExercise);
    fab_->set_halign(Gtk::ALIGN_END);
    fab_->set_valign(Gtk::ALIGN_END);
    fab_->set_margin_end(24);
    fab_->set_margin_bottom(24);
    fab_->signal_clicked().connect([this] { submit(); });
    overlay->add_overlay(*fab_);
  }
  pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
  subs_.push_back(c_.listen(writingExercisePayloadProvider(type_), [this](const auto*, const auto&) { showTask(); }));
  subs_.push_back(c_.listen(writingExerciseTypesProvider, [this](const auto*, const auto&) { showTask(); }));
  zrOnWindowWidthChanged(*this, [this](double) {
    if (WindowResponsiveExt::isDesktop(*this) != wide_) layOut();
    if (padding() == briefPadding_) return;
    showTask();
    if (answer_) {
      answer_->set_margin_start(static_cast<int>(briefPadding_));
      answer_->set_margin_end(static_cast<int>(briefPadding_));
    }
  });
  // The push channel is fresh for this visit (the tour leaves it alone).
  if (!c_.read(isProductTourActiveProvider))
    async::spawn(
        [](std::shared_ptr<WritingSocketClient> sockets, VXSecureStorage* secure) -> async::Task<void> {
          auto token = co_await appSecureStorage(secure).getAuthToken();
          if (token && !token->empty()) sockets->connect(*token);
        }(c_.read(writingSocketClientProvider), c_.read(secureStorageProvider)),
        "writing socket");
  // The shell's navigation and the back action ask as Leave does.
  if (auto* r = rootRouter())
    subs_.push_back(r->addLeaveGuard([this](std::function<void()> proceed) { return askBeforeLeaving(proceed); }));
  layOut();
  showTask();
  show_all();
}

WritingExercisePage::~WritingExercisePage() {
  halfChosen_.disconnect();
  countdown_.cancel();
}

int WritingExercisePage::writingSeconds() const {
  const auto& v = c_.read(writingExercisePayloadProvider(type_));
  if (v.valueOrNull() && !v.hasError()) return v.valueOrNull()->writingDurationMinutes * 60;
  const auto& types = c_.read(writingExerciseTypesProvider);
  if (types.valueOrNull())
    for (const auto& t : *types.valueOrNull())
      if (t.id == type_) return t.durationMinutes * 60;
  return 0;
}

void WritingExercisePage::renderTimer() {
  if (!timerLabel_) return;
  int shown = remaining_ >= 0 ? remaining_ : writingSeconds();
  timerLabel_->set_text(formatTimerDisplay(shown));
}

double WritingExercisePage::padding() {
  double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  return pad <= 0 ? 24 : pad;
}

// The task's half, from the task (its error shows the part's prompt), the part's prompt and
// the learner's plan from the preparation.
void WritingExercisePage::showTask() {
  const auto& v = c_.read(writingExercisePayloadProvider(type_));
  std::string prompt;
  if (const auto& types = c_.read(writingExerciseTypesProvider); types.valueOrNull() && !types.hasError())
    for (const auto& t : *types.valueOrNull())
      if (t.id == type_) prompt = t.prompt;
  const double pad = padding();
  briefPadding_ = pad;
  Gtk::Widget* brief = nullptr;
  if (v.hasError()) {
    auto* card = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto* l = writingLabel(prompt, {"zr-body-large"});
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    zrAddClasses(*box, {"zr-writing-card"});
    box->set_margin_start(static_cast<int>(pad));
    box->set_margin_end(static_cast<int>(pad));
    box->set_margin_top(16);
    box->set_margin_bottom(16);
    box->pack_start(*l, Gtk::PACK_SHRINK);
    card->add(*box);
    brief = card;
  } else if (const auto* p = v.valueOrNull()) {
    WritingExamBriefPanelProps bp;
    bp.payload = *p;
    bp.fallbackPrompt = prompt;
    bp.horizontalPadding = pad;
    const auto& prep = c_.read(writingPrepSessionProvider);
    if (!viewOnly_ && prep && prep->appliesTo(type_)) {
      bp.bulletOrder = prep->bulletOrder;
      bp.checklistItems = prep->checklistItems;
    }
    brief = Gtk::make_managed<WritingExamBriefPanel>(bp);
    if (timed_ && !viewOnly_) {
      int secs = writingSeconds();
      auto alive = alive_.token();
      if (secs > 0 && !countdownStarted_)
        Glib::signal_idle().connect_once([this, alive, secs] {
          if (alive) startCountdownIfNeeded(secs);
        });
    }
  } else {
    auto* sp = Gtk::make_managed<Gtk::Spinner>();
    sp->start();
    brief = sp;
  }
  brief->set_hexpand(true);
  brief->set_vexpand(true);
  clearBox(*briefHolder_);
  briefHolder_->pack_start(*brief, Gtk::PACK_EXPAND_WIDGET);
  briefHolder_->show_all();
  renderTimer();
  // The tour writes its sample text for the learner (nothing of it is sent).
  if (!viewOnly_ && c_.read(isProductTourActiveProvider) && trimmed(buffer_->get_text().raw()).empty()) {
    Glib::signal_idle().connect_once([this, alive = alive_.token()] {
      if (alive && trimmed(buffer_->get_text().raw()).empty()) buffer_->set_text(kWritingTourSampleText);
    });
  }
}

// The two halves side by side in a wide window, one at a time behind a switch in a narrow
// one. The halves themselves stay: the text keeps its place, its selection and its focus.
void WritingExercisePage::layOut() {
  wide_ = WindowResponsiveExt::isDesktop(*this);
  if (viewOnly_) {
    if (!layout_) {
      layout_ = briefHolder_;
      content_->pack_start(*briefHolder_, Gtk::PACK_EXPAND_WIDGET);
    }
    return;
  }
  const bool typing = answer_->view().has_focus();
  halfChosen_.disconnect();  // taking the old stack down is no choice of the learner's
  if (auto* parent = briefHolder_->get_parent()) parent->remove(*briefHolder_);
  if (auto* parent = answer_->get_parent()) parent->remove(*answer_);
  if (layout_) content_->remove(*layout_), delete layout_;
  const int pad = static_cast<int>(padding());
  answer_->set_margin_start(pad);
  answer_->set_margin_end(pad);
  briefHolder_->set_margin_bottom(wide_ ? 0 : 88);  // the last lines clear the submit button
  if (wide_) {
    // Two equal columns; the line between them is the right column's left border.
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_column_homogeneous(true);
    grid->attach(*briefHolder_, 0, 0);
    auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    zrAddClasses(*right, {"zr-writing-divider-left"});
    right->pack_start(*answer_, Gtk::PACK_EXPAND_WIDGET);
    grid->attach(*right, 1, 0);
    layout_ = grid;
  } else {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    auto* stack = Gtk::make_managed<Gtk::Stack>();
    stack->set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
    // A stack shows only a shown child: both are, before the half to show is chosen.
    briefHolder_->show();
    answer_->show();
    stack->add(*briefHolder_, "brief", currentL10n().text("writingBrief"));
    stack->add(*answer_, "answer", currentL10n().text("writingAnswer"));
    auto* sw = Gtk::make_managed<Gtk::StackSwitcher>();
    sw->set_stack(*stack);
    sw->set_halign(Gtk::ALIGN_CENTER);
    sw->set_margin_top(8);
    sw->set_name("writing-pages-switcher");
    zrAddClasses(*sw, {"zr-writing-halves"});
    column->pack_start(*sw, Gtk::PACK_SHRINK);
    column->pack_start(*stack, Gtk::PACK_EXPAND_WIDGET);
    layout_ = column;
    // The learner typing keeps the answer in view.
    if (typing) narrowHalf_ = "answer";
    stack->set_visible_child(narrowHalf_, Gtk::STACK_TRANSITION_TYPE_NONE);
    halfChosen_ = stack->property_visible_child_name().signal_changed().connect(
        [this, stack] { narrowHalf_ = stack->get_visible_child_name(); });
  }
  content_->pack_start(*layout_, Gtk::PACK_EXPAND_WIDGET);
  content_->show_all();
  if (typing) answer_->view().grab_focus();
}

void WritingExercisePage::startCountdownIfNeeded(int seconds) {
  if (countdownStarted_ || seconds <= 0) return;
  countdownStarted_ = true;
  remaining_ = seconds;
  renderTimer();
  countdown_.periodic(std::chrono::seconds(1), [this] {
    remaining_ -= 1;
    renderTimer();
    if (remaining_ <= 0) {
      countdown_.cancel();
      runGateThenValidate();
    }
  });
}

void WritingExercisePage::submit() { runGateThenValidate(); }

void WritingExercisePage::runGateThenValidate() {
  if (viewOnly_ || submitting_ || busy_) return;
  countdown_.cancel();
  // During the tour the button only fills in the sample text.
  if (c_.read(isProductTourActiveProvider)) {
    if (trimmed(buffer_->get_text().raw()).empty()) buffer_->set_text(kWritingTourSampleText);
    return;
  }
  busy_ = true;
  auto alive = alive_.token();
  async::spawn(
      [](WritingExercisePage* self, async::LivenessToken alive) -> async::Task<void> {
        try {
          co_await self->validate(alive);
        } catch (...) {
          log::swallowed("writing", "checking the text before it is sent");
        }
        if (alive) self->busy_ = false;
      }(this, alive),
      "writing submit");
}

async::Task<void> WritingExercisePage::validate(async::LivenessToken alive) {
  if (submitting_ || c_.read(isProductTourActiveProvider)) co_return;
  std::string text = trimmed(buffer_->get_text().raw());
  if (text.empty()) {
    // Also when the time ran out: nothing is sent and the clock stays at zero.
    ZrSnackBar::showError(this, currentL10n().text("writingEmptyText"));
    co_return;
  }
  submitting_ = true;
  if (fab_) fab_->set_sensitive(false);
  // Once the server has the text, its correction is waited for even if the learner has left
  // meanwhile: from the POST on only the container and these copies are used, not the page.
  container::Container& c = c_;
  const std::string type = type_;
  const bool timed = timed_;
  auto sessionOver = std::make_shared<bool>(false);
  auto sessionEnd = onSessionEnded(c, [sessionOver] { *sessionOver = true; });
  std::string attemptId = newAttemptId();
  try {
    auto token = co_await appSecureStorage(c.read(secureStorageProvider)).getAuthToken();
    if (!alive) co_return;
    if (token && !token->empty()) c.read(writingSocketClientProvider)->connect(*token);
    auto payload = co_await c.future(writingExercisePayloadProvider(type));
    if (!alive) co_return;
    if (payload.id.empty()) throw std::logic_error("Writing exercise id missing");
    auto service = c.read(writingServiceProvider);
    auto returned = co_await service->submitExercise(payload.id, text, attemptId);
    if (*sessionOver) co_return;
    co_await service->registerSubmittedAttempt(returned, type);
    if (*sessionOver) co_return;
    auto coordinator = c.read(writingCorrectionCoordinatorProvider);
    coordinator->registerPending(returned, type);
    try {
      auto analytics = c.read(analyticsServiceProvider);
      co_await analytics->logExerciseCompleted(false, AnalyticsModule::writing, c.read(analyticsSessionTypeProvider),
                                               timed);
    } catch (...) {
      log::swallowed("writing", "logging the completed exercise");
    }
    if (*sessionOver) co_return;
    coordinator->scheduleFallbackPolling(returned, type);
    if (!alive) co_return;
    ZrSnackBar::showInfo(nullptr, currentL10n().text("writingAnswerSubmittedBody"),
                         currentL10n().text("writingAnswerSubmitted"));
    // Off screen in another branch of the shell, the page is not what a pop would take away.
    if (auto* r = rootRouter(); r && get_mapped()) r->pop();
    co_return;
  } catch (const std::exception& e) {
    // A submission that failed on the network is already queued under its own id; the text
    // stays, and a new press is a new submission.
    if (!alive) co_return;
    ZrSnackBar::showError(this, networkErrorToL10n(e, currentL10n()));
  }
  if (!alive) co_return;
  submitting_ = false;
  if (fab_) fab_->set_sensitive(true);
}

void WritingExercisePage::leave() {
  auto pop = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  if (!askBeforeLeaving(pop)) pop();
}

// A timed run's typed text is lost when the page goes: every way off the page asks first.
bool WritingExercisePage::askBeforeLeaving(std::function<void()> proceed) {
  // A page under another, a text on its way to the server, or the tour's sample loses nothing.
  bool timedRun = timed_ && !viewOnly_;
  if (!timedRun || submitting_ || !get_mapped() || trimmed(buffer_->get_text().raw()).empty() ||
      c_.read(isProductTourActiveProvider))
    return false;
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  leaveDialog_ = std::make_unique<Gtk::MessageDialog>(currentL10n().text("writingLeaveConfirmTitle"), false,
                                                      Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
  auto* dialog = leaveDialog_.get();
  if (top) dialog->set_transient_for(*top);
  dialog->set_secondary_text(currentL10n().text("writingLeaveConfirmBody"));
  dialog->add_button(currentL10n().text("writingLeaveConfirmStay"), Gtk::RESPONSE_CANCEL);
  dialog->add_button(currentL10n().text("writingLeaveConfirmDiscard"), Gtk::RESPONSE_ACCEPT);
  dialog->set_default_response(Gtk::RESPONSE_CANCEL);
  auto alive = alive_.token();
  dialog->signal_response().connect([this, dialog, alive, proceed = std::move(proceed)](int response) {
    dialog->hide();
    if (response != Gtk::RESPONSE_ACCEPT || !alive) return;
    // Discarded for good: a page that stays in its branch of the shell must not hand the
    // text in when its clock runs out.
    countdownStarted_ = true;
    countdown_.cancel();
    buffer_->set_text("");
    proceed();
  });
  dialog->show();
  return true;
}

}  // namespace sorvani::app
