#include "app/features/speaking_peer/presentation/hub_page.h"

#include "app/ui/router/app_router.h"
#include "app/features/speaking_peer/presentation/peer_modals.h"
#include "app/features/speaking_peer/presentation/peer_page_support.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app::peer {

using namespace pages;
using namespace std::chrono_literals;

SpeakingPeerHubPage::SpeakingPeerHubPage(container::Container& c) : svc_(c.read(speakingPeerServicesProvider)) {
  auto* column = pageColumn(*this, "speaking-peer-hub", T("speakingPeerHubTitle"), false);
  auto* overline = label(T("speakingPeerHubOverline"), {"speaking-peer-overline"});
  column->pack_start(*overline, Gtk::PACK_SHRINK);
  column->reorder_child(*overline, 0);
  column->pack_start(*label(T("speakingPeerHubLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  auto* flow = Gtk::make_managed<Gtk::FlowBox>();
  flow->set_selection_mode(Gtk::SELECTION_NONE);
  flow->set_min_children_per_line(1);
  flow->set_max_children_per_line(4);
  flow->set_row_spacing(12);
  flow->set_column_spacing(12);
  flow->set_homogeneous(true);
  struct Choice {
    const char* id;
    const char* title;
    const char* text;
    const char* badge;
  };
  for (const auto& c :
       {Choice{"vessa", "speakingPeerChoiceVessaTitle", "speakingPeerChoiceVessaText", "speakingPeerChoiceVessaBadge"},
        Choice{"find", "speakingPeerChoiceFindTitle", "speakingPeerChoiceFindText", "speakingPeerChoiceFindBadge"},
        Choice{"create", "speakingPeerChoiceCreateTitle", "speakingPeerChoiceCreateText",
               "speakingPeerChoiceCreateBadge"},
        Choice{"join", "speakingPeerChoiceJoinTitle", "speakingPeerChoiceJoinText", "speakingPeerChoiceJoinBadge"}}) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(std::string("speaking-peer-choice-") + c.id);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("speaking-peer-choice");
    zrAccessible(button, T(c.title));
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    inner->pack_start(*label(T(c.title), {"speaking-peer-choice-title"}), Gtk::PACK_SHRINK);
    auto* description = label(T(c.text), {"zr-muted"});
    // Short lines let the cards sit side by side on wide windows.
    description->set_max_width_chars(26);
    inner->pack_start(*description, Gtk::PACK_SHRINK);
    inner->pack_start(*label(T(c.badge), {"speaking-peer-badge"}), Gtk::PACK_SHRINK);
    button->add(*inner);
    std::string id = c.id;
    button->signal_clicked().connect([this, id] { choose(id); });
    addCell(*flow, *button);
  }
  column->pack_start(*flow, Gtk::PACK_SHRINK);
  column->pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
  column->pack_start(*label(T("speakingPeerHubNote"), {"zr-muted"}), Gtk::PACK_SHRINK);
  show_all_children();
  signal_map().connect([this] { resume(); });
}

SpeakingPeerHubPage::~SpeakingPeerHubPage() { alive_.kill(); }

void SpeakingPeerHubPage::resume() {
  if (resumeChecked_) return;
  resumeChecked_ = true;
  auto* r = rootRouter();
  if (!r || r->currentState().path != "/speaking-peer") return;
  async::spawn(
      [](std::shared_ptr<SpeakingPeerServices> svc, async::LivenessToken alive) -> async::Task<void> {
        auto& s = *svc;
        std::optional<std::string> token;
        if (s.token) token = co_await s.token();
        if (!alive || !token || trimText(*token).empty()) co_return;
        auto now = std::chrono::system_clock::now();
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
        ensureDisplayName(*self, svc, lobby, [choice, alive](bool ok) {
          if (!ok || !alive) return;
          push(choice == "find" ? "speakingPeerLobby" : choice == "create" ? "speakingPeerHost" : "speakingPeerJoin");
        });
      }(this, choice, alive_.token()),
      "hub choice");
}

}  // namespace sorvani::app::peer
