/*
 * Builds the module's hub, configuration and result pages by filling props for shared widgets and
 * then subscribing to providers that feed exercise types and attempts into them. The hub leads to
 * the configuration page, which starts an exercise or opens a past attempt. The stored result
 * loader fetches an attempt, turns it into result arguments and places a result page inside
 * itself. Both coroutines carry a liveness token and test it after their last await, because the
 * widget may have been destroyed while the request was running.
 */
#include "app/features/sprachbausteine/presentation/sprachbausteine_pages.h"

#include <algorithm>

#include "app/network/config/environment.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/features/sprachbausteine/domain/sprachbausteine_providers.h"
#include "app/features/sprachbausteine/presentation/sprachbausteine_navigation.h"
#include "app/ui/widgets/reading_result_view.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "app/foundation/providers/modelltests_providers.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

const AppLocalizations& l10n() { return AppScope::instance().l10n(); }

// scheme://host[:port] of an absolute address, lower-cased; "" when it has none.
std::string originOf(const std::string& url) {
  auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  // The search starts behind the separator, whose own slashes would otherwise cut the origin down
  // to the scheme. If no path, query or fragment follows, end is npos and substr keeps the whole
  // address.
  auto end = url.find_first_of("/?#", scheme + 3);
  std::string o = url.substr(0, end);
  std::transform(o.begin(), o.end(), o.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return o;
}

// An error takes precedence over a value held beside it, and having neither counts as loading. The
// picture paths are rewritten in a copy of the list, so the provider's own result stays as it was.
ExerciseTypesValue typesValueOf(const container::AsyncValue<SprachbausteineExerciseTypesResult>& v) {
  if (v.hasError()) return ExerciseTypesValue::error(v.error());
  const auto* r = v.valueOrNull();
  if (!r) return ExerciseTypesValue::loading();
  auto types = r->types;
  for (auto& t : types) t.imagePath = sprachbausteineSafeImagePath(t.imagePath, Environment::apiBaseUrl());
  return ExerciseTypesValue::data(std::move(types));
}

}  // namespace

std::string sprachbausteineSafeImagePath(const std::string& path, const std::string& apiBaseUrl) {
  std::string p = path;
  // Trims both ends. For a blank string the first erase gets npos as its count and removes
  // everything; the second then finds nothing, and npos + 1 wraps to 0, which is a valid position
  // in the empty string.
  p.erase(0, p.find_first_not_of(" \t\r\n"));
  p.erase(p.find_last_not_of(" \t\r\n") + 1);
  if (p == sprachbausteineModuleImageFallback) return p;
  std::string lower = p;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  // The bare https prefix has 8 characters, so an https origin must be longer than that to contain
  // a host. An address whose prefix is followed directly by a path has an origin of exactly 8 and
  // ends up with the module's picture.
  bool hasHost = originOf(p).size() > std::string("https://").size();
  if (lower.rfind("https://", 0) == 0 && hasHost) return p;
  // Plain http is accepted when scheme, host and port equal those of the API. Origins are compared
  // in lower case but otherwise as written, so an explicit default port does not match an omitted
  // one.
  if (lower.rfind("http://", 0) == 0 && hasHost && !originOf(apiBaseUrl).empty() &&
      originOf(p) == originOf(apiBaseUrl)) {
    return p;
  }
  return sprachbausteineModuleImageFallback;
}

SprachbausteineExerciseTypePage::SprachbausteineExerciseTypePage(container::Container& c)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  set_name("sprachbausteine-hub");
  const auto& t = l10n();
  ZrModuleExerciseTypePageProps props;
  props.data.eyebrow = t.text("sprachbausteineHubEyebrow");
  props.data.title = t.text("sprachbausteineHubTitle");
  props.data.subtitle = t.text("sprachbausteineHubDescription");
  props.data.moduleKey = "sprachbausteine";
  // Fetches the localizations at each call, so the stored callback holds no reference to the
  // constructor's t.
  props.data.partLabelBuilder = [](int n) { return AppScope::instance().l10n().sprachbausteinePart(n); };
  props.data.progressLabel = t.text("sprachbausteineProgressLabel");
  props.data.icon = "zr-pen-symbolic";
  props.data.stateTitle = t.text("sprachbausteineHubStateTitle");
  props.data.showProgress = true;
  props.onBack = [] {
    if (auto* r = rootRouter()) r->goNamed("ueben");
  };
  props.onRetry = [&c] {
    auto& container = c;  // Taken out first: the first invalidation may redraw the page and drop this callback.
    retryFailedModelltestOfTheWeek(container);
    container.invalidate(sprachbausteineExerciseTypesProvider);
  };
  props.onSelectType = [](const std::string& id) {
    if (auto* r = rootRouter()) (void)r->pushNamed("sprachbausteineConfig", {}, {{"type", id}});
  };
  // The listeners below write to page_, so the widget has to exist before they are attached.
  page_ = Gtk::manage(new ZrModuleExerciseTypePage(std::move(props)));
  pack_start(*page_, true, true);
  // The callback is empty because the subscription itself is what counts: it keeps the reconnect
  // provider listened to for as long as this page lives.
  container::gtk::listenWhileAlive(
      *this, c, sprachbausteineRefreshOnReconnectProvider, [](const bool*, const bool&) {}, false);
  container::gtk::listenWhileAlive(
      *this, c, sprachbausteineExerciseTypesProvider,
      [this](const container::AsyncValue<SprachbausteineExerciseTypesResult>*,
             const container::AsyncValue<SprachbausteineExerciseTypesResult>& v) {
        page_->setExerciseTypes(typesValueOf(v));
        // A result can carry types and an error together, so the list is shown first and the error
        // is reported on top of it. While the value is still loading the report is held back.
        if (const auto* r = v.valueOrNull(); r && r->error && !v.isLoading()) {
          auto error = r->error;
          // Shown from the main loop's idle phase, after this listener has returned. The page may
          // be gone by then, so the token is tested before this is used; the error is captured by
          // value because r points into the provider's value.
          Glib::signal_idle().connect_once([alive = liveness_.token(), this, error] {
            if (alive) ZrSnackBar::showError(this, networkErrorToL10n(error, l10n()));
          });
        }
      },
      true);
  show_all();
}

// The type parameter is moved into type_ in the initializer list, so the body has to read type_
// from there on.
SprachbausteineConfigPage::SprachbausteineConfigPage(container::Container& c, std::string type)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), type_(std::move(type)) {
  set_name("sprachbausteine-config");
  const auto& t = l10n();
  ZrModuleConfigPageProps props;
  props.selectedTypeId = type_;
  props.data.underDevelopmentText = t.text("sprachbausteineConfigUnderDevelopment");
  props.data.networkErrorText = t.text("sprachbausteineConfigNetworkError");
  props.data.retryLabel = t.text("sprachbausteineRetry");
  props.data.partLabelBuilder = [](int n) { return AppScope::instance().l10n().sprachbausteinePart(n); };
  props.data.configTitle = t.text("sprachbausteineConfigTitle");
  props.data.practiceLabel = t.text("sprachbausteineModeTraining");
  props.data.examLabel = t.text("sprachbausteineModeTimed");
  props.data.practiceDescription = t.text("sprachbausteineTrainingDescription");
  props.data.examDescription = t.text("sprachbausteineTimedDescription");
  props.data.historyTitle = t.text("sprachbausteineHistory");
  props.data.noAttemptsTitle = t.text("sprachbausteineNoAttempts");
  props.data.noAttemptsSubtitle = t.text("sprachbausteineNoAttemptsHint");
  props.data.startLabel = t.text("sprachbausteineStart");
  props.data.durationLabel = t.text("sprachbausteineDuration");
  props.data.showModeToggle = true;
  props.data.moduleKey = "sprachbausteine";
  props.initialExamMode = true;
  props.onBack = [] {
    if (auto* r = rootRouter()) r->pop();
  };
  props.onRetry = [&c] {
    auto& container = c;  // Taken out first: the first invalidation may redraw the page and drop this callback.
    retryFailedModelltestOfTheWeek(container);
    container.invalidate(sprachbausteineExercisePayloadProvider);
  };
  // The page's exam mode becomes the timed flag of the exercise: true starts it timed, false as
  // training.
  props.onStart = [type = type_](bool exam) { startSprachbausteineExercise(type, exam); };
  props.onOpenAttempt = [this, &c](const ExerciseAttempt& a) {
    // The coroutine receives its own copies of the part and the attempt id, since neither the page
    // nor the attempt passed to this callback need outlast the request.
    async::spawn(openAttempt(&c, this, liveness_.token(), type_, a.id), "Sprachbausteine open attempt");
  };
  page_ = Gtk::manage(new ZrModuleConfigPage(std::move(props)));
  pack_start(*page_, true, true);
  container::gtk::listenWhileAlive(
      *this, c, sprachbausteineExerciseTypesProvider,
      [this](const container::AsyncValue<SprachbausteineExerciseTypesResult>*,
             const container::AsyncValue<SprachbausteineExerciseTypesResult>& v) {
        page_->setExerciseTypes(typesValueOf(v));
      },
      true);
  container::gtk::listenWhileAlive(
      *this, c, sprachbausteineAttemptsProvider(type_),
      [this](const AttemptsValue*, const AttemptsValue& v) { page_->setAttempts(v); }, true);
  show_all();
}

// Loads the attempt first to learn whether it has a correction to show, and opens the result route
// if it does. The function is static and takes the page as self, which keeps any use of the page
// visible next to the token check.
async::Task<void> SprachbausteineConfigPage::openAttempt(container::Container* c, SprachbausteineConfigPage* self,
                                                         async::LivenessToken alive, std::string type,
                                                         std::string attemptId) {
  // Stays empty when the request throws, so a failed load and an attempt without a correction end
  // in the same message.
  std::optional<SprachbausteineAttemptDetail> detail;
  try {
    detail = co_await c->read(sprachbausteineServiceProvider)->getAttemptDetail(type, attemptId);
  } catch (...) {
    log::swallowed("sprachbausteine", "loading an attempt's details");
  }
  // Besides protecting self, this stops a late answer from navigating after the user has left the
  // page.
  if (!alive) co_return;
  if (detail && detail->hasCorrige()) {
    openSprachbausteineStoredResult(type, attemptId);
  } else {
    ZrSnackBar::showInfo(self, l10n().text("sprachbausteineNoCorrectionStored"));
  }
}

// The values are copied out of args, not moved, because args.type is read again further down for
// the attempts subscription.
SprachbausteineResultPage::SprachbausteineResultPage(container::Container& c, SprachbausteineResultArgs args) {
  set_name("sprachbausteine-result-page");
  zrAddClasses(*this, {"zr-page"});
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  SprachbausteineResultViewProps p;
  p.scorePercent = args.scorePercent;
  p.correctCount = args.correctCount;
  p.totalCount = args.total;
  p.durationSeconds = args.durationSeconds;
  p.remark = args.remark;
  p.corrections = args.corrections;
  // A retry repeats the same part in the same mode as the attempt on display.
  p.onRetry = [type = args.type, timed = args.timed] { startSprachbausteineExercise(type, timed); };
  p.onCorrectionOpened = [] {};
  p.onLeave = [] { leaveSprachbausteineResult(); };
  p.onOpenTips = [type = args.type] { openSprachbausteineTips(type); };
  view_ = Gtk::manage(new SprachbausteineResultView(std::move(p)));
  add(*view_);
  container::gtk::listenWhileAlive(
      *this, c, sprachbausteineAttemptsProvider(args.type),
      [this](const AttemptsValue*, const AttemptsValue& v) {
        const auto* list = v.valueOrNull();
        // An error empties the history even if an earlier list is still held with it, and so does
        // a value that has not arrived yet.
        view_->setAttempts(list && !v.hasError() ? *list : std::vector<ExerciseAttempt>{});
      },
      true);
  show_all();
}

SprachbausteineResultArgs sprachbausteineResultArgsFromDetail(const std::string& type,
                                                              const SprachbausteineAttemptDetail& d,
                                                              const SprachbausteineExercisePayload* payload,
                                                              const AppLocalizations& l10n) {
  SprachbausteineResultArgs a;
  a.type = type;
  a.timed = d.timed;
  // Keeps the percentage within 0 to 100, so a stored score of 104 is shown as 100.
  a.scorePercent = std::clamp(d.attempt.score, 0, 100);
  a.durationSeconds = d.attempt.durationSeconds.value_or(0);
  a.remark = d.attempt.feedback;
  a.corrections = d.corrections;
  // Stored correction rows take precedence. They are rebuilt from the answers when there are none
  // and the exercise is at hand; without a payload the rows stay empty.
  if (a.corrections.empty() && !d.answers.empty() && payload) {
    // Type "2" reads the second part of the exercise, and every other type reads the first.
    a.corrections = buildSprachbausteineCorrections(SprachbausteineAnswers(d.answers.begin(), d.answers.end()), l10n,
                                                    type == "2" ? payload->teil2 : payload->teil1);
  }
  int correct = 0;
  for (const auto& r : a.corrections) correct += r.isCorrect ? 1 : 0;
  // Stored counts win over counted rows, even if the two differ. With no stored counts, ten rows
  // of which seven are correct give 7 of 10; with no rows either, the result is 0 of 0.
  a.correctCount = d.correctCount ? static_cast<int>(*d.correctCount) : correct;
  a.total = d.total ? static_cast<int>(*d.total) : static_cast<int>(a.corrections.size());
  return a;
}

SprachbausteineStoredResultLoader::SprachbausteineStoredResultLoader(container::Container& c, std::string type,
                                                                     std::string attemptId, std::string backRoute)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), backRoute_(std::move(backRoute)) {
  set_name("sprachbausteine-result-loader");
  auto* spinner = Gtk::manage(new Gtk::Spinner());
  spinner->set_size_request(32, 32);
  spinner->start();
  pack_start(*spinner, true, true);
  show_all();
  // Started after the spinner is in place, because load clears the children of this box before it
  // adds the outcome.
  async::spawn(load(&c, this, liveness_.token(), std::move(type), std::move(attemptId)),
               "Sprachbausteine result loader");
}

async::Task<void> SprachbausteineStoredResultLoader::load(container::Container* c,
                                                          SprachbausteineStoredResultLoader* self,
                                                          async::LivenessToken alive, std::string type,
                                                          std::string attemptId) {
  std::optional<SprachbausteineAttemptDetail> detail;
  std::optional<SprachbausteineExercisePayload> payload;
  // One try covers all the requests. If the exercise fails after the attempt has arrived, detail
  // keeps its value and just the payload is missing, so the result can still be built, without
  // rebuilt rows.
  try {
    auto service = c->read(sprachbausteineServiceProvider);
    detail = co_await service->getAttemptDetail(type, attemptId);
    // The exercise is needed just to rebuild missing rows from answers, so an attempt that has its
    // rows costs a single request.
    if (detail && detail->corrections.empty() && !detail->answers.empty()) {
      // The attempt does not record its model test: this week's is the one most likely
      // answered (and its content is the one cached).
      const int modelltest = co_await c->future(activeTrainingModelltestNumberProvider);
      payload = co_await service->getExercise(modelltest);
    }
  } catch (...) {
    log::swallowed("sprachbausteine", "loading an attempt's details and exercise");
  }
  if (!alive) co_return;
  // get_children returns a separate vector, so removing children does not disturb the loop.
  for (auto* child : self->get_children()) {
    self->remove(*child);
    delete child;
  }
  // Reached after a failed load as well as for an attempt without a correction; both get the same
  // text and a way back.
  if (!detail || !detail->hasCorrige()) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_margin_start(24);
    box->set_margin_end(24);
    auto* text = zrLabel(l10n().text("sprachbausteineNoCorrectionStored"), {"zr-muted"});
    text->set_line_wrap(true);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    box->pack_start(*text, false, false);
    auto* back = Gtk::manage(new Gtk::Button(l10n().text("sprachbausteineBack")));
    back->set_halign(Gtk::ALIGN_CENTER);
    // The route is copied into the handler, which therefore does not depend on self. It serves
    // when there is no earlier page to pop to.
    back->signal_clicked().connect([route = self->backRoute_] {
      if (auto* r = rootRouter()) {
        if (r->canPop()) r->pop();
        else r->goNamed(route);
      }
    });
    box->pack_start(*back, false, false);
    self->pack_start(*box, true, true);
    self->show_all();
    co_return;
  }
  // A null payload tells the conversion that the exercise was not loaded. The pointer refers to a
  // local of this coroutine and is used during the call alone.
  auto args = sprachbausteineResultArgsFromDetail(type, *detail, payload ? &*payload : nullptr, l10n());
  self->pack_start(*Gtk::manage(new SprachbausteineResultPage(*c, std::move(args))), true, true);
  self->show_all();
}

}  // namespace sorvani::app
