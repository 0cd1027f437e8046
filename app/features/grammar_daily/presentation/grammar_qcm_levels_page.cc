/*
 * Shows the multiple-choice grammar levels as tiles and opens a level's configuration when its
 * tile is tapped. The constructor puts up a spinner and queues startLoad, whose coroutine asks the
 * service for levels, completed ids, pool sizes and progress. grammarLevelRows merges these into
 * rows, and showRows swaps them in for the content of body_. If loading throws, an empty state
 * with a retry button takes that place. The page can go away while the coroutine waits, so a
 * liveness token is checked before the page is touched again.
 */
#include "app/features/grammar_daily/presentation/grammar_qcm_levels_page.h"

#include <algorithm>
#include <map>
#include <string>

#include "app/foundation/constants/app_assets.h"
#include "app/foundation/constants/grammar_daily_constants.h"
#include "app/features/grammar_daily/data/grammar_bounded.h"
#include "app/features/grammar_daily/domain/grammar_rules.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/widgets/zr_module_list_tile.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_empty_state_body.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

// A track has a handful of levels; the thousands of a hostile answer, each a tile rebuilt at
// every change of width, kept the loop for minutes.
constexpr std::size_t kMostLevelsShown = 50;

ExerciseType levelType(const GrammarPracticeLevel& level, int progress) {
  ExerciseType t;
  t.id = level.id;
  t.title = grammarLevelTitle(level.id);
  t.subtitle = grammarDifficultyText(level.difficulty);
  t.prompt = grammarText("grammarOpenConfig");
  t.imagePath = AppAssets::grammarDailyQcm;
  t.progress = progress;
  // The number is clamped while still 64 bits wide, because a larger value would not survive the
  // cast to int. A level numbered 5000000 becomes 1000000.
  t.part = static_cast<int>(std::clamp<long long>(grammarLevelNumber(level.id), -1000000, 1000000));
  t.durationMinutes = static_cast<int>(std::clamp<std::int64_t>(level.durationMinutes, 0, 100000));
  t.playsAllowed = 0;
  return t;
}

// One level: the module card (row tile on a narrow window), dimmed with a lock badge while
// the level is closed.
Gtk::Overlay* levelTile(const GrammarLevelRow& row, bool narrow, double height) {
  // Progress is forced into 0 to 100, so a stored 130 shows as 100 and counts as completed, while
  // 99 does not.
  const int progress = std::clamp(row.type.progress, 0, 100);
  const bool completed = progress > 99;
  // A closed level is not highlighted, even when it is the one to resume.
  const bool highlighted = row.resume && !row.locked;
  const std::string id = row.type.id;
  const bool locked = row.locked;
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->set_name("grammar-level-" + id);
  // The handler copies the id and the lock state because row is only a reference and may be gone
  // by the time of a tap.
  std::function<void()> onTap = [id, locked, overlay] {
    if (locked) showGrammarLockedNotice(overlay);
    else grammarPush("grammarQcmConfig", {{"level", id}});
  };
  Gtk::Widget* card = nullptr;
  if (narrow) {
    ZrModuleListTileProps p;
    p.title = row.type.title;
    p.subtitle = row.type.subtitle;
    p.progressPercent = progress;
    p.progressLabel = grammarText("grammarProgressLabel");
    p.moduleKey = id;
    // The row tile shows a number from 1 to 99, so a level numbered 0 or below appears as 1.
    p.teilNumber = std::clamp(row.type.part, 1, 99);
    p.imagePath = row.type.imagePath;
    p.isDone = completed;
    p.showProgress = true;
    p.isSelected = highlighted;
    p.onTap = onTap;
    card = Gtk::make_managed<ZrModuleListTile>(p);
  } else {
    ZrModuleCardProps p;
    p.moduleKey = id;
    p.title = row.type.title;
    p.subtitle = row.type.subtitle;
    p.progressPercent = progress;
    p.icon = "zr-spellcheck-symbolic";
    p.progressLabel = grammarText("grammarProgressLabel");
    p.imagePath = row.type.imagePath;
    p.onTap = onTap;
    p.isDone = completed;
    p.showProgress = true;
    p.isSelected = highlighted;
    p.height = height;
    card = Gtk::make_managed<ZrModuleCard>(p);
  }
  // The layout code in showRows finds the focused card by this name prefix; change both together.
  card->set_name("grammar-level-card-" + id);
  card->get_accessible()->set_name(shownText(row.type.title));
  overlay->add(*card);
  if (locked) {
    overlay->set_opacity(0.55);
    auto* badge = Gtk::make_managed<Gtk::Box>();
    badge->set_name("grammar-level-lock");
    badge->get_style_context()->add_class("grammar-lock-badge");
    ZrIconProps icon;
    icon.icon = "zr-lock-outline-symbolic";
    icon.size = 20;
    icon.color = zrDefaultColors().onSurfaceVariant;
    badge->add(*Gtk::make_managed<ZrIcon>(icon));
    badge->set_halign(Gtk::ALIGN_END);
    badge->set_valign(Gtk::ALIGN_START);
    badge->set_margin_top(8);
    badge->set_margin_end(8);
    badge->get_accessible()->set_name(grammarText("grammarLockedBadge"));
    overlay->add_overlay(*badge);
    // Clicks on the badge fall through to the card below, so tapping the lock also brings up the
    // notice.
    overlay->set_overlay_pass_through(*badge, true);
  }
  return overlay;
}

}  // namespace

// Levels, stored progress and the computed states are matched by position, so grammarLevelStates
// has to give one state per level in the same order.
std::vector<GrammarLevelRow> grammarLevelRows(const std::vector<GrammarPracticeLevel>& levels,
                                              const std::set<std::string>& completed, const std::vector<std::int64_t>&,
                                              const std::vector<int>& storedProgress) {
  auto states = grammarLevelStates(levels, completed, storedProgress);
  std::vector<GrammarLevelRow> rows;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    GrammarLevelRow row;
    row.type = levelType(levels[i], states[i].progress);
    row.locked = states[i].locked;
    row.resume = states[i].resume;
    rows.push_back(std::move(row));
  }
  return rows;
}

GrammarQcmLevelsPage::GrammarQcmLevelsPage(container::Container& c) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), c_(c) {
  ensureGrammarStyles();
  set_name("grammar-qcm-levels");
  zrAddClasses(*this, {"zr-page"});
  pack_start(*grammarTopBar([] { grammarGo("grammarDaily"); }, "", "grammar-levels-bar"), false, false);
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pack_start(*body_, true, true);
  // The spinner stays until showRows or the failure branch of load empties body_.
  body_->pack_start(*grammarSpinner(), true, true);
  container::gtk::listenWhileAlive(
      *this, c, grammarDailyTopicProvider,
      [this](const container::AsyncValue<GrammarDailyTopic>*, const container::AsyncValue<GrammarDailyTopic>& v) {
        // The title may arrive before the headline label exists. It is kept in topicTitle_, and
        // showRows applies it once the label is built. An error drops the title, which brings back
        // the fallback headline.
        const auto* t = v.valueOrNull();
        topicTitle_ = t && !v.hasError() ? std::optional<std::string>(t->title) : std::nullopt;
        updateHeadline();
      },
      true);
  show_all();
  // After the first frame, while the page is shown.
  Glib::signal_idle().connect_once([alive = liveness_.token(), this] {
    // The idle callback is not tied to the widget's lifetime, so the token is tested before this
    // is used.
    if (alive) startLoad();
  });
}

void GrammarQcmLevelsPage::updateHeadline() {
  // headline_ is null while the spinner or the failure state is shown.
  if (headline_) setShownText(*headline_, qcmLevelsPageTitle(grammarText("grammarQcmFallbackHeadline"), topicTitle_));
}

void GrammarQcmLevelsPage::startLoad() {
  // Only one load runs at a time; load clears the flag when it returns to a live page. On a retry
  // the failure state stays visible until the new result is in.
  if (loading_) return;
  loading_ = true;
  async::spawn(load(&c_, this, liveness_.token()), "grammar levels");
}

// Static, with the page passed as a plain pointer, because the coroutine can outlive the page.
// Nothing may go through self before the check of alive, and c is used only ahead of the first
// co_await.
async::Task<void> GrammarQcmLevelsPage::load(container::Container* c, GrammarQcmLevelsPage* self,
                                             async::LivenessToken alive) {
  auto service = c->read(grammarDailyServiceProvider);
  std::vector<GrammarLevelRow> rows;
  bool failed = false;
  try {
    std::function<async::Task<std::vector<GrammarPracticeLevel>>()> levelsOp = [service] {
      return service->getPracticeLevels();
    };
    auto levelsWait =
        grammar_bounded::start<std::vector<GrammarPracticeLevel>>(std::move(levelsOp), std::chrono::seconds(10));
    auto levels = co_await levelsWait->done.wait();
    // A wait that ends without a result and an empty answer are treated alike: the default levels
    // are shown instead of an error.
    std::vector<GrammarPracticeLevel> list = levels ? *levels : std::vector<GrammarPracticeLevel>{};
    if (list.empty()) list = defaultGrammarPracticeLevels();
    // Cutting the list here also limits the progress requests below, which are made one per level.
    if (list.size() > kMostLevelsShown) list.resize(kMostLevelsShown);
    auto completed = co_await service->loadCompletedQcmLevelIds();
    // All pool sizes at once, each waited for at most 12 s. Levels of one difficulty share
    // their pool: it is loaded (and its stored copy parsed) once for them all.
    std::map<std::string, std::shared_ptr<grammar_bounded::Waiter<std::int64_t>>> waits;
    for (const auto& l : list) {
      // w refers to the map entry itself, so a null pointer means that no request runs yet for
      // this difficulty. The first level of a difficulty supplies the id for the request; with two
      // easy levels, only the first one's id is sent.
      auto& w = waits[grammarDifficultyForLevel(l.id)];
      if (w) continue;
      std::function<async::Task<std::int64_t>()> op = [service, id = l.id] { return service->qcmBandTotal(id); };
      w = grammar_bounded::start<std::int64_t>(std::move(op), std::chrono::seconds(12));
    }
    std::map<std::string, std::int64_t> totals;
    // The waits overlap, so awaiting them in turn costs about 12 s at worst, not 12 s for each
    // difficulty.
    for (auto& [difficulty, w] : waits) {
      auto n = co_await w->done.wait();
      // A pool whose size did not arrive in time counts as 0 and does not fail the page.
      totals[difficulty] = n ? *n : 0;
    }
    std::vector<std::int64_t> sizes;
    // Spreads the totals back over the levels, so that sizes[i] belongs to list[i] in the loop
    // below.
    for (const auto& l : list) sizes.push_back(totals[grammarDifficultyForLevel(l.id)]);
    std::vector<int> progress;
    for (std::size_t i = 0; i < list.size(); ++i) {
      progress.push_back(co_await service->qcmProgressPercent(list[i].id, sizes[i]));
    }
    rows = grammarLevelRows(list, completed, sizes, progress);
  } catch (const std::exception&) {
    // The failure is only noted here, so that both outcomes pass the liveness check before any
    // widget is touched.
    failed = true;
  }
  if (!alive) co_return;
  self->loading_ = false;
  if (failed) {
    for (auto* w : self->body_->get_children()) {
      self->body_->remove(*w);
      delete w;
    }
    // The label was deleted with the old content; without this reset, the next topic update would
    // write to a dangling pointer.
    self->headline_ = nullptr;
    self->body_->pack_start(
        *Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::loadFailed, [self] { self->startLoad(); }), true, true);
    self->body_->show_all();
    co_return;
  }
  self->showRows(rows);
}

void GrammarQcmLevelsPage::showRows(const std::vector<GrammarLevelRow>& all) {
  const std::vector<GrammarLevelRow> rows(
      all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), kMostLevelsShown)));
  for (auto* w : body_->get_children()) {
    body_->remove(*w);
    delete w;
  }
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_name("grammar-levels-scroll");
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  grammarPagePadding(*col, 16, 16);
  auto* kicker = zrLabel(grammarText("grammarQcmKicker"), {"zr-label-medium", "grammar-kicker"});
  kicker->set_xalign(0);
  col->pack_start(*kicker, false, false);
  headline_ = zrLabel("", {"zr-headline-small", "zr-bold"});
  headline_->set_name("grammar-levels-headline");
  headline_->set_xalign(0);
  headline_->set_line_wrap(true);
  col->pack_start(*headline_, false, false);
  updateHeadline();
  auto* intro = zrLabel(grammarText("grammarQcmIntro"), {"zr-body-medium", "zr-muted"});
  intro->set_xalign(0);
  intro->set_line_wrap(true);
  col->pack_start(*intro, false, false);
  auto* holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  holder->set_margin_top(8);
  col->pack_start(*holder, false, false);
  // The layout outlives this call inside the width handler, so it holds its own copy of the rows.
  auto layout = [holder, rows](double width) {
    // A card that had the keyboard focus gets it back in the new layout.
    std::string focused;
    // During the first layout the holder is not inside a window yet, so the cast gives null and no
    // focus is restored.
    auto* window = dynamic_cast<Gtk::Window*>(holder->get_toplevel());
    Gtk::Widget* w = window ? window->get_focus() : nullptr;
    for (; w && w != holder; w = w->get_parent()) {
      const std::string name = w->get_name();
      if (name.rfind("grammar-level-card-", 0) == 0) focused = name;
    }
    // The climb ended without meeting holder, so the focus lies elsewhere and must not be pulled
    // into the tiles.
    if (!w) focused.clear();
    for (auto* w : holder->get_children()) {
      holder->remove(*w);
      delete w;
    }
    Gtk::Widget* refocus = nullptr;
    auto tile = [&](const GrammarLevelRow& r, bool narrow, double height) {
      auto* t = levelTile(r, narrow, height);
      if (!focused.empty() && focused == "grammar-level-card-" + r.type.id) refocus = t->get_child();
      return t;
    };
    // A width of 0 or less counts as not narrow and leads to the two-column grid.
    const bool mobile = width > 0 && width < 600;
    if (mobile) {
      auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
      for (const auto& r : rows) list->pack_start(*tile(r, true, 0), false, false);
      holder->pack_start(*list, false, false);
    } else {
      const int cols = width < 1024 ? 2 : 3;
      auto* grid = Gtk::make_managed<Gtk::Grid>();
      grid->set_column_spacing(16);
      grid->set_row_spacing(16);
      grid->set_column_homogeneous(true);
      // Content width: the window less the sidebar (desktop) and the page padding.
      double content = width - (width >= 1024 ? 280 : 0) - 48;
      double tileWidth = std::max(120.0, (content - 16 * (cols - 1)) / cols);
      // At a width of 1100 there are 3 columns: content is 1100 - 280 - 48 = 772, a tile (772 -
      // 32) / 3 = 246.7 wide and about 290 high. At 800 the 2 tiles are 368 wide, and the height
      // of 433 is cut to 360.
      double height = std::clamp(tileWidth / 0.85, 200.0, 360.0);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        // Fills row by row: with 3 columns, index 4 lands in column 1 of row 1.
        grid->attach(*tile(rows[i], false, height), static_cast<int>(i % cols), static_cast<int>(i / cols), 1, 1);
      }
      holder->pack_start(*grid, false, false);
    }
    holder->show_all();
    // Comes after show_all because a hidden widget cannot take the focus.
    if (refocus) refocus->grab_focus();
  };
  // The limits 600 and 1024 must match those in layout, or a change of column count would be
  // missed. Within one class the tiles keep the height computed at the last rebuild.
  auto widthClass = [](double w) { return w > 0 && w < 600 ? 0 : (w < 1024 ? 1 : 2); };
  const double shownWidth = zrWindowWidth(*this);
  layout(shownWidth);
  // Rebuilt only when the width class really changes: a rebuild takes the keyboard focus away.
  int lastClass = widthClass(shownWidth);
  // The lambda is mutable so that its own copy of lastClass carries over from one width change to
  // the next.
  zrOnWindowWidthChanged(*holder, [layout, lastClass, widthClass](double w) mutable {
    const int cls = widthClass(w);
    if (cls == lastClass) return;
    lastClass = cls;
    layout(w);
  });
  scroller->add(*col);
  body_->pack_start(*scroller, true, true);
  body_->show_all();
}

}  // namespace sorvani::app
