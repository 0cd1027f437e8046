/*
 * Runs the live conversation with the AI partner: introduction, topic choice, call, and a gate for
 * a missing connection. SpeakingVessaLivePage holds the state, and renderNow rebuilds the body
 * from it, mostly by way of the queued render. SpeakingVessaTopicFlow moves between the mode, pick
 * and spin steps and reports to the page through callbacks; TopicCarousel is the band of its pick
 * step. A start runs as a coroutine whose outcome becomes session_ or errorKey_. Coroutines and
 * idle calls can outlast the page, so they check a liveness token before touching it.
 */
#include <chrono>
#include <cmath>
#include <random>

#include "app/foundation/constants/app_assets.h"
#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/storage/session/session_events.h"
#include "app/features/speaking/domain/speaking_topics.h"
#include "app/features/speaking/presentation/speaking_pages.h"
#include "app/features/speaking/presentation/speaking_screens.h"
#include "app/features/speaking/presentation/speaking_style.h"
#include "app/features/speaking/speaking_feature.h"
#include "app/ui/widgets/speaking_topic_reveal.h"
#include "app/ui/widgets/zr_app_image.h"
#include "app/ui/widgets/zr_buttons.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_state_bodies.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

using namespace std::chrono_literals;

namespace {

const AppLocalizations& L() { return AppScope::instance().l10n(); }

Gtk::Label* wrapLabel(const std::string& t, std::initializer_list<const char*> classes = {}) {
  auto* l = zrLabel(t, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return l;
}

void goPeerHub() {
  if (auto* r = rootRouter()) r->goNamed("speakingPeer");
}

void clearBox(Gtk::Box* b) {
  // The vector from get_children is separate from the box, so removing inside the loop does not
  // disturb it. Pointers into the box are dead afterwards, which is why the page detaches or
  // forgets flow_ around this call.
  for (auto* ch : b->get_children()) b->remove(*ch), delete ch;
}

// Fast at first and slow at the end: t = 0.5 gives 1 - 0.125 = 0.875, and t = 1 gives exactly 1,
// so a movement ends on its target.
double easeOutCubic(double t) { return 1 - std::pow(1 - t, 3); }

Gtk::Widget* topicCard(const VessaTopic& t, bool selected, std::function<void()> onTap) {
  SpeakingThemeTopicCardProps p;
  p.title = t.title;
  // The subtitle is the first position, or the second when the first is blank after trimming.
  p.subtitle = speakingTrim(t.positionA).empty() ? speakingTrim(t.positionB) : speakingTrim(t.positionA);
  p.imagePath = SpeakingVessaTopicImage::forTopicId(t.id);
  p.stars = SpeakingVessaTopicDifficulty::starsFor(t);
  p.maxStars = 5;
  p.isSelected = selected;
  // Tested before the move below, because a moved-from function no longer tells whether a callback
  // was given. An empty one makes the card a mere picture, as in the spin step.
  p.isTappable = static_cast<bool>(onTap);
  p.onTap = std::move(onTap);
  auto* card = Gtk::make_managed<SpeakingThemeTopicCard>(p);
  // TopicCarousel::place counts on this size: it centres with half of 220 and allocates 220 by
  // 330.
  card->set_size_request(220, 330);
  card->set_name("speaking-topic-card");
  return card;
}

// ---- the carousel of the pick step ----

// A fixed container with a window of its own: the cards beside the band are clipped.
class ClippedFixed : public Gtk::Fixed {
 public:
  ClippedFixed() { set_has_window(true); }
};

// A row of topic cards moved by drag, tap or arrows. position_ is the card last settled on, shown_
// the fractional index in view, which runs ahead of it during a drag or an animation. After
// construction only settle changes position_, so the owner hears of a card when the band has come
// to rest.
class TopicCarousel : public Gtk::EventBox {
 public:
  using OnSettled = std::function<void(int)>;
  TopicCarousel(std::vector<VessaTopic> topics, int position, std::function<bool()> enabled, OnSettled onSettled,
                std::function<void(const std::string&)> onSelect)
      : topics_(std::move(topics)),
        position_(position),
        shown_(position),
        enabled_(std::move(enabled)),
        onSettled_(std::move(onSettled)),
        onSelect_(std::move(onSelect)) {
    set_name("speaking-topic-carousel");
    set_size_request(-1, 440);
    set_hexpand(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    layout_.set_hexpand(true);
    add(layout_);
    for (std::size_t i = 0; i < topics_.size(); ++i) {
      // cards_ has the same order as topics_, and the index is used for both. The x of 0 holds
      // only until the first allocation calls place.
      cards_.push_back(makeCard(static_cast<int>(i)));
      layout_.put(*cards_.back(), 0, 8);
    }
    // Its own allocation: the cards are placed by hand inside it.
    signal_size_allocate().connect([this](Gtk::Allocation&) { place(); });
  }
  // The timer's callback uses this, so it has to be stopped before the members go.
  ~TopicCarousel() override { anim_.disconnect(); }

  int position() const { return position_; }

  void goTo(int target) {
    // The empty check has to come before the clamp, whose upper bound would be -1 without topics.
    // With 5 topics a request for 5 ends at 4 and one for -1 at 0.
    if (!enabled_() || topics_.empty()) return;
    target = std::clamp(target, 0, static_cast<int>(topics_.size()) - 1);
    animateTo(target);
  }

 protected:
  // The band takes the width it is given; the cards off screen do not widen it.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    minimum = 220;
    natural = 220;
  }
  bool on_button_press_event(GdkEventButton* e) override {
    if (!enabled_() || e->button != 1) return false;
    // Only notes a possible drag; false lets the press travel on, as it may still be a tap. Root
    // coordinates are used because the cards move under the pointer while dragging.
    dragging_ = true;
    dragStartX_ = e->x_root;
    dragStartShown_ = shown_;
    moved_ = false;
    return false;
  }
  bool on_motion_notify_event(GdkEventMotion* e) override {
    if (!dragging_ || !enabled_()) return false;
    double dx = e->x_root - dragStartX_;
    // Up to 6 pixels still count as a tap. Once passed, moved_ stays set, so dragging back to the
    // start does not turn the drag into a tap.
    if (std::abs(dx) > 6) moved_ = true;
    if (!moved_) return false;
    // A running animation would go on writing shown_ against the pointer.
    anim_.disconnect();
    // One page width of movement is one card: with a page of 550, dragging 275 to the right from
    // card 2 shows 1.5. The band may be pulled 0.3 of a card past either end, so with 5 topics
    // shown_ stays between -0.3 and 4.3.
    shown_ = std::clamp(dragStartShown_ - dx / pageWidth(), -0.3, topics_.size() - 0.7);
    place();
    return true;
  }
  bool on_button_release_event(GdkEventButton*) override { return endDrag(); }

 private:
  // A drag ends where it was let go: on the nearest card. True when it was a drag, not a tap.
  bool endDrag() {
    if (!dragging_) return false;
    // Cleared at once, because both the card and the band can see the same release; the second
    // call then finds no drag.
    dragging_ = false;
    if (!moved_) return false;
    // Limits to real cards first and then rounds: -0.3 goes to 0, 1.4 to 1 and 1.5 to 2.
    animateTo(static_cast<int>(std::lround(std::clamp(shown_, 0.0, topics_.size() - 1.0))));
    return true;
  }

  // 55 % of the band; never narrower than a card, so that neighbours do not overlap it.
  double pageWidth() const { return std::max(228.0, get_allocated_width() * 0.55); }

  // Moves shown_ to target in half a second and settles there. A new call replaces the running
  // animation and starts from wherever the band is at that moment.
  void animateTo(int target) {
    anim_.disconnect();
    double from = shown_;
    auto start = std::chrono::steady_clock::now();
    anim_ = Glib::signal_timeout().connect(
        [this, from, target, start] {
          // Progress follows the elapsed time, not the number of ticks, so a late tick makes a
          // larger step and not a longer animation. From card 1 to 3, after 250 ms shown_ is 1 + 2
          // * 0.875 = 2.75.
          double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 0.5;
          t = std::clamp(t, 0.0, 1.0);
          shown_ = from + (target - from) * easeOutCubic(t);
          place();
          if (t < 1) return true;
          // Only the last tick settles; an animation that is cut short leaves position_ as it was.
          settle(target);
          return false;
        },
        16);
  }

  Gtk::Widget* makeCard(int idx) {
    auto* card = topicCard(topics_[idx], idx == position_, [this, idx] {
      if (!enabled_()) return;
      // position_ is compared at the time of the tap: the centred card is chosen, any other card
      // first moves to the centre.
      if (idx == position_) onSelect_(topics_[idx].id);
      else goTo(idx);
    });
    // A drag mostly starts on a card, which holds the pointer until the release: its motion
    // has to reach the band, and its release ends the drag before the card takes it as a tap.
    card->add_events(Gdk::BUTTON_MOTION_MASK);
    card->signal_button_release_event().connect([this](GdkEventButton*) { return endDrag(); }, false);
    return card;
  }

  // The card drawn as selected follows the position.
  void remakeCard(int idx) {
    if (idx < 0 || idx >= static_cast<int>(cards_.size())) return;
    auto* old = cards_[idx];
    // A card's selected look is set when it is made, so the card is replaced as a whole. This runs
    // from the animation timer and not from a tap, so no card is deleted while its own callback is
    // running.
    layout_.remove(*old);
    delete old;
    cards_[idx] = makeCard(idx);
    layout_.put(*cards_[idx], 0, 8);
    cards_[idx]->show_all();
  }

  void settle(int target) {
    int previous = position_;
    // Set before the cards are remade, since makeCard compares against it. Settling on the same
    // card again remakes nothing but still calls onSettled_.
    position_ = target;
    if (previous != target) {
      remakeCard(previous);
      remakeCard(target);
    }
    shown_ = target;
    place();
    onSettled_(target);
  }

  // Puts each card by its distance from shown_. In a band of 1000 the page is 550: with shown_ at
  // 2, card 2 has its centre at 500 and x = 390, card 3 its centre at 1050 and x = 940. A band of
  // 400 would give 220, so the minimum of 228 applies.
  void place() {
    double w = get_allocated_width();
    double page = pageWidth();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
      double centre = w / 2 + (static_cast<double>(i) - shown_) * page;
      int x = static_cast<int>(std::lround(centre - 110));
      layout_.move(*cards_[i], x, 8);
      if (layout_.get_realized()) {
        // Applied now: the band may not be allocated again while only its children move.
        Gtk::Allocation a(x, 8, 220, 330);
        cards_[i]->size_allocate(a);
      }
    }
    layout_.queue_draw();
  }

  std::vector<VessaTopic> topics_;
  int position_;
  double shown_;
  std::function<bool()> enabled_;
  OnSettled onSettled_;
  std::function<void(const std::string&)> onSelect_;
  ClippedFixed layout_;
  // Children of layout_; remakeCard changes the widget and its entry here together.
  std::vector<Gtk::Widget*> cards_;
  sigc::connection anim_;
  bool dragging_ = false, moved_ = false;
  double dragStartX_ = 0, dragStartShown_ = 0;
};

}  // namespace

// ---- topic choice flow ----

struct SpeakingVessaTopicFlowProps {
  std::vector<VessaTopic> topics;
  // Decides which card the pick step opens on; later choices are reported to the owner and not
  // written back here.
  std::optional<std::string> selectedTopicId;
  // Asked again on each action, so a flow that is kept while a start is under way refuses input
  // without being rebuilt.
  std::function<bool()> enabled;
  std::function<void(const std::string&)> onSelectTopic;
  std::function<void(const std::string&)> onStartWithTopic;
  std::function<void(SpeakingVessaTopicStep)> onStepChanged;
};

// Shows one step at a time as a child of the stack and builds it anew on each change. The owner
// can make an equal flow later by passing step(), drawn() and landed() back to the constructor.
class SpeakingVessaTopicFlow : public Gtk::Stack {
 public:
  SpeakingVessaTopicFlow(SpeakingVessaTopicFlowProps props, SpeakingVessaTopicStep initial,
                         std::optional<VessaTopic> drawn, bool landed)
      : props_(std::move(props)), drawn_(std::move(drawn)) {
    set_name("speaking-topic-flow");
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    set_transition_duration(500);
    set_vhomogeneous(false);
    // Calls show and not setStep: step_ begins as mode, so setStep would return at once for that
    // step and leave the stack empty. The owner chose the initial step itself and needs no
    // callback.
    show(initial, landed);
  }
  ~SpeakingVessaTopicFlow() override { stopSpin(); }

  SpeakingVessaTopicStep step() const { return step_; }
  const std::optional<VessaTopic>& drawn() const { return drawn_; }
  bool landed() const { return spin_ && spin_->landed(); }

  void setStep(SpeakingVessaTopicStep s) {
    if (s == step_) return;
    show(s, false);
    // Reported after the change, so that an owner asking for step() in the callback gets the new
    // one.
    if (props_.onStepChanged) props_.onStepChanged(s);
  }

  void onRandom() {
    // Without topics the upper bound below would wrap round to a huge number. The bounds are
    // inclusive, so 8 topics draw from 0 to 7.
    if (!props_.enabled() || props_.topics.empty()) return;
    std::uniform_int_distribution<std::size_t> pick(0, props_.topics.size() - 1);
    // The result is fixed before the animation starts: buildSpin looks up drawn_ to know where to
    // land, and the owner already learns the choice here.
    drawn_ = props_.topics[pick(rng_)];
    props_.onSelectTopic(drawn_->id);
    setStep(SpeakingVessaTopicStep::spin);
  }
  void goPick() {
    if (!props_.enabled()) return;
    setStep(SpeakingVessaTopicStep::pick);
  }
  // Stops the draw's timers (the session ended); the view stays as it is.
  void halt() {
    // done_ matters most: left running, it would start a conversation half a second after the card
    // has landed.
    highlight_.cancel();
    landing_.cancel();
    done_.cancel();
  }
  void goMode() {
    // Cleared first, so the owner reads an empty drawn() once the flow is back at the choice of
    // mode.
    drawn_.reset();
    setStep(SpeakingVessaTopicStep::mode);
  }

 private:
  void show(SpeakingVessaTopicStep s, bool landed) {
    // The old step's timers write to widgets that are about to be replaced, so they stop before
    // anything else.
    stopSpin();
    step_ = s;
    Gtk::Widget* w = nullptr;
    switch (s) {
      case SpeakingVessaTopicStep::mode: w = buildMode(); break;
      case SpeakingVessaTopicStep::pick: w = buildPick(); break;
      case SpeakingVessaTopicStep::spin: w = buildSpin(landed); break;
    }
    // Names in a stack have to be unique, and the previous step is still inside during the fade. A
    // running number also lets the same step appear twice in a row.
    std::string name = "step" + std::to_string(++serial_);
    // A stack switches only to a child that is visible, so the step is shown before it is
    // selected.
    w->show_all();
    add(*w, name);
    set_visible_child(name);
    // The previous step leaves once the cross-fade is over.
    auto old = current_;
    current_ = w;
    if (old) {
      // The removal waits 600 ms, a little more than the fade of 500. Until old is found among the
      // children it is compared only as a pointer, so a step that has already left is not touched.
      auto alive = alive_.token();
      Glib::signal_timeout().connect_once(
          [this, alive, old] {
            if (!alive) return;
            for (auto* ch : get_children())
              if (ch == old) remove(*old), delete old;
          },
          600);
    }
  }

  Gtk::Widget* buildMode() {
    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_name("speaking-topic-mode");
    grid->set_column_spacing(12);
    grid->set_row_spacing(12);
    grid->set_column_homogeneous(true);
    auto card = [this](const char* title, const char* sub, const char* icon, const char* image,
                       std::function<void()> tap, const char* name) {
      ZrModuleCardProps p;
      p.moduleKey = "sprechen";
      p.title = L().text(title);
      p.subtitle = L().text(sub);
      p.progressPercent = 0;
      p.icon = icon;
      p.imagePath = std::string(image);
      p.showProgress = false;
      p.onTap = [this, tap] {
        // The card itself stays as it is during a start, so the tap asks first.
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
      // 1024 less 24 of padding on each side is 976. From that width on the filler takes columns 2
      // and 3, and as all columns are equally wide, the two cards share the left half. Testing the
      // parent changes the grid only when the limit is crossed, not on each allocation.
      bool wide = a.get_width() >= 1024 - 48;
      if (wide && !filler->get_parent()) {
        grid->attach(*filler, 2, 0, 2, 1);
        filler->show();
      } else if (!wide && filler->get_parent()) {
        grid->remove(*filler);
      }
    });
    return grid;
  }

  Gtk::Widget* buildPick() {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    col->set_name("speaking-topic-pick");
    int n = static_cast<int>(props_.topics.size());
    // Opens on the current choice, or on the first card when nothing is chosen or the id is not in
    // the list.
    int pos = 0;
    for (int i = 0; i < n; ++i)
      if (props_.selectedTopicId && props_.topics[i].id == *props_.selectedTopicId) pos = i;
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_name("speaking-pick-back");
    back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    back->set_relief(Gtk::RELIEF_NONE);
    // Set only when the step is built, so the click handler asks enabled() once more.
    back->set_sensitive(props_.enabled());
    back->signal_clicked().connect([this] {
      if (props_.enabled()) goMode();
    });
    header->pack_start(*back, Gtk::PACK_SHRINK);
    header->pack_start(*wrapLabel(L().text("speakingPickHint"), {"zr-body-medium"}), Gtk::PACK_EXPAND_WIDGET);
    auto* counter = zrLabel("", {"zr-label-large", "zr-speaking-clock"});
    counter->set_name("speaking-pick-counter");
    header->pack_end(*counter, Gtk::PACK_SHRINK);
    col->pack_start(*header, Gtk::PACK_SHRINK);

    auto* band = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    band->set_size_request(-1, 440);
    Gtk::Button* left = nullptr;
    Gtk::Button* right = nullptr;
    auto arrow = [](const char* icon, const char* name) {
      auto* b = Gtk::make_managed<Gtk::Button>();
      b->set_name(name);
      b->set_image_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
      b->set_relief(Gtk::RELIEF_NONE);
      b->set_size_request(40, 40);
      b->set_valign(Gtk::ALIGN_CENTER);
      // Slim: the card and both arrows fit the narrowest window.
      b->get_style_context()->add_class("zr-speaking-pick-arrow");
      return b;
    };
    // With a single topic there is nowhere to turn to; the arrows stay null, and the code below
    // skips them.
    if (n > 1) left = arrow("go-previous-symbolic", "speaking-pick-left");
    if (n > 1) right = arrow("go-next-symbolic", "speaking-pick-right");
    // p counts from 0, the label from 1: with 12 topics, p = 2 reads "3 / 12". The left arrow is
    // off at p = 0 and the right one at p = 11. The pointers are captured by value, as this
    // outlives the function.
    auto refresh = [this, counter, left, right, n](int p) {
      counter->set_text(std::to_string(p + 1) + " / " + std::to_string(n));
      bool en = props_.enabled();
      if (left) left->set_sensitive(en && p > 0);
      if (right) right->set_sensitive(en && p < n - 1);
    };
    auto* carousel = Gtk::make_managed<TopicCarousel>(
        props_.topics, pos, props_.enabled,
        [this, refresh](int p) {
          refresh(p);
          if (p >= 0 && p < static_cast<int>(props_.topics.size())) props_.onSelectTopic(props_.topics[p].id);
        },
        props_.onSelectTopic);
    if (left) {
      // Counts from the settled card, so clicks during a running animation aim at the same
      // neighbour; the next card can be reached after settling.
      left->signal_clicked().connect([carousel] { carousel->goTo(carousel->position() - 1); });
      band->pack_start(*left, Gtk::PACK_SHRINK);
    }
    band->pack_start(*carousel, Gtk::PACK_EXPAND_WIDGET);
    if (right) {
      right->signal_clicked().connect([carousel] { carousel->goTo(carousel->position() + 1); });
      band->pack_start(*right, Gtk::PACK_SHRINK);
    }
    col->pack_start(*band, Gtk::PACK_SHRINK);
    // The carousel reports only when it settles, so the counter and the arrows get their first
    // state here.
    refresh(pos);
    // The centred card is the current choice from the first frame on.
    auto alive = alive_.token();
    if (n > 0) {
      std::string id = props_.topics[pos].id;
      // Put off until idle because this can run inside the constructor, before the owner has
      // stored its pointer to the flow. The step check drops the report if the user has moved on
      // meanwhile.
      Glib::signal_idle().connect_once([this, alive, id] {
        if (alive && step_ == SpeakingVessaTopicStep::pick) props_.onSelectTopic(id);
      });
    }
    return col;
  }

  // Sets up the draw. The spin object keeps the index and the landed state, showSpinCard draws
  // them, and two timers drive them: one for the passing highlights and one for the landing.
  Gtk::Widget* buildSpin(bool landed) {
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    col->set_name("speaking-topic-spin");
    int n = static_cast<int>(props_.topics.size());
    int drawnIndex = 0;
    for (int i = 0; i < n; ++i)
      if (drawn_ && props_.topics[i].id == drawn_->id) drawnIndex = i;
    spin_ = std::make_unique<SpeakingTopicSpin>(n, drawnIndex);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    spinBack_ = Gtk::make_managed<Gtk::Button>();
    spinBack_->set_name("speaking-spin-back");
    spinBack_->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    spinBack_->set_relief(Gtk::RELIEF_NONE);
    spinBack_->signal_clicked().connect([this] {
      // Going back is possible only while the draw is running; once landed, the conversation is
      // about to start.
      if (spin_ && !spin_->landed()) goMode();
    });
    header->pack_start(*spinBack_, Gtk::PACK_SHRINK);
    spinLabel_ = wrapLabel(L().text("speakingDrawing"), {"zr-title-small", "zr-bold"});
    spinLabel_->set_name("speaking-spin-label");
    header->pack_start(*spinLabel_, Gtk::PACK_EXPAND_WIDGET);
    skip_ = Gtk::make_managed<Gtk::Button>(L().text("speakingSkip"));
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
    // A flow restored after landing marks the spin as landed directly and not through land(),
    // which would set done_ and start the conversation again without the user.
    if (landed) {
      // Kept across a failed start: the landed card stays, its back arrow disabled.
      spin_->land();
      showSpinCard();
      return col;
    }
    showSpinCard();
    auto alive = alive_.token();
    if (spin_->highlights())
      highlight_.periodic(150ms, [this, alive] {
        // Covers a tick that comes after the flow, or the running draw, has ended.
        if (!alive || !spin_ || spin_->landed()) return;
        spin_->step();
        showSpinCard();
      });
    // The draw lands by itself after 2.2 seconds, time for about 14 highlights at 150 ms. Skip
    // calls the same land(), which ignores a second call, so it does not matter which comes first.
    landing_.once(2200ms, [this] { land(); });
    return col;
  }

  void showSpinCard() {
    if (!spinCards_) return;
    bool landed = spin_->landed();
    const VessaTopic* t = nullptr;
    // While spinning, the card is the one the spin points at; after landing it is the drawn topic.
    // Without topics there is nothing to index, so only drawn_ can supply a card.
    if (landed || props_.topics.empty()) t = drawn_ ? &*drawn_ : nullptr;
    else t = &props_.topics[spin_->shownIndex()];
    if (!t) return;
    auto* card = topicCard(*t, landed, {});
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_START);
    card->set_margin_top(8);
    card->show_all();
    // The outgoing card is still in the stack during the fade, and the same topic can come round
    // again, so names are numbered and not taken from the topic.
    std::string name = "c" + std::to_string(++cardSerial_);
    // The landed card replaces the last highlight at once: a fade still running when the
    // conversation starts (and the page is laid out again) stays half-drawn over it.
    if (landed) spinCards_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    spinCards_->add(*card, name);
    spinCards_->set_visible_child(name);
    auto kids = spinCards_->get_children();
    // Keep the outgoing card for its fade (none once landed); drop the older ones.
    std::size_t keep = landed ? 1 : 2;
    // The children come in the order they were added, oldest first. With three cards and keep = 2
    // only the first goes; once landed, keep = 1 and the first two go.
    for (std::size_t i = 0; i + keep < kids.size(); ++i) {
      spinCards_->remove(*kids[i]);
      delete kids[i];
    }
    if (landed) {
      spinBack_->set_sensitive(false);
      spinLabel_->set_text(t->title);
      // The page calls show_all on its whole body after each rebuild, which would bring the button
      // back if it were only hidden.
      skip_->hide();
      skip_->set_no_show_all(true);
    }
  }

  void land() {
    // Reached from both the timer and Skip; the first call wins, so the start below is scheduled
    // once.
    if (!spin_ || spin_->landed()) return;
    highlight_.cancel();
    landing_.cancel();
    spin_->land();
    showSpinCard();
    auto alive = alive_.token();
    // Leaves the landed card in view for half a second before the conversation starts. A change of
    // step cancels this timer through stopSpin, and halt cancels it too.
    done_.once(500ms, [this, alive] {
      if (!alive || step_ != SpeakingVessaTopicStep::spin) return;
      if (drawn_) props_.onStartWithTopic(drawn_->id);
    });
  }

  void stopSpin() {
    highlight_.cancel();
    landing_.cancel();
    done_.cancel();
    // These widgets belong to the step that is leaving and are deleted after the fade.
    // showSpinCard tests spinCards_ and returns when it is null.
    spinCards_ = nullptr;
    spinBack_ = nullptr;
    spinLabel_ = nullptr;
    skip_ = nullptr;
  }

  SpeakingVessaTopicFlowProps props_;
  SpeakingVessaTopicStep step_ = SpeakingVessaTopicStep::mode;
  std::optional<VessaTopic> drawn_;
  std::mt19937 rng_{std::random_device{}()};
  std::unique_ptr<SpeakingTopicSpin> spin_;
  Gtk::Widget* current_ = nullptr;
  int serial_ = 0, cardSerial_ = 0;
  Gtk::Stack* spinCards_ = nullptr;
  Gtk::Button* spinBack_ = nullptr;
  Gtk::Label* spinLabel_ = nullptr;
  Gtk::Button* skip_ = nullptr;
  async::Timer highlight_, landing_, done_;
  async::Liveness alive_;
};

// ---- the live page ----

class SpeakingVessaLivePage : public Gtk::Box {
 public:
  // Counts only while there is no session and no connection error; renderNow looks at those two
  // first.
  enum class Phase { intro, topicChoice };
  explicit SpeakingVessaLivePage(container::Container& c) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), c_(c) {
    ensureSpeakingStyles();
    set_name("speaking-vessa-page");
    zrAddClasses(*this, {"zr-page", "zr-speaking-page"});
    controller_ = c_.read(speakingVessaLiveControllerProvider);
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    container::gtk::listenWhileAlive(*this, c_, speakingVessaTopicsProvider,
                                     [this](const auto*, const auto&) { render(); });
    // When the session events report an end, the ticker, a running draw and the controller are
    // stopped, but the page stays where it is.
    sessionSub_ = c_.read(sessionEventsProvider)->subscribe([this](const SessionEvent& e) {
      if (e.kind == SessionEventKind::ended) stopEverything();
    });
    // Built at once, so the page has its content when it is first shown; later changes go through
    // render.
    renderNow();
    show_all();
  }

  ~SpeakingVessaLivePage() override {
    // The subscription and the ticker call back into the page, so they end first. The coroutine
    // then gets its own shared pointer to the controller, which keeps it alive until stop() has
    // finished, after the page is gone.
    sessionSub_.cancel();
    ticker_.cancel();
    if (controller_)
      async::spawn(
          [](std::shared_ptr<SpeakingVessaLiveController> c) -> async::Task<void> { co_await c->stop(); }(controller_),
          "vessa page closed");
  }

 private:
  void stopEverything() {
    ticker_.cancel();
    // A draw that is about to land would otherwise start a new conversation.
    if (flow_) flow_->halt();
    if (controller_)
      async::spawn(
          [](std::shared_ptr<SpeakingVessaLiveController> c) -> async::Task<void> { co_await c->stop(); }(controller_),
          "vessa session ended");
    session_.reset();
  }

  // Queues one rebuild for the next idle moment, however often it is called before then. The delay
  // also matters for callers inside click handlers: the rebuild deletes the clicked button, which
  // must not happen while its handler is still running.
  void render() {
    if (renderQueued_) return;
    renderQueued_ = true;
    auto alive = alive_.token();
    Glib::signal_idle().connect_once([this, alive] {
      if (!alive) return;
      // Reset before the rebuild, so a change reported during renderNow can queue another one.
      renderQueued_ = false;
      renderNow();
    });
  }

  std::optional<std::string> errorText() const {
    if (!errorKey_) return std::nullopt;
    return speakingVessaErrorText(L(), *errorKey_);
  }

  void renderNow() {
    int pad = static_cast<int>(WindowResponsiveExt::responsiveHorizontalPadding(*this));
    if (pad <= 0) pad = 24;
    body_->set_margin_start(pad);
    body_->set_margin_end(pad);
    body_->set_margin_top(16);
    body_->set_margin_bottom(16);
    // The order decides what is seen: a session shows the call, a missing connection the gate, and
    // anything else, other errors included, the setup.
    if (session_) {
      // Has to come before clearBox, which deletes the flow whose state is read here.
      keepFlow();
      clearBox(body_);
      buildCallStage();
    } else if (errorKey_ && *errorKey_ == "speakingVessaNoConnection") {
      keepFlow();
      clearBox(body_);
      buildGate();
    } else {
      buildSetup();
    }
    body_->show_all();
    // Only a widget inside the flow is still alive after the rebuild, so focus returns there and
    // nowhere else. It comes after show_all, as a hidden widget cannot take the focus.
    if (refocus_ && flow_ && (refocus_ == flow_ || refocus_->is_ancestor(*flow_))) refocus_->grab_focus();
    refocus_ = nullptr;
  }

  // The topic flow survives a switch between setup and starting; it is detached before the
  // body is cleared and put back by the setup.
  void keepFlow() {
    // Saves the step, the drawn topic and the landed flag, from which buildSetup can make a new
    // flow. During a call this runs on each tick, but flow_ is null from the second time on and
    // the saved values stay untouched.
    if (flow_ && flow_->get_parent()) {
      flowStep_ = flow_->step();
      drawn_ = flow_->drawn();
      landed_ = flow_->landed();
    }
    flow_ = nullptr;
  }

  // Without a session: only a back arrow, to the peer-room hub.
  Gtk::Widget* appBar() {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_name("speaking-vessa-back");
    back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    back->set_relief(Gtk::RELIEF_NONE);
    back->set_tooltip_text(L().text("speakingBack"));
    back->signal_clicked().connect([] { goPeerHub(); });
    bar->pack_start(*back, Gtk::PACK_SHRINK);
    return bar;
  }

  void buildGate() {
    body_->pack_start(*appBar(), Gtk::PACK_SHRINK);
    auto* leave = Gtk::make_managed<Gtk::Button>(L().text("speakingLeave"));
    leave->set_name("speaking-gate-leave");
    leave->set_halign(Gtk::ALIGN_START);
    leave->signal_clicked().connect([] { goPeerHub(); });
    body_->pack_start(*leave, Gtk::PACK_SHRINK);
    auto* empty = Gtk::make_managed<ZrEmptyStateBody>(EmptyStateReason::noConnection, [this] {
      // The error has to go first, or the next rebuild would show the gate again. Invalidating the
      // provider loads the topics anew.
      errorKey_.reset();
      c_.invalidate(speakingVessaTopicsProvider);
      render();
    });
    empty->set_vexpand(true);
    empty->set_valign(Gtk::ALIGN_CENTER);
    body_->pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
    ZrSecondaryButtonProps rp;
    rp.label = L().text("speakingRealPartner");
    rp.onPressed = [] { goPeerHub(); };
    body_->pack_start(*Gtk::make_managed<ZrSecondaryButton>(rp), Gtk::PACK_SHRINK);
  }

  Gtk::Widget* errorBlock(const std::optional<std::string>& text) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_name("speaking-vessa-error");
    // Without an error an empty box takes the place, so the callers need not test for it.
    if (!text) return box;
    auto* l = wrapLabel(*text, {"zr-body-medium", "zr-speaking-error"});
    l->set_name("speaking-vessa-error-text");
    l->set_width_chars(12);  // wraps on a narrow window instead of widening it
    l->set_max_width_chars(70);
    box->pack_start(*l, Gtk::PACK_SHRINK);
    ZrSecondaryButtonProps rp;
    rp.label = L().text("speakingRealPartner");
    rp.onPressed = [] { goPeerHub(); };
    box->pack_start(*Gtk::make_managed<ZrSecondaryButton>(rp), Gtk::PACK_SHRINK);
    return box;
  }

  void buildSetup() {
    const auto& v = c_.read(speakingVessaTopicsProvider);
    // Neither a value nor an error yet; this keeps the start button without a callback further
    // down.
    bool loading = !v.hasValue() && !v.hasError();
    std::vector<VessaTopic> topics;
    // The text of a failed start wins over the general one for topics that could not be loaded.
    std::optional<std::string> err = errorText();
    if (v.hasValue() && !v.hasError()) topics = *v.valueOrNull();
    else if (v.hasError() && !err) err = L().text("errorGeneric");
    // The start button's callback runs after the local list is gone and reads this copy.
    topics_ = topics;

    // The flow is detached from the body so that it outlives the rebuild.
    SpeakingVessaTopicFlow* keep = nullptr;
    if (flow_ && flow_->get_parent() && phase_ == Phase::topicChoice) {
      keep = flow_;
      // Detaching drops the keyboard focus: it goes back where it was (an arrow just pressed).
      auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
      auto* focused = top ? top->get_focus() : nullptr;
      // Remembered only when the focus lies in the flow, since the rest of the body is deleted
      // below.
      if (focused && (focused == keep || focused->is_ancestor(*keep))) refocus_ = focused;
      // Leaving its parent could drop the last reference to the flow. The extra one carries it
      // over to the new scroller and is given back once it has been added there.
      keep->reference();
      keep->get_parent()->remove(*keep);
    }
    clearBox(body_);

    body_->pack_start(*appBar(), Gtk::PACK_SHRINK);
    if (phase_ == Phase::intro) {
      flow_ = nullptr;
      body_->pack_start(*wrapLabel(L().text("speakingEyebrow"), {"zr-label-small", "zr-muted"}), Gtk::PACK_SHRINK);
      auto* title = wrapLabel(L().text("speakingTalkWithVessa"), {"zr-headline-small", "zr-bold"});
      title->set_name("speaking-vessa-title");
      body_->pack_start(*title, Gtk::PACK_SHRINK);
      if (loading) {
        auto* bar2 = Gtk::make_managed<Gtk::ProgressBar>();
        bar2->set_name("speaking-vessa-loading");
        bar2->pulse();
        bar2->set_size_request(-1, 2);
        body_->pack_start(*bar2, Gtk::PACK_SHRINK);
      }
      ZrAppImageProps ip;
      ip.source = AppAssets::vessaIdle;
      ip.cover = false;
      ip.radius = 16;
      ip.placeholderIcon = "zr-robot-symbolic";
      ip.placeholderIconSize = 60;
      auto* pic = Gtk::make_managed<ZrAppImage>(ip);
      pic->set_name("speaking-vessa-picture");
      pic->set_vexpand(true);
      pic->set_size_request(-1, 120);
      body_->pack_start(*pic, Gtk::PACK_EXPAND_WIDGET);
      body_->pack_start(*errorBlock(err), Gtk::PACK_SHRINK);
      ZrPrimaryButtonProps sp;
      sp.label = L().text("speakingStartWithVessa");
      sp.isLoading = starting_;
      if (!starting_ && !loading)
        sp.onPressed = [this] {
          // Asked again on the press, because the provider may have gone back to loading since the
          // button was built.
          if (!c_.read(speakingVessaTopicsProvider).hasValue() && !c_.read(speakingVessaTopicsProvider).hasError())
            return;
          // With topics the user goes on to the choice, which starts afresh and forgets an earlier
          // draw. With an empty list, also after a failed load, the conversation starts straight
          // away.
          if (!topics_.empty()) {
            phase_ = Phase::topicChoice;
            flowStep_ = SpeakingVessaTopicStep::mode;
            drawn_.reset();
            landed_ = false;
            render();
          } else {
            startFromSetup();
          }
        };
      auto* start = Gtk::make_managed<ZrPrimaryButton>(sp);
      start->set_name("speaking-vessa-start");
      body_->pack_start(*start, Gtk::PACK_SHRINK);
      return;
    }

    // Topic choice.
    SpeakingVessaTopicStep step = keep ? keep->step() : flowStep_;
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // The pick and spin steps have a back arrow of their own inside the flow, so the page adds one
    // only for the choice of mode.
    if (step == SpeakingVessaTopicStep::mode) {
      auto* back = Gtk::make_managed<Gtk::Button>();
      back->set_name("speaking-choice-back");
      back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
      back->set_relief(Gtk::RELIEF_NONE);
      back->set_sensitive(!starting_);
      back->signal_clicked().connect([this] {
        phase_ = Phase::intro;
        flowStep_ = SpeakingVessaTopicStep::mode;
        // Forgotten here, so the rebuild does not keep the flow, and a later visit gets a new one.
        flow_ = nullptr;
        render();
      });
      header->pack_start(*back, Gtk::PACK_SHRINK);
    }
    header->pack_start(*wrapLabel(L().text("speakingHowStart"), {"zr-title-medium", "zr-bold"}),
                       Gtk::PACK_EXPAND_WIDGET);
    body_->pack_start(*header, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_vexpand(true);
    if (keep) {
      flow_ = keep;
      scroller->add(*flow_);
      keep->unreference();
    } else {
      SpeakingVessaTopicFlowProps fp;
      fp.topics = topics;
      fp.selectedTopicId = selectedTopicId_;
      // Reads starting_ on each call, so the flow locks and unlocks without being told.
      fp.enabled = [this] { return !starting_; };
      fp.onSelectTopic = [this](const std::string& id) {
        // The carousel reports its card each time it settles, so an unchanged choice must not
        // cause a rebuild. Only the pick step shows a start button that depends on the choice;
        // elsewhere storing the id is enough.
        bool changed = selectedTopicId_ != id;
        selectedTopicId_ = id;
        if (changed && flow_ && flow_->step() == SpeakingVessaTopicStep::pick) render();
      };
      fp.onStartWithTopic = [this](const std::string& id) {
        selectedTopicId_ = id;
        start(id);
      };
      // The page's back arrow and start button lie outside the flow and depend on its step, so the
      // body is laid out again.
      fp.onStepChanged = [this](SpeakingVessaTopicStep s) {
        flowStep_ = s;
        render();
      };
      flow_ = Gtk::make_managed<SpeakingVessaTopicFlow>(fp, flowStep_, drawn_, landed_);
      scroller->add(*flow_);
    }
    body_->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    body_->pack_start(*errorBlock(err), Gtk::PACK_SHRINK);
    // The random draw starts by itself through onStartWithTopic; only the pick step needs a
    // button, and only when a topic is chosen.
    if (step == SpeakingVessaTopicStep::pick && !starting_ && selectedTopicId_ && !selectedTopicId_->empty()) {
      ZrPrimaryButtonProps sp;
      sp.label = L().text("speakingStartWithVessa");
      sp.onPressed = [this] { startFromSetup(); };
      auto* start = Gtk::make_managed<ZrPrimaryButton>(sp);
      start->set_name("speaking-vessa-start");
      body_->pack_start(*start, Gtk::PACK_SHRINK);
    }
  }

  void startFromSetup() {
    // A missing or blank id becomes nullopt, so start sees either a real id or none.
    std::string id = speakingTrim(selectedTopicId_.value_or(""));
    if (!id.empty()) start(id);
    else start(std::nullopt);
  }

  // Asks the controller for a session. The page locks itself first, so that a second start cannot
  // come from the flow or the button, and clears the old error. Exactly one of session_ and
  // errorKey_ is set when the coroutine is done and the page still exists.
  void start(std::optional<std::string> topicId) {
    starting_ = true;
    errorKey_.reset();
    render();
    async::spawn(
        [](SpeakingVessaLivePage* self, async::LivenessToken alive,
           std::optional<std::string> topicId) -> async::Task<void> {
          auto ctl = self->c_.read(speakingVessaLiveControllerProvider);
          self->controller_ = ctl;
          // Kept instead of handled in the catch, so that one liveness check below covers success
          // and failure before self is touched again.
          std::exception_ptr failure;
          SpeakingLiveSession session;
          try {
            // A chosen topic is passed by its id alone; without one the call gets 2 and no topic.
            if (topicId && !topicId->empty()) session = co_await ctl->start(std::nullopt, *topicId);
            else session = co_await ctl->start(2, std::nullopt);
          } catch (...) {
            failure = std::current_exception();
          }
          // The page may have been closed while the start was waiting; from here on self must not
          // be used unless it is alive.
          if (!alive) co_return;
          if (!failure) {
            self->session_ = session;
            self->startedAt_ = std::chrono::steady_clock::now();
            self->ticker_.cancel();
            // Each second the call view is rebuilt, which moves the clock on and also brings in
            // new messages, since buildCallStage reads the thread anew.
            self->ticker_.periodic(1s, [self] { self->render(); });
          } else {
            try {
              // Thrown again to sort it by type, from the special to the general. The first two
              // carry a message key of their own; the others get one here.
              std::rethrow_exception(failure);
            } catch (const SpeakingException& e) {
              self->errorKey_ = e.messageKey;
            } catch (const SpeakingStateError& e) {
              self->errorKey_ = std::string(e.what());
            } catch (const std::exception& e) {
              log::warning("speaking", std::string("Vessa Live start error: ") + e.what());
              // The key for a missing connection is the one renderNow tests for, so it leads to
              // the gate; the other shows as text in the setup.
              self->errorKey_ = isNoInternetError(e) ? "speakingVessaNoConnection" : "speakingLiveRequestFailed";
            } catch (...) {
              self->errorKey_ = "speakingLiveRequestFailed";
            }
          }
          // Reached after success and failure alike, so the page does not stay locked.
          self->starting_ = false;
          self->render();
        }(this, alive_.token(), std::move(topicId)),
        "vessa start");
  }

  void end() {
    // No more rebuilds of the call while the controller is stopping.
    ticker_.cancel();
    auto ctl = controller_;
    async::spawn(
        [](SpeakingVessaLivePage* self, async::LivenessToken alive,
           std::shared_ptr<SpeakingVessaLiveController> ctl) -> async::Task<void> {
          if (ctl) co_await ctl->stop();
          // Stopping takes time, and the user may have left the page by then.
          if (!alive) co_return;
          // Without a session the next render returns to the setup. The chosen topic is cleared
          // too, so it does not carry over into the next conversation.
          self->session_.reset();
          self->startedAt_.reset();
          self->selectedTopicId_.reset();
          if (auto* r = rootRouter()) r->goNamed("speakingVessaLive");
          self->render();
        }(this, alive_.token(), ctl),
        "vessa end");
  }

  std::string elapsedLabel() const {
    // Before a session has started the label is fixed. After that the time comes from a steady
    // clock, which a change of the system time does not affect.
    if (!startedAt_) return "00:00";
    auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - *startedAt_).count();
    return speakingLiveElapsedLabel(secs);
  }

  // Draws the running call and reads session_ without a test, so it may be called only while there
  // is one. Everything is made anew on each tick.
  void buildCallStage() {
    // A session can exist while the controller is not active; the badge, the text and the waveform
    // then show that it is still connecting.
    bool connected = controller_ && controller_->active();
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* leave = Gtk::make_managed<Gtk::Button>(L().text("speakingLeave"));
    leave->set_name("speaking-call-leave");
    leave->signal_clicked().connect([this] { end(); });
    header->pack_start(*leave, Gtk::PACK_SHRINK);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    titles->pack_start(*wrapLabel(L().text("speakingEyebrow"), {"zr-label-small", "zr-muted"}), Gtk::PACK_SHRINK);
    titles->pack_start(*wrapLabel(L().text("speakingExaminer"), {"zr-title-medium", "zr-bold"}), Gtk::PACK_SHRINK);
    header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    auto* clock = zrLabel(elapsedLabel(), {"zr-title-large", "zr-speaking-clock"});
    clock->set_name("speaking-call-clock");
    header->pack_end(*clock, Gtk::PACK_SHRINK);
    body_->pack_start(*header, Gtk::PACK_SHRINK);

    auto* topic = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    zrAddClasses(*topic, {"zr-speaking-topic"});
    topic->pack_start(*zrLabel("“", {"zr-title-large", "zr-speaking-quote"}), Gtk::PACK_SHRINK);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    // A session without a topic title gets a general heading, so the topic box is not left blank.
    auto title = session_->topicTitle && !session_->topicTitle->empty() ? *session_->topicTitle
                                                                        : L().text("speakingSessionReady");
    auto* tl = wrapLabel(title, {"zr-title-small", "zr-bold"});
    tl->set_name("speaking-call-topic");
    texts->pack_start(*tl, Gtk::PACK_SHRINK);
    if (session_->topicDescription && !session_->topicDescription->empty())
      texts->pack_start(*wrapLabel(*session_->topicDescription, {"zr-body-medium"}), Gtk::PACK_SHRINK);
    topic->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    body_->pack_start(*topic, Gtk::PACK_SHRINK);

    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    zrAddClasses(*scroller, {"zr-speaking-thread-panel"});
    auto* list = buildSpeakingThreadList(controller_ ? controller_->thread().value()
                                                     : std::vector<SpeakingVessaThreadMessage>{});
    list->set_margin_start(12);
    list->set_margin_end(12);
    list->set_margin_top(12);
    // The camera panel lies over the thread with a height of 110 and a margin of 12, 122 in all.
    // The 130 left free here let the last message scroll clear of it.
    list->set_margin_bottom(130);
    scroller->add(*list);
    overlay->add(*scroller);
    auto* cam = buildSpeakingLocalCameraPanel(cameraReady_, L().text("speakingCameraDisabled"), 120, 110);
    cam->set_margin_end(12);
    cam->set_margin_bottom(12);
    overlay->add_overlay(*cam);
    overlay->set_vexpand(true);
    body_->pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);

    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* badge = Gtk::make_managed<Gtk::Image>();
    badge->set_from_icon_name("audio-input-microphone-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    badge->set_size_request(60, 60);
    zrAddClasses(*badge, {"zr-speaking-badge", connected ? "zr-speaking-badge-on" : "zr-speaking-badge-off"});
    bottom->pack_start(*badge, Gtk::PACK_SHRINK);
    auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    col->pack_start(*wrapLabel(L().text(connected ? "speakingListening" : "speakingConnecting"), {"zr-body-medium"}),
                    Gtk::PACK_SHRINK);
    col->pack_start(*Gtk::make_managed<SpeakingWaveform>(connected), Gtk::PACK_SHRINK);
    bottom->pack_start(*col, Gtk::PACK_EXPAND_WIDGET);
    ZrPrimaryButtonProps ep;
    ep.label = L().text("speakingEndSession");
    ep.onPressed = [this] { end(); };
    ep.shrinkWrap = true;
    bottom->pack_end(*Gtk::make_managed<ZrPrimaryButton>(ep), Gtk::PACK_SHRINK);
    body_->pack_start(*bottom, Gtk::PACK_SHRINK);
  }

  container::Container& c_;
  std::shared_ptr<SpeakingVessaLiveController> controller_;
  Gtk::Box* body_ = nullptr;
  // True from render's request until its idle call runs; it merges requests in between into one
  // rebuild.
  bool renderQueued_ = false;
  bool starting_ = false;
  std::optional<SpeakingLiveSession> session_;
  std::optional<std::string> errorKey_;
  bool cameraReady_ = false;
  std::optional<std::chrono::steady_clock::time_point> startedAt_;
  async::Timer ticker_;
  std::optional<std::string> selectedTopicId_;
  // The list as of the last setup build, for callbacks that run later.
  std::vector<VessaTopic> topics_;
  Phase phase_ = Phase::intro;
  // This and the two fields below hold the flow's state between two flow widgets: keepFlow saves
  // it and buildSetup hands it to the new one.
  SpeakingVessaTopicStep flowStep_ = SpeakingVessaTopicStep::mode;
  std::optional<VessaTopic> drawn_;
  bool landed_ = false;
  // Not owned: the flow belongs to the body's widgets, so this is cleared whenever the body is
  // emptied without keeping it.
  SpeakingVessaTopicFlow* flow_ = nullptr;
  // Set while the setup is rebuilt and cleared at the end of the same renderNow, so it does not
  // point to a widget that is deleted later.
  Gtk::Widget* refocus_ = nullptr;
  async::Subscription sessionSub_;
  async::Liveness alive_;
};

Gtk::Widget* buildSpeakingVessaLivePage(container::Container& c) { return Gtk::make_managed<SpeakingVessaLivePage>(c); }

}  // namespace sorvani::app
