/*
 * Drives the app under test through the ways many end-to-end tests share: start, consent, sign-in,
 * guided tour, the first reading part. Each helper reads a snapshot of the app's state, acts by
 * click or key, then waits for the state that proves the action landed before the next one.
 * startApp chains the helpers that bring a new app to the wanted start. runStep interprets string
 * steps, so a way through the app can be written as a list of strings. The last helpers only read
 * a snapshot and pick score and correction labels out of it.
 */
#include "e2e/e2e_flows.h"

#include <chrono>
#include <optional>
#include <regex>

#include <gtest/gtest.h>

namespace sorvani::testing {

// The pointer leads into `s.texts`, so it is valid only as long as the snapshot passed in; don't
// call this with a temporary and keep the result.
const Text* textWithId(const AppState& s, const std::string& id) {
  for (const auto& t : s.texts)
    if (t.id == id) return &t;
  return nullptr;
}

void declineConsent(RealApp& app) {
  const Control* decline = nullptr;
  // The snapshot is held in a local because `decline` points into it until the click.
  AppState s = app.state();
  for (const auto& c : s.controls)
    if (c.area == "frame" && c.name == "Ablehnen") decline = &c;
  if (!decline) return;
  app.click(*decline);
  EXPECT_TRUE(app.waitFor([](const AppState& st) {
    for (const auto& c : st.controls)
      if (c.area == "frame" && c.name == "Ablehnen") return false;
    return true;
  })) << "the consent banner stayed";
  app.waitStill();
}

void signInFromWelcome(RealApp& app, const std::string& email, const std::string& password) {
  app.click("onboarding-sign-in");
  ASSERT_TRUE(app.waitRoute("/login"));
  app.click("login-email");
  // type() names no field, so the focus must have arrived first or the text would go elsewhere.
  ASSERT_TRUE(app.waitFocus("login-email"));
  app.type(email);
  app.click("login-password");
  ASSERT_TRUE(app.waitFocus("login-password"));
  app.type(password);
  app.enter();
  ASSERT_TRUE(app.waitRoute("/home", 20s));
}

// Expects the tour to be at step 1: it presses Next step - 1 times, so step 3 means two presses
// and step 1 none. Each press waits for its own step's label, so a lost press fails at the step
// where it happened.
void walkTourTo(RealApp& app, int step) {
  using Clock = std::chrono::steady_clock;
  auto shows = [](const AppState& s, int n) {
    return s.findText("Schritt " + std::to_string(n) + " von 19") != nullptr && s.find("tour-next");
  };
  // Dated one second back so that the first press need not sit out the 600 ms gap.
  auto last = Clock::now() - 1s;
  for (int n = 1; n < step; ++n) {
    ASSERT_TRUE(app.waitFor([&](const AppState& s) { return shows(s, n) && Clock::now() - last > 600ms; }, 20s))
        << "tour step " << n << " never showed; on " << app.state().route;
    app.click("tour-next");
    last = Clock::now();
  }
  ASSERT_TRUE(app.waitFor([&](const AppState& s) { return shows(s, step); }, 20s))
      << "tour step " << step << " never showed; on " << app.state().route;
}

namespace {
constexpr const char* kTypePrefix = "type:";
constexpr const char* kShownPrefix = "shown:";
constexpr const char* kTextPrefix = "text:";
}  // namespace

// The newline parts field from text and runStep splits at the first one, so the text may hold
// further newlines but the field name may not.
std::string typeInto(const std::string& field, const std::string& text) { return kTypePrefix + field + "\n" + text; }

std::string waitShown(const std::string& control) { return kShownPrefix + control; }

std::string waitText(const std::string& text) { return kTextPrefix + text; }

bool startReadingPartOne(RealApp& app) {
  for (const std::string step : {"Üben", "ueben-card-lesen"})
    if (!runStep(app, step)) return false;
  if (!app.waitRoute("/reading", 20s)) return false;
  std::optional<Control> part;
  if (!app.waitFor(
          [&](const AppState& s) {
            // The match is copied, since the snapshot is gone once the wait returns. The " :" in
            // the prefix keeps a name such as "Teil 10" from matching.
            for (const auto& c : s.controls)
              if (c.name == "Teil 1" || c.name.rfind("Teil 1 :", 0) == 0) part = c;
            return part.has_value();
          },
          20s))
    return false;
  app.waitStill(5s, 300ms);
  app.click(*part);
  if (!app.waitControl("Übung starten", 20s)) return false;
  app.waitStill(5s, 300ms);
  app.click("Übung starten");
  if (!app.waitControl("card-1", 20s)) return false;
  app.waitStill(5s, 300ms);
  return true;
}

// The prefix picks the kind of step; a string with none of the three is the name of a control to
// click.
bool runStep(RealApp& app, const std::string& step) {
  if (step.rfind(kTextPrefix, 0) == 0) {
    const std::string text = step.substr(std::string(kTextPrefix).size());
    if (app.waitFor([&](const AppState& s) { return s.findText(text) != nullptr; }, 20s)) return true;
    ADD_FAILURE() << "no text \"" << text << "\" on " << app.state().route;
    return false;
  }
  if (step.rfind(kShownPrefix, 0) == 0)
    return app.waitControl(step.substr(std::string(kShownPrefix).size()), 20s).has_value();
  if (step.rfind(kTypePrefix, 0) == 0) {
    const auto end = step.find('\n');
    // For "type:gap-1\nin die" the newline is at 10, so the field is the 5 characters from 5,
    // "gap-1", and the text starts at 11.
    const std::string field = step.substr(std::string(kTypePrefix).size(), end - std::string(kTypePrefix).size());
    if (!app.waitControl(field, 20s)) return false;
    app.click(field);
    if (!app.waitFocus(field)) {
      ADD_FAILURE() << "typing: " << field << " took no focus";
      return false;
    }
    app.type(step.substr(end + 1));
    return true;
  }
  // A button that waits for an answer is shown before it is enabled: a click then would
  // fall on it while it cannot act.
  app.waitFor(
      [&](const AppState& s) {
        const Control* c = s.find(step);
        return c && c->sensitive;
      },
      20s);
  if (!app.waitControl(step)) return false;
  app.click(step);
  return true;
}

ShownScore shownScore(const AppState& s) {
  ShownScore out;
  // Both patterns span the whole label, so a percentage inside a longer sentence doesn't count;
  // static, so they are compiled once.
  static const std::regex counts(R"(^\d+ richtige Antworten von \d+$)"), percent(R"(^\d+ %$)");
  for (const auto& t : s.texts) {
    if (t.area != "page") continue;
    // The first match wins; a score not shown leaves its string empty.
    if (out.counts.empty() && std::regex_match(t.text, counts)) out.counts = t.text;
    if (out.percent.empty() && std::regex_match(t.text, percent)) out.percent = t.text;
  }
  return out;
}

std::vector<std::string> correctionLines(const AppState& s) {
  std::vector<std::string> out;
  for (const auto& t : s.texts)
    if (t.text.rfind("Ihre Antwort: ", 0) == 0 || t.text.rfind("Erwartete Antwort: ", 0) == 0) out.push_back(t.text);
  return out;
}

std::unique_ptr<RealApp> startApp(DevBackend& backend, Start start, int width, int height,
                                  std::vector<std::string> args, bool keepConsent, bool screenReader) {
  auto app = std::make_unique<RealApp>(AppOptions{.apiBaseUrl = backend.baseUrl(),
                                                  .args = std::move(args),
                                                  .width = width,
                                                  .height = height,
                                                  .screenReader = screenReader});
  app->waitStill();
  if (!keepConsent) declineConsent(*app);
  // Returns before the resize below, so a first start keeps whatever width the app opened with.
  if (start == Start::firstStart) return app;
  // Past the slides of a first start (a launch link opens its own page instead).
  if (app->state().route == "/app-intro") {
    app->click("app-intro-skip");
    EXPECT_TRUE(app->waitRoute("/"));
  }
  // Signing in needs the welcome page. On another page the failure is recorded and the app still
  // returned, so callers never get null.
  if (start == Start::signedIn && app->state().route != "/") {
    ADD_FAILURE() << "not on the welcome page to sign in: " << app->state().route;
    return app;
  }
  if (start == Start::signedIn) signInFromWelcome(*app);
  // A page on the way (the slides, the welcome page) may have needed a wider window than
  // asked; narrowed again, as a learner narrows it, the window fits the page shown now.
  if (app->state().window.w != width) app->resize(width, height);
  return app;
}

}  // namespace sorvani::testing
