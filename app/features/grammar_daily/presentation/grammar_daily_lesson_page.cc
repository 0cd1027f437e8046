/*
 * Shows the topic delivered by grammarDailyTopicProvider and lets the user complete it. Each
 * provider update passes through show, which empties the body and builds either the topic, an
 * error state with a reload, or a spinner. The finish button starts a coroutine that can outlast
 * the page, so its state is kept in page members (busy_, topic_, button_) and a liveness token
 * guards the way back. A successful completion invalidates the grammar providers before moving on
 * to the multiple-choice levels.
 */
#include "app/features/grammar_daily/presentation/grammar_daily_lesson_page.h"

#include <algorithm>

#include "app/foundation/constants/app_assets.h"
#include "app/features/grammar_daily/presentation/grammar_markdown.h"
#include "app/features/grammar_daily/presentation/grammar_ui.h"
#include "app/ui/widgets/zr_app_image.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_empty_state_body.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

namespace {

// Header heights in pixels: the full one at the top of the lesson, and the least it shrinks to
// while scrolling, which leaves a strip for the back arrow.
constexpr int kHeaderExpanded = 200;
constexpr int kHeaderCollapsed = 56;

// The gradient over the lesson picture: the primary colour faintly at the top, the surface
// almost opaque at the bottom, so the back arrow and the page below read on any picture.
class HeaderGradient : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto s = zrColorsOf(*this);
    const double h = get_allocated_height();
    auto g = Cairo::LinearGradient::create(0, 0, 0, h);
    // Cairo wants channels from 0 to 1, so the 0 to 255 values are divided: 51 becomes 0.2.
    auto stop = [&g](double at, Color c, double opacity) {
      g->add_color_stop_rgba(at, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, opacity);
    };
    stop(0, s.primary, 0.12);
    stop(1, s.surface, 0.95);
    cr->set_source(g);
    cr->paint();
    return true;
  }
};

Gtk::Label* sectionHeading(const std::string& text) {
  auto* l = zrLabel(text, {"zr-title-medium", "zr-bold"});
  l->set_xalign(0);
  l->set_margin_top(8);
  return l;
}

}  // namespace

// The page itself only holds body_; the content comes from the listener, which is tied to this
// widget's life so that it cannot call show on a destroyed page.
GrammarDailyLessonPage::GrammarDailyLessonPage(container::Container& c)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), c_(c) {
  ensureGrammarStyles();
  set_name("grammar-lesson");
  zrAddClasses(*this, {"zr-page"});
  body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  pack_start(*body_, true, true);
  container::gtk::listenWhileAlive(
      *this, c, grammarDailyTopicProvider,
      [this](const container::AsyncValue<GrammarDailyTopic>*, const container::AsyncValue<GrammarDailyTopic>& v) {
        show(v);
      },
      true);
  show_all();
}

// Rebuilds the body from nothing on each update, so no pointer to a child may be kept across a
// call unless it is reset here, as button_ is.
void GrammarDailyLessonPage::show(const container::AsyncValue<GrammarDailyTopic>& v) {
  for (auto* w : body_->get_children()) {
    body_->remove(*w);
    delete w;
  }
  // The old button was just deleted with its parent. finish tests this pointer, and the loading
  // and error states have no button to put in its place.
  button_ = nullptr;
  // An error wins over a value that is still held, so a failed reload shows the error state. A
  // reload that keeps its value without an error leaves the lesson on screen instead of a spinner.
  if (const auto* t = v.valueOrNull(); t && !v.hasError()) {
    // The button handler runs long after v has gone, so the page keeps its own copy of the topic.
    topic_ = *t;
    showTopic(*t);
    return;
  }
  // Loading and error states need a bar of their own; showTopic lays its bar over the picture
  // instead.
  body_->pack_start(*grammarTopBar([] { grammarGo("grammarDaily"); }, "", "grammar-lesson-bar"), false, false);
  if (v.hasError()) {
    auto* c = &c_;
    body_->pack_start(*Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::loadFailed,
                                                           [c] { c->invalidate(grammarDailyTopicProvider); }),
                      true, true);
  } else {
    body_->pack_start(*grammarSpinner(), true, true);
  }
  body_->show_all();
}

void GrammarDailyLessonPage::showTopic(const GrammarDailyTopic& topic) {
  // The collapsing header: the picture under its gradient, the back arrow pinned on it.
  auto* header = Gtk::make_managed<Gtk::Overlay>();
  header->set_name("grammar-lesson-header");
  header->set_size_request(-1, kHeaderExpanded);
  ZrAppImageProps img;
  img.source = AppAssets::grammarDailyHeute;
  img.cover = true;
  auto* picture = Gtk::make_managed<ZrAppImage>(img);
  header->add(*picture);
  auto* gradient = Gtk::make_managed<HeaderGradient>();
  header->add_overlay(*gradient);
  auto* bar = grammarTopBar([] { grammarGo("grammarDaily"); }, "", "grammar-lesson-bar");
  bar->set_valign(Gtk::ALIGN_START);
  bar->get_style_context()->remove_class("zr-top-bar");  // no surface of its own: the picture shows under it
  // Overlays stack in the order they are added, so the bar has to follow the gradient to be drawn
  // above it.
  header->add_overlay(*bar);
  body_->pack_start(*header, false, false);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_name("grammar-lesson-scroll");
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  col->set_name("grammar-lesson-content");
  grammarPagePadding(*col, 16, 24);

  auto* day = zrLabel(grammar_text::upper(grammarText("grammarDayWord") + std::to_string(topic.indexInEpoch)),
                      {"zr-label-large", "grammar-day-label"});
  day->set_name("grammar-lesson-day");
  day->set_xalign(0);
  col->pack_start(*day, false, false);
  auto* title = shownLabel(topic.title, {"zr-headline-medium", "grammar-title"});
  title->set_name("grammar-lesson-title");
  title->set_xalign(0);
  title->set_line_wrap(true);
  col->pack_start(*title, false, false);

  // Either language is enough for the heading, and it appears once even when both rules follow.
  // With neither, the section is left out entirely.
  if (!topic.ruleFr.empty() || !topic.ruleDe.empty()) {
    col->pack_start(*sectionHeading(grammarText("grammarRuleHeading")), false, false);
  }
  if (!topic.ruleFr.empty()) {
    auto* md = buildGrammarMarkdown(shownText(topic.ruleFr, kShownReadingMaxChars), {1.5, ""});
    md->set_name("grammar-rule-main");
    col->pack_start(*md, false, false);
  }
  if (!topic.ruleDe.empty()) {
    auto* md = buildGrammarMarkdown(shownText(topic.ruleDe, kShownReadingMaxChars), {1.5, "grammar-md-secondary"});
    md->set_name("grammar-rule-de");
    md->get_style_context()->add_class("grammar-rule-de");
    col->pack_start(*md, false, false);
  }
  if (topic.notes && !topic.notes->empty()) {
    col->pack_start(*sectionHeading(grammarText("grammarNotesHeading")), false, false);
    auto* md = buildGrammarMarkdown(shownText(*topic.notes, kShownReadingMaxChars), {1.5, ""});
    md->set_name("grammar-notes");
    col->pack_start(*md, false, false);
  }
  col->pack_start(*sectionHeading(grammarText("grammarExamplesHeading")), false, false);
  // A lesson has a handful; a hostile answer's thousands would keep the loop laying them out.
  constexpr std::size_t kMostExamplesShown = 20;
  for (std::size_t i = 0; i < std::min(topic.examples.size(), kMostExamplesShown); ++i) {
    if (i > 0) col->pack_start(*Gtk::make_managed<Gtk::Separator>(Gtk::ORIENTATION_HORIZONTAL), false, false);
    auto* de = shownLabel(topic.examples[i].de, {"zr-body-large", "zr-semibold"}, kShownParagraphMaxChars);
    de->set_xalign(0);
    de->set_line_wrap(true);
    col->pack_start(*de, false, false);
    // A German lesson's example needs no gloss: an empty one would leave a blank line.
    if (topic.examples[i].gloss.empty()) continue;
    auto* gloss =
        shownLabel(topic.examples[i].gloss, {"zr-body-medium", "grammar-example-gloss"}, kShownParagraphMaxChars);
    gloss->set_xalign(0);
    gloss->set_line_wrap(true);
    col->pack_start(*gloss, false, false);
  }
  scroller->add(*col);
  body_->pack_start(*scroller, true, true);
  auto adj = scroller->get_vadjustment();
  // The header sits outside the scroller and gives up one pixel of height per pixel scrolled: at 0
  // it is 200 high, at 100 it is 100, and from 144 on it stays at 56. The clamp also keeps a
  // negative offset from stretching it.
  adj->signal_value_changed().connect([header, adj] {
    int h = std::clamp(kHeaderExpanded - static_cast<int>(adj->get_value()), kHeaderCollapsed, kHeaderExpanded);
    header->set_size_request(-1, h);
  });

  auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  bottom->get_style_context()->add_class("grammar-bottom-bar");
  ZrPrimaryButtonProps p;
  p.label = topic.lessonCompleted ? grammarText("grammarContinueExercises") : grammarText("grammarFinishLesson");
  p.width = std::numeric_limits<double>::infinity();
  // An update can rebuild the page while a completion is still running; the new button then starts
  // in its loading state.
  p.isLoading = busy_;
  p.onPressed = [this] {
    if (busy_ || !topic_) return;
    // Set before the coroutine is spawned, so a second press returns at the check above and the
    // lesson is not submitted twice.
    busy_ = true;
    if (button_) button_->setLoading(true);
    async::spawn(finish(&c_, this, liveness_.token(), topic_->lessonCompleted), "grammar finish lesson");
  };
  button_ = Gtk::make_managed<ZrPrimaryButton>(p);
  button_->set_name("grammar-lesson-finish");
  bottom->pack_start(*button_, false, false);
  body_->pack_start(*bottom, false, false);
  body_->show_all();
}

// Static, with everything it needs passed in, because the page may be destroyed during the await.
// Until the token has been checked only the container is used; self may be touched only
// afterwards. A lesson that was already completed skips the service call and goes straight to the
// navigation.
async::Task<void> GrammarDailyLessonPage::finish(container::Container* c, GrammarDailyLessonPage* self,
                                                 async::LivenessToken alive, bool completed) {
  bool failed = false;
  if (!completed) {
    try {
      auto service = c->read(grammarDailyServiceProvider);
      co_await service->completeLesson();
      // Done before the liveness check, so the topic, exercises and choice types are refreshed
      // even when the user has left the page meanwhile.
      c->invalidate(grammarDailyTopicProvider);
      c->invalidate(grammarDailyExercisesProvider);
      c->invalidate(grammarDailyChoiceTypesProvider);
    } catch (const std::exception&) {
      // Only noted here: the error message needs the page, and whether that still exists is
      // checked below for both outcomes.
      failed = true;
    }
  }
  // With the page gone there is nothing to reset, and navigating now would pull the user away from
  // wherever they went.
  if (!alive) co_return;
  self->busy_ = false;
  // Read from the member again after the await, since show may have replaced the button or removed
  // it in the meantime.
  if (self->button_) self->button_->setLoading(false);
  if (failed) {
    // Told, and the button is usable again.
    ZrSnackBar::showError(self, grammarText("grammarCompleteFailed"));
    co_return;
  }
  grammarGo("grammarQcmLevels");
}

}  // namespace sorvani::app
