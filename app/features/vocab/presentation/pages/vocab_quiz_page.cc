/*
 * Runs rounds of multiple-choice questions on the week's words, rebuilding the page from its
 * fields after each step. onWeek brings the words and builds the first question list, answer
 * records a pick, and next moves on or starts finish. finish is a coroutine that saves the
 * attempt, opens the result page and waits for its reply, which leads to continueRound, back to
 * the unsaved round, or home. Presses on the options and the next button pass through an idle step
 * guarded by the liveness token, because handling them replaces the very buttons pressed.
 */
#include "app/features/vocab/presentation/pages/vocab_quiz_page.h"

#include <cmath>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/models/logging/log.h"
#include "app/foundation/feedback_sound/feedback_sound_providers.h"
#include "app/ui/router/app_router.h"
#include "app/features/vocab/presentation/vocab_icon.h"
#include "app/features/vocab/presentation/vocab_scaffold.h"
#include "app/features/vocab/presentation/vocab_ui.h"
#include "app/features/vocab/presentation/widgets/vocab_article_chip.h"
#include "app/features/vocab/utils/vocab_text.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_empty_state_body.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

namespace {
constexpr Color kRight(0xFF1FB814);
constexpr Color kWrong(0xFFE5484D);
constexpr Color kAmber(0xFFE0A100);

// The opacity comes from o alone; the colour's own alpha is not used. The longest result for
// channels up to 255 and an opacity up to 1 has 23 characters, well inside the buffer.
std::string rgba(Color c, double o) {
  char b[64];
  std::snprintf(b, sizeof b, "rgba(%d,%d,%d,%.3f)", c.red(), c.green(), c.blue(), o);
  return b;
}

// n equal segments, 6 high, 4 apart.
class Segments : public Gtk::DrawingArea {
 public:
  // Holds a snapshot, not a link to the page: each render makes a new bar with the current index
  // and results.
  Segments(int n, int index, std::vector<bool> results, Color accent)
      : n_(n), index_(index), results_(std::move(results)), accent_(accent) {
    set_name("vocab-quiz-segments");
    set_size_request(-1, 6);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    if (n_ <= 0) return true;
    const double w = get_allocated_width();
    // The gaps are taken off first and the rest is shared. At 396 wide with 10 questions, 396 - 36
    // = 360 gives segments of 36, starting every 40, and the last one ends exactly at 396.
    const double seg = (w - (n_ - 1) * 4.0) / n_;
    auto neutral = zrColorsOf(*this).onSurface.withOpacity(0.12);
    for (int k = 0; k < n_; ++k) {
      Color c = neutral;
      // A result goes before the current mark. Until the pick, results_ has index_ items and the
      // current segment shows the accent; after it, index_ + 1, so the same segment turns to the
      // right or wrong colour.
      if (k < static_cast<int>(results_.size())) c = results_[static_cast<std::size_t>(k)] ? kRight : kWrong;
      else if (k == index_) c = accent_;
      zrSetSource(cr, c);
      const double x = k * (seg + 4);
      // Two half circles of radius 3 make the rounded ends. Cairo joins the second arc to the
      // first with a straight line along the top, and close_path adds the bottom edge.
      cr->arc(x + 3, 3, 3, M_PI / 2, 3 * M_PI / 2);
      cr->arc(x + seg - 3, 3, 3, -M_PI / 2, M_PI / 2);
      cr->close_path();
      cr->fill();
    }
    return true;
  }

 private:
  int n_, index_;
  std::vector<bool> results_;
  Color accent_;
};

void haptic(bool) {
  // The desktop has no haptic engine; the call is where a platform with one would act.
}

}  // namespace

// Rounds to the nearest whole percent: 2 of 3 gives 67, 7 of 12 gives 58. A round without
// questions scores 0 instead of dividing by zero.
int VocabQuizPage::scoreOf(int correct, int total) {
  if (total <= 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(correct) / total * 100.0));
}

// Works on the rounded score: 59 is low, 60 is high. finish uses the same limit for the completion
// sound, so the two should change together.
std::string VocabQuizPage::remarkFor(int score) {
  return vocabL10n().text(score < 60 ? "vocabRemarkLow" : "vocabRemarkHigh");
}

VocabQuizPage::VocabQuizPage(container::Container& c, std::optional<std::string> pos)
    : c_(c), roundStart_(std::chrono::steady_clock::now()) {
  set_name("vocab-quiz-page");
  ensureVocabStyles();
  if (pos) {
    auto p = vocabPosFromId(pos);
    // An id that maps to other leaves pos_ empty, and buildQuiz is then called without a part of
    // speech.
    if (p != VocabPos::other) pos_ = p;
  }
  scaffold_ = Gtk::make_managed<VocabScaffold>("vocab-quiz", vocabL10n().text("vocabQuizTitle"), [] { vocabPop(); });
  add(*scaffold_);
  scaffold_->setBody(vocabSpinner());
  show_all_children();
  zrOnWindowWidthChanged(*this, [this](double width) {
    // Must stay the same test as in questionView, which sets wideLayout_. The page is then redrawn
    // only when the number of columns changes, not at every pixel; with a padding of 16 that
    // happens at a window width of 632.
    const bool wide = width - 2 * responsiveHorizontalPaddingFor(width) >= 600;
    if (questions_ && !questions_->empty() && wide != wideLayout_) render();
  });
  sub_ = c_.listen(
      vocabOfTheWeekProvider,
      [this](const container::AsyncValue<VocabOfTheWeek>*, const container::AsyncValue<VocabOfTheWeek>& v) {
        onWeek(v);
      },
      true);
}

VocabQuizPage::~VocabQuizPage() {
  // Comes first so that queued idle steps, and a finish still waiting for the save or the result
  // page, see the page as gone when they go on.
  alive_.kill();
  sub_.cancel();
}

void VocabQuizPage::onWeek(const container::AsyncValue<VocabOfTheWeek>& v) {
  if (v.isLoading() && !v.hasError() && week_) return;  // a reload keeps the round on screen
  // The error takes the place of the question, but the round's fields stay, so a later successful
  // load draws the same question with its score and streak.
  if (v.hasError()) {
    scaffold_->setBody(Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::loadFailed,
                                                           [c = &c_] { c->invalidate(vocabOfTheWeekProvider); }));
    return;
  }
  const auto* w = v.valueOrNull();
  if (!w) {
    scaffold_->setBody(vocabSpinner());
    return;
  }
  week_ = *w;
  // Only a page without questions gets a new list. A week that arrives in mid-round is stored for
  // the next round and does not change the questions being played.
  if (!questions_) {
    auto service = c_.read(vocabServiceProvider);
    const auto& l10n = vocabL10n();
    questions_ = service->buildQuiz(
        *week_, played_, [&l10n](const std::string& code) { return vocabCaseLabel(l10n, code); }, pos_);
  }
  render();
}

// Replaces the whole body, so callers change the fields first and then call this. Nothing about
// the round may live in the widgets alone.
void VocabQuizPage::render() {
  if (!questions_) return;
  if (questions_->empty()) {
    scaffold_->setBody(vocabCenteredText(vocabL10n().text("vocabQuizEmpty"), "vocab-quiz-empty"));
    return;
  }
  auto* outer = Gtk::make_managed<ZrConstrainedBox>(800, Gtk::ALIGN_CENTER);
  outer->set_valign(Gtk::ALIGN_FILL);
  outer->add(*questionView());
  scaffold_->setBody(outer);
}

// Needs a non-empty question list and an index_ inside it, which render and next see to. The
// result is a managed widget the caller must add. The callbacks made here capture the page and an
// option number, not q, since the questions may be replaced later.
Gtk::Widget* VocabQuizPage::questionView() {
  const auto& t = vocabL10n();
  const auto& qs = *questions_;
  const auto& q = qs[static_cast<std::size_t>(index_)];
  const int n = static_cast<int>(qs.size());
  const Color accent = VocabStyle::entryAccent(q.entry);
  // Laid out for the window's allocated width; a change of layout is followed (see the
  // constructor), so a window narrowed mid-question is not held wide by two columns.
  const double width = zrWindowWidth(*this);
  const double h = responsiveHorizontalPaddingFor(width);
  wideLayout_ = width - 2 * h >= 600;
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  col->set_name("vocab-quiz-question");
  col->set_margin_start(static_cast<int>(h));
  col->set_margin_end(static_cast<int>(h));

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->set_size_request(-1, 28);
  std::string progress = t.format("vocabPosition", {{"i", index_ + 1}, {"n", n}});
  // The round number joins the position from the second round on.
  if (round_ >= 2) progress = t.format("vocabQuizRoundProgress", {{"r", round_}, {"i", index_ + 1}, {"n", n}});
  auto* pl = zrLabel(progress, {"zr-bold"});
  pl->set_name("vocab-quiz-progress");
  header->pack_start(*pl, Gtk::PACK_SHRINK);
  // The chip appears from two right answers in a row; a wrong answer or a new round sets the count
  // back to 0.
  if (streak_ >= 2) {
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    chip->set_name("vocab-quiz-streak");
    vocabWidgetCss(*chip, "background-color: " + rgba(kAmber, 0.18) + "; border-radius: 999px; padding: 2px 10px;");
    chip->pack_start(*Gtk::make_managed<VocabIcon>("fire", 16, kAmber), Gtk::PACK_SHRINK);
    auto* s = Gtk::make_managed<Gtk::Label>();
    // Texts put into markup are escaped first, as a plain "&" or "<" in them would otherwise make
    // Pango reject the whole string.
    s->set_markup("<b><span foreground=\"" + vocabHex(kAmber) + "\">" +
                  Glib::Markup::escape_text(t.format("vocabStreak", {{"s", streak_}})) + "</span></b>");
    chip->pack_start(*s, Gtk::PACK_SHRINK);
    header->pack_end(*chip, Gtk::PACK_SHRINK);
  }
  col->pack_start(*header, Gtk::PACK_SHRINK);
  col->pack_start(*Gtk::make_managed<Segments>(n, index_, results_, accent), Gtk::PACK_SHRINK);

  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 24);
  inner->set_margin_top(8);
  // Prompt card.
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  card->set_name("vocab-quiz-prompt");
  vocabWidgetCss(*card, "background-color: " + rgba(accent, 0.08) + "; border: 1.5px solid " + rgba(accent, 0.5) +
                            "; border-radius: 22px; padding: 22px;");
  auto* askRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  askRow->pack_start(*Gtk::make_managed<VocabIcon>(VocabStyle::posIcon(q.entry.pos), 18, accent), Gtk::PACK_SHRINK);
  auto* ask = Gtk::make_managed<Gtk::Label>();
  ask->set_name("vocab-quiz-ask");
  ask->set_xalign(0);
  ask->set_line_wrap(true);
  ask->set_markup("<b><span foreground=\"" + vocabHex(accent) + "\">" +
                  Glib::Markup::escape_text(VocabText::upper(vocabQuestionAskLabel(t, q.kind))) + "</span></b>");
  askRow->pack_start(*ask, true, true);
  card->pack_start(*askRow, Gtk::PACK_SHRINK);
  if (q.kind == VocabQuestionKind::cloze) {
    // The gap as a rounded bar in the accent.
    const std::string sentence = shownText(q.sentence.value_or(q.prompt), kShownParagraphMaxChars);
    std::string markup;
    std::size_t at = 0;
    // Splits at the gaps first and escapes the pieces after. For "Ich ___ heute" the gap is found
    // at 4, "Ich " is added, then the bar, and at becomes 7, so " heute" follows after the loop.
    // The bar is made of wide spaces whose text and background share one colour. A sentence
    // without a gap passes through whole.
    for (auto p = sentence.find("___"); p != std::string::npos; p = sentence.find("___", at)) {
      markup += Glib::Markup::escape_text(sentence.substr(at, p - at));
      markup += "<span background=\"" + vocabHex(accent) + "\" foreground=\"" + vocabHex(accent) +
                "\" size=\"small\">\u2003\u2003\u2003\u2003</span>";
      at = p + 3;
    }
    markup += Glib::Markup::escape_text(sentence.substr(at));
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_name("vocab-quiz-cloze");
    l->set_markup("<span size=\"x-large\">" + markup + "</span>");
    l->set_line_wrap(true);
    l->set_justify(Gtk::JUSTIFY_CENTER);
    card->pack_start(*l, Gtk::PACK_SHRINK);
  } else if (q.kind == VocabQuestionKind::wordOfMeaning) {
    auto* l = shownLabel(q.prompt, {"vocab-section-title"}, kShownParagraphMaxChars);
    l->set_name("vocab-quiz-meaning");
    l->set_line_wrap(true);
    card->pack_start(*l, Gtk::PACK_SHRINK);
  } else {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    row->set_halign(Gtk::ALIGN_CENTER);
    // The article is left out when it is what the question asks for, since the chip would give the
    // answer away.
    if (q.entry.pos == VocabPos::noun && q.entry.article && q.kind != VocabQuestionKind::article) {
      row->pack_start(*Gtk::make_managed<VocabArticleChip>(*q.entry.article, accent, true), Gtk::PACK_SHRINK);
    }
    auto* l = shownLabel(q.entry.lemma, {"vocab-lemma-large"});
    l->set_name("vocab-quiz-lemma");
    row->pack_start(*l, Gtk::PACK_SHRINK);
    card->pack_start(*row, Gtk::PACK_SHRINK);
  }
  inner->pack_start(*card, Gtk::PACK_SHRINK);

  // Options, 2 columns from 600 wide.
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_name("vocab-quiz-options");
  grid->set_row_spacing(16);
  grid->set_column_spacing(16);
  grid->set_column_homogeneous(true);
  const int columns = wideLayout_ ? 2 : 1;
  for (std::size_t i = 0; i < q.options.size(); ++i) {
    const int idx = static_cast<int>(i);
    enum class S { idle, correct, wrong, dimmed } state = S::idle;
    // Idle for all options until a pick is made. With option 2 correct and option 0 picked, 2
    // turns correct, 0 wrong, and the others are dimmed. The correct index is tested first, so a
    // right pick is never marked wrong.
    if (selected_) state = idx == q.correctIndex ? S::correct : (idx == *selected_ ? S::wrong : S::dimmed);
    const Color c = state == S::correct ? kRight : state == S::wrong ? kWrong : accent;
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    // 65 is the character code of "A", so options 0 to 3 are lettered A to D.
    auto* letter = Gtk::make_managed<Gtk::Label>(std::string(1, static_cast<char>(65 + idx)));
    letter->set_size_request(34, 34);
    const bool filled = state == S::correct || state == S::wrong;
    vocabWidgetCss(*letter, "border-radius: 999px; font-weight: 800; background-color: " +
                                (filled ? vocabHex(c) : rgba(accent, 0.14)) +
                                "; color: " + (filled ? vocabHex(VocabStyle::onAccent(c)) : vocabHex(accent)) + ";");
    face->pack_start(*letter, Gtk::PACK_SHRINK);
    auto* text = shownLabel(q.options[i]);
    text->set_xalign(0);
    text->set_line_wrap(true);
    face->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    if (filled)
      face->pack_end(*Gtk::make_managed<VocabIcon>(state == S::correct ? "check" : "cross", 20, c), Gtk::PACK_SHRINK);
    auto* b = vocabPlainButton(*face, "vocab-quiz-option-" + std::to_string(idx),
                               std::string(1, static_cast<char>(65 + idx)) + ": " + shownText(q.options[i]));
    b->get_style_context()->remove_class("zr-flat");
    b->get_style_context()->add_class("vocab-option");
    if (filled) {
      vocabWidgetCss(*b, "background-color: " + rgba(c, 0.15) + "; border: 2px solid " + vocabHex(c) + ";");
    } else {
      vocabWidgetCss(*b,
                     "background-color: alpha(@zr_on_surface, 0.03); border: 1.5px solid " + rgba(accent, 0.35) + ";");
    }
    if (state == S::dimmed) b->set_opacity(0.45);
    // Options stay clickable after the pick; answer ignores further clicks. The idle step lets the
    // click handler return before render destroys this button.
    b->signal_clicked().connect([this, idx] {
      Glib::signal_idle().connect_once([this, idx, alive = alive_.token()] {
        if (alive) answer(idx);
      });
    });
    // Fills row by row: with two columns option 3 goes to column 1 of row 1, with one column to
    // row 3.
    grid->attach(*b, idx % columns, idx / columns);
  }
  inner->pack_start(*grid, Gtk::PACK_SHRINK);
  if (selected_) {
    const bool right = *selected_ == q.correctIndex;
    const Color c = right ? kRight : kWrong;
    auto* fb = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    fb->set_name(right ? "vocab-quiz-feedback-right" : "vocab-quiz-feedback-wrong");
    fb->get_style_context()->add_class("vocab-feedback");
    vocabWidgetCss(*fb, "background-color: " + rgba(c, 0.12) + "; border: 1.5px solid " + vocabHex(c) + ";");
    fb->pack_start(*Gtk::make_managed<VocabIcon>(right ? "check" : "error", 24, c), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* head = Gtk::make_managed<Gtk::Label>();
    head->set_markup("<b><span foreground=\"" + vocabHex(c) + "\">" +
                     Glib::Markup::escape_text(t.text(right ? "vocabRight" : "vocabWrong")) + "</span></b>");
    head->set_xalign(0);
    texts->pack_start(*head, Gtk::PACK_SHRINK);
    // The correct answer is spelled out only after a wrong pick.
    if (!right) {
      auto* a = zrLabel(t.format("vocabAnswerLine", {{"a", shownText(q.correctAnswer())}}));
      a->set_name("vocab-quiz-answer-line");
      a->set_xalign(0);
      a->set_line_wrap(true);
      texts->pack_start(*a, Gtk::PACK_SHRINK);
    }
    fb->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    inner->pack_start(*fb, Gtk::PACK_SHRINK);
  }
  scroll->add(*inner);
  col->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);

  ZrPrimaryButtonProps nextProps;
  nextProps.label = t.text(index_ + 1 < n ? "vocabNext" : "vocabSeeResults");
  nextProps.width = std::numeric_limits<double>::infinity();
  nextProps.isLoading = finishing_;
  // Without a pick, or while the attempt is being saved, the button gets no action. next checks
  // both again, as an earlier press may still be queued.
  if (selected_ && !finishing_) {
    nextProps.onPressed = [this] {
      Glib::signal_idle().connect_once([this, alive = alive_.token()] {
        if (alive) next();
      });
    };
  }
  auto* nextButton = Gtk::make_managed<ZrPrimaryButton>(nextProps);
  nextButton->set_name("vocab-quiz-next");
  nextButton->set_margin_bottom(16);
  col->pack_start(*nextButton, Gtk::PACK_SHRINK);
  return col;
}

// Takes one answer per question: once selected_ is set, a second queued click changes nothing. The
// fields are all updated before the redraw at the end.
void VocabQuizPage::answer(int i) {
  if (!questions_ || questions_->empty() || selected_) return;
  const auto& q = (*questions_)[static_cast<std::size_t>(index_)];
  const bool right = i == q.correctIndex;
  haptic(right);
  auto& c = c_;
  // The sound is an extra: if it fails, that is logged and the answer still counts.
  try {
    c.read(feedbackSoundServiceProvider)->answer(right);
  } catch (const std::exception&) {
    log::swallowed("vocab", "playing the answer sound");
  }
  // Only a wrong answer changes the word's stored status, to learning; a right one leaves it as it
  // was. The update runs on its own and the quiz does not wait for it.
  if (!right)
    async::spawn(c.read(vocabProgressControllerProvider.notifier()).mark(q.entry.id, VocabStatus::learning),
                 "vocab mark");
  // Right answers are recorded too, told apart by the last field, so the result page gets the
  // whole round in order.
  corrections_.push_back(
      {vocabQuestionSummary(vocabL10n(), q), q.options[static_cast<std::size_t>(i)], q.correctAnswer(), right});
  selected_ = i;
  results_.push_back(right);
  if (right) {
    ++correct_;
    ++streak_;
  } else {
    streak_ = 0;
  }
  render();
}

// Two quick presses can queue two calls. The first moves on and clears selected_, so the second
// returns here and no question is skipped.
void VocabQuizPage::next() {
  if (!questions_ || !selected_ || finishing_) return;
  if (index_ + 1 < static_cast<int>(questions_->size())) {
    ++index_;
    selected_.reset();
    render();
    return;
  }
  // The token goes along because the coroutine can outlast the page.
  async::spawn(finish(alive_.token()), "vocab quiz finish");
}

async::Task<void> VocabQuizPage::finish(async::LivenessToken alive) {
  if (!questions_ || questions_->empty() || finishing_) co_return;
  const int n = static_cast<int>(questions_->size());
  VocabQuizResultArgs args;
  // After a failed save the next press comes here again with the figures of the first try, so the
  // time spent on the result page is not added to the duration.
  if (unsaved_) {
    args = *unsaved_;
  } else {
    args.scorePercent = scoreOf(correct_, n);
    // Whole seconds, cut off rather than rounded: 95.9 becomes 95. The steady clock is not moved
    // by changes to the system time.
    args.durationSeconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - roundStart_).count());
    args.remark = remarkFor(args.scorePercent);
    args.correct = correct_;
    args.total = n;
    args.corrections = corrections_;
  }
  // Set before the redraw, so the button shows its loading state, and before the first wait, so a
  // second finish cannot start meanwhile.
  finishing_ = true;
  render();
  auto& c = c_;
  bool saved = true;
  try {
    auto service = c.read(vocabServiceProvider);
    co_await service->saveQuizAttempt(args.durationSeconds, args.remark, args.scorePercent);
  } catch (const std::exception& e) {
    log::warning("vocab", std::string("Vocab quiz attempt not saved: ") + e.what());
    saved = false;
  }
  // The page may have been destroyed during the save, so no member is touched between the wait and
  // this check. What is used until here, args and saved, belongs to the coroutine.
  if (!alive) co_return;
  finishing_ = false;
  if (!saved) {
    // Reported with a retry; the result still opens.
    unsaved_ = args;
    ZrSnackBar::showError(this, vocabL10n().text("vocabSaveFailed"));
  } else {
    unsaved_.reset();
  }
  c.invalidate(vocabQuizAttemptsProvider);
  if (args.scorePercent >= 60) {
    try {
      c.read(feedbackSoundServiceProvider)->play(FeedbackSound::complete);
    } catch (const std::exception&) {
      log::swallowed("vocab", "playing the completion sound");
    }
  }
  auto* r = rootRouter();
  if (!r) co_return;
  // Waits until the result page closes, which can take any length of time; hence another check of
  // the token right after it.
  auto answer = co_await r->pushNamed("vocabQuizResult", {}, {}, std::any(args));
  if (!alive) co_return;
  // The type is compared before the cast, because any_cast throws on a mismatch. A result page
  // closed without a value, or with something other than a bool, counts as no.
  bool again = answer && answer->has_value() && answer->type() == typeid(bool) && std::any_cast<bool>(*answer);
  if (again) {
    continueRound();
  } else if (unsaved_) {
    render();  // the unsaved round stays with its button, so the save can be tried again
  } else {
    vocabGo("vocabHome");
  }
}

// Starts another round on the same page. The ids must be collected before questions_ is cleared;
// played_ keeps growing over the rounds, so buildQuiz is told of all the words asked so far.
void VocabQuizPage::continueRound() {
  if (questions_) {
    for (const auto& q : *questions_) played_.insert(q.entry.id);
  }
  ++round_;
  // Each round is timed on its own, without the earlier rounds or the stay on the result page.
  roundStart_ = std::chrono::steady_clock::now();
  corrections_.clear();
  results_.clear();
  questions_.reset();
  unsaved_.reset();
  index_ = 0;
  selected_.reset();
  correct_ = 0;
  streak_ = 0;
  if (week_) {
    auto service = c_.read(vocabServiceProvider);
    const auto& l10n = vocabL10n();
    // May come back empty, in which case render shows the text for an empty quiz.
    questions_ = service->buildQuiz(
        *week_, played_, [&l10n](const std::string& code) { return vocabCaseLabel(l10n, code); }, pos_);
  }
  render();
}

}  // namespace sorvani::app
