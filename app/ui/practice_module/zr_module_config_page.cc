/*
 * Builds the page on which one exercise type is configured and started and its past attempts are
 * listed. render clears the page and picks one of four views from the exercise types and the
 * selected id; buildContent assembles the content view from a header, a mode card and the history.
 * Smaller changes avoid that rebuild: setAttempts swaps the history inside its holder, and
 * setExamMode updates the segments and the note. The widget pointers kept as members are borrowed
 * from managed children, so they are reset when those children are cleared, while examMode_ and
 * attemptsShown_ carry over between rebuilds.
 */
#include "app/ui/practice_module/zr_module_config_page.h"

#include "app/ui/widgets/zr_child_helpers.h"

#include <algorithm>
#include <cmath>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/network/network_error_l10n.h"
#include "app/foundation/utils/time_format.h"
#include "app/ui/utils/exercise_progress_stats.h"
#include "app/ui/widgets/module_image_paths.h"
#include "app/ui/widgets/product_tour_overlay.h"
#include "app/ui/widgets/zr_module_thumbnail.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_card_surface.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"
#include "app/ui/widgets/zr_more_button.h"

namespace sorvani::app {

namespace {

Gtk::Widget* headingRow(const std::string& icon, const std::string& text) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->pack_start(*Gtk::make_managed<ZrIconGlyph>(icon, 20, zrDefaultColors().primary), Gtk::PACK_SHRINK);
  auto* l = zrLabel(text, {"zr-title-small", "zr-bold"});
  l->set_xalign(0);
  l->set_line_wrap(true);
  row->pack_start(*l, true, true);
  return row;
}

int pagePadding(Gtk::Widget& w) { return static_cast<int>(responsiveHorizontalPaddingFor(zrWindowWidth(w))); }

// An outlined rounded box drawn behind its child.
class OutlinedBox : public Gtk::EventBox {
 public:
  OutlinedBox(double radius, bool filled) : radius_(radius), filled_(filled) {
    set_visible_window(false);
    set_app_paintable(true);
    zrRedrawOnStyle(*this);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto s = zrColorsOf(*this);
    double w = get_allocated_width(), h = get_allocated_height();
    // A stroke of width 1 is centred on its path, so the half-pixel inset keeps it on whole
    // pixels: at width 100 the path runs from 0.5 to 99.5 and the line covers 0 to 1 and 99 to
    // 100.
    zrRoundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius_);
    zrSetSource(cr, filled_ ? s.surfaceContainerHighest : s.surface);
    // The path must survive the fill, because the outline is stroked along it.
    cr->fill_preserve();
    if (!filled_) {
      zrSetSource(cr, s.outlineVariant);
      cr->set_line_width(1);
      cr->stroke();
    }
    // The filled variant still holds its path here; dropping it keeps it out of what the child
    // draws next.
    cr->begin_new_path();
    return Gtk::EventBox::on_draw(cr);
  }

 private:
  double radius_;
  bool filled_;
};

// The padding becomes the content's margins, replacing those it had, and the frame is drawn
// outside them. The returned box is managed, so the caller has to pack it into a container.
OutlinedBox* outlined(Gtk::Widget* content, int padding, bool filled = false) {
  auto* box = Gtk::make_managed<OutlinedBox>(16, filled);
  content->set_margin_start(padding);
  content->set_margin_end(padding);
  content->set_margin_top(padding);
  content->set_margin_bottom(padding);
  box->add(*content);
  return box;
}

}  // namespace

ZrModuleConfigPage::ZrModuleConfigPage(ZrModuleConfigPageProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), props_(std::move(props)), examMode_(props_.initialExamMode) {
  ensureZrStyles();
  set_name("zr-module-config-page");
  zrAddClasses(*this, {"zr-page"});
  render();
  // twoColumns_ and pad_ are written by buildContent, so they describe the page only while the
  // content view is up. Width changes that alter neither leave the widgets alone.
  zrOnWindowWidthChanged(*this, [this](double width) {
    // The padding too: a page first laid out wider keeps its wider margins otherwise.
    if (view_ == View::content &&
        (isDesktopWidth(width) != twoColumns_ || static_cast<int>(responsiveHorizontalPaddingFor(width)) != pad_))
      render();
  });
}

ZrModuleConfigPage::~ZrModuleConfigPage() = default;

void ZrModuleConfigPage::setExerciseTypes(ExerciseTypesValue value) {
  props_.exerciseTypes = std::move(value);
  render();
}

// With the content view up, this replaces just the history, so the scrolled area, the mode card
// and the start button are not rebuilt. historyHolder_ itself stays and keeps the margins that
// buildContent gave it.
void ZrModuleConfigPage::setAttempts(AttemptsValue value) {
  props_.attempts = std::move(value);
  if (view_ == View::content && historyHolder_) {
    clearBox(*historyHolder_);
    historyHolder_->pack_start(*buildHistory(), Gtk::PACK_SHRINK);
    historyHolder_->show_all();
  } else {
    render();
  }
}

// setExamMode(true) activates segment 1, whose toggled handler calls setExamMode(true) again.
// examMode_ already holds true by then, so the nested call returns at once; the assignment must
// stay ahead of refreshModeParts.
void ZrModuleConfigPage::setExamMode(bool exam) {
  if (exam == examMode_) return;
  examMode_ = exam;
  refreshModeParts();
}

void ZrModuleConfigPage::render() {
  // The member pointers below refer to widgets removed here, so they are cleared before anything
  // new is built. The chosen view then sets just those it has, which leaves startButton() null
  // outside the content view.
  clearBox(*this);
  start_ = nullptr;
  historyHolder_ = nullptr;
  historyList_ = nullptr;
  historyMore_ = nullptr;
  modeHolder_ = nullptr;
  note_ = nullptr;
  segments_.clear();
  const auto& d = props_.data;
  pack_start(*buildZrBackTopBar(props_.onBack), Gtk::PACK_SHRINK);
  const auto& types = props_.exerciseTypes;
  // The spinner is for a first load. A reload that still has a value falls through to the last
  // branch and keeps its content, while an error takes precedence over a value.
  if (types.isLoading() && !types.hasValue() && !types.hasError()) {
    view_ = View::loading;
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->start();
    pack_start(*centered(spinner), true, true);
  } else if (types.hasError()) {
    view_ = View::failed;
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    int pad = pagePadding(*this);
    col->set_margin_start(pad);
    col->set_margin_end(pad);
    auto* text = zrLabel(d.networkErrorText, {"zr-body-large"});
    text->set_name("zr-config-network-error");
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_line_wrap(true);
    col->pack_start(*text, Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<Gtk::Button>();
    retry->set_name("zr-config-retry");
    zrAddClasses(*retry, {"zr-kit-tertiary"});
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*Gtk::make_managed<ZrIconGlyph>("zr-refresh-symbolic", 20), Gtk::PACK_SHRINK);
    row->pack_start(*zrLabel(d.retryLabel), Gtk::PACK_SHRINK);
    retry->add(*row);
    retry->get_accessible()->set_name(d.retryLabel);
    retry->set_halign(Gtk::ALIGN_CENTER);
    auto onRetry = props_.onRetry;
    retry->signal_clicked().connect([onRetry] {
      if (onRetry) onRetry();
    });
    col->pack_start(*retry, Gtk::PACK_SHRINK);
    pack_start(*centered(col), true, true);
  } else {
    const ExerciseType* found = nullptr;
    // An empty selection matches no entry, not even one whose id is empty, and with duplicate ids
    // the first match wins. The dereference relies on a state that has no error and is past its
    // first load holding a value.
    if (!props_.selectedTypeId.empty()) {
      for (const auto& t : *types.valueOrNull()) {
        if (t.id == props_.selectedTypeId) {
          found = &t;
          break;
        }
      }
    }
    if (!found) {
      view_ = View::underDevelopment;
      auto* text = zrLabel(d.underDevelopmentText, {"zr-body-large"});
      text->set_name("zr-config-under-development");
      text->set_justify(Gtk::JUSTIFY_CENTER);
      text->set_line_wrap(true);
      pack_start(*centered(text), true, true);
    } else {
      view_ = View::content;
      ExerciseType type = *found;
      pack_start(*buildContent(type), true, true);
    }
  }
  show_all_children();
}

// Lays out the parts and records in pad_ and twoColumns_ what the layout was built for, so the
// resize handler can tell when it is out of date. The start button is packed below the scrolled
// area and stays in view however long the history gets.
Gtk::Widget* ZrModuleConfigPage::buildContent(const ExerciseType& type) {
  int pad = pagePadding(*this);
  pad_ = pad;
  twoColumns_ = isDesktopWidth(zrWindowWidth(*this));
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->set_vexpand(true);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  body->set_margin_start(pad);
  body->set_margin_end(pad);
  body->set_margin_top(16);
  body->set_margin_bottom(16);
  historyHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  historyHolder_->pack_start(*buildHistory(), Gtk::PACK_SHRINK);
  if (twoColumns_) {
    auto* cols = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    cols->set_name("zr-config-two-columns");
    cols->set_homogeneous(true);
    auto* left = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    left->pack_start(*buildHeader(type), Gtk::PACK_SHRINK);
    left->pack_start(*buildConfigCard(), Gtk::PACK_SHRINK);
    auto* right = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    // 88 equals the header thumbnail's 72 plus the column spacing of 16, so the history starts
    // level with the config card as long as the header is no taller than its thumbnail.
    historyHolder_->set_margin_top(88);
    right->pack_start(*historyHolder_, Gtk::PACK_SHRINK);
    cols->pack_start(*left, true, true);
    cols->pack_start(*right, true, true);
    body->pack_start(*cols, Gtk::PACK_SHRINK);
  } else {
    body->pack_start(*buildHeader(type), Gtk::PACK_SHRINK);
    body->pack_start(*buildConfigCard(), Gtk::PACK_SHRINK);
    historyHolder_->set_margin_bottom(24);
    body->pack_start(*historyHolder_, Gtk::PACK_SHRINK);
  }
  scroll->add(*body);
  markModuleConfigTourTarget(*scroll, props_.data.moduleKey);
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  page->pack_start(*scroll, true, true);
  ZrPrimaryButtonProps start;
  start.label = props_.data.startLabel;
  // examMode_ is read at the press, so switching the mode needs no change to the button.
  start.onPressed = [this] {
    if (props_.onStart) props_.onStart(examMode_);
  };
  auto* button = Gtk::make_managed<ZrPrimaryButton>(start);
  button->set_name("zr-config-start");
  button->set_margin_start(pad);
  button->set_margin_end(pad);
  button->set_margin_top(8);
  button->set_margin_bottom(16);
  start_ = button;
  page->pack_start(*button, Gtk::PACK_SHRINK);
  return page;
}

Gtk::Widget* ZrModuleConfigPage::buildHeader(const ExerciseType& type) {
  const auto& d = props_.data;
  // Parts out of range are pulled to the nearest limit: 0 becomes 1 and 120 becomes 99. The label,
  // the picture and the thumbnail number use this value.
  int part = std::clamp(type.part, 1, 99);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  ZrModuleThumbnailProps t;
  t.imagePath = resolvePreferredModuleTeilImagePath(d.moduleKey, part, type.imagePath);
  t.moduleKey = d.moduleKey && !d.moduleKey->empty() ? *d.moduleKey : type.id;
  t.teilNumber = part;
  t.width = 72;
  t.height = 72;
  t.radius = 12;
  row->pack_start(*Gtk::make_managed<ZrModuleThumbnail>(t), Gtk::PACK_SHRINK);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  col->set_valign(Gtk::ALIGN_CENTER);
  std::string label = d.partLabelBuilder ? d.partLabelBuilder(part) : std::string();
  auto* title = shownLabel(modulePartCardTitle(label, type.title, " \u2013 "), {"zr-title-large", "zr-bold"});
  title->set_name("zr-config-title");
  title->set_xalign(0);
  title->set_line_wrap(true);
  // GTK applies the line limit to a label that both wraps and ellipsizes, so these three settings
  // belong together.
  title->set_lines(2);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  col->pack_start(*title, Gtk::PACK_SHRINK);
  auto* sub = shownLabel(type.subtitle, {"zr-body-medium", "zr-muted"});
  sub->set_xalign(0);
  sub->set_line_wrap(true);
  sub->set_lines(2);
  sub->set_ellipsize(Pango::ELLIPSIZE_END);
  col->pack_start(*sub, Gtk::PACK_SHRINK);
  row->pack_start(*col, true, true);
  return row;
}

Gtk::Widget* ZrModuleConfigPage::buildConfigCard() {
  const auto& d = props_.data;
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  col->pack_start(*headingRow("zr-timer-symbolic", d.configTitle), Gtk::PACK_SHRINK);
  modeHolder_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  if (d.showModeToggle) {
    auto* seg = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    seg->set_name("zr-mode-switch");
    seg->set_homogeneous(true);
    zrAddClasses(*seg, {"zr-segment"});
    Gtk::RadioButton::Group group;
    // The position in segments_ carries meaning: index 0 is practice and index 1 is exam, which
    // refreshModeParts relies on.
    for (int i = 0; i < 2; ++i) {
      const std::string& text = i == 0 ? d.practiceLabel : d.examLabel;
      auto* b = Gtk::make_managed<Gtk::RadioButton>(group);
      b->set_mode(false);  // a segment, not a round indicator
      b->set_name(i == 0 ? "zr-mode-practice" : "zr-mode-exam");
      b->add(*zrLabel(text));
      b->get_accessible()->set_name(text);
      bool exam = i == 1;
      b->signal_toggled().connect([this, b, exam] {
        // A change toggles both buttons of the group, the one switched off as well; the check lets
        // just the newly active one set the mode.
        if (b->get_active()) setExamMode(exam);
      });
      seg->pack_start(*b, true, true);
      segments_.push_back(b);
    }
    modeHolder_->pack_start(*seg, Gtk::PACK_SHRINK);
  }
  note_ = zrLabel("", {"zr-body-medium"});
  note_->set_name("zr-mode-note");
  note_->set_xalign(0);
  note_->set_line_wrap(true);
  note_->set_margin_start(12);
  note_->set_margin_end(12);
  note_->set_margin_top(10);
  note_->set_margin_bottom(10);
  auto* noteBox = Gtk::make_managed<Gtk::EventBox>();
  zrAddClasses(*noteBox, {"zr-note-box"});
  noteBox->add(*note_);
  modeHolder_->pack_start(*noteBox, Gtk::PACK_SHRINK);
  col->pack_start(*modeHolder_, Gtk::PACK_SHRINK);
  // Has to come after segments_ and note_ are filled. It also restores the selection when the page
  // is built in exam mode, as GTK starts a radio group with its first button active.
  refreshModeParts();
  return outlined(col, 16);
}

void ZrModuleConfigPage::refreshModeParts() {
  const auto& d = props_.data;
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    // The comparison picks the segment of the current mode: with examMode_ false, index 0 gives
    // false == false and is selected, while index 1 gives true == false and is not.
    bool selected = (i == 1) == examMode_;
    if (selected && !segments_[i]->get_active()) segments_[i]->set_active(true);
    auto ctx = segments_[i]->get_style_context();
    if (selected) ctx->add_class("zr-selected");
    else ctx->remove_class("zr-selected");
  }
  if (note_) note_->set_text(d.showModeToggle && examMode_ ? d.examDescription : d.practiceDescription);
}

Gtk::Widget* ZrModuleConfigPage::buildHistory() {
  const auto& d = props_.data;
  // When setAttempts calls this, both pointers refer to a history already cleared. attemptsBuilt_
  // restarts with the new list, while attemptsShown_ keeps how far the user had opened the old
  // one.
  historyList_ = nullptr;
  historyMore_ = nullptr;
  attemptsBuilt_ = 0;
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  col->set_name("zr-config-history");
  col->pack_start(*headingRow("zr-history-symbolic", d.historyTitle), Gtk::PACK_SHRINK);
  const auto& a = props_.attempts;
  if (a.isLoading() && !a.hasValue() && !a.hasError()) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(40, 40);
    spinner->start();
    spinner->set_margin_top(24);
    spinner->set_margin_bottom(24);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    col->pack_start(*spinner, Gtk::PACK_SHRINK);
  } else if (a.hasError()) {
    auto* t = zrLabel(d.noAttemptsTitle, {"zr-body-large"});
    t->set_name("zr-history-failed");
    t->set_justify(Gtk::JUSTIFY_CENTER);
    t->set_line_wrap(true);
    col->pack_start(*outlined(t, 16, true), Gtk::PACK_SHRINK);
  } else if (a.valueOrNull()->empty()) {
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    inner->set_name("zr-history-empty");
    inner->pack_start(
        *Gtk::make_managed<ZrIconGlyph>("zr-star-outline-symbolic", 60, zrDefaultColors().onSurfaceVariant),
        Gtk::PACK_SHRINK);
    auto* t = zrLabel(d.noAttemptsTitle, {"zr-title-small", "zr-bold"});
    t->set_justify(Gtk::JUSTIFY_CENTER);
    t->set_line_wrap(true);
    inner->pack_start(*t, Gtk::PACK_SHRINK);
    auto* s = zrLabel(d.noAttemptsSubtitle, {"zr-body-medium", "zr-muted"});
    s->set_justify(Gtk::JUSTIFY_CENTER);
    s->set_line_wrap(true);
    inner->pack_start(*s, Gtk::PACK_SHRINK);
    col->pack_start(*outlined(inner, 24), Gtk::PACK_SHRINK);
  } else {
    // A page of tiles, in the answer's order: a history of thousands would hold the main
    // loop for seconds and keep a tile per attempt alive.
    historyList_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    historyList_->set_name("zr-history-list");
    col->pack_start(*historyList_, Gtk::PACK_SHRINK);
    // With kAttemptsPerPage at 12, a first list of exactly 12 gets no button. For 30 attempts the
    // tiles go from 12 to 24 to 30 and attemptsShown_ follows, so a later reload starts with 30.
    if (a.valueOrNull()->size() > attemptsShown_) {
      auto* more = Gtk::make_managed<ZrMoreButton>(zrText("configMoreAttempts"), "zr-history-more", [this] {
        addAttemptTiles(kAttemptsPerPage);
        attemptsShown_ = attemptsBuilt_;
      });
      more->set_name("zr-history-more");
      more->set_halign(Gtk::ALIGN_CENTER);
      col->pack_start(*more, Gtk::PACK_SHRINK);
      historyMore_ = more;
    }
    // historyList_ and historyMore_ must be set before this call, which packs tiles into the one
    // and reports the counts to the other.
    addAttemptTiles(attemptsShown_);
  }
  return col;
}

void ZrModuleConfigPage::addAttemptTiles(std::size_t count) {
  const auto* list = props_.attempts.valueOrNull();
  if (!historyList_ || !list) return;
  const std::size_t end = std::min(list->size(), attemptsBuilt_ + count);
  for (std::size_t i = attemptsBuilt_; i < end; ++i) {
    auto* tile = buildAttemptTile((*list)[i]);
    historyList_->pack_start(*tile, Gtk::PACK_SHRINK);
    tile->show_all();
  }
  attemptsBuilt_ = end;
  if (historyMore_) historyMore_->follow(attemptsBuilt_, list->size());
}

// The row is the same for both kinds of tile; whether onOpenAttempt is set decides between a
// clickable card and a plain outlined box around it.
Gtk::Widget* ZrModuleConfigPage::buildAttemptTile(const ExerciseAttempt& a) {
  const auto& d = props_.data;
  auto scheme = zrColorsOf(*this);
  Color color = attemptToneColor(attemptTone(a), scheme);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  auto* badge = Gtk::make_managed<Gtk::DrawingArea>();
  badge->set_size_request(56, 56);
  badge->set_valign(Gtk::ALIGN_CENTER);
  std::string badgeText = attemptBadgeText(a);
  badge->signal_draw().connect([badge, color, badgeText](const Cairo::RefPtr<Cairo::Context>& cr) {
    double w = badge->get_allocated_width(), h = badge->get_allocated_height();
    zrRoundedRect(cr, 0, 0, w, h, 12);
    zrSetSource(cr, color, 0.2);
    cr->fill();
    auto layout = zrTextLayout(*badge, badgeText, 16, 700);
    int tw, th;
    layout->get_pixel_size(tw, th);
    zrSetSource(cr, color);
    // Centres the text: in a badge 56 wide, a text of 31 pixels starts at 28 - 15.5 = 12.5.
    // Dividing by 2.0 keeps the half that integer division would drop.
    cr->move_to(w / 2 - tw / 2.0, h / 2 - th / 2.0);
    layout->show_in_cairo_context(cr);
    return true;
  });
  row->pack_start(*badge, Gtk::PACK_SHRINK);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  col->set_valign(Gtk::ALIGN_CENTER);
  std::string title = isPendingAttempt(a) ? zrText("configAttemptPending") : a.feedback;
  auto* t = zrLabel(title, {"zr-title-small", "zr-semibold"});
  t->set_name("zr-attempt-title");
  t->set_xalign(0);
  t->set_line_wrap(true);
  t->set_lines(2);
  t->set_ellipsize(Pango::ELLIPSIZE_END);
  if (isPendingAttempt(a)) zrAddClasses(*t, {"zr-muted"});
  col->pack_start(*t, Gtk::PACK_SHRINK);
  auto* date = zrLabel(ExerciseProgressStats::formatWhen(a.date, a.dateLabel, zrText("configUnknownDate")),
                       {"zr-body-small", "zr-muted"});
  date->set_name("zr-attempt-date");
  date->set_xalign(0);
  col->pack_start(*date, Gtk::PACK_SHRINK);
  // The badge is painted and has no label of its own, so its text reaches assistive technology
  // through this name, joined with the title, the date and, where present, the duration.
  std::string access = title + ", " + badgeText + ", " + date->get_text();
  // A missing duration leaves the line out; a stored duration of zero is still shown.
  if (a.durationSeconds) {
    auto* dur = zrLabel(d.durationLabel + ": " + formatDuration(*a.durationSeconds), {"zr-body-small", "zr-muted"});
    dur->set_name("zr-attempt-duration");
    dur->set_xalign(0);
    col->pack_start(*dur, Gtk::PACK_SHRINK);
    access += ", " + dur->get_text();
  }
  row->pack_start(*col, true, true);
  row->set_margin_start(16);
  row->set_margin_end(16);
  row->set_margin_top(16);
  row->set_margin_bottom(16);
  if (props_.onOpenAttempt) {
    auto* tile = Gtk::make_managed<ZrCardSurface>(16, false);
    tile->set_name("zr-attempt-tile");
    tile->add(*row);
    tile->get_accessible()->set_name(access);
    auto open = props_.onOpenAttempt;
    // The parameter refers into the list in props_.attempts, which setAttempts replaces, so the
    // click handler keeps its own copy.
    ExerciseAttempt copy = a;
    tile->signal_clicked().connect([open, copy] { open(copy); });
    return tile;
  }
  auto* box = Gtk::make_managed<OutlinedBox>(16, false);
  box->set_name("zr-attempt-tile");
  box->add(*row);
  box->get_accessible()->set_name(access);
  return box;
}

}  // namespace sorvani::app
