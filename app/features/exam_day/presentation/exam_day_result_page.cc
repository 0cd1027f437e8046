/*
 * Shows the outcome of one exam attempt and follows its result query while the page stands. The
 * subscription feeds onQuery, which picks one body: the spinner, the error view, the waiting
 * notice, or the result built by released. shown_ remembers that an answer is on screen, so a
 * later reload leaves it there instead of going back to the spinner. Section rows are added in
 * pages by addSections, which works through raw pointers into the current body; they are reset
 * when the waiting notice, the error view or a new result takes over.
 */
#include "app/features/exam_day/presentation/exam_day_result_page.h"

#include <algorithm>

#include "app/foundation/utils/shown_text.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/shell/zr_window_commands.h"
#include "app/storage/session/app_container.h"
#include "app/storage/process_stores.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/features/exam_day/domain/exam_day_providers.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_more_button.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/completer.h"
#include "sorvani/prefs/preference_store.h"
#include "app/features/exam_day/presentation/exam_day_page_parts.h"

namespace sorvani::app {

using namespace exam_day_parts;

std::string ExamDayResultPage::fmt(double v) { return ExamDayLabels::number(v); }

// The spinner goes in before the subscription starts, so a value delivered from then on replaces
// it and not the other way round.
ExamDayResultPage::ExamDayResultPage(container::Container& c, std::string attemptId)
    : ExamDayFrame("exam-result-page", examL10n().text("examDayResultTitle")), c_(c), attemptId_(std::move(attemptId)) {
  setBody(examSpinner());
  sub_ = c_.listen(
      examResultQueryProvider(attemptId_),
      [this](const container::AsyncValue<ExamResultQuery>*, const container::AsyncValue<ExamResultQuery>& v) {
        onQuery(v);
      },
      true);
}

ExamDayResultPage::~ExamDayResultPage() { alive_.kill(); }

// A finished value comes first, then a finished error; what is left is loading with nothing to
// keep on screen. An error clears shown_, so a retry from the error view shows the spinner, while
// a retry from the waiting notice keeps that notice until the new answer is in.
void ExamDayResultPage::onQuery(const container::AsyncValue<ExamResultQuery>& v) {
  const auto& t = examL10n();
  const auto id = attemptId_;
  // The buttons keep this callback, so it holds the container and its own copy of the id and needs
  // nothing from the page. The new answer arrives through onQuery like the first one.
  auto reload = [c = &c_, id] { c->invalidate(examResultQueryProvider(id)); };
  if (v.isLoading() && shown_) return;
  if (const auto* q = v.valueOrNull(); q && !v.isLoading()) {
    shown_ = true;
    if (const auto* r = std::get_if<ExamResultReleased>(q)) {
      setBody(released(r->result));
      return;
    }
    // The rows go with the old body, so both pointers are cleared before it is replaced;
    // addSections takes a null list as nothing to do.
    sectionsList_ = nullptr;
    sectionsMore_ = nullptr;
    auto* box = vbox(12);
    box->set_name("exam-result-waiting");
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_margin_start(24);
    box->set_margin_end(24);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("content-loading-symbolic", Gtk::ICON_SIZE_DIALOG);
    box->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* title = zrLabel(t.text("examDayNotReleasedTitle"), {"exam-dialog-title"});
    title->set_line_wrap(true);
    title->set_justify(Gtk::JUSTIFY_CENTER);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    auto* text = zrLabel(t.text("examDayNotReleasedText"), {"exam-body-text", "exam-muted"});
    text->set_line_wrap(true);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    box->pack_start(*text, Gtk::PACK_SHRINK);
    ZrPrimaryButtonProps p;
    p.label = t.text("examDayRetry");
    p.shrinkWrap = true;
    p.onPressed = reload;
    auto* retry = Gtk::make_managed<ZrPrimaryButton>(p);
    examName(*retry, "exam-result-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    box->pack_start(*retry, Gtk::PACK_SHRINK);
    setBody(box);
    return;
  }
  if (v.hasError() && !v.isLoading()) {
    shown_ = false;
    sectionsList_ = nullptr;
    sectionsMore_ = nullptr;
    setBody(examErrorView(ExamDayLabels::error(t, v.error()), reload, "exam-result-error"));
    return;
  }
  if (!shown_) setBody(examSpinner());
}

Gtk::Widget* ExamDayResultPage::released(const ExamResult& r) {
  const auto& t = examL10n();
  const double pad = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  auto* col = vbox(16);
  col->set_margin_start(static_cast<int>(pad));
  col->set_margin_end(static_cast<int>(pad));
  col->set_margin_top(16);
  col->set_margin_bottom(16);
  auto* outcome = vbox(4);
  outcome->set_name("exam-result-outcome");
  zrAddClasses(*outcome, {"exam-outcome"});
  // An incomplete outcome gets neither class and is explained by the extra line below the word.
  if (r.outcome == ExamOutcome::passed) outcome->get_style_context()->add_class("passed");
  if (r.outcome == ExamOutcome::failed) outcome->get_style_context()->add_class("failed");
  auto* word = zrLabel(ExamDayLabels::outcome(t, r.outcome), {"exam-outcome-word"});
  word->set_name("exam-result-outcome-word");
  // The outcome in its large type wraps rather than widen the narrowest window.
  word->set_line_wrap(true);
  word->set_justify(Gtk::JUSTIFY_CENTER);
  outcome->pack_start(*word, Gtk::PACK_SHRINK);
  if (r.outcome == ExamOutcome::incomplete)
    outcome->pack_start(*zrLabel(t.text("examDayAwaitingCenter"), {"exam-body-text"}), Gtk::PACK_SHRINK);
  col->pack_start(*outcome, Gtk::PACK_SHRINK);
  const bool mobile = WindowResponsiveExt::isMobile(*this);
  auto* halves = Gtk::make_managed<Gtk::Box>(mobile ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, 16);
  // Equal shares apply side by side; stacked on a narrow window, each card keeps its natural
  // height.
  halves->set_homogeneous(!mobile);
  auto half = [&](const std::string& name, const ExamHalfResult& h, const std::string& id) {
    auto* c = vbox(8);
    c->pack_start(*label(name, {"exam-bar-title"}), Gtk::PACK_SHRINK);
    c->pack_start(*label(fmt(h.points) + " / " + fmt(h.maxPoints) + t.text("examDayPointsUnit"), {"exam-body-text"},
                         id + "-points"),
                  Gtk::PACK_SHRINK);
    c->pack_start(*examPill(t.text(h.passed ? "examDayReached" : "examDayNotReached"),
                            h.passed ? "exam-pill-primary" : "exam-pill"),
                  Gtk::PACK_SHRINK);
    halves->pack_start(*examCard(c, {}, id), Gtk::PACK_EXPAND_WIDGET);
  };
  half(t.text("examDayWritten"), r.written, "exam-result-written");
  half(t.text("examDayOral"), r.oral, "exam-result-oral");
  col->pack_start(*halves, Gtk::PACK_SHRINK);
  col->pack_start(*label(t.text("examDayPassRule"), {"exam-small", "exam-muted"}), Gtk::PACK_SHRINK);
  // Copied, because the button adds rows from it long after r is gone. sectionsBuilt_ restarts at
  // 0 for the new list, while sectionsShown_ stays, so a reload brings back as many rows as the
  // learner had opened.
  sections_ = r.sections;
  sectionsBuilt_ = 0;
  sectionsList_ = nullptr;
  sectionsMore_ = nullptr;
  if (!sections_.empty()) {
    sectionsList_ = vbox(8);
    auto* card = vbox(8);
    card->pack_start(*sectionsList_, Gtk::PACK_SHRINK);
    // With 40 sections the first build makes 12 rows and one press makes 24. A reload then builds
    // 24 at once, and two more presses reach 36 and 40; at 40 a rebuild has no button.
    if (sections_.size() > sectionsShown_) {
      auto* button =
          Gtk::make_managed<ZrMoreButton>(t.text("examDayMoreSections"), "exam-result-more-sections", [this] {
            addSections(kSectionsPerPage);
            sectionsShown_ = sectionsBuilt_;
          });
      button->set_name("exam-result-more-sections");
      button->set_halign(Gtk::ALIGN_CENTER);
      card->pack_start(*button, Gtk::PACK_SHRINK);
      sectionsMore_ = button;
    }
    // Comes after the list and the button are in place, since addSections fills the one and
    // reports its progress to the other.
    addSections(sectionsShown_);
    col->pack_start(*examCard(card, {}, "exam-result-sections"), Gtk::PACK_SHRINK);
  }
  return scroller(*col, "exam-result-scroll");
}

// Appends the next count rows after those already built, clamped to the end of the list: with 36
// of 40 built, a page of 12 adds 4.
void ExamDayResultPage::addSections(std::size_t count) {
  if (!sectionsList_) return;
  const auto& t = examL10n();
  const std::size_t end = std::min(sections_.size(), sectionsBuilt_ + count);
  for (std::size_t i = sectionsBuilt_; i < end; ++i) {
    const auto& s = sections_[i];
    // The index runs over the whole list, so the first row of a later page is also set off from
    // the row above it.
    if (i > 0) {
      auto* sep = Gtk::make_managed<Gtk::Separator>();
      sectionsList_->pack_start(*sep, Gtk::PACK_SHRINK);
      sep->show();
    }
    auto* row = hbox(8);
    row->pack_start(
        *label(ExamDayLabels::skillName(t, s.skill) + " · Teil " + std::to_string(s.teil), {"exam-body-text"}),
        Gtk::PACK_EXPAND_WIDGET);
    // A section without points has not been marked yet and says so; zero points is a value and is
    // shown as a number.
    auto* right = s.points ? zrLabel(fmt(*s.points) + " / " + fmt(s.maxPoints), {"exam-body-text"})
                           : zrLabel(t.text("examDayAwaitingCenter"), {"exam-body-text", "exam-muted"});
    row->pack_end(*right, Gtk::PACK_SHRINK);
    sectionsList_->pack_start(*row, Gtk::PACK_SHRINK);
    // Rows added by a press join a body that is already on screen, and GTK keeps new widgets
    // hidden until they are shown.
    row->show_all();
  }
  sectionsBuilt_ = end;
  if (sectionsMore_) sectionsMore_->follow(sectionsBuilt_, sections_.size());
}

}  // namespace sorvani::app
