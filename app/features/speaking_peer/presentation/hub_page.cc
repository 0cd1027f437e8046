/*
 * Shows four ways into a speaking room and, when the page is first mapped, tries to reopen a
 * stored session. A static table feeds layoutChoices, which builds rows or a card grid by window
 * width and wires the items to choose by id. choose goes straight to the route of one choice, or
 * first checks the token and the display name. resume and choose wait in spawned coroutines that
 * hold a liveness token, because the page can be destroyed meanwhile. column_ and choices_ must
 * exist before layoutChoices runs, since it dereferences both unchecked.
 */
#include "app/features/speaking_peer/presentation/hub_page.h"

#include "app/ui/router/app_router.h"
#include "app/features/speaking_peer/presentation/peer_modals.h"
#include "app/features/speaking_peer/presentation/peer_page_support.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/foundation/constants/app_assets.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/widgets/zr_aspect_grid.h"
#include "app/ui/widgets/zr_module_card.h"
#include "app/ui/widgets/zr_module_thumbnail.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app::peer {

using namespace pages;
using namespace std::chrono_literals;

namespace {

// title, text and badge hold translation keys, resolved with T when the widgets are built. id is
// what choose compares and also ends the widget's name. icon reaches the grid cards only.
struct Choice {
  const char* id;
  const char* title;
  const char* text;
  const char* badge;
  const char* icon;
  const char* image;
};

// Table order is display order in both layouts. An id must match the strings tested in choose: one
// it doesn't know would pass the sign-in check and then open the join page, the last branch there.
const Choice kChoices[] = {
    {"vessa", "speakingPeerChoiceVessaTitle", "speakingPeerChoiceVessaText", "speakingPeerChoiceVessaBadge",
     "zr-mic-symbolic", AppAssets::sprechenHubVessa},
    {"find", "speakingPeerChoiceFindTitle", "speakingPeerChoiceFindText", "speakingPeerChoiceFindBadge",
     "system-users-symbolic", AppAssets::sprechenHubJoin},
    {"create", "speakingPeerChoiceCreateTitle", "speakingPeerChoiceCreateText", "speakingPeerChoiceCreateBadge",
     "list-add-symbolic", AppAssets::sprechenHubCreate},
    {"join", "speakingPeerChoiceJoinTitle", "speakingPeerChoiceJoinText", "speakingPeerChoiceJoinBadge",
     "system-search-symbolic", AppAssets::sprechenHubJoin},
};

}  // namespace

SpeakingPeerHubChoiceTile::SpeakingPeerHubChoiceTile(SpeakingPeerHubChoiceTileProps props) : ZrCardSurface(16, false) {
  get_accessible()->set_name(shownText(props.title));
  if (!props.subtitle.empty()) get_accessible()->set_description(shownText(props.subtitle, kShownParagraphMaxChars));
  // The handler keeps its own copy because props is gone once the constructor returns. It tests
  // the copy first, as calling an empty std::function throws.
  auto tap = props.onTap;
  signal_clicked().connect([tap] {
    if (tap) tap();
  });
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  ZrModuleThumbnailProps t;
  t.imagePath = props.imagePath;
  t.moduleKey = "sprechen";
  t.width = 72;
  t.height = 110;
  t.radius = 8;
  row->pack_start(*Gtk::make_managed<ZrModuleThumbnail>(t), Gtk::PACK_SHRINK);
  auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  middle->set_valign(Gtk::ALIGN_CENTER);
  auto* title = shownLabel(props.title, {"zr-title-small", "zr-bold", "zr-on-surface"});
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  middle->pack_start(*title, Gtk::PACK_SHRINK);
  auto* subtitle = shownLabel(props.subtitle, {"zr-body-small", "zr-muted"});
  subtitle->set_xalign(0);
  subtitle->set_line_wrap(true);
  subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
  // The line limit works only on a label that both wraps and ellipsizes, so these settings belong
  // together: text beyond the second line ends in an ellipsis.
  subtitle->set_lines(2);
  // Wraps to the row instead of asking for a wider window.
  subtitle->set_width_chars(10);
  subtitle->set_margin_top(4);
  middle->pack_start(*subtitle, Gtk::PACK_SHRINK);
  if (!trimText(props.badge).empty()) {
    auto* badge = zrLabel(props.badge, {"zr-label-small", "speaking-peer-badge"});
    badge->set_xalign(0);
    badge->set_ellipsize(Pango::ELLIPSIZE_END);
    badge->set_margin_top(8);
    middle->pack_start(*badge, Gtk::PACK_SHRINK);
  }
  row->pack_start(*middle, true, true);
  auto* chevron = Gtk::make_managed<Gtk::Image>();
  chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
  chevron->set_margin_end(8);
  row->pack_start(*chevron, Gtk::PACK_SHRINK);
  add(*row);
  show_all_children();
}

SpeakingPeerHubPage::SpeakingPeerHubPage(container::Container& c) : svc_(c.read(speakingPeerServicesProvider)) {
  ensureSpeakingPeerStyles();
  set_name("speaking-peer-hub");
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->get_style_context()->add_class("zr-page");
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column_->set_margin_top(16);
  column_->set_margin_bottom(24);
  column_->pack_start(*label(T("speakingPeerHubOverline"), {"speaking-peer-overline"}), Gtk::PACK_SHRINK);
  auto* title = label(T("speakingPeerHubTitle"), {"speaking-peer-title"});
  title->set_margin_top(4);
  column_->pack_start(*title, Gtk::PACK_SHRINK);
  auto* lead = label(T("speakingPeerHubLead"), {"zr-muted"});
  lead->set_margin_top(8);
  column_->pack_start(*lead, Gtk::PACK_SHRINK);
  choices_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  choices_->set_name("speaking-peer-choices");
  choices_->set_margin_top(24);
  column_->pack_start(*choices_, Gtk::PACK_SHRINK);
  auto* divider = Gtk::make_managed<Gtk::Separator>();
  divider->set_margin_top(20);
  column_->pack_start(*divider, Gtk::PACK_SHRINK);
  auto* note = label(T("speakingPeerHubNote"), {"zr-muted"});
  note->set_margin_top(12);
  column_->pack_start(*note, Gtk::PACK_SHRINK);
  scroll->add(*column_);
  add(*scroll);
  show_all_children();
  layoutChoices(zrWindowWidth(*this));
  zrOnWindowWidthChanged(*this, [this](double width) { layoutChoices(width); });
  // Built before it is in a window: the window's own width decides before the first layout.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    if (auto* top = get_toplevel(); top && top->get_is_toplevel()) layoutChoices(zrWindowWidth(*this));
  });
  signal_map().connect([this] { resume(); });
}

// The side margins follow every call, but the items are rebuilt only when the column count
// differs. Widening from tablet to a larger size turns 2 into 4 and rebuilds; a resize within one
// size class only moves the margins. The start value -1 matches no layout, so the first call
// builds.
void SpeakingPeerHubPage::layoutChoices(double width) {
  const int pad = static_cast<int>(responsiveHorizontalPaddingFor(width));
  column_->set_margin_start(pad);
  column_->set_margin_end(pad);
  const int columns = isMobileWidth(width) ? 0 : isTabletWidth(width) ? 2 : 4;
  if (columns == columns_) return;
  columns_ = columns;
  // get_children returns a separate vector, so removing in the loop doesn't disturb it. The old
  // holder is managed, and removing it from its parent destroys it with its items.
  for (auto* child : choices_->get_children()) choices_->remove(*child);
  Gtk::Container* holder = nullptr;
  if (columns == 0) {
    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    rows->set_name("speaking-peer-choice-rows");
    holder = rows;
  } else {
    auto* grid = Gtk::make_managed<ZrAspectGrid>(columns, 16, 0.85);
    grid->set_name("speaking-peer-choice-grid");
    holder = grid;
  }
  for (const auto& c : kChoices) {
    std::string id = c.id;
    auto tap = [this, id] { choose(id); };
    Gtk::Widget* w = nullptr;
    if (columns == 0) {
      w = Gtk::make_managed<SpeakingPeerHubChoiceTile>(
          SpeakingPeerHubChoiceTileProps{T(c.title), T(c.text), T(c.badge), c.image, tap});
    } else {
      ZrModuleCardProps p;
      p.moduleKey = "sprechen";
      p.title = T(c.title);
      p.subtitle = T(c.text);
      p.icon = c.icon;
      p.progressLabel = T(c.badge);
      p.imagePath = c.image;
      p.progressPercent = 0;
      p.showProgress = false;
      p.onTap = tap;
      w = Gtk::make_managed<ZrModuleCard>(p);
    }
    w->set_name(std::string("speaking-peer-choice-") + c.id);
    zrAccessible(w, shownText(T(c.title)));
    holder->add(*w);
  }
  choices_->pack_start(*holder, Gtk::PACK_SHRINK);
  choices_->show_all();
}

SpeakingPeerHubPage::~SpeakingPeerHubPage() { alive_.kill(); }

void SpeakingPeerHubPage::resume() {
  if (resumeChecked_) return;
  // Mapping can happen again, for instance when the page is hidden and shown, so the flag allows
  // one attempt per page. It is set before the path check: a first map under another path uses up
  // the attempt.
  resumeChecked_ = true;
  auto* r = rootRouter();
  if (!r || r->currentState().path != "/speaking-peer") return;
  // The lambda takes its values as parameters because those are copied into the coroutine frame;
  // captures would live in the lambda object, which is gone after this statement.
  async::spawn(
      [](std::shared_ptr<SpeakingPeerServices> svc, async::LivenessToken alive) -> async::Task<void> {
        auto& s = *svc;
        std::optional<std::string> token;
        if (s.token) token = co_await s.token();
        if (!alive || !token || trimText(*token).empty()) co_return;
        auto now = std::chrono::system_clock::now();
        // The host lookup comes first and settles the matter if it finds something: a room with a
        // guest reopens the call as host, one without goes back to the host page. Only without a
        // host session is the guest lookup made.
        auto host = co_await s.sessions->tryResumeActiveHostSession(now);
        if (!alive) co_return;
        if (host) {
          if (host->hasGuest) go(callLocation(host->roomId, true, std::nullopt));
          else go("/speaking-peer/host");
          co_return;
        }
        auto guest = co_await s.sessions->tryResumeActiveGuestSession(std::nullopt, now);
        if (!alive) co_return;
        if (guest) go(callLocation(guest->roomId, false, std::nullopt));
      }(svc_, alive_.token()),
      "room resume");
}

// vessa leaves at once, with no token or name check. The others need a non-blank token and an
// accepted display name before their route is pushed.
void SpeakingPeerHubPage::choose(const std::string& choice) {
  if (choice == "vessa") {
    go("/vessa");
    return;
  }
  async::spawn(
      [](SpeakingPeerHubPage* self, std::string choice, async::LivenessToken alive) -> async::Task<void> {
        auto svc = self->svc_;
        auto& s = *svc;
        std::optional<std::string> token;
        if (s.token) token = co_await s.token();
        if (!alive) co_return;
        if (!token || trimText(*token).empty()) {
          ZrSnackBar::showInfo(self, T("speakingPeerSignInRequired"));
          go("/?returnTo=%2Fspeaking-peer");
          co_return;
        }
        bool lobby = choice != "create";
        // The answer can arrive after the page is gone, hence the token in the callback. A refused
        // name leaves the learner on the hub.
        ensureDisplayName(*self, svc, lobby, [choice, alive](bool ok) {
          if (!ok || !alive) return;
          push(choice == "find" ? "speakingPeerLobby" : choice == "create" ? "speakingPeerHost" : "speakingPeerJoin");
        });
      }(this, choice, alive_.token()),
      "hub choice");
}

}  // namespace sorvani::app::peer
