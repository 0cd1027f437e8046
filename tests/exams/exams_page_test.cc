// The catalogue page in-process under Xvfb: its rows are built once per catalogue, each when it
// first comes near the screen, and a filter or sort (as a chip, the field or the drop-down sets
// it) shows, hides and orders those same rows; the empty view comes and goes the same way. The
// learner's clicks are in e2e_exams_test.

#include <gtest/gtest.h>

#include <atk/atk.h>
#include <gtkmm/container.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/features/exams/domain/exams_service.h"
#include "app/features/exams/presentation/exams_page.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/run.h"
#include "support/app_session.h"

using namespace sorvani;
using namespace sorvani::app;
using namespace std::chrono_literals;

namespace {

ExamCatalogItem item(const std::string& module, int mt, const std::string& teil, const std::string& title,
                     ExamItemStatus status) {
  ExamCatalogItem i;
  i.id = module + "-mt" + std::to_string(mt) + "-t" + teil;
  i.moduleId = module;
  i.modelltestId = mt;
  i.teilId = teil;
  i.title = title;
  i.status = status;
  if (status == ExamItemStatus::completed) i.scorePercent = 80;
  return i;
}

// Catalogue order; the titles sort otherwise by name.
std::vector<ExamCatalogItem> catalogue() {
  return {item("horen", 1, "1", "Cello", ExamItemStatus::completed),
          item("horen", 1, "2", "Alpha", ExamItemStatus::neverOpened),
          item("horen", 2, "1", "Bravo", ExamItemStatus::inProgress),
          item("lesen", 1, "1", "Lesetext", ExamItemStatus::neverOpened),
          item("schreiben", 1, "1", "Brief", ExamItemStatus::neverOpened)};
}

Gtk::Widget* named(Gtk::Widget& w, const std::string& name) {
  if (w.get_name() == name) return &w;
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* ch : c->get_children())
      if (auto* found = named(*ch, name)) return found;
  return nullptr;
}

void descendants(Gtk::Widget& w, std::vector<Gtk::Widget*>& out) {
  out.push_back(&w);
  if (auto* c = dynamic_cast<Gtk::Container*>(&w))
    for (auto* ch : c->get_children()) descendants(*ch, out);
}

std::string text(Gtk::Widget* w) {
  auto* l = dynamic_cast<Gtk::Label*>(w);
  return l ? std::string(l->get_text()) : std::string();
}

// Watches every widget of a subtree: none may go, and none may come.
class Unchanged {
 public:
  explicit Unchanged(Gtk::Widget& root) : root_(root) {
    std::vector<Gtk::Widget*> all;
    descendants(root_, all);
    for (auto* w : all) {
      before_.insert(G_OBJECT(w->gobj()));
      g_object_weak_ref(G_OBJECT(w->gobj()), &Unchanged::gone, &dead_);
    }
  }
  ~Unchanged() {
    for (auto* o : before_)
      if (!dead_.count(o)) g_object_weak_unref(o, &Unchanged::gone, &dead_);
  }
  std::size_t destroyed() const { return dead_.size(); }
  std::size_t created() const {
    std::vector<Gtk::Widget*> all;
    descendants(root_, all);
    std::size_t n = 0;
    for (auto* w : all) n += before_.count(G_OBJECT(w->gobj())) == 0 || dead_.count(G_OBJECT(w->gobj())) > 0;
    return n;
  }

 private:
  static void gone(gpointer dead, GObject* object) { static_cast<std::set<GObject*>*>(dead)->insert(object); }
  Gtk::Widget& root_;
  std::set<GObject*> before_;
  std::set<GObject*> dead_;
};

class ExamsPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Gtk::Main::init_gtkmm_internals();
    gtk_init(nullptr, nullptr);
  }
  void show(int width, std::vector<ExamCatalogItem> items = catalogue()) {
    show(width, examsCatalogProvider.overrideWithValue(std::move(items)));
  }
  void show(int width, container::Override catalog) {
    // A second catalogue: the page goes before the session it reads.
    if (auto* old = window.get_child()) {
      window.remove();
      delete old;
    }
    session = std::make_unique<sorvani::testing::TestAppSession>(std::vector<container::Override>{std::move(catalog)});
    window.set_default_size(width, 720);
    page = Gtk::make_managed<ExamsPage>(session->container());
    window.add(*page);
    window.show_all();
    ASSERT_TRUE(async::runUntil(
        [&] { return window.get_width() > 1 && row("horen-mt1-t1") && !text(named(*page, "exams-count")).empty(); },
        5s));
    async::runUntil([] { return false; }, 300ms);
    list = named(*page, "exams-list");
    ASSERT_TRUE(list);
  }
  Gtk::Widget* row(const std::string& id) { return named(*page, "exams-row-" + id); }
  bool shown(const std::string& name) {
    auto* w = named(*page, name);
    return w && w->is_visible();
  }
  // The shown rows of one module, top to bottom.
  std::vector<std::string> shownRows(const std::string& module) {
    std::vector<std::string> out;
    std::vector<Gtk::Widget*> all;
    descendants(*named(*page, "exams-group-" + module), all);
    for (auto* w : all) {
      const std::string n = w->get_name();
      if (n.rfind("exams-row-", 0) == 0 && w->is_visible()) out.push_back(n.substr(10));
    }
    return out;
  }

  // The rows built so far, shown or not.
  std::size_t built() {
    std::vector<Gtk::Widget*> all;
    descendants(*list, all);
    return std::count_if(all.begin(), all.end(),
                         [](Gtk::Widget* w) { return std::string(w->get_name()).rfind("exams-row-", 0) == 0; });
  }

  std::unique_ptr<sorvani::testing::TestAppSession> session;
  Gtk::Window window;
  ExamsPage* page = nullptr;
  Gtk::Widget* list = nullptr;
};

TEST_F(ExamsPageTest, FiltersAndSortsShowHideAndOrderTheRowsBuiltOnce) {
  ASSERT_NO_FATAL_FAILURE(show(1280));
  EXPECT_EQ(text(named(*page, "exams-count")), "5 Übungen");
  EXPECT_EQ(shownRows("horen"), (std::vector<std::string>{"horen-mt1-t1", "horen-mt1-t2", "horen-mt2-t1"}));
  EXPECT_FALSE(shown("exams-reset"));
  EXPECT_FALSE(shown("exams-empty"));

  struct Case {
    const char* what;
    ExamsFilterState filter;
    const char* count;
    std::vector<std::string> horen;
    bool lesen;
    bool empty;
    const char* progress;  // of listening
  };
  ExamsFilterState lesen;
  lesen.module = "lesen";
  ExamsFilterState byName;
  byName.sort = ExamSort::name;
  ExamsFilterState open;
  open.status = ExamItemStatus::neverOpened;
  ExamsFilterState none;
  none.module = "lesen";
  none.status = ExamItemStatus::completed;
  ExamsFilterState search;
  search.query = "BRAVO ";
  const std::vector<Case> cases{
      {"module chip", lesen, "1 von 5 Übungen", {}, true, false, nullptr},
      {"sort by name",
       byName,
       "5 Übungen",
       {"horen-mt1-t2", "horen-mt2-t1", "horen-mt1-t1"},
       true,
       false,
       "1 / 3 abgeschlossen"},
      {"status chip", open, "3 von 5 Übungen", {"horen-mt1-t2"}, true, false, "0 / 1 abgeschlossen"},
      {"nothing left", none, "0 von 5 Übungen", {}, false, true, nullptr},
      {"search", search, "1 von 5 Übungen", {"horen-mt2-t1"}, false, false, "0 / 1 abgeschlossen"},
      {"reset", {}, "5 Übungen", {"horen-mt1-t1", "horen-mt1-t2", "horen-mt2-t1"}, true, false, "1 / 3 abgeschlossen"},
  };
  Gtk::Widget* horenRow = row("horen-mt1-t1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Unchanged watch(*list);
    page->applyFilter(c.filter);
    // The count follows once the rows are laid out.
    EXPECT_TRUE(async::runUntil([&] { return text(named(*page, "exams-count")) == c.count; }, 5s));
    // The same widgets, the same row objects: only shown, hidden and moved.
    EXPECT_EQ(watch.destroyed(), 0u);
    EXPECT_EQ(watch.created(), 0u);
    EXPECT_EQ(row("horen-mt1-t1"), horenRow);
    EXPECT_EQ(shown("exams-group-horen"), !c.horen.empty());
    if (!c.horen.empty()) {
      EXPECT_EQ(shownRows("horen"), c.horen);
      EXPECT_EQ(text(named(*page, "exams-group-progress-horen")), c.progress);
    }
    EXPECT_EQ(shown("exams-group-lesen"), c.lesen);
    EXPECT_EQ(shown("exams-empty"), c.empty);
    EXPECT_EQ(shown("exams-reset"), c.filter.active());
  }
}

// Narrow, a long module shows two rows and the button naming them all; the button and the
// rows it folds stay the same widgets when a filter shortens the module below three.
TEST_F(ExamsPageTest, NarrowFoldsLongModulesWithTheSameRows) {
  ASSERT_NO_FATAL_FAILURE(show(360));
  EXPECT_EQ(shownRows("horen"), (std::vector<std::string>{"horen-mt1-t1", "horen-mt1-t2"}));
  ASSERT_TRUE(shown("exams-group-toggle-horen"));
  Gtk::Widget* toggle = named(*page, "exams-group-toggle-horen");
  Unchanged watch(*list);
  ExamsFilterState open;
  open.status = ExamItemStatus::neverOpened;
  page->applyFilter(open);
  EXPECT_EQ(shownRows("horen"), (std::vector<std::string>{"horen-mt1-t2"}));
  EXPECT_FALSE(shown("exams-group-toggle-horen"));
  page->applyFilter({});
  EXPECT_EQ(shownRows("horen"), (std::vector<std::string>{"horen-mt1-t1", "horen-mt1-t2"}));
  EXPECT_TRUE(shown("exams-group-toggle-horen"));
  EXPECT_EQ(named(*page, "exams-group-toggle-horen"), toggle);
  EXPECT_EQ(watch.destroyed(), 0u);
  EXPECT_EQ(watch.created(), 0u);
}

// A catalogue of thousands (a part list as long as the body cap allows) builds the rows near
// the screen only; the module after the long one is reached by its chip, and by scrolling on.
TEST_F(ExamsPageTest, ALongCatalogueBuildsTheRowsNearTheScreen) {
  std::vector<ExamCatalogItem> items;
  for (int i = 0; i < 10000; ++i)
    items.push_back(item("horen", 1, std::to_string(i + 1), "Teil " + std::to_string(i), ExamItemStatus::neverOpened));
  items.push_back(item("lesen", 1, "1", "Lesetext", ExamItemStatus::neverOpened));
  ASSERT_NO_FATAL_FAILURE(show(1280, items));
  EXPECT_EQ(text(named(*page, "exams-count")), "10001 Übungen");
  EXPECT_LT(built(), 100u);
  EXPECT_FALSE(shown("exams-group-lesen"));
  EXPECT_EQ(text(named(*page, "exams-group-progress-horen")), "0 / 10000 abgeschlossen");

  ExamsFilterState lesen;
  lesen.module = "lesen";
  page->applyFilter(lesen);
  EXPECT_TRUE(shown("exams-group-lesen"));
  EXPECT_EQ(shownRows("lesen"), std::vector<std::string>{"lesen-mt1-t1"});
  page->applyFilter({});
  EXPECT_FALSE(shown("exams-group-lesen"));
  EXPECT_FALSE(shown("exams-row-lesen-mt1-t1"));

  // Scrolling to the end again and again reaches the last module.
  items.erase(items.begin() + 150, items.end() - 1);
  ASSERT_NO_FATAL_FAILURE(show(1280, items));
  auto* scroll = dynamic_cast<Gtk::ScrolledWindow*>(named(*page, "exams-scroll"));
  ASSERT_TRUE(scroll);
  for (int round = 0; round < 100 && !shown("exams-row-lesen-mt1-t1"); ++round) {
    auto adj = scroll->get_vadjustment();
    adj->set_value(adj->get_upper() - adj->get_page_size());
    const std::size_t before = built();
    async::runUntil([&] { return built() > before; }, 2s);
  }
  EXPECT_TRUE(shown("exams-group-lesen"));
  EXPECT_TRUE(shown("exams-row-lesen-mt1-t1"));
  EXPECT_EQ(built(), 151u);

  // A reload of the same catalogue (coming back to the page reloads it) keeps what was built.
  Unchanged watch(*list);
  session->container().invalidate(examsCatalogProvider);
  async::runUntil([] { return false; }, 300ms);
  EXPECT_EQ(watch.destroyed(), 0u);
  EXPECT_EQ(watch.created(), 0u);
  EXPECT_EQ(built(), 151u);
  page->applyFilter(lesen);
  EXPECT_EQ(shownRows("lesen"), std::vector<std::string>{"lesen-mt1-t1"});
}

// Coming back to the page reloads the catalogue: the same parts keep their rows, a changed
// part has its row built again where it stands, and other parts are built anew.
TEST_F(ExamsPageTest, AReloadKeepsTheRowsOfTheSameParts) {
  auto served = std::make_shared<std::vector<ExamCatalogItem>>(catalogue());
  ASSERT_NO_FATAL_FAILURE(
      show(1280, examsCatalogProvider.overrideWith(
                     [served](container::Ref&) -> async::Task<std::vector<ExamCatalogItem>> { co_return *served; })));
  struct Case {
    const char* what;
    std::function<void(std::vector<ExamCatalogItem>&)> change;
    bool untouched;                     // no widget goes or comes
    std::vector<std::string> keptRows;  // the same row objects as before
    std::vector<std::string> newRows;   // built again
    const char* count;
    const char* progress;
    std::vector<std::string> horen;
  };
  const std::vector<Case> cases{
      {"the same catalogue",
       [](auto&) {},
       true,
       {"horen-mt1-t1", "horen-mt1-t2", "horen-mt2-t1"},
       {},
       "5 Übungen",
       "1 / 3 abgeschlossen",
       {"horen-mt1-t1", "horen-mt1-t2", "horen-mt2-t1"}},
      {"one part done since",
       [](auto& v) { v[2].status = ExamItemStatus::completed; },
       false,
       {"horen-mt1-t1", "horen-mt1-t2"},
       {"horen-mt2-t1"},
       "5 Übungen",
       "2 / 3 abgeschlossen",
       {"horen-mt1-t1", "horen-mt1-t2", "horen-mt2-t1"}},
      {"a part gone",
       [](auto& v) { v.erase(v.begin()); },
       false,
       {},
       {"horen-mt1-t2", "horen-mt2-t1"},
       "4 Übungen",
       "1 / 2 abgeschlossen",
       {"horen-mt1-t2", "horen-mt2-t1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(*served);
    std::map<std::string, Gtk::Widget*> before;
    for (const auto* id : {"horen-mt1-t1", "horen-mt1-t2", "horen-mt2-t1"}) before[id] = row(id);
    Unchanged watch(*list);
    session->container().invalidate(examsCatalogProvider);
    EXPECT_TRUE(async::runUntil([&] { return text(named(*page, "exams-count")) == c.count; }, 5s));
    async::runUntil([] { return false; }, 200ms);
    EXPECT_EQ(text(named(*page, "exams-group-progress-horen")), c.progress);
    EXPECT_EQ(shownRows("horen"), c.horen);
    for (const auto& id : c.keptRows) EXPECT_EQ(row(id), before[id]) << id;
    for (const auto& id : c.newRows) EXPECT_NE(row(id), before[id]) << id;
    if (c.untouched) {
      EXPECT_EQ(watch.destroyed(), 0u);
      EXPECT_EQ(watch.created(), 0u);
    }
  }
}

// While the complete catalogue loads, the rows show from the catalogue so far; a history that
// arrives fills in the rows on screen where they stand, and the complete catalogue follows.
TEST_F(ExamsPageTest, RowsShowBeforeTheirHistoriesAndFillInWhereTheyStand) {
  async::StreamController<std::vector<ExamCatalogItem>> soFar;
  async::Completer<std::vector<ExamCatalogItem>> complete;
  session = std::make_unique<sorvani::testing::TestAppSession>(std::vector<container::Override>{
      examsCatalogProvider.overrideWith([complete](container::Ref&) -> async::Task<std::vector<ExamCatalogItem>> {
        co_return co_await complete.wait();
      }),
      examsCatalogSoFarProvider.overrideWith(
          [&soFar](container::Ref&) { return container::Stream<std::vector<ExamCatalogItem>>::of(soFar); })});
  window.set_default_size(1280, 720);
  page = Gtk::make_managed<ExamsPage>(session->container());
  window.add(*page);
  window.show_all();
  auto status = [&](const std::string& id) {
    auto* tag = dynamic_cast<Gtk::Box*>(named(*page, "exams-status-" + id));
    return tag ? text(tag->get_children().front()) : std::string();
  };

  auto parts = catalogue();
  for (auto& i : parts) {
    i.status = ExamItemStatus::neverOpened;
    i.scorePercent.reset();
  }
  soFar.add(parts);
  ASSERT_TRUE(async::runUntil([&] { return shown("exams-row-horen-mt2-t1"); }, 5s));
  EXPECT_EQ(status("horen-mt1-t1"), ExamsUiLabels::statusLabel(ExamItemStatus::neverOpened));
  auto* section = named(*page, "exams-group-horen");

  parts[0] = catalogue()[0];
  soFar.add(parts);
  ASSERT_TRUE(async::runUntil([&] { return shown("exams-score-horen-mt1-t1"); }, 5s));
  EXPECT_EQ(status("horen-mt1-t1"), ExamsUiLabels::statusLabel(ExamItemStatus::completed));
  EXPECT_EQ(named(*page, "exams-group-horen"), section);
  EXPECT_EQ(shownRows("horen"), (std::vector<std::string>{"horen-mt1-t1", "horen-mt1-t2", "horen-mt2-t1"}));

  complete.complete(catalogue());
  ASSERT_TRUE(async::runUntil(
      [&] { return status("horen-mt2-t1") == ExamsUiLabels::statusLabel(ExamItemStatus::inProgress); }, 5s));
  EXPECT_TRUE(async::runUntil([&] { return text(named(*page, "exams-count")) == "5 Übungen"; }, 5s));
  window.remove();
  delete page;
  page = nullptr;
  session.reset();
}

// The search field's magnifier is named in the app's language, not after its icon.
TEST_F(ExamsPageTest, TheSearchIconHasAName) {
  ASSERT_NO_FATAL_FAILURE(show(1280));
  auto* search = dynamic_cast<Gtk::Entry*>(named(*page, "exams-search"));
  ASSERT_TRUE(search);
  AtkObject* icon = atk_object_ref_accessible_child(search->get_accessible()->gobj(), 0);
  ASSERT_TRUE(icon);
  EXPECT_STREQ(atk_object_get_name(icon), "Suchen");
  g_object_unref(icon);
}

}  // namespace
