#pragma once
// Shared starts of the end-to-end tests: the app on a fresh home at its first start, signed
// out on the welcome page, or signed in on the home page, reached by real input only.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/dev_backend.h"
#include "support/real_input.h"

namespace sorvani::testing {

enum class Start { firstStart, signedOut, signedIn };

// The window sizes of the module walks: 1280x720 and the narrowest width (the phone layout).
struct WindowSize {
  int width, height;
  const char* name;
};
inline constexpr WindowSize kWindowSizes[] = {{1280, 720, "1280x720"}, {360, 720, "360x720"}};
inline void PrintTo(const WindowSize& s, std::ostream* os) { *os << s.name; }

// The first label shown with this widget name, or null.
const Text* textWithId(const AppState& s, const std::string& id);

constexpr const char* kDemoEmail = "demo@sorvani.test";
constexpr const char* kDemoPassword = "Demo1234!";

// The analytics consent banner sits over the bottom of every page until it is answered, as
// a learner would first do: declines it with the pointer when it is shown.
void declineConsent(RealApp& app);

// Signs in from the welcome page with the pointer (the address and password typed).
void signInFromWelcome(RealApp& app, const std::string& email = kDemoEmail,
                       const std::string& password = kDemoPassword);

// Presses the guided tour's Next until its tooltip shows step `step` of the tour, a press
// only once a double-click interval has passed since the last (the tour takes a quicker
// second press as part of the same double click).
void walkTourTo(RealApp& app, int step);
// One step of a way through the app: a click on a control by accessible or widget name
// (once it is shown and enabled), or a step made by typeInto, waitShown or waitText. False
// when what it waits for never showed (the failure is reported).
bool runStep(RealApp& app, const std::string& step);

// From the home page: the practice hub, reading, its first part started; true once the
// exercise's first card shows.
bool startReadingPartOne(RealApp& app);

// A step that clicks a field and types `text` into it (a form filled on the way to a page).
std::string typeInto(const std::string& field, const std::string& text);
// A step that clicks nothing: it waits until the control is shown (what an answer from the
// server brings, after the last click or typing).
std::string waitShown(const std::string& control);
// A step that waits until a label shows exactly `text` (the next card of a round, where the
// controls keep their names).
std::string waitText(const std::string& text);

// Whether the route begins with `prefix` (a route with an id the app made up).
inline bool routeStarts(const AppState& s, const std::string& prefix) { return s.route.rfind(prefix, 0) == 0; }
inline bool showsText(const AppState& s, const std::string& text) { return s.findText(text) != nullptr; }

// What a practice result shows of the score: "2 richtige Antworten von 6" and the "33 %" fact.
struct ShownScore {
  std::string counts, percent;
  bool operator==(const ShownScore&) const = default;
};
inline void PrintTo(const ShownScore& s, std::ostream* os) { *os << "{" << s.counts << " | " << s.percent << "}"; }
ShownScore shownScore(const AppState& s);
// A result's correction tab: its answer lines, in their order.
std::vector<std::string> correctionLines(const AppState& s);

// A new app at `start`, at the given size, with `args` on its command line; the consent
// banner declined unless `keepConsent`; a screen reader attached with `screenReader`.
std::unique_ptr<RealApp> startApp(DevBackend& backend, Start start, int width = 1280, int height = 720,
                                  std::vector<std::string> args = {}, bool keepConsent = false,
                                  bool screenReader = false);

// Parameterised runs against one dev back end per suite.
template <class Param>
class DevBackendSuite : public ::testing::TestWithParam<Param> {
 protected:
  static void SetUpTestSuite() { backend = new DevBackend(); }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }
  static inline DevBackend* backend = nullptr;
};

// A walk at one window size (the parameter), against one dev back end per suite, starting
// signed in on the dashboard.
class SignedInWalk : public DevBackendSuite<WindowSize> {
 protected:
  void SetUp() override {
    backend->reset();
    app = startApp(*backend, Start::signedIn, GetParam().width, GetParam().height);
  }
  std::unique_ptr<RealApp> app;
};

}  // namespace sorvani::testing
