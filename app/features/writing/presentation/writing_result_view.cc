/*
 * Shows a corrected writing exercise by adapting it to PracticeResultView, the widget that draws
 * the tabs. The constructor normalises the result (score, duration, remark, points) into that
 * widget's props and hands it callbacks that lead back into this object. The correction tab comes
 * from buildCorrection(), which reads the result kept in props_ and turns its diff into Pango
 * markup. Tab choices are translated between the two enums in both directions, so callers deal
 * only with WritingResultTab.
 */
#include "app/features/writing/presentation/writing_result_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/foundation/extensions/context_ext.h"
#include "app/foundation/utils/time_format.h"
#include "app/features/writing/presentation/writing_style.h"
#include "app/ui/utils/exercise_progress_stats.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

// The names carry the enum prefix, as in "WritingResultTab.verdict". A value outside the enum
// falls through the switch and gives an empty string.
std::string writingResultTabName(WritingResultTab t) {
  switch (t) {
    case WritingResultTab::verdict: return "WritingResultTab.verdict";
    case WritingResultTab::correction: return "WritingResultTab.correction";
    case WritingResultTab::progress: return "WritingResultTab.progress";
  }
  return {};
}

namespace writing_result {

// A missing score counts as 0 and the rest is held within 0 to 100: 130 gives 100, -5 gives 0.
int clampedScore(const std::optional<int>& score) { return std::clamp(score.value_or(0), 0, 100); }

// The total is fixed at 5, so a count of 3 reads "3/5". Without a count there is no value at all,
// which lets the constructor leave the fact out instead of showing "0/5".
std::optional<std::string> pointsCovered(const WritingCorrectionResult& r) {
  if (!r.pointsAddressed) return std::nullopt;
  return std::to_string(*r.pointsAddressed) + "/5";
}

// Joins the diff parts in their given order, one span each. Equal "Ich ", deleted "bin" and
// inserted "habe" read as plain "Ich ", a struck-through "bin" and a bold "[habe]". The colour
// arguments go into the attributes unescaped, so they must be valid Pango colours such as those
// hex() makes.
std::string trackChangesMarkup(const std::vector<WritingCorrectionDiffPart>& diff, const std::string& primary,
                               const std::string& error, const std::string& errorContainer) {
  std::string out;
  for (const auto& p : diff) {
    // Escaping must come before the text is wrapped in a span: a learner's "a < b" becomes "a &lt;
    // b", where a raw "<" would break the markup for the whole label.
    std::string t = Glib::Markup::escape_text(p.text).raw();
    switch (p.op) {
      case WritingDiffOp::equal: out += "<span foreground=\"" + primary + "\">" + t + "</span>"; break;
      case WritingDiffOp::delete_:
        out += "<span foreground=\"" + error + "\" background=\"" + errorContainer +
               "\" bgalpha=\"35%\" strikethrough=\"true\">" + t + "</span>";
        break;
      case WritingDiffOp::insert:
        // The brackets mark an insertion without relying on colour, since inserted and equal text
        // share the primary one.
        out += "<span foreground=\"" + primary + "\" weight=\"600\">[" + t + "]</span>";
        break;
    }
  }
  return out;
}

}  // namespace writing_result

namespace {

using namespace writing_result;

std::string hex(const Color& c) {
  // Room for "#", six hex digits and the terminator; components 255, 0 and 16 give "#FF0010".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.red(), c.green(), c.blue());
  return buf;
}

Gtk::Label* text(const std::string& s, std::initializer_list<const char*> classes = {}, bool wrap = true) {
  auto* l = zrLabel(s, classes);
  l->set_xalign(0);
  l->set_line_wrap(wrap);
  // Breaks between words where possible and inside a word too long for the line, so a long
  // compound can't force the view wider.
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return l;
}

}  // namespace

namespace {

PracticeResultTab practiceTab(WritingResultTab t) {
  switch (t) {
    case WritingResultTab::verdict: return PracticeResultTab::verdict;
    case WritingResultTab::correction: return PracticeResultTab::correction;
    case WritingResultTab::progress: return PracticeResultTab::progress;
  }
  return PracticeResultTab::verdict;
}

}  // namespace

WritingResultView::WritingResultView(WritingResultViewProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), props_(std::move(props)) {
  ensureWritingStyles();
  set_name("writing-result-view");
  // Refers into props_, not the moved-from parameter, so it stays valid throughout the
  // constructor.
  const auto& r = props_.result;
  PracticeResultViewProps p;
  p.scorePercent = clampedScore(r.score);
  p.durationSeconds = std::max(0, r.durationSeconds.value_or(0));
  // Feedback that is absent or only whitespace becomes an empty remark.
  p.remark = r.feedback && !isBlank(*r.feedback) ? trimmed(*r.feedback) : std::string();
  p.passThreshold = props_.passMark;
  p.attempts = props_.attempts;
  p.onRetry = props_.onRetry;
  // The host's callback is looked up when the button is used, so an unset one simply does nothing.
  p.onLeave = [this] {
    if (props_.onLeave) props_.onLeave();
  };
  // The tips button is always offered.
  p.onOpenTips = [this] {
    if (props_.onOpenTips) props_.onOpenTips();
  };
  p.initialTab = practiceTab(props_.initialTab);
  p.buildCorrection = [this] { return buildCorrection(); };
  p.heading = currentL10n().text("writingYourResult");
  p.showCounts = false;
  p.seeCorrectionBeforeTips = true;
  p.timeFactWhenZero = false;
  if (auto points = pointsCovered(r)) p.extraFacts.push_back({currentL10n().text("writingFactPoints"), *points});
  p.verdictOnly = props_.verdictOnly;
  p.chartName = "writing_progress_sparkline";
  view_ = Gtk::make_managed<PracticeResultView>(std::move(p));
  pack_start(*view_, Gtk::PACK_EXPAND_WIDGET);
  show_all();
}

// Invalidates the tokens held by pending idle callbacks before the members go away.
WritingResultView::~WritingResultView() { alive_.kill(); }

void WritingResultView::select(WritingResultTab tab) { view_->select(practiceTab(tab)); }

WritingResultTab WritingResultView::selectedTab() const {
  switch (view_->tab()) {
    case PracticeResultTab::verdict: return WritingResultTab::verdict;
    case PracticeResultTab::correction: return WritingResultTab::correction;
    case PracticeResultTab::progress: return WritingResultTab::progress;
  }
  return WritingResultTab::verdict;
}

void WritingResultView::setAttempts(std::vector<ExerciseAttempt> attempts) {
  // Copies first, because the next line moves the same vector into the view.
  props_.attempts = attempts;
  view_->setAttempts(std::move(attempts));
}

void WritingResultView::copyCorrectedText() {
  const auto& t = props_.result.correctedText;
  if (!t) return;
  Gtk::Clipboard::get()->set_text(*t);
  // The idle callback may run after this view is destroyed, so it carries a token by value and
  // tests it before touching `this`.
  auto alive = alive_.token();
  // The notice follows the write; a view gone by then shows none.
  Glib::signal_idle().connect_once([this, alive] {
    if (!alive) return;
    ZrSnackBar::showSuccess(this, currentL10n().text("writingCopied"));
  });
}

// Builds a fresh widget tree from props_ on each call. The returned box is managed, so it belongs
// to whichever container it is added to.
Gtk::Widget* WritingResultView::buildCorrection() {
  const auto& r = props_.result;
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  auto scheme = zrDefaultColors();
  if (r.hasCorrectedTextSection()) {
    col->pack_start(*text(currentL10n().text("writingCorrectedText"), {"zr-title-medium", "zr-bold"}),
                    Gtk::PACK_SHRINK);
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    zrAddClasses(*box, {"zr-writing-box"});
    auto* t = text(*r.correctedText, {"zr-body-large"});
    t->set_selectable(true);
    // Keeps the text clear of the copy button, which floats over the box's top end corner and
    // takes no layout space of its own.
    t->set_margin_end(44);
    t->set_name("writing-corrected-text");
    box->pack_start(*t, Gtk::PACK_SHRINK);
    overlay->add(*box);
    auto* copy = Gtk::make_managed<Gtk::Button>();
    copy->set_image_from_icon_name("edit-copy-symbolic", Gtk::ICON_SIZE_BUTTON);
    copy->set_tooltip_text(currentL10n().text("writingCopyCorrected"));
    zrAccessible(copy, currentL10n().text("writingCopyCorrected"));
    copy->set_relief(Gtk::RELIEF_NONE);
    copy->set_halign(Gtk::ALIGN_END);
    copy->set_valign(Gtk::ALIGN_START);
    copy->set_margin_top(6);
    copy->set_margin_end(6);
    copy->set_name("writing-copy");
    copy->signal_clicked().connect([this] { copyCorrectedText(); });
    overlay->add_overlay(*copy);
    col->pack_start(*overlay, Gtk::PACK_SHRINK);
  }
  if (r.hasTrackChanges()) {
    col->pack_start(*text(currentL10n().text("writingTrackChanges"), {"zr-title-medium", "zr-bold"}), Gtk::PACK_SHRINK);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    zrAddClasses(*box, {"zr-writing-box"});
    auto* t = Gtk::make_managed<Gtk::Label>();
    t->set_markup(trackChangesMarkup(r.diff, hex(scheme.primary), hex(scheme.error), hex(scheme.errorContainer)));
    t->set_xalign(0);
    t->set_line_wrap(true);
    t->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    t->set_selectable(true);
    t->set_name("writing-track-changes");
    zrAddClasses(*t, {"zr-body-large"});
    box->pack_start(*t, Gtk::PACK_SHRINK);
    col->pack_start(*box, Gtk::PACK_SHRINK);
  } else if (!r.hasCorrectedTextSection()) {
    // Shown only when there is neither corrected text nor a diff; the detailed corrections below
    // are decided separately and can still follow it.
    auto* n = text(currentL10n().text("writingDetailMissing"), {"zr-body-medium", "zr-muted"});
    n->set_name("writing-detail-missing");
    col->pack_start(*n, Gtk::PACK_SHRINK);
  }
  if (r.hasCorrectionsDetail()) {
    col->pack_start(*text(currentL10n().text("writingErrorsInDetail"), {"zr-title-medium", "zr-bold"}),
                    Gtk::PACK_SHRINK);
    for (const auto& item : r.corrections) {
      auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
      zrAddClasses(*card, {"zr-writing-box"});
      // Error type and explanation are optional, so a card may hold just the "original →
      // corrected" line.
      if (item.errorType && !isBlank(*item.errorType))
        card->pack_start(*text(*item.errorType, {"zr-label-medium", "zr-writing-secondary-text"}), Gtk::PACK_SHRINK);
      card->pack_start(*text(item.original + " → " + item.corrected, {"zr-body-large", "zr-semibold"}),
                       Gtk::PACK_SHRINK);
      if (item.explanation && !isBlank(*item.explanation))
        card->pack_start(*text(shownText(*item.explanation, kShownParagraphMaxChars), {"zr-body-medium", "zr-muted"}),
                         Gtk::PACK_SHRINK);
      col->pack_start(*card, Gtk::PACK_SHRINK);
    }
  }
  return col;
}

}  // namespace sorvani::app
