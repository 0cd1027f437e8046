/*
 * Leads the learner to a topic in a stack of steps: a choice between random and own pick, then
 * either the card carousel or a short draw animation. Each change of step goes through show(),
 * which stops the running timers, builds a fresh page and deletes the old one after the
 * cross-fade. A random topic is drawn and reported before its animation begins; the animation only
 * plays towards it, and landing starts the conversation after a short pause. The timers and the
 * pointers into the spin page belong to the page being shown, so they are dropped whenever a page
 * is replaced.
 */
#include "app/features/speaking/presentation/speaking_page_support.h"
#include "app/features/speaking/presentation/widgets/speaking_vessa_topic_flow.h"

#include <chrono>

#include "app/foundation/constants/app_assets.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/features/speaking/presentation/widgets/speaking_topic_card.h"
#include "app/features/speaking/presentation/widgets/speaking_topic_carousel.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

using namespace std::chrono_literals;

namespace {}  // namespace

SpeakingVessaTopicFlow::SpeakingVessaTopicFlow(SpeakingVessaTopicFlowProps props, SpeakingVessaTopicStep initial,
                                               std::optional<VessaTopic> drawn, bool landed)
    : props_(std::move(props)), drawn_(std::move(drawn)) {
  set_name("speaking-topic-flow");
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  set_transition_duration(500);
  set_vhomogeneous(false);
  // Shown directly rather than through setStep(), so the owner gets no step change for the step it
  // asked for itself.
  show(initial, landed);
}

SpeakingVessaTopicFlow::~SpeakingVessaTopicFlow() { stopSpin(); }

SpeakingVessaTopicStep SpeakingVessaTopicFlow::step() const { return step_; }

const std::optional<VessaTopic>& SpeakingVessaTopicFlow::drawn() const { return drawn_; }

bool SpeakingVessaTopicFlow::landed() const { return spin_ && spin_->landed(); }

// Asking for the current step neither rebuilds the page nor calls back. The callback comes last,
// when step() already gives the new value.
void SpeakingVessaTopicFlow::setStep(SpeakingVessaTopicStep s) {
  if (s == step_) return;
  show(s, false);
  if (props_.onStepChanged) props_.onStepChanged(s);
}

void SpeakingVessaTopicFlow::onRandom() {
  // The empty check has to come first: the upper bound below is size minus one, which would wrap
  // round for an empty list.
  if (!props_.enabled() || props_.topics.empty()) return;
  std::uniform_int_distribution<std::size_t> pick(0, props_.topics.size() - 1);
  // Stored before the step changes, because buildSpin() looks up the index of this topic.
  drawn_ = props_.topics[pick(rng_)];
  props_.onSelectTopic(drawn_->id);
  setStep(SpeakingVessaTopicStep::spin);
}

void SpeakingVessaTopicFlow::goPick() {
  if (!props_.enabled()) return;
  setStep(SpeakingVessaTopicStep::pick);
}

// Stops the animation and a pending start but leaves the page as it is, unlike stopSpin(), which
// also forgets the page's widgets.
void SpeakingVessaTopicFlow::halt() {
  highlight_.cancel();
  landing_.cancel();
  done_.cancel();
}

void SpeakingVessaTopicFlow::goMode() {
  drawn_.reset();
  setStep(SpeakingVessaTopicStep::mode);
}

// Tells the caller whether the step back was taken here. The pick step can be left while the flow
// is enabled, the spin only until it has landed; in the mode step the answer is false.
bool SpeakingVessaTopicFlow::stepBack() {
  const bool back = (step_ == SpeakingVessaTopicStep::pick && props_.enabled()) ||
                    (step_ == SpeakingVessaTopicStep::spin && spin_ && !spin_->landed());
  if (back) goMode();
  return back;
}

void SpeakingVessaTopicFlow::show(SpeakingVessaTopicStep s, bool landed) {
  // Before the build, not after it: this clears the spin pointers that buildSpin() is about to
  // fill.
  stopSpin();
  step_ = s;
  Gtk::Widget* w = nullptr;
  switch (s) {
    case SpeakingVessaTopicStep::mode: w = buildMode(); break;
    case SpeakingVessaTopicStep::pick: w = buildPick(); break;
    case SpeakingVessaTopicStep::spin: w = buildSpin(landed); break;
  }
  // The old page is still in the stack during the fade, perhaps for the same step, so each page
  // gets a name of its own.
  std::string name = "step" + std::to_string(++serial_);
  // The stack switches only to a child that is visible, so the page is shown before it is
  // selected.
  w->show_all();
  add(*w, name);
  set_visible_child(name);
  // The previous step leaves once the cross-fade is over.
  auto old = current_;
  current_ = w;
  if (old) {
    auto alive = alive_.token();
    // The 600 ms outlast the 500 ms fade. The token is tested before the flow is touched, and the
    // page is looked up among the children so that one already gone is not deleted again.
    Glib::signal_timeout().connect_once(
        [this, alive, old] {
          if (!alive) return;
          for (auto* ch : get_children())
            if (ch == old) remove(*old), delete old;
        },
        600);
  }
}

Gtk::Widget* SpeakingVessaTopicFlow::buildMode() {
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_name("speaking-topic-mode");
  grid->set_column_spacing(12);
  grid->set_row_spacing(12);
  grid->set_column_homogeneous(true);
  auto card = [this](const char* title, const char* sub, const char* icon, const char* image, std::function<void()> tap,
                     const char* name) {
    ZrModuleCardProps p;
    p.moduleKey = "sprechen";
    p.title = currentL10n().text(title);
    p.subtitle = currentL10n().text(sub);
    p.progressPercent = 0;
    p.icon = icon;
    p.imagePath = std::string(image);
    p.showProgress = false;
    // Asks at the moment of the tap, so a card built while the flow was enabled still respects a
    // later change.
    p.onTap = [this, tap] {
      if (props_.enabled()) tap();
    };
    auto* c = Gtk::make_managed<ZrModuleCard>(p);
    c->set_name(name);
    c->set_size_request(-1, 220);
    return c;
  };
  grid->attach(*card(
                   "speakingRandomTheme", "speakingRandomThemeSub", "media-playlist-shuffle-symbolic",
                   AppAssets::sprechenVessaModeRandom, [this] { onRandom(); }, "speaking-mode-random"),
               0, 0);
  grid->attach(*card(
                   "speakingChooseTheme", "speakingChooseThemeSub", "view-grid-symbolic",
                   AppAssets::sprechenVessaModeChoose, [this] { goPick(); }, "speaking-mode-choose"),
               1, 0);
  // Desktop width: the two cards take two of four columns. The grid's own width (the
  // page's padding taken), so it watches its allocation rather than the window.
  auto* filler = Gtk::make_managed<Gtk::Box>();
  grid->signal_size_allocate().connect([grid, filler](Gtk::Allocation& a) {
    // The limit is 976 pixels. From there on the filler takes columns 2 and 3, and as the columns
    // are equally wide each card shrinks to a quarter; at 975 the filler goes and each card has
    // half.
    bool wide = a.get_width() >= 1024 - 48;
    if (wide && !filler->get_parent()) {
      grid->attach(*filler, 2, 0, 2, 1);
      filler->show();
    } else if (!wide && filler->get_parent()) {
      // Removal leaves the managed filler alive, so it can be attached again when the grid widens.
      grid->remove(*filler);
    }
  });
  return grid;
}

Gtk::Widget* SpeakingVessaTopicFlow::buildPick() {
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  col->set_name("speaking-topic-pick");
  int n = static_cast<int>(props_.topics.size());
  int pos = 0;
  // Without a selection, or with an id that is not in the list, the first topic is centred.
  for (int i = 0; i < n; ++i)
    if (props_.selectedTopicId && props_.topics[i].id == *props_.selectedTopicId) pos = i;
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  header->pack_start(*speakingWrapLabel(currentL10n().text("speakingPickHint"), {"zr-body-medium"}),
                     Gtk::PACK_EXPAND_WIDGET);
  auto* counter = zrLabel("", {"zr-label-large", "zr-speaking-clock"});
  counter->set_name("speaking-pick-counter");
  header->pack_end(*counter, Gtk::PACK_SHRINK);
  col->pack_start(*header, Gtk::PACK_SHRINK);

  auto* band = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  band->set_size_request(-1, 440);
  Gtk::Button* left = nullptr;
  Gtk::Button* right = nullptr;
  auto arrow = [](const char* icon, const char* name, const char* key) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name(name);
    b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    // Named here: the icon's own name ("Back" for the left arrow) is neither this nor translated.
    zrAccessible(b, currentL10n().text(key));
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_size_request(40, 40);
    b->set_valign(Gtk::ALIGN_CENTER);
    // Slim: the card and both arrows fit the narrowest window.
    b->get_style_context()->add_class("zr-speaking-pick-arrow");
    return b;
  };
  // A single topic gets no arrows; the pointers stay null and are tested wherever they are used.
  if (n > 1) left = arrow("go-previous-symbolic", "speaking-pick-left", "speakingPreviousTopic");
  if (n > 1) right = arrow("go-next-symbolic", "speaking-pick-right", "speakingNextTopic");
  // Takes copies of the arrow pointers, so it has to be defined after the arrows are made. The
  // counter is one-based: index 0 of 5 topics reads "1 / 5", with the left arrow disabled.
  auto refresh = [this, counter, left, right, n](int p) {
    counter->set_text(std::to_string(p + 1) + " / " + std::to_string(n));
    bool en = props_.enabled();
    if (left) left->set_sensitive(en && p > 0);
    if (right) right->set_sensitive(en && p < n - 1);
  };
  // Coming to rest on a card already reports it as the selection; a tap on the centred card
  // reports it through the same handler.
  auto* carousel = Gtk::make_managed<SpeakingTopicCarousel>(
      props_.topics, pos, props_.enabled,
      [this, refresh](int p) {
        refresh(p);
        if (p >= 0 && p < static_cast<int>(props_.topics.size())) props_.onSelectTopic(props_.topics[p].id);
      },
      props_.onSelectTopic);
  if (left) {
    // Counts from the settled position, which does not change during an animation: two quick
    // clicks from card 3 both aim at card 2.
    left->signal_clicked().connect([carousel] { carousel->goTo(carousel->position() - 1); });
    band->pack_start(*left, Gtk::PACK_SHRINK);
  }
  band->pack_start(*carousel, Gtk::PACK_EXPAND_WIDGET);
  if (right) {
    right->signal_clicked().connect([carousel] { carousel->goTo(carousel->position() + 1); });
    band->pack_start(*right, Gtk::PACK_SHRINK);
  }
  col->pack_start(*band, Gtk::PACK_SHRINK);
  refresh(pos);
  // The centred card is the current choice from the first frame on.
  auto alive = alive_.token();
  if (n > 0) {
    std::string id = props_.topics[pos].id;
    // Deferred because the page is not yet in the stack while it is being built. By the time this
    // runs the learner may have left the step, hence the second test.
    Glib::signal_idle().connect_once([this, alive, id] {
      if (alive && step_ == SpeakingVessaTopicStep::pick) props_.onSelectTopic(id);
    });
  }
  return col;
}

Gtk::Widget* SpeakingVessaTopicFlow::buildSpin(bool landed) {
  auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  col->set_name("speaking-topic-spin");
  int n = static_cast<int>(props_.topics.size());
  // Falls back to 0 when nothing was drawn or the drawn topic is not in the list.
  int drawnIndex = 0;
  for (int i = 0; i < n; ++i)
    if (drawn_ && props_.topics[i].id == drawn_->id) drawnIndex = i;
  spin_ = std::make_unique<SpeakingTopicSpin>(n, drawnIndex);
  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  spinLabel_ = speakingWrapLabel(currentL10n().text("speakingDrawing"), {"zr-title-small", "zr-bold"});
  spinLabel_->set_name("speaking-spin-label");
  header->pack_start(*spinLabel_, Gtk::PACK_EXPAND_WIDGET);
  skip_ = Gtk::make_managed<Gtk::Button>(currentL10n().text("speakingSkip"));
  skip_->set_name("speaking-spin-skip");
  skip_->set_relief(Gtk::RELIEF_NONE);
  skip_->signal_clicked().connect([this] { land(); });
  header->pack_end(*skip_, Gtk::PACK_SHRINK);
  col->pack_start(*header, Gtk::PACK_SHRINK);
  spinCards_ = Gtk::make_managed<Gtk::Stack>();
  spinCards_->set_name("speaking-spin-cards");
  spinCards_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  spinCards_->set_transition_duration(150);
  spinCards_->set_size_request(-1, 440);
  col->pack_start(*spinCards_, Gtk::PACK_SHRINK);
  if (landed) {
    // Kept across a failed start: the landed card stays, its back arrow disabled.
    spin_->land();
    // Returns before any timer is set, so rebuilding a landed page does not start the conversation
    // a second time.
    showSpinCard();
    return col;
  }
  showSpinCard();
  auto alive = alive_.token();
  if (spin_->highlights())
    highlight_.periodic(150ms, [this, alive] {
      if (!alive || !spin_ || spin_->landed()) return;
      spin_->step();
      showSpinCard();
    });
  // Leaves time for about 14 highlights of 150 ms before the draw lands by itself.
  landing_.once(2200ms, [this] { land(); });
  return col;
}

// Puts one more card on top of the spin stack: the highlighted topic while the draw runs, the
// drawn topic once it has landed. With no topic to show, the stack stays as it was.
void SpeakingVessaTopicFlow::showSpinCard() {
  if (!spinCards_) return;
  bool landed = spin_->landed();
  const VessaTopic* t = nullptr;
  if (landed || props_.topics.empty()) t = drawn_ ? &*drawn_ : nullptr;
  else t = &props_.topics[spin_->shownIndex()];
  if (!t) return;
  // An empty handler makes the card untappable, and it looks selected only after landing.
  auto* card = speakingTopicCard(*t, landed, {});
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_START);
  card->set_margin_top(8);
  card->show_all();
  // A running number, since the same topic can come up again while its earlier card is still in
  // the stack.
  std::string name = "c" + std::to_string(++cardSerial_);
  // The landed card replaces the last highlight at once: a fade still running when the
  // conversation starts (and the page is laid out again) stays half-drawn over it.
  if (landed) spinCards_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
  spinCards_->add(*card, name);
  spinCards_->set_visible_child(name);
  auto kids = spinCards_->get_children();
  // Keep the outgoing card for its fade (none once landed); drop the older ones.
  std::size_t keep = landed ? 1 : 2;
  // The oldest cards come first. With three children and two to keep, only index 0 goes; adding to
  // the index instead of subtracting from the size avoids wrapping below zero when there is a
  // single card.
  for (std::size_t i = 0; i + keep < kids.size(); ++i) {
    spinCards_->remove(*kids[i]);
    delete kids[i];
  }
  if (landed) {
    setShownText(*spinLabel_, t->title);
    skip_->hide();
    // When a landed page is rebuilt, show() calls show_all() on it afterwards, which would bring
    // the hidden button back without this flag.
    skip_->set_no_show_all(true);
  }
}

// Reached from the skip button or the landing timer, whichever comes first; the other then finds
// the draw landed or its timer cancelled.
void SpeakingVessaTopicFlow::land() {
  if (!spin_ || spin_->landed()) return;
  highlight_.cancel();
  landing_.cancel();
  spin_->land();
  showSpinCard();
  auto alive = alive_.token();
  // Gives the learner half a second to see the drawn card. Leaving the step cancels the timer, and
  // the step is checked once more before the conversation starts.
  done_.once(500ms, [this, alive] {
    if (!alive || step_ != SpeakingVessaTopicStep::spin) return;
    if (drawn_) props_.onStartWithTopic(drawn_->id);
  });
}

void SpeakingVessaTopicFlow::stopSpin() {
  highlight_.cancel();
  landing_.cancel();
  done_.cancel();
  // The old page is deleted when its fade ends, so these pointers must not be kept. showSpinCard()
  // returns early while the stack pointer is null.
  spinCards_ = nullptr;
  spinLabel_ = nullptr;
  skip_ = nullptr;
}

}  // namespace sorvani::app
