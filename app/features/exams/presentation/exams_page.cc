/*
 * Shows the exam catalogue as a filterable list grouped by module and opens a part's configuration
 * route from its button. Catalogue changes enter through onCatalog, which chooses between list,
 * error and spinner; showCatalog then refreshes changed rows in place or has buildList start anew.
 * renderList applies the filter and hands the kept rows to ZrLazyRows, which gets each one from
 * showEntry. Filter changes go straight to renderList. items_ points at data held elsewhere, and
 * rows_, rowKeys_, builtFrom_ and entries_ use positions in it, so they must change together.
 */
#include "app/features/exams/presentation/exams_page.h"

#include <algorithm>
#include <ctime>

#include "app/ui/router/app_router.h"
#include "app/features/exams/domain/exams_service.h"
#include "app/ui/widgets/zr_module_thumbnail.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_icon.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_search_icon.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// kWideWidth is compared with the window's width, kToolbarRowWidth with the toolbar's own.
// kNarrowRows is how many rows a folded group shows in the narrow layout.
constexpr double kWideWidth = 1024;
constexpr int kToolbarRowWidth = 520;
constexpr int kNarrowRows = 2;

std::string T(const char* key) { return zrL10n().text(key); }

std::string upper(const std::string& s) { return Glib::ustring(s).uppercase(); }

// Runs its body once per process, however many pages are made. The priority above plain
// APPLICATION lets exams.css win over style providers installed at that level.
void ensureExamsStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("exams.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

Gtk::Widget* icon(const std::string& name, double size) {
  ZrIconProps p;
  p.icon = name;
  p.size = size;
  return Gtk::make_managed<ZrIcon>(p);
}

// extraClass may be null, which leaves the tag in its plain style.
Gtk::Widget* tag(const std::string& text, const char* extraClass, const std::string& name) {
  auto* box = Gtk::make_managed<Gtk::Box>();
  box->set_name(name);
  zrAddClasses(*box, {"exams-tag"});
  if (extraClass) zrAddClasses(*box, {extraClass});
  box->set_valign(Gtk::ALIGN_CENTER);
  box->pack_start(*zrLabel(text, {"zr-label-small", "zr-semibold"}), Gtk::PACK_SHRINK);
  return box;
}

// The label is the button's direct child; buildGroup relies on that when it fetches the label to
// change its text later.
Gtk::Button* textButton(const std::string& label, const std::string& name) {
  auto* b = Gtk::make_managed<Gtk::Button>();
  b->set_name(name);
  zrAddClasses(*b, {"exams-text-button"});
  b->add(*zrLabel(label));
  b->set_relief(Gtk::RELIEF_NONE);
  return b;
}

// Shown or hidden by the filter only: a show_all() of a parent leaves it as the filter set it.
void keepHidden(Gtk::Widget& w) {
  // The order matters: show_all makes the children visible first, since after set_no_show_all it
  // would do nothing on this widget. From then on the widget has to be shown with show() or
  // set_visible().
  w.show_all();
  w.set_no_show_all(true);
  w.hide();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Labels.

std::string ExamsUiLabels::moduleName(const std::string& moduleId) {
  if (moduleId == "horen") return T("examsModuleHoren");
  if (moduleId == "lesen") return T("examsModuleLesen");
  if (moduleId == "sprachbausteine") return T("examsModuleSprachbausteine");
  if (moduleId == "schreiben") return T("examsModuleSchreiben");
  if (moduleId == "sprechen_teile") return T("examsModuleSprechen");
  // An unknown id is shown as it is, so the heading is not left empty.
  return moduleId;
}

std::string ExamsUiLabels::moduleIcon(const std::string& moduleId) {
  if (moduleId == "horen") return "zr-headphones-symbolic";
  if (moduleId == "lesen") return "zr-book-open-symbolic";
  if (moduleId == "sprachbausteine") return "tools-check-spelling-symbolic";
  if (moduleId == "schreiben") return "zr-pen-symbolic";
  if (moduleId == "sprechen_teile") return "zr-mic-symbolic";
  return "zr-clipboard-symbolic";
}

std::string ExamsUiLabels::statusLabel(ExamItemStatus status) {
  switch (status) {
    case ExamItemStatus::neverOpened: return T("examsStatusNeverOpened");
    case ExamItemStatus::inProgress: return T("examsStatusInProgress");
    case ExamItemStatus::completed: return T("examsStatusCompleted");
  }
  // Reached only for a value that no case names. Leaving out a default lets a compiler warn when
  // an enumerator is added.
  return {};
}

std::string ExamsUiLabels::sourceLabel(ExamItemSource source) {
  return T(source == ExamItemSource::officialZarn ? "examsSourceOfficialZarn" : "examsSourceSorvani");
}

std::string ExamsUiLabels::sortLabel(ExamSort sort) {
  switch (sort) {
    case ExamSort::recent: return T("examsSortRecent");
    case ExamSort::name: return T("examsSortName");
    case ExamSort::score: return T("examsSortScore");
    case ExamSort::todo: return T("examsSortTodo");
  }
  return {};
}

std::string ExamsUiLabels::ctaLabel(const ExamCatalogItem& item) {
  // Tested before the status, so a completed item of a view-only module still offers to view it
  // and not to retry.
  if (ExamsComposeRules::isViewOnly(item.moduleId)) return T("examsCtaView");
  switch (item.status) {
    case ExamItemStatus::completed: return T("examsCtaRetry");
    case ExamItemStatus::inProgress: return T("examsCtaResume");
    case ExamItemStatus::neverOpened: return T("examsCtaStart");
  }
  return {};
}

std::string examsLastAttemptLabel(const std::optional<std::int64_t>& epochMicros, const std::string& todoWord) {
  if (!epochMicros) return todoWord;
  // Integer division cuts towards zero, so times before 1970 are corrected to round down: -1
  // microsecond gives 0 and then -1 second, while exactly -1000000 stays at -1.
  std::int64_t secs = *epochMicros / 1000000;
  if (*epochMicros < 0 && *epochMicros % 1000000 != 0) --secs;
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm local{};
  if (!localtime_r(&t, &local)) return todoWord;
  char buf[32];
  // tm_mon counts from 0, so 7 March has tm_mon 2 and gives "07.03".
  std::snprintf(buf, sizeof buf, "%02d.%02d", local.tm_mday, local.tm_mon + 1);
  return buf;
}

// ---------------------------------------------------------------------------------------
// Filter state.

bool ExamsFilterState::active() const {
  const std::string q = Glib::ustring(query).raw();
  bool blank = q.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
  // A query of blanks does not count, but a sort other than recent does, although it hides
  // nothing. The reset button therefore also shows after a mere change of order.
  return !blank || module || status || source || sort != ExamSort::recent;
}

void ExamsFilterState::reset() { *this = ExamsFilterState{}; }

std::string ExamsFilterState::summary() const {
  std::vector<std::string> set;
  if (module) set.push_back(ExamsUiLabels::moduleName(*module));
  if (status) set.push_back(ExamsUiLabels::statusLabel(*status));
  if (source) set.push_back(ExamsUiLabels::sourceLabel(*source));
  // Names the chosen module, status and source, in that order; the search text and the sort are
  // left out. With two of them set the result is the filter word, a middle dot, and the two labels
  // separated by a comma.
  std::string s = T("examsFilterWord");
  if (set.empty()) return s;
  s += " \u00b7 ";
  for (std::size_t i = 0; i < set.size(); ++i) s += (i ? ", " : "") + set[i];
  return s;
}

std::vector<std::size_t> ExamsFilterState::select(const std::vector<ExamCatalogItem>& items) const {
  return selectExamItems(items, module, query, sort, source, status);
}

// ---------------------------------------------------------------------------------------
// Page.

ExamsPage::ExamsPage(container::Container& container) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), c_(container) {
  set_name("exams-page");
  ensureExamsStyles();
  zrAddClasses(*this, {"zr-page"});
  set_hexpand(true);
  set_vexpand(true);
  get_accessible()->set_name(T("examsTitle"));
  // watch_ has to be set before the first onCatalog call, because that call reads the catalogue
  // through it.
  watch_ = std::make_unique<container::Watcher>(c_, [this] { onCatalog(); });
  onCatalog();
  zrOnWindowWidthChanged(*this, [this](double w) { applyWidth(w); });
}

ExamsPage::~ExamsPage() {
  // The row callback uses this page, so it goes first. Dropping the pending text makes flushCount
  // merely detach from the frame clock without touching the label. Killing alive_ turns off an
  // idle toolbar switch that is still queued.
  lazy_.reset();
  pendingCount_.reset();
  flushCount();
  alive_.kill();
  watch_.reset();
}

// Makes body the page's one child. A replaced spinner or error box is deleted here; content_ is
// spared because dropContent deletes it and also clears the pointers into it.
void ExamsPage::setBody(Gtk::Widget* body) {
  for (auto* child : get_children()) {
    remove(*child);
    if (child != content_) delete child;
  }
  pack_start(*body, true, true);
  body->show_all();
}

// Tries the cases in a fixed order: partial catalogue, old list kept during a reload, complete
// list, error. Each of them returns, so the spinner at the end stands for having neither data nor
// an error.
void ExamsPage::onCatalog() {
  const auto& v = watch_->watch(examsCatalogProvider);
  // Until the first complete catalogue is in, its parts show with the histories loaded so far
  // (a stream still loading belongs to a service of an earlier session).
  if (v.isLoading() && !v.hasError() && !v.valueOrNull()) {
    const auto& soFar = watch_->watch(examsCatalogSoFarProvider);
    if (const auto* items = soFar.valueOrNull(); items && !soFar.isLoading() && !soFar.hasError()) {
      showCatalog(*items, false);
      return;
    }
  }
  // A reload keeps the list on screen; the new list replaces it when it arrives.
  if (v.isLoading() && items_ && !v.hasError()) {
    // The container keeps the data while it reloads; without it no more rows can be built.
    items_ = v.valueOrNull();
    // showEntry reads through items_, so no further row may be asked for once it is null.
    if (!items_) lazy_.reset();
    return;
  }
  if (const auto* items = v.valueOrNull(); items && !v.hasError()) {
    showCatalog(*items, true);
    return;
  }
  if (v.hasError()) {
    // An error replaces the list even when older data exists. items_ is cleared as well, so that
    // the reload after a retry does not take the branch that keeps a list on screen.
    items_ = nullptr;
    dropContent();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    box->set_name("exams-error");
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    box->pack_start(*zrLabel(T("examsErrorText"), {"zr-title-medium"}), Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<Gtk::Button>();
    retry->set_name("exams-retry");
    zrAddClasses(*retry, {"exams-cta"});
    retry->add(*zrLabel(T("examsErrorRetry")));
    retry->set_halign(Gtk::ALIGN_CENTER);
    // Only starts the load again; the page itself changes through onCatalog, as for any other
    // load.
    retry->signal_clicked().connect([this] { c_.invalidate(examsCatalogProvider); });
    box->pack_start(*retry, Gtk::PACK_SHRINK);
    setBody(box);
    return;
  }
  auto* spinner = Gtk::make_managed<Gtk::Spinner>();
  spinner->set_name("exams-loading");
  spinner->set_size_request(32, 32);
  spinner->set_halign(Gtk::ALIGN_CENTER);
  spinner->set_valign(Gtk::ALIGN_CENTER);
  spinner->set_vexpand(true);
  spinner->start();
  dropContent();
  setBody(spinner);
}

// Parts are compared by position, id and module, so a new score or status still counts as the same
// parts, while another order does not. The sizes are compared first because std::equal gets no end
// for the second range. Rows are built from items long after this call, so the vector must stay
// alive while items_ points to it.
void ExamsPage::showCatalog(const std::vector<ExamCatalogItem>& items, bool complete) {
  // A catalogue with the same parts (still filling in, or reloaded on coming back to this page)
  // updates the rows in place; other parts are built again.
  const bool sameParts =
      list_ && rowKeys_.size() == items.size() &&
      std::equal(items.begin(), items.end(), rowKeys_.begin(),
                 [](const ExamCatalogItem& i, const RowKey& k) { return i.id == k.id && i.moduleId == k.moduleId; });
  // Set before any row work, since refreshRow, buildList and renderList all read through it and
  // the former vector may be gone.
  items_ = &items;
  if (!sameParts) {
    // buildList returns at once without list_, so the frame around the list has to exist first.
    if (!content_) buildContent();
    buildList();
    return;
  }
  // The rows stay where they stand while histories arrive; the complete catalogue sorts and
  // counts them again.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // A null slot is a row that has not been built yet; showEntry will build it from the current
    // data. showEntry fills rows_ and builtFrom_ together, which is why at() finds an entry for
    // each row that exists.
    if (rows_[i] && builtFrom_.at(i) != items[i]) refreshRow(i);
  }
  if (complete) renderList();
}

// Replaces the row inside its wrapper, which holds the row and a separator. The wrapper keeps its
// place in the group and stays shown or hidden as it was. The cast holds because rows_ stores
// nothing but the wrappers made in showEntry.
void ExamsPage::refreshRow(std::size_t item) {
  auto* wrap = static_cast<Gtk::Box*>(rows_[item]);
  auto* old = wrap->get_children().front();
  wrap->remove(*old);
  delete old;
  auto* row = buildRow((*items_)[item]);
  // Packing puts the new row behind the separator, so it is moved back to the front. It is shown
  // by itself because show_all on the wrapper does nothing after keepHidden.
  wrap->pack_start(*row, Gtk::PACK_SHRINK);
  wrap->reorder_child(*row, 0);
  row->show_all();
  // Remembers what the row now shows, so the next catalogue leaves it alone unless the item
  // differs again.
  builtFrom_.insert_or_assign(item, (*items_)[item]);
}

void ExamsPage::dropContent() {
  if (!content_) return;
  // lazy_ works on scroll_ and on the rows, so it must end before they are deleted.
  lazy_.reset();
  remove(*content_);
  delete content_;
  // Null in these pointers is how other methods tell that no list is built. A count still waiting
  // for its frame, for example, finds countLabel_ null and is dropped.
  content_ = nullptr;
  // Everything below went with it.
  scroll_ = nullptr;
  toolbar_ = nullptr;
  search_ = nullptr;
  clear_ = nullptr;
  sortBox_ = nullptr;
  filterButton_ = nullptr;
  filterButtonLabel_ = nullptr;
  filterArrow_ = nullptr;
  panel_ = nullptr;
  list_ = nullptr;
  countLabel_ = nullptr;
  reset_ = nullptr;
  empty_ = nullptr;
  groups_.clear();
  rows_.clear();
  rowKeys_.clear();
  builtFrom_.clear();
  entries_.clear();
  chips_.clear();
}

void ExamsPage::buildContent() {
  // Measured first, because the filter panel and the rows take their layout from wide_.
  wide_ = zrWindowWidth(*this) >= kWideWidth;
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_name("exams-scroll");
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* box = Gtk::make_managed<ZrConstrainedBox>(1000, Gtk::ALIGN_CENTER);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  col->set_name("exams-column");
  col->set_margin_start(16);
  col->set_margin_end(16);
  col->set_margin_top(20);
  col->set_margin_bottom(32);
  col->pack_start(*buildHeading(), Gtk::PACK_SHRINK);
  col->pack_start(*buildToolbar(), Gtk::PACK_SHRINK);

  filterButton_ = Gtk::make_managed<Gtk::Button>();
  filterButton_->set_name("exams-filter-toggle");
  zrAddClasses(*filterButton_, {"exams-filter-button"});
  auto* fb = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  fb->pack_start(*icon("view-list-symbolic", 18), Gtk::PACK_SHRINK);
  filterButtonLabel_ = zrLabel("", {"zr-semibold"});
  filterButtonLabel_->set_xalign(0);
  filterButtonLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
  fb->pack_start(*filterButtonLabel_, Gtk::PACK_EXPAND_WIDGET);
  filterArrow_ = Gtk::make_managed<Gtk::Image>();
  fb->pack_end(*filterArrow_, Gtk::PACK_SHRINK);
  filterButton_->add(*fb);
  filterButton_->signal_clicked().connect([this] {
    panelOpen_ = !panelOpen_;
    refreshFilterButton();
  });
  col->pack_start(*filterButton_, Gtk::PACK_SHRINK);

  panel_ = buildFilterPanel();
  col->pack_start(*panel_, Gtk::PACK_SHRINK);

  list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  list_->set_name("exams-list");
  col->pack_start(*list_, Gtk::PACK_SHRINK);

  box->add(*col);
  scroll->add(*box);
  content_ = scroll;
  scroll_ = scroll;
  // setBody calls show_all on the whole tree. The refresh calls must follow it, or the clear
  // button, the filter button and a closed panel would become visible again.
  setBody(scroll);
  refreshChips();
  refreshFilterButton();
  refreshClear();
}

Gtk::Widget* ExamsPage::buildHeading() {
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  head->set_name("exams-heading");
  auto* over = zrLabel(upper(T("examsOverline")), {"zr-label-medium", "zr-bold", "exams-overline"});
  over->set_xalign(0);
  auto* title = zrLabel(T("examsTitle"), {"zr-headline-medium", "zr-bold"});
  title->set_name("exams-title");
  title->set_xalign(0);
  auto* desc = zrLabel(T("examsDescription"), {"zr-body-medium", "zr-muted"});
  desc->set_xalign(0);
  desc->set_line_wrap(true);
  head->pack_start(*over, Gtk::PACK_SHRINK);
  head->pack_start(*title, Gtk::PACK_SHRINK);
  head->pack_start(*desc, Gtk::PACK_SHRINK);
  return head;
}

Gtk::Widget* ExamsPage::buildToolbar() {
  toolbar_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  toolbar_->set_name("exams-toolbar");

  auto* field = Gtk::make_managed<Gtk::Overlay>();
  field->set_name("exams-search-field");
  search_ = Gtk::make_managed<Gtk::Entry>();
  search_->set_name("exams-search");
  search_->set_placeholder_text(T("examsSearchHint"));
  search_->get_accessible()->set_name(T("examsSearchHint"));
  zrSetSearchIcon(*search_);

  search_->signal_changed().connect([this] {
    // Set while code changes the field or the drop-down, so that only the user's own changes are
    // handled here.
    if (settingText_) return;
    filter_.query = search_->get_text();
    refreshClear();
    renderList();
  });
  field->add(*search_);
  clear_ = Gtk::make_managed<Gtk::Button>();
  clear_->set_name("exams-search-clear");
  zrAddClasses(*clear_, {"exams-search-clear"});
  clear_->add(*icon("zr-close-symbolic", 16));
  clear_->get_accessible()->set_name(T("examsSearchClear"));
  clear_->set_halign(Gtk::ALIGN_END);
  clear_->set_valign(Gtk::ALIGN_CENTER);
  clear_->signal_clicked().connect([this] {
    // With the change handler muted the query has to be cleared by hand, and the list is rendered
    // once, at the end.
    settingText_ = true;
    search_->set_text("");
    settingText_ = false;
    filter_.query.clear();
    refreshClear();
    renderList();
  });
  field->add_overlay(*clear_);

  sortBox_ = Gtk::make_managed<Gtk::ComboBoxText>();
  sortBox_->set_name("exams-sort");
  for (ExamSort s : {ExamSort::recent, ExamSort::name, ExamSort::score, ExamSort::todo}) {
    sortBox_->append(examSortName(s), ExamsUiLabels::sortLabel(s));
  }
  sortBox_->set_active_id(examSortName(filter_.sort));
  sortBox_->get_accessible()->set_name(ExamsUiLabels::sortLabel(filter_.sort));
  // Its own button (an internal child) gets a name, so that tests and tools can tell it.
  gtk_container_forall(
      GTK_CONTAINER(sortBox_->gobj()),
      [](GtkWidget* w, gpointer) {
        if (GTK_IS_TOGGLE_BUTTON(w)) gtk_widget_set_name(w, "exams-sort-button");
      },
      nullptr);
  sortBox_->signal_changed().connect([this] {
    if (settingText_) return;
    // The ids are the examSortName texts given to append above, so the same function maps them
    // back. An id that matches none leaves the sort as it was.
    const std::string id = sortBox_->get_active_id();
    for (ExamSort s : {ExamSort::recent, ExamSort::name, ExamSort::score, ExamSort::todo}) {
      if (id == examSortName(s)) filter_.sort = s;
    }
    sortBox_->get_accessible()->set_name(ExamsUiLabels::sortLabel(filter_.sort));
    renderList();
  });

  toolbar_->pack_start(*field, Gtk::PACK_EXPAND_WIDGET);
  toolbar_->pack_start(*sortBox_, Gtk::PACK_SHRINK);
  // The toolbar stands in one row from 520 wide (its own width, not the window's class); the
  // switch waits for an idle turn so that it never changes the layout inside an allocation.
  toolbar_->signal_size_allocate().connect([this](Gtk::Allocation& a) {
    int width = a.get_width();
    bool row = width >= kToolbarRowWidth;
    if (row == toolbarRow_) return;
    // The token turns false once the destructor kills alive_, so a late idle turn does not touch a
    // destroyed page. A toolbar that was dropped meanwhile is caught in layoutToolbar.
    Glib::signal_idle().connect_once([this, width, t = alive_.token()] {
      if (t) layoutToolbar(width);
    });
  });
  // A first guess before any allocation: the window's width, at most the column's 1000, less its
  // two margins of 16. A window of 600 gives 568 and one row; 540 gives 508 and a stacked toolbar.
  // The lower bound keeps an unknown width of 0 from turning negative.
  layoutToolbar(static_cast<int>(std::max(0.0, std::min(1000.0, zrWindowWidth(*this)) - 32)));
  return toolbar_;
}

void ExamsPage::layoutToolbar(int width) {
  if (!toolbar_) return;
  // Recorded on each layout, so the allocation handler asks for a switch only when the width has
  // crossed the limit.
  toolbarRow_ = width >= kToolbarRowWidth;
  auto* field = search_->get_parent();
  // Only natural widths here: a minimum taken from a wide window would hold the window at that
  // width when the learner narrows it, and the toolbar would never see the width to stack at.
  if (toolbarRow_) {
    toolbar_->set_orientation(Gtk::ORIENTATION_HORIZONTAL);
    // The field and the drop-down share the row and give way together below it.
    gtk_box_set_child_packing(toolbar_->gobj(), GTK_WIDGET(field->gobj()), FALSE, TRUE, 0, GTK_PACK_START);
    sortBox_->set_halign(Gtk::ALIGN_START);
  } else {
    toolbar_->set_orientation(Gtk::ORIENTATION_VERTICAL);
    gtk_box_set_child_packing(toolbar_->gobj(), GTK_WIDGET(field->gobj()), FALSE, TRUE, 0, GTK_PACK_START);
    sortBox_->set_halign(Gtk::ALIGN_FILL);
  }
}

// Builds three chip groups through two local helpers: group makes a titled flow box, and chip puts
// a button into it. Each group starts with a chip that removes its condition.
Gtk::Widget* ExamsPage::buildFilterPanel() {
  auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  panel->set_name("exams-filter-panel");
  chips_.clear();
  auto group = [&](const std::string& title, const std::string& key) {
    auto* g = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    g->set_name("exams-chips-" + key);
    auto* t = zrLabel(upper(title), {"zr-label-small", "zr-bold", "exams-chip-title"});
    t->set_xalign(0);
    g->pack_start(*t, Gtk::PACK_SHRINK);
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_homogeneous(false);
    flow->set_column_spacing(8);
    flow->set_row_spacing(8);
    flow->set_max_children_per_line(12);
    flow->set_can_focus(false);
    g->pack_start(*flow, Gtk::PACK_SHRINK);
    panel->pack_start(*g, Gtk::PACK_SHRINK);
    return flow;
  };
  // A chip keeps no state: set changes filter_, and selected asks filter_ whether the chip
  // applies. After a click on the "lesen" chip, filter_.module holds "lesen", so refreshChips
  // marks that chip and unmarks the one for all modules. The same call brings the chips in line
  // when applyFilter changes the filter. Clicking a selected chip again does not clear it; the
  // group's first chip does.
  auto chip = [&](Gtk::FlowBox* flow, const std::string& name, const std::string& label, std::function<void()> set,
                  std::function<bool()> selected) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(name);
    zrAddClasses(*b, {"exams-chip"});
    b->add(*zrLabel(label));
    b->signal_clicked().connect([this, set] {
      set();
      refreshChips();
      refreshFilterButton();
      renderList();
    });
    flow->add(*b);
    // The flow box's own child must not take the focus: the chip button does.
    if (auto* child = b->get_parent()) child->set_can_focus(false);
    chips_.emplace_back(b, std::move(selected));
  };

  auto* modules = group(T("examsGroupModule"), "module");
  chip(
      modules, "exams-chip-module-all", T("examsChipAll"), [this] { filter_.module.reset(); },
      [this] { return !filter_.module; });
  for (const auto& id : examCatalogModuleIds()) {
    // The id is captured by value because the callbacks live on after this loop.
    chip(
        modules, "exams-chip-module-" + id, ExamsUiLabels::moduleName(id), [this, id] { filter_.module = id; },
        [this, id] { return filter_.module == id; });
  }
  auto* statuses = group(T("examsGroupStatus"), "status");
  chip(
      statuses, "exams-chip-status-all", T("examsChipAll"), [this] { filter_.status.reset(); },
      [this] { return !filter_.status; });
  for (ExamItemStatus s : {ExamItemStatus::neverOpened, ExamItemStatus::inProgress, ExamItemStatus::completed}) {
    chip(
        statuses, std::string("exams-chip-status-") + examItemStatusName(s), ExamsUiLabels::statusLabel(s),
        [this, s] { filter_.status = s; }, [this, s] { return filter_.status == s; });
  }
  auto* sources = group(T("examsGroupSource"), "source");
  chip(
      sources, "exams-chip-source-all", T("examsChipAll"), [this] { filter_.source.reset(); },
      [this] { return !filter_.source; });
  for (ExamItemSource s : {ExamItemSource::officialZarn, ExamItemSource::sorvani}) {
    chip(
        sources, std::string("exams-chip-source-") + examItemSourceName(s), ExamsUiLabels::sourceLabel(s),
        [this, s] { filter_.source = s; }, [this, s] { return filter_.source == s; });
  }
  return panel;
}

void ExamsPage::refreshChips() {
  for (auto& [button, selected] : chips_) {
    // The mark is a style class, so the look of a selected chip is left to the style sheet.
    auto ctx = button->get_style_context();
    if (selected()) ctx->add_class("exams-chip-selected");
    else ctx->remove_class("exams-chip-selected");
  }
}

void ExamsPage::refreshFilterButton() {
  if (!filterButton_ || !panel_) return;
  filterButtonLabel_->set_text(filter_.summary());
  filterButton_->get_accessible()->set_name(filter_.summary());
  filterArrow_->set_from_icon_name(panelOpen_ ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_BUTTON);
  filterButton_->set_visible(!wide_);
  // The wide layout shows the panel whatever panelOpen_ says. The flag is left unchanged, so going
  // back to a narrow window restores the learner's last choice.
  bool showPanel = wide_ || panelOpen_;
  if (showPanel) panel_->show_all();
  else panel_->hide();
}

void ExamsPage::refreshClear() {
  if (!clear_) return;
  // A query of blanks counts here, unlike in active(), because there is text in the field to
  // remove.
  bool show = !filter_.query.empty();
  if (show) clear_->show_all();
  else clear_->hide();
}

// Acts only when the width crosses kWideWidth: from 1000 to 1023 nothing is rebuilt, from 1023 to
// 1024 the list is. Without content there is nothing to lay out, so just the flag is kept for
// later.
void ExamsPage::applyWidth(double width) {
  bool wide = width >= kWideWidth;
  if (wide == wide_ || !content_) {
    wide_ = wide;
    return;
  }
  wide_ = wide;
  refreshFilterButton();
  // The rows are laid out for the width: built again for the other one.
  buildList();
}

void ExamsPage::resetFilters() { applyFilter({}); }

void ExamsPage::applyFilter(ExamsFilterState filter) {
  filter_ = std::move(filter);
  if (!search_) return;
  // Setting the text and the sort would each run a change handler and render the list with the
  // controls half updated. Muted, they lead to the single renderList call at the end.
  settingText_ = true;
  search_->set_text(filter_.query);
  sortBox_->set_active_id(examSortName(filter_.sort));
  sortBox_->get_accessible()->set_name(ExamsUiLabels::sortLabel(filter_.sort));
  settingText_ = false;
  refreshClear();
  refreshChips();
  refreshFilterButton();
  renderList();
}

void ExamsPage::buildList() {
  if (!list_ || !items_) return;
  // The lazy rows must let go before clearBox removes their widgets. groups_, rows_ and entries_
  // refer to those widgets or to positions in the old list, so they are emptied along with them.
  lazy_.reset();
  clearBox(*list_);
  groups_.clear();
  rows_.clear();
  entries_.clear();

  auto* countRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  countRow->set_name("exams-count-row");
  countLabel_ = zrLabel("", {"zr-body-medium", "zr-muted"});
  countLabel_->set_name("exams-count");
  countLabel_->set_xalign(0);
  countRow->pack_start(*countLabel_, Gtk::PACK_EXPAND_WIDGET);
  reset_ = textButton(T("examsReset"), "exams-reset");
  reset_->signal_clicked().connect([this] { resetFilters(); });
  countRow->pack_end(*reset_, Gtk::PACK_SHRINK);
  keepHidden(*reset_);
  list_->pack_start(*countRow, Gtk::PACK_SHRINK);

  empty_ = buildEmptyView();
  list_->pack_start(*empty_, Gtk::PACK_SHRINK);
  keepHidden(*empty_);

  const auto& all = *items_;
  // One slot per catalogue item, at the item's position in items_. All start as null and are
  // filled by showEntry, which keeps a long catalogue from building all its rows at once.
  rows_.assign(all.size(), nullptr);
  builtFrom_.clear();
  rowKeys_.clear();
  rowKeys_.reserve(all.size());
  // The ids are copied, because showCatalog compares them with a later catalogue when the vector
  // behind items_ may already be gone.
  for (const auto& item : all) rowKeys_.push_back({item.id, item.moduleId});
  for (const auto& id : examCatalogModuleIds()) {
    // Groups come from the whole catalogue, not from the filter, so a filter change can reuse
    // them. A module without items gets none, so a position in groups_ is not a position in the
    // module list.
    if (std::none_of(all.begin(), all.end(), [&](const ExamCatalogItem& i) { return i.moduleId == id; })) continue;
    groups_.push_back(buildGroup(id));
    list_->pack_start(*groups_.back().section, Gtk::PACK_SHRINK);
  }
  // The reset button, the empty view and the group sections went through keepHidden, so this call
  // leaves them hidden until renderList or showEntry shows them.
  list_->show_all();
  renderList();
}

void ExamsPage::renderList() {
  if (!list_ || !items_ || !countLabel_ || !scroll_) return;
  // Rows shown before are hidden, and those the filter keeps shown again in its order as they
  // come near the screen; a row is built the first time it does.
  const auto& all = *items_;
  // Holds positions in the catalogue, in the order the filter's sort gives, not copies of items.
  const auto kept = filter_.select(all);

  // The sizes decide the wording, not the filter: a filter that happens to keep every item gives
  // the plain count.
  std::string count = kept.size() == all.size()
                          ? zrL10n().format("examsCountAll", {{"count", std::to_string(all.size())}})
                          : zrL10n().format("examsCountFiltered", {{"count", std::to_string(kept.size())},
                                                                   {"total", std::to_string(all.size())}});
  setCount(count);
  reset_->set_visible(filter_.active());

  // Splits the kept positions by group without changing their order. If 5, 0 and 3 are kept, with
  // 0 and 3 in the first group and 5 in the second, the result is {0, 3} and {5}.
  std::vector<std::vector<std::size_t>> byGroup(groups_.size());
  for (std::size_t i : kept) {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (groups_[g].moduleId != all[i].moduleId) continue;
      byGroup[g].push_back(i);
      break;
    }
  }
  std::vector<Entry> entries;
  for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
    auto& g = groups_[gi];
    const auto& items = byGroup[gi];
    if (items.empty()) continue;
    // Counted over all kept items of the group, including those folded away, so the progress stays
    // the same when the group is opened or closed.
    int done = static_cast<int>(std::count_if(
        items.begin(), items.end(), [&](std::size_t i) { return all[i].status == ExamItemStatus::completed; }));
    g.progress->set_text(zrL10n().format("examsGroupProgress",
                                         {{"done", std::to_string(done)}, {"total", std::to_string(items.size())}}));
    const bool expanded = expanded_.count(g.moduleId) > 0;
    // In the narrow layout a closed group of 7 gives two entries, at positions 0 and 1, and its
    // button offers to show all 7. A group of 2 is shown whole and gets no button.
    std::size_t limit = items.size();
    if (!wide_ && !expanded) limit = std::min<std::size_t>(limit, kNarrowRows);
    for (std::size_t j = 0; j < limit; ++j) entries.push_back({items[j], gi, static_cast<int>(j)});
    const bool foldable = !wide_ && items.size() > static_cast<std::size_t>(kNarrowRows);
    if (foldable) {
      g.toggleLabel->set_text(expanded ? T("examsCollapse")
                                       : zrL10n().format("examsShowAll", {{"count", std::to_string(items.size())}}));
    }
    g.toggle->set_visible(foldable);
  }
  // The same rows in the same order (a reload that changed nothing on screen) stay as they are.
  if (lazy_ && entries == entries_) return;

  // Read before lazy_ is gone, and used with the old entries_, which say which rows are on screen.
  // That is why entries_ is replaced only after those rows are hidden. The first shown() entries
  // have been through showEntry, so their slots are not null.
  const std::size_t wasShown = lazy_ ? lazy_->shown() : 0;
  lazy_.reset();
  for (std::size_t k = 0; k < wasShown; ++k) rows_[entries_[k].item]->hide();
  // Each group shows with its first row.
  for (auto& g : groups_) g.section->hide();
  entries_ = std::move(entries);
  empty_->set_visible(entries_.empty());
  // The callback finds its row by position in entries_, so entries_ has to be final by now and
  // must not change while lazy_ lives.
  lazy_ = std::make_unique<ZrLazyRows>(*scroll_, entries_.size(),
                                       [this](std::size_t k) -> Gtk::Widget& { return showEntry(k); });
}

// Gives the widget for the k-th entry, building it on first use and otherwise reusing it. Moving
// it to its position relies on entries coming in ascending order: if rows A and B are to become B
// and A, entry 0 moves B to the front and entry 1 puts A behind it. Rows the filter hides stay in
// the box behind the placed ones.
Gtk::Widget& ExamsPage::showEntry(std::size_t k) {
  const Entry& e = entries_[k];
  Group& g = groups_[e.group];
  // A reference to the slot, so assigning row below also stores the new wrapper in rows_.
  Gtk::Widget*& row = rows_[e.item];
  if (!row) {
    auto* wrap = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    wrap->pack_start(*buildRow((*items_)[e.item]), Gtk::PACK_SHRINK);
    wrap->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    g.rows->pack_start(*wrap, Gtk::PACK_SHRINK);
    // Hidden until it has its position, and protected from a show_all of a parent such as the one
    // in buildList.
    keepHidden(*wrap);
    row = wrap;
    builtFrom_.insert_or_assign(e.item, (*items_)[e.item]);
  }
  // The rows before it in its group are in place already.
  g.rows->reorder_child(*row, e.position);
  row->show();
  if (e.position == 0) g.section->show();
  return *row;
}

// The count changes after the frame that lays out what it counts: read before that frame (by a
// screen reader, say) it would name rows not yet on screen.
void ExamsPage::setCount(const std::string& text) {
  // An equal text may be skipped only while nothing is pending; otherwise an older pending text
  // would still overwrite the label at the next frame.
  if (!pendingCount_ && countLabel_ && countLabel_->get_text() == text) return;
  pendingCount_ = text;
  // A page that is not realized has no frame to wait for, so the text is set at once.
  GdkFrameClock* clock = get_realized() ? gtk_widget_get_frame_clock(GTK_WIDGET(gobj())) : nullptr;
  if (!clock) {
    flushCount();
    return;
  }
  // Connected once per wait: further calls before the frame merely replace pendingCount_, and the
  // last text wins. The added reference keeps the clock alive until flushCount releases it.
  if (!countClock_) {
    countClock_ = GDK_FRAME_CLOCK(g_object_ref(clock));
    countHandler_ =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](ExamsPage* self) { self->flushCount(); }), this);
  }
  // Asks for the phase explicitly, because a changed count alone may cause no new frame.
  gdk_frame_clock_request_phase(countClock_, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

// Writes the pending count and ends the wait. It is called by the clock after painting, by
// setCount when there is no clock, and by the destructor. The handler is removed each time, so it
// does not run on later frames.
void ExamsPage::flushCount() {
  if (countClock_) {
    // A window destroyed before this page disposes its clock, and the handler with it.
    if (g_signal_handler_is_connected(countClock_, countHandler_))
      g_signal_handler_disconnect(countClock_, countHandler_);
    g_object_unref(countClock_);
    countClock_ = nullptr;
  }
  // The text goes to the label that exists now, which may be a newer one than when the count was
  // set.
  if (pendingCount_ && countLabel_) countLabel_->set_text(*pendingCount_);
  pendingCount_.reset();
}

// Made anew with each list and kept hidden; renderList shows it when no entry is left, be it
// through the filter or an empty catalogue.
Gtk::Widget* ExamsPage::buildEmptyView() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  box->set_name("exams-empty");
  box->set_margin_top(32);
  box->set_halign(Gtk::ALIGN_CENTER);
  box->pack_start(*icon("zr-inbox-symbolic", 40), Gtk::PACK_SHRINK);
  auto* title = zrLabel(T("examsEmptyTitle"), {"zr-title-medium", "zr-bold"});
  box->pack_start(*title, Gtk::PACK_SHRINK);
  auto* text = zrLabel(T("examsEmptyText"), {"zr-body-medium", "zr-muted"});
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*text, Gtk::PACK_SHRINK);
  auto* reset = textButton(T("examsReset"), "exams-empty-reset");
  reset->set_halign(Gtk::ALIGN_CENTER);
  reset->signal_clicked().connect([this] { resetFilters(); });
  box->pack_start(*reset, Gtk::PACK_SHRINK);
  return box;
}

// Builds an empty section: renderList sets the progress and toggle texts, and showEntry adds the
// rows. The caller must pack the section; the other pointers in Group are widgets inside it and
// are valid only as long as it is.
ExamsPage::Group ExamsPage::buildGroup(const std::string& moduleId) {
  Group g;
  g.moduleId = moduleId;
  g.section = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  g.section->set_name("exams-group-" + moduleId);
  zrAddClasses(*g.section, {"exams-group"});

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  zrAddClasses(*header, {"exams-group-header"});
  header->pack_start(*icon(ExamsUiLabels::moduleIcon(moduleId), 22), Gtk::PACK_SHRINK);
  auto* name = zrLabel(ExamsUiLabels::moduleName(moduleId), {"zr-title-medium", "zr-bold"});
  name->set_xalign(0);
  // At the narrowest width a long module name gives way to the progress, not the window.
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  header->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
  g.progress = zrLabel("", {"zr-label-medium", "zr-muted"});
  g.progress->set_name("exams-group-progress-" + moduleId);
  header->pack_end(*g.progress, Gtk::PACK_SHRINK);
  g.section->pack_start(*header, Gtk::PACK_SHRINK);
  g.section->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

  g.rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  g.section->pack_start(*g.rows, Gtk::PACK_SHRINK);

  g.toggle = textButton("", "exams-group-toggle-" + moduleId);
  g.toggleLabel = dynamic_cast<Gtk::Label*>(g.toggle->get_child());
  g.toggle->set_halign(Gtk::ALIGN_CENTER);
  g.toggle->set_margin_top(4);
  g.toggle->set_margin_bottom(4);
  g.toggle->signal_clicked().connect([this, moduleId] {
    // Open groups are remembered by module id in the page and not in Group, so they stay open when
    // buildList makes new groups.
    if (expanded_.count(moduleId)) expanded_.erase(moduleId);
    else expanded_.insert(moduleId);
    renderList();
  });
  g.section->pack_start(*g.toggle, Gtk::PACK_SHRINK);
  keepHidden(*g.toggle);
  keepHidden(*g.section);
  return g;
}

// The layout is fixed by wide_ at this moment, which is why applyWidth has the rows built again.
// The widget names carry the item's id, so the parts of one row can be told from those of another.
Gtk::Widget* ExamsPage::buildRow(const ExamCatalogItem& item) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_name("exams-row-" + item.id);
  zrAddClasses(*row, {"exams-row"});

  // Picture: the part's image, or a tile in the accent colour with the module icon; smaller
  // on narrow rows, so that title, tags and button fit the narrowest window.
  const int side = wide_ ? 64 : 48;
  // A path of nothing but blanks counts as no image and gets the icon tile.
  const bool blank = item.imagePath.find_first_not_of(" \t\n\r") == std::string::npos;
  if (!blank) {
    ZrModuleThumbnailProps p;
    p.imagePath = item.imagePath;
    p.moduleKey = item.moduleId;
    p.width = side;
    p.height = side;
    p.radius = 12;
    auto* thumb = Gtk::make_managed<ZrModuleThumbnail>(p);
    thumb->set_valign(Gtk::ALIGN_CENTER);
    row->pack_start(*thumb, Gtk::PACK_SHRINK);
  } else {
    auto* tile = Gtk::make_managed<Gtk::Box>();
    zrAddClasses(*tile, {"exams-tile"});
    tile->set_size_request(side, side);
    tile->set_valign(Gtk::ALIGN_CENTER);
    auto* glyph = Gtk::make_managed<Gtk::Image>();
    glyph->set_from_icon_name(ExamsUiLabels::moduleIcon(item.moduleId), Gtk::ICON_SIZE_DND);
    tile->pack_start(*glyph, true, true);
    row->pack_start(*tile, Gtk::PACK_SHRINK);
  }

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* title = shownLabel(item.title, {"zr-title-small", "zr-semibold"});
  title->set_xalign(0);
  title->set_line_wrap(true);
  title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  title->set_name("exams-title-" + item.id);
  line->pack_start(*title, Gtk::PACK_SHRINK);
  auto* tags = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  tags->pack_start(
      *tag(ExamsUiLabels::statusLabel(item.status),
           item.status == ExamItemStatus::inProgress ? "exams-tag-active" : nullptr, "exams-status-" + item.id),
      Gtk::PACK_SHRINK);
  // An item without a score gets no tag, which differs from a score of 0. Below 60 the tag is
  // marked as low: 59 is, 60 is not.
  if (item.scorePercent) {
    tags->pack_start(*tag(std::to_string(*item.scorePercent) + " %",
                          *item.scorePercent < 60 ? "exams-tag-low" : nullptr, "exams-score-" + item.id),
                     Gtk::PACK_SHRINK);
  }
  if (wide_) {
    line->pack_start(*tags, Gtk::PACK_SHRINK);
    texts->pack_start(*line, Gtk::PACK_SHRINK);
  } else {
    // Narrow rows put the labels under the title so that it keeps its width.
    texts->pack_start(*line, Gtk::PACK_SHRINK);
    texts->pack_start(*tags, Gtk::PACK_SHRINK);
  }
  std::string meta;
  // Without a duration the separator is left out too, so the line holds the source alone.
  if (item.durationMinutes > 0) {
    meta = zrL10n().format("examsDuration", {{"minutes", std::to_string(item.durationMinutes)}}) + " \u00b7 ";
  }
  meta += ExamsUiLabels::sourceLabel(item.source);
  auto* metaLabel = zrLabel(meta, {"zr-body-small", "zr-muted"});
  metaLabel->set_xalign(0);
  texts->pack_start(*metaLabel, Gtk::PACK_SHRINK);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  if (wide_) {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    col->set_size_request(110, -1);
    col->set_valign(Gtk::ALIGN_CENTER);
    auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
    bar->set_name("exams-bar-" + item.id);
    zrAddClasses(*bar, {"exams-bar"});
    // A missing score draws an empty bar. The clamp keeps the fraction within the 0 to 1 that a
    // progress bar takes: 75 gives 0.75, and 120 would give 1. The pass style starts at 60, where
    // the low tag ends.
    int score = std::clamp(item.scorePercent.value_or(0), 0, 100);
    if (score >= 60) zrAddClasses(*bar, {"exams-bar-pass"});
    bar->set_fraction(score / 100.0);
    col->pack_start(*bar, Gtk::PACK_SHRINK);
    auto* when =
        zrLabel(examsLastAttemptLabel(item.lastAttemptAt, T("examsNoLastAttempt")), {"zr-label-small", "zr-muted"});
    when->set_name("exams-last-" + item.id);
    when->set_xalign(0);
    col->pack_start(*when, Gtk::PACK_SHRINK);
    row->pack_start(*col, Gtk::PACK_SHRINK);
  }

  auto* cta = Gtk::make_managed<Gtk::Button>();
  cta->set_name("exams-open-" + item.id);
  zrAddClasses(*cta, {"exams-cta"});
  cta->add(*zrLabel(ExamsUiLabels::ctaLabel(item)));
  cta->set_valign(Gtk::ALIGN_CENTER);
  // Many rows share the same button text, so the title is added for a screen reader to tell the
  // buttons apart.
  cta->get_accessible()->set_name(shownText(ExamsUiLabels::ctaLabel(item) + ": " + item.title));
  // The item is captured by value, because the vector it comes from can be replaced while the row
  // is still on screen.
  cta->signal_clicked().connect([this, item] { open(item); });
  if (wide_) {
    row->pack_end(*cta, Gtk::PACK_SHRINK);
  } else {
    // Narrow rows put the button under the texts: beside them it would widen the window.
    cta->set_halign(Gtk::ALIGN_START);
    cta->set_margin_top(4);
    texts->pack_start(*cta, Gtk::PACK_SHRINK);
  }
  return row;
}

// Does nothing without a root router. The result of the pushed page is not used.
void ExamsPage::open(const ExamCatalogItem& item) {
  auto* r = rootRouter();
  if (!r) return;
  // The names "module" and "teilId" are those the module configuration route reads from its
  // arguments, so both places must change together.
  router::Params path{{"module", item.moduleId}, {"teilId", item.teilId}};
  router::Params query{{"modelltest", std::to_string(item.modelltestId)}};
  // spawn gets a task without a result, so this small coroutine waits for the push and drops what
  // it returns. The push task is passed as a parameter and not captured: parameters live in the
  // coroutine's frame, while the lambda object is gone after this statement.
  async::spawn([](async::Task<router::PopResult> push) -> async::Task<void> { co_await std::move(push); }(
                                                           r->pushNamed("examsModuleConfig", path, query)),
               "open exam part");
}

}  // namespace sorvani::app
