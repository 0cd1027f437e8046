/*
 * Builds the app's route table and router configuration, and offers the router through a container
 * provider. On a match, a route's builder runs a filler that copies path and query values into
 * PageArgs, then returns a Page whose closure looks up the widget in PageRegistry by key. Some
 * result routes and the exam-day block use custom builders that choose between pages by the extra
 * object, the query or a registered check. The shell builder and the guard keep the raw container
 * pointer, so the container must outlive the table.
 */
#include "app/ui/router/app_router.h"

#include <cctype>
#include <climits>

#include <gtkmm.h>

#include "app/foundation/analytics/analytics_providers.h"
#include "app/ui/router/page_registry.h"
#include "app/ui/router/route_fallback_pages.h"
#include "app/ui/router/zr_router_guards.h"
#include "app/ui/shell/shell_services.h"
#include "app/ui/shell/zr_app_shell.h"

namespace sorvani::app {

using router::GoRoute;
using router::Page;
using router::RouteState;

namespace {

using ArgsFn = std::function<void(const RouteState&, PageArgs&)>;

// The state is stored first, so a page can reach the location and the extra object even when the
// filler is empty.
PageArgs argsFor(const RouteState& s, const ArgsFn& fill) {
  PageArgs a;
  a.state = s;
  if (fill) fill(s, a);
  return a;
}

// Key and arguments are held by value because the closure runs after the builder has returned. The
// registry is consulted only then, so a page registered after the table was built is still found.
Page pageOf(const std::string& key, PageArgs args, std::optional<std::string> pageKey = std::nullopt) {
  return Page{std::move(pageKey), [key, args = std::move(args)] { return buildRegisteredPage(key, args); }};
}

// The route name doubles as the registry key, so renaming a route without its registration leads
// to the placeholder page.
GoRoute route(std::string path, std::string name, ArgsFn fill = {}, std::vector<GoRoute> children = {}) {
  GoRoute r;
  r.path = std::move(path);
  r.name = name;
  r.builder = [name, fill](const RouteState& s) { return pageOf(name, argsFor(s, fill)); };
  r.routes = std::move(children);
  return r;
}

GoRoute custom(std::string path, std::string name, router::PageBuilder builder, std::vector<GoRoute> children = {}) {
  GoRoute r;
  r.path = std::move(path);
  r.name = std::move(name);
  r.builder = std::move(builder);
  r.routes = std::move(children);
  return r;
}

// The target is fixed, so query values of the old location are not carried over.
GoRoute redirectOnly(std::string path, std::string to) {
  GoRoute r;
  r.path = std::move(path);
  r.redirect = [to](const RouteState&) { return std::optional<std::string>(to); };
  return r;
}

Page backPage(const std::string& hub) {
  return Page{std::nullopt, [hub] { return buildRouteBackPage(hub); }};
}

// Fillers for the common parameters.
void partId(const RouteState& s, PageArgs& a) { a.texts["partId"] = s.queryParameter("type"); }
// The flag is written in either case; "1", "TRUE" and an absent value all give false.
void timed(const RouteState& s, PageArgs& a) { a.flags["timed"] = s.queryParameter("timed") == "true"; }
void partAndTimed(const RouteState& s, PageArgs& a) {
  partId(s, a);
  timed(s, a);
}
// Each key must be spelt as in the route's path pattern: "teilId" reads ":teilId" and is stored
// under the same name.
ArgsFn pathTexts(std::vector<std::string> keys) {
  return [keys](const RouteState& s, PageArgs& a) {
    for (const auto& k : keys) a.texts[k] = s.pathParameter(k);
  };
}
// An absent parameter still gets an entry, holding nullopt. This lets PageArgs::optional tell an
// absent value from a key the route never names, for which it throws.
ArgsFn optionalQuery(std::vector<std::string> keys) {
  return [keys](const RouteState& s, PageArgs& a) {
    for (const auto& k : keys) a.optionals[k] = s.optionalQueryParameter(k);
  };
}
void grammarLevel(const RouteState& s, PageArgs& a) {
  a.texts["level"] = s.optionalQueryParameter("level").value_or("1");
}

// Gives a value only when the route carries an extra, the page is registered with an acceptExtra,
// and that function takes the object. An accepted id may be "", so callers must test the optional
// itself and not its text.
std::optional<std::string> acceptedExtra(const std::string& key, const std::any& extra) {
  if (!extra.has_value()) return std::nullopt;
  const auto* reg = PageRegistry::instance().find(key);
  if (!reg || !reg->acceptExtra) return std::nullopt;
  return reg->acceptExtra(extra);
}

// Tries the in-memory result first, then a stored attempt named by the query, and shows the back
// page when either query value is empty.
router::PageBuilder listeningResult() {
  return [](const RouteState& s) {
    PageArgs a = argsFor(s, nullptr);
    if (auto id = acceptedExtra("listeningResult", s.extra)) {
      a.texts["partId"] = *id;
      // The word "extra" keeps the two sources apart: part "7" gives "listening-result-extra-7",
      // attempt "7" gives "listening-result-7".
      return pageOf("listeningResult", std::move(a), "listening-result-extra-" + *id);
    }
    std::string type = s.queryParameter("type");
    std::string attempt = s.queryParameter("attemptId");
    if (type.empty() || attempt.empty()) return backPage(routes::listening);
    a.texts["partId"] = type;
    a.texts["attemptId"] = attempt;
    a.texts["fallbackRouteName"] = "listening";
    return pageOf(page_keys::examsListeningResultLoader, std::move(a), "listening-result-" + attempt);
  };
}

// Reading and Sprachbausteine check the stored attempt first, then the in-memory result.
router::PageBuilder storedFirstResult(std::string routeName, std::string loaderKey, std::string hub) {
  return [=](const RouteState& s) {
    PageArgs a = argsFor(s, nullptr);
    std::string type = s.queryParameter("type");
    std::string attempt = s.queryParameter("attemptId");
    if (!type.empty() && !attempt.empty()) {
      a.texts["partId"] = type;
      a.texts["attemptId"] = attempt;
      a.texts["fallbackRouteName"] = hub;
      return pageOf(loaderKey, std::move(a), hub + "-result-" + attempt);
    }
    // The accepted id is tested but not passed on. The arguments hold no texts here, so the page
    // has to take its data from extra().
    if (acceptedExtra(routeName, s.extra)) return pageOf(routeName, std::move(a));
    return backPage(hub);
  };
}

router::PageBuilder examDayBlock() {
  return [](const RouteState& s) {
    PageArgs a = argsFor(s, pathTexts({"attemptId", "block"}));
    const auto* reg = PageRegistry::instance().find("examDayBlock");
    // The check needs the path values, so they are filled before it is asked. A refusal swaps the
    // page instead of redirecting, and the exam-day page gets fresh arguments without attemptId
    // and block, as on its own route.
    if (reg && reg->acceptArgs && !reg->acceptArgs(a)) return pageOf("examDay", argsFor(s, nullptr));
    return pageOf("examDayBlock", std::move(a));
  };
}

// Unlike the other result builders this one has no query fallback: without an accepted extra it
// shows the back page.
router::PageBuilder vocabQuizResult() {
  return [](const RouteState& s) {
    if (acceptedExtra("vocabQuizResult", s.extra)) return pageOf("vocabQuizResult", argsFor(s, nullptr));
    return backPage(routes::vocabHome);
  };
}

void speakingPeerCall(const RouteState& s, PageArgs& a) {
  a.optionals["sessionId"] = s.optionalQueryParameter("sessionId");
  // `roomId` wins when both are present, and `code` is read only in its absence: "?code=AB" gives
  // room "AB". With neither, the key is still stored as nullopt.
  auto room = s.optionalQueryParameter("roomId");
  if (!room) room = s.optionalQueryParameter("code");
  a.optionals["room"] = room;
  a.optionals["partnerNameKey"] = s.optionalQueryParameter("partnerNameKey");
  a.optionals["partnerName"] = s.optionalQueryParameter("partnerName");
  a.optionals["role"] = s.optionalQueryParameter("role");
  a.flags["hostRole"] = s.optionalQueryParameter("role") == std::optional<std::string>("host");
  a.flags["fromLobby"] = s.queryParameter("fromLobby") == "true";
}

}  // namespace

// Accepts surrounding whitespace, one sign, and decimal or 0x-prefixed digits. Other text gives 0,
// so a caller cannot tell it from a real "0". For example " -12 " gives -12, "0x1F" gives 1 * 16 +
// 15 = 31, and "3a" gives 0.
long long parseWholeNumberOrZero(const std::string& raw) {
  std::size_t b = raw.find_first_not_of(" \t\n\r\f\v");
  if (b == std::string::npos) return 0;
  std::size_t e = raw.find_last_not_of(" \t\n\r\f\v");
  std::string t = raw.substr(b, e - b + 1);
  bool negative = false;
  std::size_t i = 0;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    i = 1;
  }
  int base = 10;
  // The size test demands a character after the prefix. A bare "0x" therefore stays decimal and
  // fails at the "x".
  if (t.size() > i + 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= t.size()) return 0;
  unsigned long long value = 0;
  for (; i < t.size(); ++i) {
    int d;
    char c = t[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) d = std::tolower(c) - 'a' + 10;
    else return 0;
    // Tested before multiplying, so the arithmetic cannot overflow: value * base + d fits exactly
    // when value is at most (LLONG_MAX - d) / base. The magnitude is capped at LLONG_MAX for both
    // signs, which keeps the negation below in range.
    if (value > (static_cast<unsigned long long>(LLONG_MAX) - d) / base) return 0;  // does not fit
    value = value * base + d;
  }
  return negative ? -static_cast<long long>(value) : static_cast<long long>(value);
}

std::vector<router::RouteBase> buildAppRoutes(container::Container* container) {
  std::vector<router::RouteBase> routesOut;

  // Stand-alone pages, shown without the shell.
  routesOut.push_back(route("/", "onboarding"));
  routesOut.push_back(route("/app-intro", "appPurposeOnboarding"));
  routesOut.push_back(route("/login", "login"));
  routesOut.push_back(route("/forgot-password", "forgotPassword"));
  routesOut.push_back(route("/reset-password", "resetPassword"));
  routesOut.push_back(route("/register", "register"));
  routesOut.push_back(route("/verify-email", "verifyEmail", optionalQuery({"token"})));

  router::StatefulShellRoute shell;
  // A branch's index is its position in shell.branches. The calls below must keep their order,
  // since one inserted in the middle shifts the number of each later branch.
  auto branch = [&](std::vector<GoRoute> r) { shell.branches.push_back({std::move(r), std::nullopt}); };
  // 0 home
  branch({route("/home", "home")});
  // 1 listening
  branch({route("/listening", "listening", {},
                {route("config", "listeningConfig", partId), custom("result", "listeningResult", listeningResult())}),
          route("/listening/exercise", "listeningExercise", partAndTimed)});
  // 2 speaking
  branch({route(
      "/speaking", "speaking", {},
      {route("config", "speakingConfig", partId),
       route("exercise", "speakingExercise",
             [](const RouteState& s, PageArgs& a) {
               partId(s, a);
               // Set although it is constant, because PageArgs::flag throws for a key the route
               // has not written.
               a.flags["previewOnly"] = false;
             }),
       route("evaluation-result", "speakingEvaluationResult", partId), route("stt-sandbox", "speakingSttSandbox")})});
  // 3 peer speaking
  branch({route("/speaking-peer", "speakingPeer", {}, {route("lobby", "speakingPeerLobby")}),
          route("/speaking-peer/host", "speakingPeerHost"),
          route("/speaking-peer/join", "speakingPeerJoin", optionalQuery({"roomId"})),
          route("/speaking-peer/call", "speakingPeerCall", speakingPeerCall)});
  // 4 reading
  branch({route("/reading", "reading", {},
                {route("config", "readingConfig", partId),
                 custom("result", "readingResult",
                        storedFirstResult("readingResult", page_keys::examsReadingResultLoader, "reading")),
                 route("tour-score", "productTourScore")}),
          route("/reading/exercise", "readingExercise", partAndTimed)});
  // 5 writing
  branch({route("/writing", "writing", {},
                {route("config", "writingConfig", partId), route("prep", "writingPrep", partAndTimed),
                 route("correction-result", "writingCorrectionResult",
                       [](const RouteState& s, PageArgs& a) {
                         partId(s, a);
                         a.texts["attemptId"] = s.queryParameter("attemptId");
                         a.flags["embedded"] = false;
                       })}),
          route("/writing/exercise", "writingExercise", [](const RouteState& s, PageArgs& a) {
            partAndTimed(s, a);
            a.flags["viewOnly"] = false;
          })});
  // 6 Sprachbausteine
  branch({route("/sprachbausteine", "sprachbausteine", {},
                {route("config", "sprachbausteineConfig", partId),
                 custom("result", "sprachbausteineResult",
                        storedFirstResult("sprachbausteineResult", page_keys::examsSprachbausteineResultLoader,
                                          "sprachbausteine"))}),
          route("/sprachbausteine/exercise", "sprachbausteineExercise", partAndTimed)});
  // 7 settings
  branch({route("/reglages", "reglages"), route("/reglages/profile", "settingsProfile"),
          route("/reglages/change-password", "settingsChangePassword")});
  // 8 exams catalogue
  branch({route("/exams", "exams", {},
                {route(":module/:teilId/config", "examsModuleConfig", pathTexts({"module", "teilId"})),
                 route(":module/:teilId/exercise", "examsModuleExercise",
                       [](const RouteState& s, PageArgs& a) {
                         pathTexts({"module", "teilId"})(s, a);
                         timed(s, a);
                       }),
                 route(":module/:teilId/result", "examsModuleResult", pathTexts({"module", "teilId"}))})});
  // 9 exam day
  branch({route("/exam-day", "examDay", {},
                {route("notifications", "examDayNotifications"),
                 route("attempt/:attemptId", "examDayAttempt", pathTexts({"attemptId"}),
                       {custom("block/:block", "examDayBlock", examDayBlock()),
                        route("speaking", "examDaySpeaking", pathTexts({"attemptId"})),
                        route("result", "examDayResult", pathTexts({"attemptId"}))})})});
  // 10 AI partner
  branch({route("/vessa", "speakingVessaLive")});
  // 11 practice hub
  branch({route("/ueben", "ueben")});
  // 12 tips
  branch(
      {route("/prep-tips", "prepTipsList", {}, {route(":skill/:teil", "prepTips", [](const RouteState& s, PageArgs& a) {
               a.texts["skill"] = s.pathParameter("skill");
               a.numbers["teil"] = parseWholeNumberOrZero(s.pathParameter("teil"));
             })})});
  // 13 enrichment: nine routes side by side; only the grammar pages nest.
  branch({route("/enrich", "enrich"), route("/vocab/soon", "vocabStub"), route("/vocab", "vocabHome"),
          route("/vocab/entry/:entryId", "vocabEntry", pathTexts({"entryId"})),
          route("/vocab/quiz", "vocabQuiz", optionalQuery({"pos"})),
          custom("/vocab/quiz/result", "vocabQuizResult", vocabQuizResult()),
          route("/vocab/flashcards", "vocabFlashcards", optionalQuery({"pos"})),
          route("/grammar-exam", "grammarExamStub"),
          route("/grammar-daily", "grammarDaily", {},
                {route("lesson", "grammarDailyLesson"),
                 route("result", "grammarDailyResult", optionalQuery({"attemptId", "level"})),
                 route("qcm", "grammarQcmLevels", {},
                       {route("config", "grammarQcmConfig", grammarLevel),
                        route("exercise", "grammarQcmExercise", [](const RouteState& s, PageArgs& a) {
                          grammarLevel(s, a);
                          timed(s, a);
                        })})})});
  // The services are looked up at each build, not when the table is made, so a tour host installed
  // later is picked up by the next build. If the wrapper returns null, the bare frame is shown.
  shell.builder = [container](router::StatefulNavigationShell& nav, const RouteState&) -> Gtk::Widget* {
    auto* frame = Gtk::make_managed<ZrAppShell>(nav, container);
    // The product tour host wraps the whole shell once the tour feature installs it.
    if (const auto wrap = shellServicesOf(container).wrapInTourHost) {
      if (auto* host = wrap(nav, *frame)) return host;
    }
    return frame;
  };
  routesOut.push_back(std::move(shell));

  routesOut.push_back(redirectOnly("/speaking/vessa-live", "/vessa"));
  routesOut.push_back(redirectOnly("/mock-exams", "/exams"));
  return routesOut;
}

router::RouterConfig buildAppRouterConfig(container::Container* container) {
  router::RouterConfig config;
  config.routes = buildAppRoutes(container);
  // Redirects can chain. A signed-out newcomer opening "/exams/day" goes to "/exam-day", then "/",
  // then "/app-intro", which is three steps, so the limit must leave room for that.
  config.redirectLimit = 5;
  config.initialLocation = "/";
  config.redirect = [container](RouteState s) { return ZrRouterGuards::getAuthRedirect(container, std::move(s)); };
  return config;
}

const container::Provider<std::shared_ptr<router::Router>> appRouterProvider(
    [](container::Ref& ref) {
      auto config = buildAppRouterConfig(&ref.container());
      // A rebuild of the route observer rebuilds the router; the root registers the observer
      // on the router it shows.
      ref.watch(analyticsRouteObserverProvider);
      return std::make_shared<router::Router>(std::move(config));
    },
    container::Options{"appRouterProvider"});

router::RouterView* rootNavigator() { return router::RouterView::root(); }

// Takes the router from the view on screen and does not read the provider, so a call never creates
// a router as a side effect. Callers must handle null.
router::Router* rootRouter() {
  auto* v = rootNavigator();
  return v ? &v->router() : nullptr;
}

}  // namespace sorvani::app
