// Every page of sweep_pages.cc, at 1280x720 and at the narrowest width, through real input:
//   - the click sweep: every shown, sensitive control gets a real click at its centre; the
//     innermost window under that point must belong to it, and its action must run;
//   - the keyboard walk: Tab from the page's first state reaches every focusable control,
//     never stops on something hidden, and comes back round; Shift+Tab walks it backwards.
// Controls listed as skipped on a page are reported, not clicked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>

#include "e2e/sweep_pages.h"

namespace sorvani::testing {
namespace {

struct Size {
  int width, height;
  const char* name;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.name; }
// The narrowest width: the phone layout of the app (below it the layout no longer changes).
constexpr Size kSizes[] = {{1280, 720, "1280x720"}, {360, 720, "360x720"}};

std::string keyOf(const Control& c) { return c.id.empty() || c.id.rfind("gtkmm__", 0) == 0 ? c.name : c.id; }

std::string label(const Control& c) { return "[" + c.id + " | " + c.name + " | " + c.type + "]"; }

bool isButtonLike(const Control& c) {
  // A drawn control (a flashcard) may say it is a button to a screen reader; it acts on the
  // pointer's own press and release, not through a button's "clicked".
  if (c.type.find("DrawingArea") != std::string::npos) return false;
  return c.role == "push button" || c.role == "toggle button" || c.role == "check box" || c.role == "radio button" ||
         c.role == "link";
}

// One stop of the focus in a Tab round.
struct Stop {
  std::string ref, key;
  bool drawn = false;
  std::string area;
};

bool intersects(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class SweepTest : public ::testing::TestWithParam<std::tuple<SweepPage, Size>> {
 protected:
  static void SetUpTestSuite() {
    // No camera or microphone under Xvfb: the call pages run on the media plugin's test sources.
    setenv("SORVANI_WEBRTC_TEST_SOURCES", "1", 1);
    backend = new DevBackend();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
  }

  const SweepPage& page() const { return std::get<0>(GetParam()); }
  const Size& size() const { return std::get<1>(GetParam()); }

  // A fresh app on the page, by the page's steps.
  void open() {
    helper_.reset();
    app.reset();
    backend->reset();
    // The banner stands before the first answer only: a signed-in start answers it.
    const bool keepConsent =
        page().start == Start::firstStart && std::count(page().areas.begin(), page().areas.end(), "frame") > 0;
    app = startApp(*backend, page().start, size().width, size().height, page().args, keepConsent);
    for (const auto& step : page().steps) {
      // "wait:<control>" clicks nothing: the page first shows the control (after a countdown).
      if (step.rfind("wait:", 0) == 0) {
        ASSERT_TRUE(app->waitControl(step.substr(5), 30s));
        continue;
      }
      // "tour:<n>": the guided tour's Next until its step n shows.
      if (step.rfind("tour:", 0) == 0) {
        walkTourTo(*app, std::stoi(step.substr(5)));
        if (HasFatalFailure()) return;
        continue;
      }
      ASSERT_TRUE(runStep(*app, step)) << "the way to " << page().route << " broke at " << step;
    }
    if (page().then) {
      helper_ = page().then(*app, *backend);
      ASSERT_FALSE(HasFatalFailure());
    }
    std::string at;
    const bool arrived = app->waitFor(
        [&](const AppState& s) {
          at = s.route;
          return onPage(s) && !s.page.empty();
        },
        20s);
    ASSERT_TRUE(arrived) << "wanted route " << page().route << ", at " << at;
    app->waitStill();
    // The page fits the window asked for: a page that needs more widens the window, and the
    // learner's narrow window no longer goes back to its width.
    // Asked twice: a page that follows a change of its width on idle may have been laid out
    // a moment before for the wider window it started in.
    for (int tries = 0; tries < 2 && (app->state().window.w != size().width || app->state().window.h != size().height);
         ++tries) {
      app->resize(size().width, size().height);
      app->waitStill();
    }
    expectFits(size());
  }

  void expectFits(const Size& want) {
    EXPECT_EQ(app->state().window.w, want.width)
        << "the page needs a wider window; widest way down: " << widestWay(false);
    EXPECT_EQ(app->state().window.h, want.height)
        << "the page needs a taller window; tallest way down: " << widestWay(true);
  }

  // The last widgets on the way down the window's widest (tallest) children: where the size
  // comes from.
  std::string widestWay(bool height) {
    std::string out;
    const auto path = height ? app->heightPath() : app->widthPath();
    for (std::size_t i = path.size() > 8 ? path.size() - 8 : 0; i < path.size(); ++i) {
      const auto& n = path[i];
      out += "\n  " + n.value("type", "") + " " + n.value("id", "") + " [" + n.value("classes", "") + "] min " +
             std::to_string(n.value("min", 0));
      if (n.contains("text")) out += " \"" + n.value("text", "") + "\"";
    }
    return out;
  }

  bool onPage(const AppState& s) const { return routeMatches(page().route, s.route); }

  // Back on the page with the control shown (the rank-th of its name), after a click that
  // may have left it or taken the control away (a filter that left fewer tiles): the back
  // key first, else anew.
  void reach(const std::string& key, int rank) {
    app->waitStill();
    AppState s = app->state();
    // The shell's controls are on every branch: any page of the shell will do.
    if (chrome_) {
      if (!s.find(key)) open();
      return;
    }
    auto here = [&](const AppState& st) {
      return onPage(st) && st.page == shownPage_ && static_cast<int>(st.findAll(key).size()) > rank;
    };
    if (here(s)) return;
    if (!onPage(s)) {
      app->key("alt+Left");
      if (app->waitFor(here, 2s)) {
        app->waitStill();
        return;
      }
    }
    open();
  }

  bool swept(const Control& c) const {
    if (!c.sensitive) return false;
    const auto& areas = page().areas;
    if (chrome_ ? c.area != "chrome" : std::find(areas.begin(), areas.end(), c.area) == areas.end()) return false;
    for (const auto& [key, why] : page().skip) {
      if (c.id == key || c.name == key) return false;
      // "prefix*" skips every control whose widget name starts with the prefix.
      if (!key.empty() && key.back() == '*' && c.id.rfind(key.substr(0, key.size() - 1), 0) == 0) return false;
    }
    return true;
  }

  // A snack bar over the control is closed first (it is a real card on top: clicking
  // through it would rightly fail).
  void clearSnackOver(const Control& c) {
    AppState s = app->state();
    if (!s.snackRect || !intersects(*s.snackRect, c.rect)) return;
    if (s.find("zr-snack-bar-close")) app->click("zr-snack-bar-close");
    app->waitFor([](const AppState& st) { return st.snack.empty(); }, 5s);
  }

  void clickSweep() {
    if (!app) open();
    shownPage_ = app->state().page;
    // The controls to click, in the order they were first shown; found again by key and rank.
    std::vector<std::pair<std::string, int>> todo;
    std::map<std::string, int> seen;
    for (const auto& c : app->state().controls) {
      if (!swept(c)) continue;
      todo.emplace_back(keyOf(c), seen[keyOf(c)]++);
    }
    for (const auto& item : todo) {
      const auto& key = item.first;  // plain names: clang 14 cannot capture structured bindings
      const int rank = item.second;
      SCOPED_TRACE(page().name + " " + size().name + " control " + key + " #" + std::to_string(rank));
      reach(key, rank);
      if (HasFatalFailure()) return;
      std::optional<Control> c;
      auto nth = [&](const AppState& st) {
        auto found = st.findAll(key);
        if (static_cast<int>(found.size()) <= rank) return false;
        c = *found[rank];
        return true;
      };
      app->waitFor(nth, 5s);
      if (!c) {
        ADD_FAILURE() << key << " is gone after coming back to " << page().route;
        continue;
      }
      clearSnackOver(*c);
      if (!app->scrollIntoView(key, rank)) continue;
      nth(app->state());
      // The pointer over its centre: the window there must be the control's own (or a child's).
      app->moveTo(c->rect.cx(), c->rect.cy());
      auto chain = app->hitChain();
      // A floating button (a round check button) may lie over it: a learner scrolls on a
      // little, as far as the page's room at its end allows.
      for (int step = 0; step < 4 && c->scroller && std::find(chain.begin(), chain.end(), c->ref) == chain.end();
           ++step) {
        const Rect& sc = *c->scroller;
        app->wheel(c->rect.cy() > sc.cy() ? 1 : -1, std::make_pair(sc.x + std::max(4, sc.w / 10), sc.cy()));
        app->waitStill(1500ms);
        nth(app->state());
        app->moveTo(c->rect.cx(), c->rect.cy());
        chain = app->hitChain();
      }
      if (std::find(chain.begin(), chain.end(), c->ref) == chain.end()) {
        // The last click may have opened a sheet over the page: Escape closes it.
        app->escape();
        app->waitStill(5s, 300ms);
        nth(app->state());
        app->moveTo(c->rect.cx(), c->rect.cy());
        chain = app->hitChain();
      }
      if (std::find(chain.begin(), chain.end(), c->ref) == chain.end()) {
        ADD_FAILURE() << "the pointer over " << label(*c) << " at " << c->rect.cx() << "," << c->rect.cy()
                      << " is over another widget's window (chain of " << chain.size() << ")";
        continue;
      }
      unsigned long before = app->lastEventSeq();
      app->clickAt(c->rect.cx(), c->rect.cy());
      // The action ran: a click for buttons, the switch moved, the focus for entries.
      std::string ref = c->ref;
      auto actionRan = [&] {
        return app->waitFor(
            [&](const AppState& s) {
              for (const auto& e : app->events(before)) {
                const std::string sig = e.value("signal", "");
                if (e.value("ref", "") != ref) continue;
                if (sig == "clicked" || sig == "state-set" || sig == "activate-link") return true;
                if (!isButtonLike(*c) && sig == "button-press-event" && s.focus && s.focus->ref == ref) return true;
                if (!isButtonLike(*c) && !c->focusable && sig == "button-release-event") return true;
              }
              return false;
            },
            3s);
      };
      bool ran = actionRan();
      // A page that rebuilds a list after coming back (a refresh behind the shown copy) may
      // replace the control between the probe and the click: the new widget gets one click.
      if (!ran) {
        const std::string oldRef = ref;
        nth(app->state());
        if (c->ref != oldRef) {
          ref = c->ref;
          before = app->lastEventSeq();
          app->clickAt(c->rect.cx(), c->rect.cy());
          ran = actionRan();
        }
      }
      EXPECT_TRUE(ran) << "a click on " << label(*c) << " ran no action";
      // Whatever the action started (a navigation, a sheet) settles before the next one.
      app->waitStill(5s, 300ms);
      // A list the click opened (a drop-down's choices) is closed as a learner closes it:
      // with it open, a click elsewhere only closes it.
      auto popupOpen = [](const AppState& s) {
        return std::any_of(s.controls.begin(), s.controls.end(), [](const Control& x) { return x.area == "popup"; });
      };
      if (popupOpen(app->state())) {
        app->escape();
        EXPECT_TRUE(app->waitFor([&](const AppState& s) { return !popupOpen(s); }, 5s))
            << "Escape left the list of " << label(*c) << " open";
        app->waitStill(5s, 300ms);
      }
    }
  }

  // Tab from the page as it first shows; the stops of one round.
  std::vector<Stop> walk(const std::string& keyName, int limit) {
    std::vector<Stop> stops;
    for (int i = 0; i < limit; ++i) {
      app->key(keyName);
      AppState s = app->state();
      Stop f;
      if (s.focus) f = {s.focus->ref, keyOf(*s.focus), s.focus->drawn, s.focus->area};
      if (!stops.empty() && !f.ref.empty() && f.ref == stops.front().ref) return stops;
      stops.push_back(f);
    }
    return stops;
  }

  void keyboardWalk() {
    open();
    AppState start = app->state();
    std::set<std::string> focusable;
    for (const auto& c : start.controls)
      if (c.focusable && c.sensitive && c.area != "overlay") focusable.insert(c.ref);
    const int limit = static_cast<int>(start.controls.size()) + 12;
    auto forward = walk("Tab", limit);
    // Where the focus stood before the first Tab: a round that ends early starts from there.
    std::string trail = " [from " + (start.focus ? keyOf(*start.focus) : std::string("(none)")) + "]";
    for (const auto& f : forward) trail += " " + (f.ref.empty() ? std::string("(none)") : f.key);
    SCOPED_TRACE(page().name + " " + size().name + " Tab:" + trail);
    ASSERT_LT(static_cast<int>(forward.size()), limit) << "Tab never came back round";
    int empties = 0;
    std::set<std::string> reached;
    for (const auto& f : forward) {
      if (f.ref.empty()) {
        ++empties;
        continue;
      }
      EXPECT_TRUE(f.drawn) << "the focus went to a hidden widget " << f.key;
      reached.insert(f.ref);
    }
    // GTK leaves the focus empty once per round, after the last control.
    EXPECT_LE(empties, 1);
    for (const auto& c : start.controls)
      if (focusable.count(c.ref) && !reached.count(c.ref)) ADD_FAILURE() << "Tab never reached " << label(c);
    // A form's fields take the focus in reading order: a field to the right in the same row,
    // or one further down, comes next (a learner types the surname into the surname field).
    // The round is a cycle: it is read from the field that comes first on the page.
    std::map<std::string, Rect> fieldAt;
    for (const auto& c : start.controls)
      if (c.area == "page" && (c.role == "text" || c.role == "password text")) fieldAt[c.ref] = c.rect;
    const auto before = [](const Rect& a, const Rect& b) {
      const bool sameRow = std::abs(a.cy() - b.cy()) <= std::max(a.h, b.h) / 2;
      return sameRow ? a.x < b.x : a.cy() < b.cy();
    };
    std::vector<std::pair<Rect, std::string>> fields;
    for (const auto& f : forward)
      if (auto it = fieldAt.find(f.ref); it != fieldAt.end()) fields.emplace_back(it->second, f.key);
    if (!fields.empty()) {
      auto first = std::min_element(fields.begin(), fields.end(),
                                    [&](const auto& a, const auto& b) { return before(a.first, b.first); });
      std::rotate(fields.begin(), first, fields.end());
    }
    for (std::size_t i = 1; i < fields.size(); ++i)
      EXPECT_TRUE(before(fields[i - 1].first, fields[i].first))
          << "Tab goes from the field " << fields[i - 1].second << " back to " << fields[i].second;
    // The shell's controls form one block in the round, not scattered through the page.
    int blocks = 0;
    std::string last;
    for (const auto& f : forward) {
      if (f.ref.empty()) continue;
      if (f.area == "chrome" && last != "chrome") ++blocks;
      last = f.area;
    }
    EXPECT_LE(blocks, 2) << "the shell's controls are split up in the Tab order";

    // Shift+Tab: the same round backwards (from the first stop).
    std::vector<std::string> fwd;
    for (const auto& f : forward)
      if (!f.ref.empty()) fwd.push_back(f.ref);
    if (fwd.empty()) return;
    auto backward = walk("shift+Tab", limit);
    std::vector<std::string> bwd;
    for (const auto& f : backward)
      if (!f.ref.empty()) bwd.push_back(f.ref);
    std::vector<std::string> expected(fwd.rbegin(), fwd.rend());
    // The round backwards starts wherever Tab left the focus; compare as cycles.
    if (!bwd.empty() && !expected.empty()) {
      auto at = std::find(expected.begin(), expected.end(), bwd.front());
      if (at != expected.end()) std::rotate(expected.begin(), at, expected.end());
    }
    EXPECT_EQ(bwd, expected) << "Shift+Tab does not walk the Tab order backwards";
  }

  static inline DevBackend* backend = nullptr;
  std::shared_ptr<void> helper_;  // what the page's `then` keeps alive (a partner)
  std::unique_ptr<RealApp> app;
  std::string shownPage_;
  bool chrome_ = false;
};

// One start per page and size: the walk first (it clicks nothing), then the sweep.
TEST_P(SweepTest, TabReachesEveryControlAndEveryControlTakesARealClick) {
  if (!page().walkKnownBroken.empty()) {
    std::cout << "[ SKIPPED  ] keyboard walk of " << page().name << ": " << page().walkKnownBroken << "\n";
  } else {
    keyboardWalk();
  }
  if (HasFatalFailure()) app.reset();
  clickSweep();
}

std::string nameOf(const ::testing::TestParamInfo<std::tuple<SweepPage, Size>>& info) {
  return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Pages, SweepTest,
                         ::testing::Combine(::testing::ValuesIn(sweepPages()), ::testing::ValuesIn(kSizes)), nameOf);

// A learner who narrows the window on a page reached wide: the page follows down to the
// narrowest width (a layout chosen for the wide window must not hold the window open).
class NarrowedSweep : public SweepTest {};

TEST_P(NarrowedSweep, APageReachedWideFitsOnceTheWindowIsNarrowed) {
  open();
  if (HasFatalFailure()) return;
  const Size narrow = kSizes[1];
  // A learner drags the edge on while the layout follows: the window may stop short at the
  // wide layout's minimum once or twice before the narrow layout is in.
  for (int tries = 0; tries < 4 && app->state().window.w != narrow.width; ++tries) {
    app->resize(narrow.width, narrow.height);
    app->waitStill(5s, 500ms);
  }
  app->shot(page().name + "_narrowed");
  expectFits(narrow);
  // A floating check button lies over the text as it scrolls by; at the end of the page there
  // is room below the last text, so nothing stays under the button.
  const AppState now = app->state();
  for (const auto& fab : now.controls) {
    if (fab.area != "page" || fab.id.size() < 4 || fab.id.compare(fab.id.size() - 4, 4, "-fab") != 0) continue;
    app->wheel(40, std::make_pair(now.window.x + 8, now.window.cy()));
    app->waitStill(3s, 300ms);
    const AppState end = app->state();
    app->shot(page().name + "_narrowed_end");
    const Control* button = end.find(fab.id);
    if (!button) continue;
    for (const auto& t : end.texts) {
      if (t.area != "page" || t.glyphs.empty()) continue;
      const Rect& g = t.glyphs;
      const bool inside = g.x >= button->rect.x && g.y >= button->rect.y &&
                          g.x + g.w <= button->rect.x + button->rect.w && g.y + g.h <= button->rect.y + button->rect.h;
      if (!inside && intersects(g, button->rect) && intersects(g, t.visible))
        ADD_FAILURE() << "at the end of the page " << fab.id << " covers \"" << t.text << "\"";
    }
  }
  // The shell's bar shares the narrow width among all its items: each names its branch whole.
  for (const auto& t : app->state().texts)
    if (t.area == "chrome") {
      EXPECT_FALSE(t.cut) << "the shell shows \"" << t.text << "\" cut short";
    }
}

std::vector<SweepPage> narrowedPages() {
  std::vector<SweepPage> out;
  for (const auto& p : sweepPages())
    for (const char* name : {"exams", "exams_sorted_filtered", "sprachbausteine_exercise_checked",
                             "reading_exercise_checked", "listening_exercise", "home", "practice"})
      if (p.name == name) out.push_back(p);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Narrowed, NarrowedSweep,
                         ::testing::Combine(::testing::ValuesIn(narrowedPages()), ::testing::Values(kSizes[0])),
                         nameOf);

// The shell's sidebar and bars, once per size: every item takes a click and leads to its
// branch.
class ShellChromeSweep : public SweepTest {};

TEST_P(ShellChromeSweep, EveryShellControlTakesARealClick) {
  chrome_ = true;
  clickSweep();
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellChromeSweep,
                         ::testing::Combine(::testing::Values(shellChromePage()), ::testing::ValuesIn(kSizes)), nameOf);

}  // namespace
}  // namespace sorvani::testing
