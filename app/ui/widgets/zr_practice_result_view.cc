/*
 * Turns the numbers and attempts of a practised part into widgets: the pure helpers in
 * practice_result do the arithmetic and choose the wording, and the view's build methods place the
 * results. A change of tab or attempts goes through render(), which empties the box and builds the
 * current tab anew. Pointer input on the chart takes a shorter path, selectAt(), which only
 * rewrites two labels and asks for a redraw. Since render() removes the button that was pressed,
 * the view's own buttons put off a tab change to an idle callback, held in idle_ and cut in the
 * destructor.
 */
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_practice_result_view.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace practice_result {

// The ring, the score card, the title and the threshold sentence all take the score through here,
// so 130 counts as 100 in each of them and they cannot disagree.
int shownScore(int scorePercent) { return std::clamp(scorePercent, 0, 100); }

// Compares the clamped score, as thresholdSentence() does, so it is true exactly when that
// sentence is not the "below" one. Meeting the threshold is enough: 60 against 60 is reached.
bool reached(int scorePercent, int passThreshold) { return shownScore(scorePercent) >= passThreshold; }

// The distance is passed without its sign, since the chosen key already tells the direction. With
// a threshold of 60, a score of 52 gives d = -8 and the "below" text with n = 8; 75 gives the
// "above" text with n = 15.
std::string thresholdSentence(const AppLocalizations& l10n, int scorePercent, int passThreshold) {
  int d = shownScore(scorePercent) - passThreshold;
  if (d == 0) return l10n.text("practiceResultThresholdEqual");
  if (d < 0) return l10n.format("practiceResultThresholdBelow", {{"n", std::to_string(-d)}});
  return l10n.format("practiceResultThresholdAbove", {{"n", std::to_string(d)}});
}

std::string formatDuration(int seconds) {
  int m = seconds / 60;
  // The second modulo keeps the remainder of a negative number within 0..59. For other input it
  // changes nothing: 125 gives m = 2 and r = 5.
  int r = ((seconds % 60) + 60) % 60;
  if (m < 1) return std::to_string(r) + "s";
  if (r == 0) return std::to_string(m) + " min";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d min %02d s", m, r);
  return buf;
}

std::string attemptMeta(const AppLocalizations& l10n, int attemptCount, int seconds) {
  return l10n.format("practiceResultAttemptMeta",
                     {{"n", std::to_string(attemptCount)}, {"duration", formatDuration(seconds)}});
}

// A width of 400 holds 2.5 cells and gives 2 columns. The lower bound matters to layout(), which
// takes a remainder by the result: a width of 100 would otherwise give 0.
int gridColumns(double width) { return std::clamp(static_cast<int>(std::floor(width / 160.0)), 1, 3); }

double sparklineY(int score, double height) {
  // The upper bound is raised to at least 1 because std::clamp needs its bounds in order, which a
  // height below 1 would break.
  double u = std::clamp(height - 16.0, 1.0, std::max(1.0, height));
  // For a height of 110, u is 94: a score of 100 lands at 8, 0 at 102, and 60 at 8 + 94 × 0.4 =
  // 45.6.
  return 8.0 + u * (1.0 - std::clamp(score, 0, 100) / 100.0);
}

double sparklineX(int index, int count, double width) {
  // A single point has no interval to divide the width by, so it sits in the middle. Five points
  // on a width of 400 stand 100 apart, the last at the right edge.
  if (count < 2) return width / 2.0;
  return width / (count - 1) * index;
}

Progress progressOf(const std::vector<ExerciseAttempt>& attempts) {
  std::vector<ExerciseAttempt> counted;
  for (const auto& a : attempts) {
    if (a.feedback != "pending") counted.push_back(a);
  }
  Progress p;
  p.points = ExerciseProgressStats::pointsAscending(counted);
  p.chart = ExerciseProgressStats::chartPoints(p.points);
  if (p.points.empty()) return p;
  p.latest = p.chart.back().score;
  for (const auto& pt : p.points) p.best = std::max(p.best, pt.score);
  // Compares the two newest counted attempts, not the first and the last: scores 40, 70, 55 give
  // latest 55, best 70 and change -15. A single attempt leaves it unset, so buildProgress() shows
  // no change line.
  if (p.points.size() >= 2) p.change = p.points.back().score - p.points[p.points.size() - 2].score;
  return p;
}

std::string changeLine(const AppLocalizations& l10n, int change) {
  if (change > 0) return l10n.format("practiceResultChangeGain", {{"d", std::to_string(change)}});
  if (change < 0) return l10n.format("practiceResultChangeLoss", {{"d", std::to_string(change)}});
  return l10n.text("practiceResultChangeNone");
}

}  // namespace practice_result

namespace {

// A flow box cell that is no Tab stop of its own and takes no click: its content may.
void addCell(Gtk::FlowBox& flow, Gtk::Widget& widget) {
  auto* cell = Gtk::make_managed<Gtk::FlowBoxChild>();
  cell->set_can_focus(false);
  cell->add(widget);
  flow.add(*cell);
}

using namespace practice_result;

void ensureResultStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("practice-result.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

const AppLocalizations& texts() { return zrL10n(); }

// An outlined button on the primary card.
ZrSecondaryButtonProps outlined(std::string label, std::function<void()> onPressed) {
  ZrSecondaryButtonProps p;
  p.label = std::move(label);
  p.onPressed = std::move(onPressed);
  p.shrinkWrap = true;
  // On the primary card: the theme's on-primary colour (white in light, dark in dark).
  const Color on = zrDefaultColors().onPrimary;
  p.foregroundColor = on;
  p.borderColor = on;
  return p;
}

// The score ring: a gauge filled to s/100 with s and "von 100" in its centre.
class ScoreRing : public Gtk::DrawingArea {
 public:
  explicit ScoreRing(int score) : score_(score) {
    set_size_request(144, 144);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    zrRedrawOnStyle(*this);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto c = zrColorsOf(*this);
    const double w = get_allocated_width(), h = get_allocated_height();
    // Half of the 10 wide stroke lies outside the radius. At a size of 144 the radius is 65 and
    // the outer edge 70, which leaves 2 pixels to the border.
    const double r = std::min(w, h) / 2 - 7;
    cr->set_line_width(10);
    zrSetSource(cr, c.onPrimary, 0.2);
    cr->arc(w / 2, h / 2, r, 0, 2 * M_PI);
    cr->stroke();
    zrSetSource(cr, c.secondary);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    // Left out for 0, where the round caps could still leave a dot on the empty ring.
    if (score_ > 0) {
      // Cairo measures angles from three o'clock and, on screen, clockwise, so -π/2 starts the arc
      // at the top. A score of 75 adds 1.5π and ends at π, nine o'clock.
      cr->arc(w / 2, h / 2, r, -M_PI / 2, -M_PI / 2 + 2 * M_PI * score_ / 100.0);
      cr->stroke();
    }
    auto big = zrTextLayout(*this, std::to_string(score_), 36, 700);
    auto small = zrTextLayout(*this, texts().text("practiceResultRingCaption"), 13, 400);
    int bw, bh, sw, sh;
    big->get_pixel_size(bw, bh);
    small->get_pixel_size(sw, sh);
    zrSetSource(cr, c.onPrimary);
    cr->move_to((w - bw) / 2, (h - bh - sh) / 2);
    big->show_in_cairo_context(cr);
    zrSetSource(cr, c.onPrimary, 0.8);
    cr->move_to((w - sw) / 2, (h - bh - sh) / 2 + bh);
    small->show_in_cairo_context(cr);
    return true;
  }

 private:
  int score_;
};

// The fact cards, in rows of floor(width / 160) clamped to 1..3 equal cells.
class FactCardsGrid : public Gtk::Box {
 public:
  explicit FactCardsGrid(std::vector<std::pair<std::string, std::string>> cards)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), cards_(std::move(cards)) {
    // Its own width, not the window's: the grid sits in a column of the result page.
    signal_size_allocate().connect([this](Gtk::Allocation& a) {
      int cols = gridColumns(a.get_width());
      // A rebuild brings on another allocation; the equal count ends that cycle here.
      if (cols == columns_) return;
      // Swapping children during an allocation would disturb the layout pass under way, so the
      // rebuild waits for the idle callback. Dropping a waiting one first keeps two rebuilds from
      // running in turn.
      idle_.disconnect();
      idle_ = Glib::signal_idle().connect([this, cols] {
        layout(cols);
        return false;
      });
    });
    layout(3);
  }
  // The idle callback holds a bare this, so it must not outlive the grid.
  ~FactCardsGrid() override { idle_.disconnect(); }
  int columns() const { return columns_; }

 private:
  void layout(int cols) {
    columns_ = cols;
    clearBox(*this);
    if (cards_.empty()) return;
    Gtk::Box* row = nullptr;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      // cols is at least 1, from gridColumns() or the constructor's 3, so the remainder is
      // defined. Index 0 opens a row, so row is set before its first use.
      if (i % cols == 0) {
        row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        row->set_homogeneous(true);
        pack_start(*row, Gtk::PACK_SHRINK);
      }
      auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      zrAddClasses(*card, {"zr-fact-card"});
      // Goes through ustring because the text is UTF-8: a bytewise upper case would miss letters
      // such as ä.
      std::string upper = Glib::ustring(cards_[i].first).uppercase();
      auto* label = zrLabel(upper, {"zr-label-medium", "zr-muted", "zr-semibold"});
      auto* value = zrLabel(cards_[i].second, {"zr-result-big"});
      // Cards may become narrow: the grid's width decides the columns, not its texts.
      label->set_ellipsize(Pango::ELLIPSIZE_END);
      value->set_ellipsize(Pango::ELLIPSIZE_END);
      card->pack_start(*label, Gtk::PACK_SHRINK);
      card->pack_start(*value, Gtk::PACK_SHRINK);
      row->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);
    }
    // A short last row keeps the cells of the others.
    for (std::size_t k = cards_.size() % cols; k != 0 && k < static_cast<std::size_t>(cols); ++k) {
      // Five cards in three columns start with k = 2 and add one empty box; six start with k = 0
      // and add none. The rows are homogeneous, so without the box the last two cards would share
      // the full width.
      row->pack_start(*Gtk::make_managed<Gtk::Box>(), Gtk::PACK_EXPAND_WIDGET);
    }
    show_all();
  }
  std::vector<std::pair<std::string, std::string>> cards_;
  int columns_ = 0;
  sigc::connection idle_;
};

// The sparkline of the chart points with its dashed pass line.
class Sparkline : public Gtk::DrawingArea {
 public:
  // The selection comes in as a function, so a plain queue_draw() shows a new choice without a new
  // widget. The handlers that pick a point are attached in buildProgress().
  Sparkline(std::vector<int> scores, int threshold, std::function<int()> selected, const std::string& name)
      : scores_(std::move(scores)), threshold_(threshold), selected_(std::move(selected)) {
    set_size_request(-1, 110);
    set_hexpand(true);
    // A drawing area has to ask for pointer events. Plain motion is in the mask, so hovering moves
    // the selection as well as dragging.
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::POINTER_MOTION_MASK | Gdk::BUTTON1_MOTION_MASK);
    set_name(name);
    get_accessible()->set_name(name);
    zrRedrawOnStyle(*this);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto c = zrColorsOf(*this);
    // The points run from edge to edge of an area inset by the largest dot's radius, so that
    // the first and last dots are drawn whole.
    constexpr double inset = 9;
    const double W = get_allocated_width() - 2 * inset, H = get_allocated_height();
    if (scores_.empty() || W <= 0 || H <= 0) return true;
    cr->translate(inset, 0);
    const int n = static_cast<int>(scores_.size());
    const int sel = std::clamp(selected_(), 0, n - 1);
    // Pass line: dashes of 6 every 12.
    zrSetSource(cr, c.secondary, 0.85);
    cr->set_line_width(1);
    const double ty = sparklineY(threshold_, H);
    for (double e = 0; e < W; e += 12) {
      cr->move_to(e, ty);
      cr->line_to(std::min(e + 6, W), ty);
    }
    cr->stroke();
    if (n == 1) {
      zrSetSource(cr, c.secondary);
      cr->arc(W / 2, sparklineY(scores_[0], H), 9, 0, 2 * M_PI);
      cr->fill();
      return true;
    }
    cr->move_to(sparklineX(0, n, W), H - 8);
    for (int i = 0; i < n; ++i) cr->line_to(sparklineX(i, n, W), sparklineY(scores_[i], H));
    cr->line_to(W, H - 8);
    cr->close_path();
    zrSetSource(cr, c.primary, 0.08);
    cr->fill();
    cr->set_line_width(2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    zrSetSource(cr, c.primary);
    // fill() has used up the path, and the line must not follow the base and the sides of the
    // area, so it is traced again through the points alone.
    for (int i = 0; i < n; ++i) {
      if (i == 0) cr->move_to(sparklineX(i, n, W), sparklineY(scores_[i], H));
      else cr->line_to(sparklineX(i, n, W), sparklineY(scores_[i], H));
    }
    cr->stroke();
    for (int i = 0; i < n; ++i) {
      // The selection wins over the newest point: 9 for the selected dot, 8 for the newest, 5 for
      // the others. The inset above equals the largest of these, so a larger radius needs a larger
      // inset.
      double r = i == sel ? 9 : (i == n - 1 ? 8 : 5);
      zrSetSource(cr, (i == sel || i == n - 1) ? c.secondary : c.primary);
      cr->arc(sparklineX(i, n, W), sparklineY(scores_[i], H), r, 0, 2 * M_PI);
      cr->fill();
    }
    return true;
  }

 private:
  std::vector<int> scores_;
  int threshold_;
  std::function<int()> selected_;
};

}  // namespace

PracticeResultView::PracticeResultView(PracticeResultViewProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16), props_(std::move(props)), tab_(props_.initialTab) {
  ensureResultStyles();
  set_name("practice-result-view");
  // The chart starts on its newest point, also when the view opens on the progress tab.
  selectedIndex_ = std::max(0, static_cast<int>(progressOf(props_.attempts).chart.size()) - 1);
  // Inset by the page's responsive margin, 16 at top and bottom.
  set_margin_top(16);
  set_margin_bottom(16);
  zrOnWindowWidthChanged(*this, [this](double width) {
    const int pad = static_cast<int>(responsiveHorizontalPaddingFor(width));
    set_margin_start(pad);
    set_margin_end(pad);
  });
  // Comes last because it reads the tab and the selected index set above. A view that opens on the
  // correction tab does not call onCorrectionOpened here; that is left to select().
  render();
}

// A waiting tab change holds a bare this; left connected, it would run on a destroyed view.
PracticeResultView::~PracticeResultView() { idle_.disconnect(); }

void PracticeResultView::setAttempts(std::vector<ExerciseAttempt> attempts) {
  props_.attempts = std::move(attempts);
  // The old index may lie past the end of the new chart. Ten points give 9, and the max turns the
  // -1 of an empty chart into 0.
  selectedIndex_ = std::max(0, static_cast<int>(progressOf(props_.attempts).chart.size()) - 1);
  render();
}

// Rebuilds even when the tab is already the current one. The old buttons go at once, so a click
// handler inside the view has to put this call off, as the one in buildTabs() does.
void PracticeResultView::select(PracticeResultTab tab) {
  tab_ = tab;
  if (tab == PracticeResultTab::progress) {
    selectedIndex_ = std::max(0, static_cast<int>(progressOf(props_.attempts).chart.size()) - 1);
  }
  render();
  // Called after render(), so the callback finds the new content already in place.
  if (tab == PracticeResultTab::correction && props_.onCorrectionOpened) props_.onCorrectionOpened();
}

void PracticeResultView::render() {
  clearBox(*this);
  // These point into the widgets just cleared. Only buildProgress() sets them again, so chart()
  // returns null on the other tabs.
  chart_ = nullptr;
  pointValue_ = pointDate_ = nullptr;
  const auto& l = texts();

  if (props_.verdictOnly) {
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scroll->set_propagate_natural_height(true);
    scroll->add(*Gtk::manage(buildVerdict()));
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    return;
  }

  auto* leave = Gtk::make_managed<Gtk::Button>();
  leave->set_relief(Gtk::RELIEF_NONE);
  leave->set_halign(Gtk::ALIGN_START);
  auto* leaveBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  leaveBox->pack_start(*Gtk::make_managed<Gtk::Image>("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON), Gtk::PACK_SHRINK);
  leaveBox->pack_start(*zrLabel(l.text("practiceResultLeave"), {"zr-semibold"}), Gtk::PACK_SHRINK);
  leave->add(*leaveBox);
  leave->set_name("practice-result-leave");
  leave->get_accessible()->set_name(l.text("practiceResultLeave"));
  leave->signal_clicked().connect([this] {
    if (props_.onLeave) props_.onLeave();
  });
  pack_start(*Gtk::manage(leave), Gtk::PACK_SHRINK);
  if (props_.heading) {
    auto* heading = zrLabel(*props_.heading, {"zr-headline-small", "zr-bold"});
    heading->set_xalign(0);
    heading->set_line_wrap(true);
    heading->set_name("practice-result-heading");
    pack_start(*heading, Gtk::PACK_SHRINK);
  }
  pack_start(*Gtk::manage(buildTabs()), Gtk::PACK_SHRINK);

  Gtk::Widget* body = nullptr;
  switch (tab_) {
    case PracticeResultTab::verdict: body = buildVerdict(); break;
    case PracticeResultTab::correction:
      // The builder must return a widget, since the result is dereferenced below; without a
      // builder an empty box stands in. The view's box takes ownership, so each call has to give a
      // fresh widget.
      body = props_.buildCorrection ? props_.buildCorrection() : Gtk::make_managed<Gtk::Box>();
      break;
    case PracticeResultTab::progress: body = buildProgress(); break;
  }
  pack_start(*Gtk::manage(body), Gtk::PACK_SHRINK);
  show_all();
}

Gtk::Widget* PracticeResultView::buildTabs() {
  const auto& l = texts();
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  bar->set_homogeneous(true);
  zrAddClasses(*bar, {"zr-result-tabs"});
  const std::pair<PracticeResultTab, const char*> tabs[] = {
      {PracticeResultTab::verdict, "practiceResultTabVerdict"},
      {PracticeResultTab::correction, "practiceResultTabCorrection"},
      {PracticeResultTab::progress, "practiceResultTabProgress"}};
  for (const auto& [tab, key] : tabs) {
    auto* chip = Gtk::make_managed<Gtk::Button>();
    auto* label = zrLabel(l.text(key));
    // Equal chips: on a narrow window a long label gives way instead of widening the page.
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    chip->add(*label);
    chip->set_name(std::string("practice-result-tab-") + (tab == PracticeResultTab::verdict      ? "verdict"
                                                          : tab == PracticeResultTab::correction ? "correction"
                                                                                                 : "progress"));
    chip->get_accessible()->set_name(l.text(key));
    if (tab == tab_) zrAddClasses(*chip, {"zr-selected"});
    // A copy, because a C++17 lambda cannot capture a structured binding.
    PracticeResultTab t = tab;
    chip->signal_clicked().connect([this, t] {
      // Rebuilding destroys the pressed chip: change the tab after its handler returned.
      idle_.disconnect();
      // idle_ is shared with the button that opens the correction, so of several presses before
      // the idle callback runs only the last one counts.
      idle_ = Glib::signal_idle().connect([this, t] {
        select(t);
        return false;
      });
    });
    bar->pack_start(*chip, Gtk::PACK_EXPAND_WIDGET);
  }
  return bar;
}

Gtk::Widget* PracticeResultView::buildVerdict() {
  const auto& l = texts();
  const int s = shownScore(props_.scorePercent);
  // Counts pending attempts too, while the progress tab leaves them out: three attempts, one of
  // them pending, read 3 here and give two points there.
  const int n = static_cast<int>(props_.attempts.size());
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  zrAddClasses(*card, {"zr-result-card"});
  auto* top = Gtk::make_managed<Gtk::FlowBox>();
  top->set_selection_mode(Gtk::SELECTION_NONE);
  // Ring and texts stand side by side where both fit and one below the other on a narrow page. The
  // texts' minimum width of 200 keeps them from being squeezed beside the ring.
  top->set_max_children_per_line(2);
  top->set_min_children_per_line(1);
  top->set_column_spacing(24);
  top->set_row_spacing(16);
  top->set_homogeneous(false);
  addCell(*top, *Gtk::make_managed<ScoreRing>(s));
  // From here on this box hides the texts() function, so the strings are read through l.
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  texts->set_size_request(200, -1);
  auto* pillBox = Gtk::make_managed<Gtk::Box>();
  zrAddClasses(*pillBox, {"zr-result-pill"});
  pillBox->set_halign(Gtk::ALIGN_START);
  auto* pill = zrLabel(thresholdSentence(l, props_.scorePercent, props_.passThreshold), {"zr-label-large"});
  // Wraps inside its pill at the narrowest width instead of widening the window.
  pill->set_line_wrap(true);
  pill->set_xalign(0);
  pillBox->pack_start(*pill, Gtk::PACK_SHRINK);
  texts->pack_start(*pillBox, Gtk::PACK_SHRINK);
  auto* title = zrLabel(
      l.text(reached(props_.scorePercent, props_.passThreshold) ? "practiceResultReached" : "practiceResultNotReached"),
      {"zr-title-large", "zr-bold"});
  title->set_line_wrap(true);
  title->set_xalign(0);
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  if (props_.showCounts) {
    auto* counts = zrLabel(l.format("practiceResultCounts", {{"c", std::to_string(props_.correctCount)},
                                                             {"t", std::to_string(props_.totalCount)}}),
                           {"zr-body-large"});
    counts->set_xalign(0);
    texts->pack_start(*counts, Gtk::PACK_SHRINK);
  }
  title->set_max_width_chars(30);
  if (props_.remark.find_first_not_of(" \t\r\n") != std::string::npos) {
    auto* remark = shownLabel(props_.remark, {"zr-body-medium"}, kShownParagraphMaxChars);
    remark->set_line_wrap(true);
    remark->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    remark->set_xalign(0);
    remark->set_max_width_chars(48);
    remark->set_name("practice-result-remark");
    texts->pack_start(*remark, Gtk::PACK_SHRINK);
  }
  addCell(*top, *texts);
  card->pack_start(*top, Gtk::PACK_SHRINK);
  if (!props_.verdictOnly) {
    card->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    card->pack_start(*buildActions(n), Gtk::PACK_SHRINK);
  }
  column->pack_start(*card, Gtk::PACK_SHRINK);

  std::vector<std::pair<std::string, std::string>> facts{
      {l.text("practiceResultFactScore"), l.format("practiceResultScoreValue", {{"s", std::to_string(s)}})}};
  // With the flag at its default, 0 seconds shows as "0s"; with the flag off, the card needs a
  // positive duration.
  if (props_.timeFactWhenZero || props_.durationSeconds > 0) {
    facts.push_back({l.text("practiceResultFactTime"), formatDuration(props_.durationSeconds)});
  }
  facts.push_back({l.text("practiceResultFactAttempts"), std::to_string(n)});
  facts.insert(facts.end(), props_.extraFacts.begin(), props_.extraFacts.end());
  column->pack_start(*Gtk::make_managed<FactCardsGrid>(std::move(facts)), Gtk::PACK_SHRINK);
  return column;
}

Gtk::Widget* PracticeResultView::buildActions(int attemptCount) {
  const auto& l = texts();
  auto* actions = Gtk::make_managed<Gtk::FlowBox>();
  actions->set_selection_mode(Gtk::SELECTION_NONE);
  actions->set_column_spacing(8);
  actions->set_row_spacing(8);
  actions->set_max_children_per_line(4);
  if (props_.onRetry) {
    ZrPrimaryButtonProps retryProps;
    retryProps.label = props_.retryLabel.value_or(l.text("practiceResultRetry"));
    retryProps.onPressed = [this] {
      if (props_.onRetry) props_.onRetry();
    };
    retryProps.shrinkWrap = true;
    auto* retry = Gtk::make_managed<ZrPrimaryButton>(std::move(retryProps));
    retry->set_name("practice-result-retry");
    addCell(*actions, *retry);
  }
  // Made before its place is known, since seeCorrectionBeforeTips decides whether it goes before
  // or after the correction button. Without onOpenTips it stays null and both orders skip it.
  Gtk::Widget* tips = nullptr;
  if (props_.onOpenTips) {
    tips =
        Gtk::make_managed<ZrSecondaryButton>(outlined(l.text("practiceResultTips"), [this] { props_.onOpenTips(); }));
    tips->set_name("practice-result-tips");
  }
  auto* see = Gtk::make_managed<ZrSecondaryButton>(outlined(l.text("practiceResultSeeCorrection"), [this] {
    idle_.disconnect();
    idle_ = Glib::signal_idle().connect([this] {
      select(PracticeResultTab::correction);
      return false;
    });
  }));
  see->set_name("practice-result-see-correction");
  if (props_.seeCorrectionBeforeTips) {
    addCell(*actions, *see);
    if (tips) addCell(*actions, *tips);
  } else {
    if (tips) addCell(*actions, *tips);
    addCell(*actions, *see);
  }
  auto* meta = zrLabel(attemptMeta(l, attemptCount, props_.durationSeconds), {"zr-body-small"});
  meta->set_name("practice-result-meta");
  addCell(*actions, *meta);
  return actions;
}

// Updates the labels in place. A full render() would destroy the chart while its own pointer event
// is being handled, and would do so again and again during a drag.
void PracticeResultView::selectAt(double x, double width) {
  // The same calculation on the same attempts as in buildProgress(), so the index refers to the
  // points that are drawn.
  auto p = progressOf(props_.attempts);
  int n = static_cast<int>(p.chart.size());
  int idx = ExerciseProgressStats::nearestIndex(n, x, width);
  if (idx == selectedIndex_) return;
  selectedIndex_ = idx;
  const auto& l = texts();
  const auto& pt = p.chart[std::clamp(idx, 0, n - 1)];
  if (pointValue_) pointValue_->set_text(l.format("practiceResultPointValue", {{"s", std::to_string(pt.score)}}));
  if (pointDate_) {
    pointDate_->set_text(
        ExerciseProgressStats::formatWhen(pt.date, pt.dateLabel, l.text("practiceResultDateFallback")));
  }
  if (chart_) chart_->queue_draw();
}

Gtk::Widget* PracticeResultView::buildProgress() {
  const auto& l = texts();
  auto p = progressOf(props_.attempts);
  // Also the case when all attempts are pending. The chart and label pointers then stay null, as
  // render() left them.
  if (p.points.empty()) return zrLabel(l.text("practiceResultNoProgress"), {"zr-body-medium", "zr-muted"});
  const int n = static_cast<int>(p.chart.size());
  // n is at least 1 here, so the bounds are in order and the index is valid for the lookup below.
  selectedIndex_ = std::clamp(selectedIndex_, 0, n - 1);

  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  zrAddClasses(*card, {"zr-progress-card"});
  auto* title = zrLabel(l.text("practiceResultProgressTitle"), {"zr-title-medium", "zr-bold"});
  title->set_xalign(0);
  card->pack_start(*title, Gtk::PACK_SHRINK);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* latestLabel = zrLabel(l.text("practiceResultLatestLabel"), {"zr-label-medium", "zr-muted"});
  latestLabel->set_xalign(0);
  left->pack_start(*latestLabel, Gtk::PACK_SHRINK);
  auto* latest = zrLabel(l.format("practiceResultScoreValue", {{"s", std::to_string(p.latest)}}), {"zr-result-big"});
  latest->set_xalign(0);
  if (p.latest >= props_.passThreshold) zrAddClasses(*latest, {"zr-primary-text"});
  left->pack_start(*latest, Gtk::PACK_SHRINK);
  row->pack_start(*left, Gtk::PACK_SHRINK);
  auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  // Unset after a single attempt, which differs from a change of 0: that one gets its own text in
  // the muted style.
  if (p.change) {
    auto* change = zrLabel(changeLine(l, *p.change), {"zr-body-medium", "zr-semibold"});
    change->set_xalign(1);
    change->set_ellipsize(Pango::ELLIPSIZE_END);
    zrAddClasses(*change, {*p.change > 0 ? "zr-tertiary-text" : (*p.change < 0 ? "zr-error-text" : "zr-muted")});
    right->pack_start(*change, Gtk::PACK_SHRINK);
  }
  auto* best = zrLabel(l.format("practiceResultBest", {{"b", std::to_string(p.best)}}), {"zr-body-medium"});
  best->set_xalign(1);
  best->set_ellipsize(Pango::ELLIPSIZE_END);
  right->set_hexpand(true);
  right->pack_start(*best, Gtk::PACK_SHRINK);
  row->pack_start(*right, Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*row, Gtk::PACK_SHRINK);

  std::vector<int> scores;
  for (const auto& pt : p.chart) scores.push_back(pt.score);
  auto* chart = Gtk::make_managed<Sparkline>(
      scores, props_.passThreshold, [this] { return selectedIndex_; }, props_.chartName);
  chart_ = chart;
  auto pick = [this, chart](double x) {
    selectAt(x, chart->get_allocated_width());
    return false;
  };
  chart->signal_button_press_event().connect([pick](GdkEventButton* e) { return pick(e->x); });
  chart->signal_motion_notify_event().connect([pick](GdkEventMotion* e) { return pick(e->x); });
  card->pack_start(*chart, Gtk::PACK_SHRINK);

  const auto& sel = p.chart[selectedIndex_];
  auto* point = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  zrAddClasses(*point, {"zr-point-box"});
  pointValue_ =
      zrLabel(l.format("practiceResultPointValue", {{"s", std::to_string(sel.score)}}), {"zr-title-small", "zr-bold"});
  pointDate_ = zrLabel(ExerciseProgressStats::formatWhen(sel.date, sel.dateLabel, l.text("practiceResultDateFallback")),
                       {"zr-body-medium", "zr-muted"});
  pointDate_->set_ellipsize(Pango::ELLIPSIZE_END);
  pointDate_->set_xalign(0);
  point->pack_start(*pointValue_, Gtk::PACK_SHRINK);
  point->pack_start(*pointDate_, Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*point, Gtk::PACK_SHRINK);
  auto* hint = zrLabel(l.text("practiceResultHint"), {"zr-body-small", "zr-muted"});
  hint->set_xalign(0);
  card->pack_start(*hint, Gtk::PACK_SHRINK);
  auto* foot = zrLabel(l.text("practiceResultFootnote"), {"zr-body-small", "zr-muted"});
  foot->set_xalign(0);
  foot->set_line_wrap(true);
  card->pack_start(*foot, Gtk::PACK_SHRINK);
  return card;
}

}  // namespace sorvani::app
