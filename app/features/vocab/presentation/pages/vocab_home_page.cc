/*
 * Shows the week's words from one provider value. onWeek stores each new week, builds the lasting
 * frame (hero slot, search field, lower area) if none is up, and lets renderHero and renderLower
 * clear and refill their own slot. Typed text goes through a debounce timer to setQuery, which
 * redraws the lower area only, so the entry keeps its focus and cursor. Redraws asked for by a
 * width change, the selector or a search result wait for an idle step and check the liveness
 * token, because they replace widgets that may still be in use.
 */
#include "app/features/vocab/presentation/pages/vocab_home_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/storage/session/session_end.h"
#include "app/features/vocab/presentation/vocab_scaffold.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/presentation/widgets/vocab_pos_selector.h"
#include "app/features/vocab/presentation/widgets/vocab_word_tile.h"
#include "app/features/vocab/presentation/widgets/vocab_tile_grid.h"
#include "app/features/vocab/presentation/widgets/vocab_progress_ring.h"
#include "app/features/vocab/utils/vocab_text.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_empty_state_body.h"
#include "app/ui/widgets/zr_search_icon.h"

namespace sorvani::app {

namespace {
constexpr int kMostWidth = 1100;
// The hero's width from which its ring, texts and buttons stand side by side.
constexpr int kWideHero = 720;
}  // namespace

// A query of one character is no search yet: setQuery stores it and shows the clear icon, but
// renderLower keeps the selector and the word grid.
bool VocabHomePage::isSearching(const std::string& query) { return VocabText::length(query) >= 2; }

// Fresh is what remains, so a status other than known or learning counts as fresh and the three
// parts add up to the total. With 50 words, 12 known and 8 learning, fresh is 30. An empty week
// gives zeros.
VocabHomePage::Counts VocabHomePage::countsOf(const VocabOfTheWeek& week) {
  Counts c;
  for (const auto& e : week.all()) {
    ++c.total;
    if (e.progressStatus == VocabStatus::known) ++c.known;
    else if (e.progressStatus == VocabStatus::learning) ++c.learning;
  }
  c.fresh = c.total - c.known - c.learning;
  return c;
}

// The scaffold and its spinner are set up before the subscription, since onWeek writes into
// scaffold_ without a null check.
VocabHomePage::VocabHomePage(container::Container& c) : c_(c) {
  set_name("vocab-home-page");
  ensureVocabStyles();
  scaffold_ =
      Gtk::make_managed<VocabScaffold>("vocab-home", vocabL10n().text("vocabHomeTitle"), [] { vocabGo("enrich"); });
  add(*scaffold_);
  scaffold_->setBody(vocabSpinner());
  show_all_children();
  sessionEnd_ = onSessionEnded(c, [this] { debounce_.cancel(); });
  weekSub_ = c.listen(
      vocabOfTheWeekProvider,
      [this](const container::AsyncValue<VocabOfTheWeek>*, const container::AsyncValue<VocabOfTheWeek>& v) {
        onWeek(v);
      },
      true);
}

// The token dies first, so idle callbacks already queued find it dead and leave the page alone;
// then the timer and the subscriptions stop.
VocabHomePage::~VocabHomePage() {
  alive_.kill();
  debounce_.cancel();
  weekSub_.cancel();
  searchSub_.cancel();
}

void VocabHomePage::onWeek(const container::AsyncValue<VocabOfTheWeek>& v) {
  // A reload keeps the previous week on screen; a failure of it shows the error.
  if (v.isLoading() && !v.hasError() && week_) return;
  v.when(
      [&](const VocabOfTheWeek& week) {
        // Stored before anything is drawn: both render methods read week_, not the value passed in
        // here.
        week_ = week;
        if (week.isEmpty()) {
          // content_ doubles as the sign that the frame is in place. Setting it to null makes the
          // next week with words build a new one.
          content_ = nullptr;
          scaffold_->setBody(Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::noData));
          return 0;
        }
        // An existing frame is reused when a new week arrives, so the text in the search entry,
        // its focus and the scroller survive; just the two slots below are refilled.
        if (!content_) buildContent();
        renderHero();
        renderLower();
        return 0;
      },
      [&] {
        scaffold_->setBody(vocabSpinner());
        return 0;
      },
      [&](std::exception_ptr) {
        content_ = nullptr;
        // The retry holds the container, not the page. Invalidating is enough, as the new state
        // comes back through weekSub_ and onWeek.
        scaffold_->setBody(Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::loadFailed,
                                                               [c = &c_] { c->invalidate(vocabOfTheWeekProvider); }));
        return 0;
      });
}

// Makes the frame and sets the slot pointers that the render methods test. Both slots are still
// empty on return, so the caller has to run renderHero and renderLower afterwards.
void VocabHomePage::buildContent() {
  padding_ = WindowResponsiveExt::responsiveHorizontalPadding(*this);
  // The hero's first form from the page's width when it is laid out already (a wide form
  // drawn into a narrow window would widen the window for good: GTK3 never shrinks it back).
  if (const int width = get_allocated_width(); width > 1)
    wideHero_ = std::min(width, kMostWidth) - 2 * padding_ >= kWideHero;
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_name("vocab-home-scroll");
  // Without horizontal scrolling the column's minimum width is passed on to the window, so the
  // hero's form decides how narrow the window can get.
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
  auto* box = Gtk::make_managed<ZrConstrainedBox>(kMostWidth, Gtk::ALIGN_CENTER);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  col->set_margin_start(static_cast<int>(padding_));
  col->set_margin_end(static_cast<int>(padding_));
  col->set_margin_top(8);
  heroSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  col->pack_start(*heroSlot_, Gtk::PACK_SHRINK);
  // The hero's own width (inside the page's padding), not the window's class.
  heroSlot_->signal_size_allocate().connect([this](Gtk::Allocation& a) {
    bool wide = a.get_width() >= kWideHero;
    if (wide != wideHero_) {
      // The flag changes at once, so further allocations at the same width queue nothing. The
      // redraw itself waits for idle, because swapping children in the middle of a size allocation
      // would disturb the layout under way.
      wideHero_ = wide;
      Glib::signal_idle().connect_once([this, alive = alive_.token()] {
        if (alive) renderHero();
      });
    }
  });

  // Search field with its clear button.
  auto* searchRow = Gtk::make_managed<Gtk::Overlay>();
  search_ = Gtk::make_managed<Gtk::Entry>();
  search_->set_name("vocab-search");
  search_->get_style_context()->add_class("vocab-search");
  search_->set_placeholder_text(vocabL10n().text("vocabSearchHint"));
  search_->get_accessible()->set_name(vocabL10n().text("vocabSearchHint"));
  zrSetSearchIcon(*search_);
  search_->set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
  // Restores the query in a rebuilt frame. It comes before signal_changed is connected, so it does
  // not start the debounce.
  search_->set_text(query_);
  search_->signal_changed().connect([this] { onSearchChanged(); });
  search_->signal_icon_release().connect([this](Gtk::EntryIconPosition pos, const GdkEventButton*) {
    if (pos != Gtk::ENTRY_ICON_SECONDARY) return;
    // Clearing also drops a pending debounce, so an old text cannot come back.
    debounce_.cancel();
    search_->set_text("");
    // set_text emits signal_changed at once, and onSearchChanged has just started a new timer.
    // Dropping that one too leaves setQuery as the single update, without the wait.
    debounce_.cancel();
    setQuery("");
  });
  searchRow->add(*search_);
  col->pack_start(*searchRow, Gtk::PACK_SHRINK);

  lower_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  col->pack_start(*lower_, Gtk::PACK_SHRINK);
  auto* end = Gtk::make_managed<Gtk::Box>();
  end->set_size_request(-1, 48);
  col->pack_start(*end, Gtk::PACK_SHRINK);
  box->add(*col);
  scroll->add(*box);
  content_ = scroll;
  scaffold_->setBody(scroll);
}

// Rebuilds the whole hero from week_ and wideHero_. Until a frame and a week exist it does
// nothing, so it may be called early.
void VocabHomePage::renderHero() {
  if (!heroSlot_ || !week_) return;
  clearBox(*heroSlot_);
  const auto& t = vocabL10n();
  const auto counts = countsOf(*week_);
  auto* hero = Gtk::make_managed<Gtk::Box>(wideHero_ ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL, 20);
  hero->set_name("vocab-hero");
  hero->get_style_context()->add_class("vocab-hero");
  auto scheme = vocabColors(*this);
  const Color on = scheme.onPrimary;
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 20);
  auto* ring = Gtk::make_managed<VocabProgressRing>(
      counts.known, counts.learning, counts.total,
      VocabProgressRing::Colors{on, on.withOpacity(0.55), on.withOpacity(0.18), on}, 112);
  const int side = wideHero_ ? 140 : 104;
  ring->set_size_request(side, side);
  top->pack_start(*ring, Gtk::PACK_SHRINK);
  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  texts->set_valign(Gtk::ALIGN_CENTER);
  auto* caption = zrLabel(VocabText::upper(t.text("vocabHeroCaption")), {"vocab-hero-caption"});
  caption->set_xalign(0);
  auto* mt = zrLabel(t.text("vocabHeroModelltest") + std::to_string(week_->modelltestNumber), {"vocab-hero-line"});
  mt->set_name("vocab-hero-modelltest");
  mt->set_xalign(0);
  const auto sep = t.text("vocabCountsSeparator");
  auto* countLine = zrLabel(t.text("vocabKnownLabel") + " " + std::to_string(counts.known) + sep +
                            t.text("vocabReviewingLabel") + " " + std::to_string(counts.learning) + sep +
                            t.text("vocabNewLabel") + " " + std::to_string(counts.fresh));
  countLine->set_name("vocab-hero-counts");
  countLine->set_xalign(0);
  countLine->set_line_wrap(true);
  texts->pack_start(*caption, Gtk::PACK_SHRINK);
  texts->pack_start(*mt, Gtk::PACK_SHRINK);
  texts->pack_start(*countLine, Gtk::PACK_SHRINK);
  top->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  hero->pack_start(*top, Gtk::PACK_EXPAND_WIDGET);

  auto buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  buttons->set_valign(Gtk::ALIGN_CENTER);
  ZrPrimaryButtonProps deck;
  deck.label = t.text("vocabDeckButton");
  deck.leadingIcon = "view-paged-symbolic";
  deck.backgroundColor = on;
  deck.foregroundColor = scheme.primary;
  // Beside the texts the button has a fixed 280, the same as the button column below; stacked
  // under them it has no limit.
  deck.width = wideHero_ ? 280.0 : std::numeric_limits<double>::infinity();
  // pos_ is read when the button is pressed, not when it is built. Picking another part of speech
  // redraws only the lower area, yet the deck and the quiz still open with the current choice.
  deck.onPressed = [this] { vocabPush("vocabFlashcards", {}, {{"pos", vocabPosId(pos_)}}); };
  auto* deckButton = Gtk::make_managed<ZrPrimaryButton>(deck);
  deckButton->set_name("vocab-deck-button");
  ZrSecondaryButtonProps quiz;
  quiz.label = t.text("vocabQuizButton");
  quiz.leadingIcon = "dialog-question-symbolic";
  quiz.foregroundColor = on;
  quiz.borderColor = on.withOpacity(0.7);
  quiz.width = wideHero_ ? 280.0 : std::numeric_limits<double>::infinity();
  quiz.onPressed = [this] { vocabPush("vocabQuiz", {}, {{"pos", vocabPosId(pos_)}}); };
  auto* quizButton = Gtk::make_managed<ZrSecondaryButton>(quiz);
  quizButton->set_name("vocab-quiz-button");
  buttons->pack_start(*deckButton, Gtk::PACK_SHRINK);
  buttons->pack_start(*quizButton, Gtk::PACK_SHRINK);
  if (wideHero_) buttons->set_size_request(280, -1);
  hero->pack_start(*buttons, Gtk::PACK_SHRINK);
  heroSlot_->pack_start(*hero, Gtk::PACK_SHRINK);
  heroSlot_->show_all();
}

// The text is copied at the change and trimmed when the timer fires, so the query is set only
// after the wait.
void VocabHomePage::onSearchChanged() {
  const std::string text = search_->get_text();
  // The clear button stands only while the query is not empty.
  debounce_.once(kDebounce, [this, text, alive = alive_.token()] {
    if (!alive) return;
    setQuery(VocabText::trim(text));
  });
}

// The one place that changes query_, which keeps the clear icon and the lower area in step with
// it. The new value must be stored before renderLower reads it.
void VocabHomePage::setQuery(std::string q) {
  query_ = std::move(q);
  if (search_) {
    if (query_.empty()) search_->unset_icon(Gtk::ENTRY_ICON_SECONDARY);
    else {
      search_->set_icon_from_icon_name("edit-clear-symbolic", Gtk::ENTRY_ICON_SECONDARY);
      search_->set_icon_tooltip_text(vocabL10n().text("vocabSearchClear"), Gtk::ENTRY_ICON_SECONDARY);
    }
  }
  renderLower();
}

// Returns a managed widget that the caller must pack. An empty list gives a line of text instead
// of a grid.
Gtk::Widget* VocabHomePage::wordList(const std::vector<VocabEntry>& list) {
  if (list.empty()) return vocabCenteredText(vocabL10n().text("vocabEmptyGroup"), "vocab-empty-group");
  auto* grid = Gtk::make_managed<VocabTileGrid>(padding_);
  grid->set_name("vocab-word-grid");
  const auto lang = vocabLanguageCode();
  int i = 0;
  for (const auto& e : list) {
    // The callback gets its own copy of the id, as the list it came from may be replaced or gone
    // by the time the tile is pressed.
    const std::string id = e.id;
    auto* tile = Gtk::make_managed<VocabWordTile>(
        e, lang,
        [id] {
          vocabPush("vocabEntry", {{"entryId", id}});
        },
        i++);
    grid->append(*tile);
  }
  return grid;
}

// Draws one of two views: the selector with the chosen list, or the state of the current search.
// It runs again on each change of query, selection, week or search result.
void VocabHomePage::renderLower() {
  if (!lower_ || !week_) return;
  clearBox(*lower_);
  if (!isSearching(query_)) {
    searchSub_.cancel();
    // Forgetting the key matters when the same search returns: after "haus", an emptied field and
    // "haus" again, a kept key would match and no new subscription would be made.
    searchSubQuery_.clear();
    std::map<VocabPos, int> counts{{VocabPos::noun, static_cast<int>(week_->nouns.size())},
                                   {VocabPos::verb, static_cast<int>(week_->verbs.size())},
                                   {VocabPos::adj, static_cast<int>(week_->adjectives.size())},
                                   {VocabPos::adv, static_cast<int>(week_->adverbs.size())},
                                   {VocabPos::prep, static_cast<int>(week_->prepositions.size())},
                                   {VocabPos::other, 0}};
    lower_->pack_start(
        *Gtk::make_managed<VocabPosSelector>(pos_, counts,
                                             [this](VocabPos p) {
                                               // Deferred because renderLower destroys the selector
                                               // whose callback is running here.
                                               Glib::signal_idle().connect_once([this, p, alive = alive_.token()] {
                                                 if (!alive) return;
                                                 pos_ = p;
                                                 renderLower();
                                               });
                                             }),
        Gtk::PACK_SHRINK);
    // listOf may give null for a part of speech; that is shown like an empty group.
    const auto* list = week_->listOf(pos_);
    lower_->pack_start(*wordList(list ? *list : std::vector<VocabEntry>{}), Gtk::PACK_SHRINK);
    lower_->show_all();
    return;
  }
  auto& c = c_;
  auto provider = vocabSearchProvider(query_);
  // Subscribes once per query. Each result leads back into this method, so without the key every
  // redraw would subscribe again.
  if (searchSubQuery_ != query_) {
    searchSubQuery_ = query_;
    searchSub_ = c.listen(provider, [this](const container::AsyncValue<std::vector<VocabEntry>>*,
                                           const container::AsyncValue<std::vector<VocabEntry>>&) {
      // The delivered value is ignored. The idle step draws whatever query_ is by then, so a
      // result that arrives after the query has changed cannot put an old list on screen.
      Glib::signal_idle().connect_once([this, alive = alive_.token()] {
        if (alive) renderLower();
      });
    });
  }
  const auto& v = c.read(provider);
  // A copy for the retry button, so it reloads the search that failed even if query_ has moved on.
  const std::string q = query_;
  Gtk::Widget* body = v.when(
      [&](const std::vector<VocabEntry>& list) -> Gtk::Widget* {
        if (list.empty()) return vocabCenteredText(vocabL10n().text("vocabNoSearchResult"), "vocab-no-result");
        return wordList(list);
      },
      [&]() -> Gtk::Widget* { return vocabSpinner(); },
      [&](std::exception_ptr) -> Gtk::Widget* {
        return Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::loadFailed,
                                                   [c = &c_, q] { c->invalidate(vocabSearchProvider(q)); });
      });
  lower_->pack_start(*body, Gtk::PACK_SHRINK);
  lower_->show_all();
}

}  // namespace sorvani::app
