/*
 * Shows one vocabulary entry and lets the user mark it as known or for review. The page listens to
 * the entry's provider, keeps a copy of the last entry and rebuilds the whole body from it
 * whenever the entry, the expanded state or the wide layout changes. Marking does not touch the
 * widgets: the controller invalidates the provider, and the new value comes back through the
 * listener. Rebuilds started from widget signals are put off to an idle callback guarded by a
 * liveness token.
 */
#include "app/features/vocab/presentation/pages/vocab_entry_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_scaffold.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/presentation/widgets/vocab_article_chip.h"
#include "app/features/vocab/presentation/widgets/vocab_fact_chip.h"
#include "app/features/vocab/presentation/widgets/vocab_sense_card.h"
#include "app/features/vocab/presentation/widgets/vocab_conjugation_table.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_flex_row.h"
#include "app/ui/widgets/zr_empty_state_body.h"

namespace sorvani::app {

namespace {
std::string rgba(Color c, double o) {
  char b[64];
  std::snprintf(b, sizeof b, "rgba(%d,%d,%d,%.3f)", c.red(), c.green(), c.blue(), o);
  return b;
}
}  // namespace

VocabEntryPage::VocabEntryPage(container::Container& c, std::string entryId) : c_(c), id_(std::move(entryId)) {
  set_name("vocab-entry-page");
  ensureVocabStyles();
  scaffold_ = Gtk::make_managed<VocabScaffold>("vocab-entry", "", [] { vocabPop(); });
  add(*scaffold_);
  scaffold_->setBody(vocabSpinner());
  show_all_children();
  // Subscribing comes after the scaffold is made, because onEntry writes straight into it.
  sub_ = c_.listen(
      vocabEntryProvider(id_),
      [this](const container::AsyncValue<VocabEntry>*, const container::AsyncValue<VocabEntry>& v) { onEntry(v); },
      true);
}

VocabEntryPage::~VocabEntryPage() {
  // Idle callbacks that are still queued hold a token and return once it is dead, so they do not
  // touch a destroyed page. Cancelling the subscription does the same for onEntry, whose lambda
  // holds a bare this.
  alive_.kill();
  sub_.cancel();
}

void VocabEntryPage::onEntry(const container::AsyncValue<VocabEntry>& v) {
  // A loading state that arrives while an entry is shown leaves the page as it is, so a reload
  // after a mark does not flash a spinner or lose the reader's place.
  if (v.isLoading() && !v.hasError() && entry_) return;
  if (v.hasError()) {
    // Dropping the entry lets the next loading state pass the check above, so a retry can show the
    // spinner in place of the error.
    entry_.reset();
    const std::string id = id_;
    // The retry callback holds the container and a copy of the id rather than the page, so it does
    // not depend on page members.
    scaffold_->setBody(Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::loadFailed,
                                                           [c = &c_, id] { c->invalidate(vocabEntryProvider(id)); }));
    return;
  }
  if (const auto* e = v.valueOrNull()) {
    entry_ = *e;
    render();
    return;
  }
  scaffold_->setBody(vocabSpinner());
}

Gtk::Widget* VocabEntryPage::hero(const VocabEntry& e) {
  const Color accent = VocabStyle::entryAccent(e);
  const auto& t = vocabL10n();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  box->set_name("vocab-entry-hero");
  box->set_valign(Gtk::ALIGN_START);
  vocabWidgetCss(*box, "background-image: linear-gradient(135deg, " + rgba(accent, 0.16) + ", " + rgba(accent, 0.04) +
                           "); border: 1.5px solid " + vocabHex(accent) + "; border-radius: 24px; padding: 22px;");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  row->pack_start(*Gtk::make_managed<VocabIcon>(VocabStyle::posIcon(e.pos), 20, accent), Gtk::PACK_SHRINK);
  auto* pos = Gtk::make_managed<Gtk::Label>();
  // Pango parses this string as markup, so the translated label has to be escaped; a bare
  // ampersand in it would make the markup invalid.
  pos->set_markup("<b><span foreground=\"" + vocabHex(accent) + "\">" +
                  Glib::Markup::escape_text(VocabStyle::posLabel(t, e.pos)) + "</span></b>");
  row->pack_start(*pos, Gtk::PACK_SHRINK);
  if (e.cefrLevel) {
    auto* lvl = shownLabel(*e.cefrLevel, {"vocab-muted"});
    lvl->set_name("vocab-entry-level");
    row->pack_end(*lvl, Gtk::PACK_SHRINK);
  }
  box->pack_start(*row, Gtk::PACK_SHRINK);
  auto* wordRow = Gtk::make_managed<Gtk::FlowBox>();
  wordRow->set_selection_mode(Gtk::SELECTION_NONE);
  wordRow->set_max_children_per_line(2);
  wordRow->set_min_children_per_line(1);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  if (e.pos == VocabPos::noun && e.article)
    line->pack_start(*Gtk::make_managed<VocabArticleChip>(*e.article, accent, true), Gtk::PACK_SHRINK);
  auto* lemma = shownLabel(e.lemma, {"vocab-lemma-large"});
  lemma->set_name("vocab-entry-lemma");
  lemma->set_line_wrap(true);
  lemma->set_xalign(0);
  line->pack_start(*lemma, Gtk::PACK_SHRINK);
  (void)wordRow;
  box->pack_start(*line, Gtk::PACK_SHRINK);
  auto facts = vocabFactsFor(t, e);
  if (!facts.empty()) {
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_name("vocab-entry-facts");
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_column_spacing(8);
    flow->set_row_spacing(8);
    flow->set_max_children_per_line(3);
    flow->set_halign(Gtk::ALIGN_START);
    for (const auto& f : facts) flow->add(*Gtk::make_managed<VocabFactChip>(f, accent, false));
    // A FlowBox wraps each added widget in a FlowBoxChild that can take keyboard focus. The loop
    // reaches those wrappers, so the plain facts are no tab stops.
    flow->foreach ([](Gtk::Widget& child) { child.set_can_focus(false); });
    box->pack_start(*flow, Gtk::PACK_SHRINK);
  }
  return box;
}

Gtk::Widget* VocabEntryPage::details(const VocabEntry& e) {
  const Color accent = VocabStyle::entryAccent(e);
  const auto& t = vocabL10n();
  const auto lang = vocabLanguageCode();
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  col->set_name("vocab-entry-details");
  const int n = static_cast<int>(e.senses.size());
  if (n > 0) {
    auto* title = zrLabel(n >= 2 ? t.format("vocabSensesTitleCount", {{"n", n}}) : t.text("vocabSensesTitle"),
                          {"vocab-section-title"});
    title->set_name("vocab-senses-title");
    title->set_xalign(0);
    col->pack_start(*title, Gtk::PACK_SHRINK);
    const int shown = visibleSenses(n, expanded_);
    for (int i = 0; i < shown; ++i) {
      // A lone sense gets no number; two or more are numbered from 1.
      col->pack_start(*Gtk::make_managed<VocabSenseCard>(e.senses[static_cast<std::size_t>(i)], e.lemma, lang, accent,
                                                         n >= 2 ? std::optional<int>(i + 1) : std::nullopt, false),
                      Gtk::PACK_SHRINK);
    }
    // The toggle appears from five senses on, so four get none. Its collapsed label counts all but
    // three: seven senses give 4.
    if (n >= 5) {
      auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      const std::string label = expanded_ ? t.text("vocabSensesFewer") : t.format("vocabSensesMore", {{"n", n - 3}});
      face->pack_start(*Gtk::make_managed<VocabIcon>(expanded_ ? "chevron-up" : "chevron-down", 18, accent),
                       Gtk::PACK_SHRINK);
      auto* l = Gtk::make_managed<Gtk::Label>();
      l->set_markup("<b><span foreground=\"" + vocabHex(accent) + "\">" + Glib::Markup::escape_text(label) +
                    "</span></b>");
      face->pack_start(*l, Gtk::PACK_SHRINK);
      auto* toggle = vocabPlainButton(*face, "vocab-senses-toggle", label);
      toggle->set_halign(Gtk::ALIGN_START);
      toggle->signal_clicked().connect([this] {
        // render replaces the body that holds this very button, so the rebuild waits until the
        // click signal has returned. The token covers a page closed in between.
        Glib::signal_idle().connect_once([this, alive = alive_.token()] {
          if (!alive) return;
          expanded_ = !expanded_;
          render();
        });
      });
      col->pack_start(*toggle, Gtk::PACK_SHRINK);
    }
  }
  // The conjugation is optional and is dereferenced below, so this check has to come first.
  if (vocabHasConjugation(e)) {
    auto* title = zrLabel(t.text("vocabConjugationTitle"), {"vocab-section-title"});
    title->set_xalign(0);
    title->set_margin_top(12);
    col->pack_start(*title, Gtk::PACK_SHRINK);
    auto* table = Gtk::make_managed<VocabConjugationTable>(*e.conjugation, accent, tense_);
    col->pack_start(*table, Gtk::PACK_SHRINK);
    // The chosen tense survives the reloads after a mark.
    table->signal_unrealize().connect([this, table] { tense_ = table->selected(); });
  }
  return col;
}

// Builds a complete new body from entry_ and the current flags, so callers change the state first
// and then call it. Without an entry it leaves the body alone.
void VocabEntryPage::render() {
  if (!entry_) return;
  const auto& e = *entry_;
  const auto& t = vocabL10n();
  const double h = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  auto* outer = Gtk::make_managed<ZrConstrainedBox>(1040, Gtk::ALIGN_CENTER);
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  page->set_margin_start(static_cast<int>(h));
  page->set_margin_end(static_cast<int>(h));

  auto scrolled = [](Gtk::Widget* child) {
    auto* s = Gtk::make_managed<Gtk::ScrolledWindow>();
    s->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    s->add(*child);
    return s;
  };
  Gtk::Widget* reading = nullptr;
  // In the wide layout the hero and the details scroll separately, side by side; in the narrow one
  // they share a single scrolled column.
  if (wide_) {
    auto* row = Gtk::make_managed<ZrFlexRow>();
    auto* left = scrolled(hero(e));
    auto* right = scrolled(details(e));
    right->set_margin_start(24);
    row->append(*left, 4);
    row->append(*right, 6);
    reading = row;
  } else {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
    col->pack_start(*hero(e), Gtk::PACK_SHRINK);
    col->pack_start(*details(e), Gtk::PACK_SHRINK);
    reading = scrolled(col);
  }
  reading->set_name("vocab-entry-reading");
  // The reading column's own width (the bar and padding taken), not the window's class.
  reading->signal_size_allocate().connect([this](Gtk::Allocation& a) {
    // A width of 720 is already wide, 719 is not. After a rebuild the new column reports a width
    // of the same class, so the comparison below ends the cycle.
    bool wide = a.get_width() >= 720;
    if (wide == wide_) return;
    // Widgets must not be replaced in the middle of their own size allocation, hence the idle
    // callback. Several allocations can queue several callbacks before the first one runs, for
    // example at 730 and 740 while still narrow; the first switches the layout, and the second
    // finds wide equal to wide_ and does nothing.
    Glib::signal_idle().connect_once([this, wide, alive = alive_.token()] {
      if (!alive || wide == wide_) return;
      wide_ = wide;
      render();
    });
  });
  page->pack_start(*reading, Gtk::PACK_EXPAND_WIDGET);

  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  bar->set_homogeneous(true);
  bar->set_margin_top(12);
  bar->set_margin_bottom(16);
  ZrSecondaryButtonProps review;
  review.label = t.text("vocabReviewButton");
  review.width = std::numeric_limits<double>::infinity();
  // The learning status shows in this button's tint and in its widget name. The other button looks
  // the same for every status.
  if (e.progressStatus == VocabStatus::learning)
    review.backgroundColor = vocabColors(*this).secondary.withOpacity(0.14);
  review.onPressed = [this] { mark(VocabStatus::learning); };
  auto* reviewButton = Gtk::make_managed<ZrSecondaryButton>(review);
  reviewButton->set_name(e.progressStatus == VocabStatus::learning ? "vocab-review-button-active"
                                                                   : "vocab-review-button");
  ZrPrimaryButtonProps know;
  know.label = t.text("vocabKnowButton");
  know.width = std::numeric_limits<double>::infinity();
  know.onPressed = [this] { mark(VocabStatus::known); };
  auto* knowButton = Gtk::make_managed<ZrPrimaryButton>(know);
  knowButton->set_name("vocab-know-button");
  bar->pack_start(*reviewButton);
  bar->pack_start(*knowButton);
  page->pack_start(*bar, Gtk::PACK_SHRINK);
  outer->add(*page);
  scaffold_->setBody(outer);
}

// Nothing here waits for the result. The buttons keep their look until the controller has
// invalidated the entry and onEntry renders the reloaded one, so a tint follows the stored status,
// not the click.
void VocabEntryPage::mark(VocabStatus status) {
  auto& c = c_;
  auto& controller = c.read(vocabProgressControllerProvider.notifier());
  async::spawn(controller.mark(id_, status), "vocab mark");
}

}  // namespace sorvani::app
