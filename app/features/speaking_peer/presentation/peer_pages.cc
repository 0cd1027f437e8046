#include "app/features/speaking_peer/presentation/peer_pages.h"

#include <algorithm>
#include <cstdio>

#include "app/core/constants/responsive_breakpoints.h"
#include "app/core/extensions/context_ext.h"
#include "app/core/logging/log.h"
#include "app/core/router/app_router.h"
#include "app/core/session/app_container.h"
#include "app/core/storage/vx_secure_storage.h"
#include "app/config/environment.h"
#include "app/features/speaking_peer/speaking_peer_feature.h"
#include "app/shared/widgets/zr_buttons.h"
#include "app/shared/widgets/zr_snack_bar.h"
#include "app/shared/widgets/zr_style.h"
#include "sorvani/channels/channels.h"
#include "sorvani/channels/textures.h"
#include "sorvani/engine/texture_registry.h"
#include "sorvani/json/bounded.h"

namespace sorvani::app::peer {

namespace {

using namespace std::chrono_literals;

const AppLocalizations& L() { return AppScope::instance().l10n(); }
std::string T(const std::string& key) { return L().text(key); }
SpeakingPeerServices& services() { return *appContainer().read(speakingPeerServicesProvider); }

// Later on the loop: the page that asks may be the one that goes away.
void go(const std::string& location) {
  Glib::signal_idle().connect_once([location] {
    if (auto* r = rootRouter()) r->go(location);
  });
}

void push(const std::string& name, router::Params query = {}) {
  auto* r = rootRouter();
  if (!r) return;
  async::spawn([](async::Task<router::PopResult> t) -> async::Task<void> { co_await std::move(t); }(
                   r->pushNamed(name, {}, std::move(query))),
               "open room page");
}

std::string escaped(const std::string& v) {
  g_autofree char* e = g_uri_escape_string(v.c_str(), nullptr, FALSE);
  return e ? e : "";
}

// The call's query in its order: sessionId, roomId, role, then partnerName when given.
std::string callLocation(const std::string& roomId, bool host, const std::optional<std::string>& partner) {
  std::string loc = "/speaking-peer/call?sessionId=" + escaped(roomId) + "&roomId=" + escaped(roomId) +
                    "&role=" + (host ? "host" : "guest");
  if (partner && !partner->empty()) loc += "&partnerName=" + escaped(*partner);
  return loc;
}

// The signed-in learner's names from the stored user record; none without a record.
async::Task<std::optional<SpeakingPeerUserNames>> storedUser() {
  std::optional<std::string> data;
  try {
    data = co_await VXSecureStorage::instance().getUserData();
  } catch (const std::exception&) {
    log::swallowed("speaking rooms", "reading the stored user");
  }
  if (!data) co_return std::nullopt;
  auto j = sorvani::jsonread::tryParse(*data);
  if (!j || !j->is_object()) co_return std::nullopt;
  auto text = [&](const char* k) { return j->contains(k) && (*j)[k].is_string() ? (*j)[k].get<std::string>() : ""; };
  co_return SpeakingPeerUserNames{text("firstName"), text("lastName"), text("email")};
}

async::Task<SpeakingPeerDisplayIdentity> localIdentity() {
  auto user = co_await storedUser();
  co_return resolveSpeakingPeerLocalIdentity(user, services().names->read(), T("speakingPeerDemoMode"));
}

// A flow box cell that is not a stop of its own in the Tab chain (its content may be).
void addCell(Gtk::FlowBox& flow, Gtk::Widget& widget) {
  auto* cell = Gtk::make_managed<Gtk::FlowBoxChild>();
  cell->set_can_focus(false);
  cell->add(widget);
  flow.add(*cell);
}

Gtk::Label* label(const std::string& text, std::initializer_list<const char*> classes = {}, bool wrap = true) {
  auto* l = zrLabel(text, classes);
  l->set_line_wrap(wrap);
  l->set_xalign(0);
  return l;
}

Gtk::Widget* primary(const std::string& name, const std::string& text, std::function<void()> fn) {
  auto* b = Gtk::make_managed<ZrPrimaryButton>(ZrPrimaryButtonProps{text, std::move(fn)});
  b->set_name(name);
  b->button().set_name(name);
  zrAccessible(&b->button(), text);
  return b;
}

Gtk::Widget* secondary(const std::string& name, const std::string& text, std::function<void()> fn) {
  auto* b = Gtk::make_managed<ZrSecondaryButton>(ZrSecondaryButtonProps{text, std::move(fn)});
  b->set_name(name);
  b->button().set_name(name);
  zrAccessible(&b->button(), text);
  return b;
}

// A page: scrolling column with a back link, an overline and a title.
Gtk::Box* pageColumn(Gtk::Bin& page, const std::string& name, const std::string& title, bool back = true) {
  ensureSpeakingPeerStyles();
  page.set_name(name);
  auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll->get_style_context()->add_class("zr-page");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  column->get_style_context()->add_class("speaking-peer-column");
  column->set_halign(Gtk::ALIGN_FILL);
  if (back) {
    auto* b = Gtk::make_managed<Gtk::Button>(std::string("← ") + T("speakingPeerBack"));
    b->set_name(name + "-back");
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_halign(Gtk::ALIGN_START);
    zrAccessible(b, T("speakingPeerBack"));
    b->signal_clicked().connect([] {
      auto* r = rootRouter();
      if (r && r->canPop()) r->pop();
      else go("/speaking-peer");
    });
    column->pack_start(*b, Gtk::PACK_SHRINK);
  }
  column->pack_start(*label(title, {"speaking-peer-title"}), Gtk::PACK_SHRINK);
  scroll->add(*column);
  page.add(*scroll);
  return column;
}

std::string mmss(long long seconds) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", seconds / 60, seconds % 60);
  return buf;
}

// The name asked for when nothing names the learner; false when cancelled.
void ensureDisplayName(Gtk::Widget& context, bool forLobby, std::function<void(bool)> done) {
  async::spawn([](Gtk::Widget* context, bool forLobby, std::function<void(bool)> done) -> async::Task<void> {
    auto user = co_await storedUser();
    auto stored = services().names->read();
    bool needs = needsSpeakingPeerDisplayNamePrompt(user, stored);
    if (!needs) {
      // A known name still has to pass the rule of the choice.
      auto id = resolveSpeakingPeerLocalIdentity(user, stored, T("speakingPeerDemoMode"));
      auto problem = forLobby ? validateSpeakingPeerLobbyDisplayName(id.displayName) : std::nullopt;
      if (!problem) {
        done(true);
        co_return;
      }
    }
    auto* top = dynamic_cast<Gtk::Window*>(context->get_toplevel());
    auto* dialog = new Gtk::Dialog(T("speakingPeerNamePromptTitle"), true);
    dialog->set_name("speaking-peer-name-dialog");
    if (top) dialog->set_transient_for(*top);
    auto* box = dialog->get_content_area();
    box->set_spacing(8);
    box->set_border_width(16);
    box->pack_start(*label(T("speakingPeerNamePromptTitle"), {"speaking-peer-subtitle"}), Gtk::PACK_SHRINK);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_name("speaking-peer-name-entry");
    entry->set_placeholder_text(T("speakingPeerNamePromptHint"));
    zrAccessible(entry, T("speakingPeerNamePromptHint"));
    if (stored) entry->set_text(*stored);
    box->pack_start(*entry, Gtk::PACK_SHRINK);
    auto* error = label("", {"zr-error-text"});
    box->pack_start(*error, Gtk::PACK_SHRINK);
    auto* cancel = dialog->add_button(T("speakingPeerNamePromptCancel"), Gtk::RESPONSE_CANCEL);
    cancel->set_name("speaking-peer-name-cancel");
    auto* save = dialog->add_button(T("speakingPeerNamePromptSave"), Gtk::RESPONSE_OK);
    save->set_name("speaking-peer-name-save");
    dialog->signal_response().connect([dialog, entry, error, forLobby, done](int response) {
      if (response != Gtk::RESPONSE_OK) {
        delete dialog;
        done(false);
        return;
      }
      std::string name = entry->get_text();
      auto problem = forLobby ? validateSpeakingPeerLobbyDisplayName(name) : validateSpeakingPeerDisplayName(name);
      if (problem) {
        error->set_text(T(*problem));
        return;
      }
      async::spawn([](std::string n) -> async::Task<void> { co_await services().names->save(n); }(name), "save name");
      delete dialog;
      done(true);
    });
    dialog->show_all();
  }(&context, forLobby, std::move(done)), "display name gate");
}

}  // namespace

void ensureSpeakingPeerStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  auto css = Gtk::CssProvider::create();
  css->load_from_data(R"(
.speaking-peer-column { padding: 16px 24px 24px 24px; }
.speaking-peer-overline { font-size: 11px; letter-spacing: 2px; color: @zr_on_surface_variant; }
.speaking-peer-title { font-size: 26px; font-weight: 700; color: @zr_primary; }
.speaking-peer-subtitle { font-size: 16px; font-weight: 600; }
.speaking-peer-choice { border-radius: 16px; border: 1px solid alpha(@zr_outline, 0.55); background: @zr_surface; padding: 14px; }
.speaking-peer-choice-title { font-weight: 700; font-size: 15px; }
.speaking-peer-badge { font-size: 11px; color: @zr_primary; }
.speaking-peer-code { font-family: monospace; font-size: 28px; font-weight: 700; padding: 8px 12px; border-radius: 10px;
  background: alpha(@zr_primary, 0.12); color: @zr_primary; }
.speaking-peer-tile { background: #111418; border-radius: 14px; }
.speaking-peer-tile label, .speaking-peer-on-video { color: #f2f4f7; font-weight: 600; }
.speaking-peer-self { border: 2px solid alpha(#ffffff, 0.75); }
.speaking-peer-topic { border-radius: 14px; background: alpha(@zr_primary, 0.10); padding: 12px; }
.speaking-peer-dialog { border-radius: 14px; background: @zr_surface; border: 1px solid @zr_outline; padding: 16px; }
)");
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

// ---- hub ----

SpeakingPeerHubPage::SpeakingPeerHubPage() {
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
  for (const auto& c : {Choice{"vessa", "speakingPeerChoiceVessaTitle", "speakingPeerChoiceVessaText", "speakingPeerChoiceVessaBadge"},
                        Choice{"find", "speakingPeerChoiceFindTitle", "speakingPeerChoiceFindText", "speakingPeerChoiceFindBadge"},
                        Choice{"create", "speakingPeerChoiceCreateTitle", "speakingPeerChoiceCreateText", "speakingPeerChoiceCreateBadge"},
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
  async::spawn([](SpeakingPeerHubPage* self, async::LivenessToken alive) -> async::Task<void> {
    auto& s = services();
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
    (void)self;
  }(this, alive_.token()), "room resume");
}

void SpeakingPeerHubPage::choose(const std::string& choice) {
  if (choice == "vessa") {
    go("/vessa");
    return;
  }
  async::spawn([](SpeakingPeerHubPage* self, std::string choice, async::LivenessToken alive) -> async::Task<void> {
    auto& s = services();
    std::optional<std::string> token;
    if (s.token) token = co_await s.token();
    if (!alive) co_return;
    if (!token || trimText(*token).empty()) {
      ZrSnackBar::showInfo(self, T("speakingPeerSignInRequired"));
      go("/?returnTo=%2Fspeaking-peer");
      co_return;
    }
    bool lobby = choice != "create";
    ensureDisplayName(*self, lobby, [choice, alive](bool ok) {
      if (!ok || !alive) return;
      push(choice == "find" ? "speakingPeerLobby" : choice == "create" ? "speakingPeerHost" : "speakingPeerJoin");
    });
  }(this, choice, alive_.token()), "hub choice");
}

// ---- host room ----

SpeakingPeerHostPage::SpeakingPeerHostPage() {
  body_ = pageColumn(*this, "speaking-peer-host", T("speakingPeerHostTitle"));
  status_ = label(T("speakingPeerHostCreating"), {"zr-muted"});
  status_->set_name("speaking-peer-host-status");
  body_->pack_start(*status_, Gtk::PACK_SHRINK);
  show_all_children();
  ended_ = services().sessionEnded.listen([this](int) {
    ticker_.cancel();
    events_.cancel();
  });
  async::spawn(open(), "host room");
}

SpeakingPeerHostPage::~SpeakingPeerHostPage() {
  alive_.kill();
  ticker_.cancel();
  events_.cancel();
}

async::Task<void> SpeakingPeerHostPage::open() {
  auto alive = alive_.token();
  auto& s = services();
  std::string roomId, code;
  std::optional<TimePoint> expires;
  try {
    auto resumed = co_await s.sessions->tryResumeActiveHostSession(std::chrono::system_clock::now());
    if (!alive) co_return;
    if (resumed) {
      roomId = resumed->roomId;
      code = resumed->roomId;
      expires = resumed->expiresAt;
    } else {
      auto created = co_await s.repo->createSession();
      if (!alive) co_return;
      roomId = created.sessionId;
      code = created.code;
      expires = created.expiresAt;
    }
  } catch (const std::exception&) {
    if (alive) status_->set_text(T("speakingPeerCreateFailed"));
    co_return;
  }
  showRoom(roomId, code, expires);
  // The guest's arrival opens the call; the room's end closes the page.
  events_ = s.socket->watch(roomId, [this, alive](const SpeakingPeerSocketEvent& e) {
    if (!alive || !e.concernsRoom(roomId_)) return;
    if (e.kind == SpeakingPeerEventKind::participantJoined) {
      go(callLocation(roomId_, true, e.displayName));
    } else if (e.kind == SpeakingPeerEventKind::roomEnded || e.kind == SpeakingPeerEventKind::roomNotFound) {
      status_->set_text(T(e.kind == SpeakingPeerEventKind::roomEnded ? "speakingPeerRoomEnded" : "speakingPeerRoomNotFound"));
      async::spawn([](std::string room) -> async::Task<void> { co_await services().repo->leaveSession(room); }(roomId_),
                   "room ended");
    } else if (e.kind == SpeakingPeerEventKind::signalingError) {
      status_->set_text(T("speakingPeerConnectFailed"));
    }
  });
  try {
    auto id = co_await localIdentity();
    if (!alive) co_return;
    std::optional<std::string> token;
    if (s.token) token = co_await s.token();
    if (!alive) co_return;
    co_await s.host->connectAndJoinAsHost(id.displayName, roomId, token.value_or(""));
    if (!alive) co_return;
    status_->set_text(T("speakingPeerHostWaiting"));
  } catch (const std::exception&) {
    if (alive) status_->set_text(T("speakingPeerConnectFailed"));
  }
}

void SpeakingPeerHostPage::showRoom(const std::string& roomId, const std::string& code, std::optional<TimePoint> expiresAt) {
  roomId_ = roomId;
  expiresAt_ = expiresAt;
  body_->pack_start(*label(T("speakingPeerHostLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  auto* tiles = Gtk::make_managed<Gtk::FlowBox>();
  tiles->set_name("speaking-peer-host-code");
  tiles->set_selection_mode(Gtk::SELECTION_NONE);
  tiles->set_min_children_per_line(std::max<guint>(1, std::min<guint>(8, code.size())));
  tiles->set_max_children_per_line(8);
  tiles->set_halign(Gtk::ALIGN_START);
  if (code.size() <= 8) {
    for (char ch : code) addCell(*tiles, *label(std::string(1, ch), {"speaking-peer-code"}, false));
  } else {
    addCell(*tiles, *label(code, {"zr-muted"}));
  }
  zrAccessible(tiles, code);
  body_->pack_start(*tiles, Gtk::PACK_SHRINK);
  std::string link = buildInviteLink(Environment::webAppUrl(), roomId);
  auto* linkLabel = label(link, {"zr-muted"});
  linkLabel->set_name("speaking-peer-host-link");
  linkLabel->set_selectable(true);
  // An address has no spaces: it breaks anywhere rather than widen the narrowest window.
  linkLabel->set_line_wrap_mode(Pango::WRAP_CHAR);
  body_->pack_start(*linkLabel, Gtk::PACK_SHRINK);
  countdown_ = label("", {"speaking-peer-subtitle"});
  countdown_->set_name("speaking-peer-host-countdown");
  body_->pack_start(*countdown_, Gtk::PACK_SHRINK);
  auto* row = Gtk::make_managed<Gtk::FlowBox>();
  row->set_selection_mode(Gtk::SELECTION_NONE);
  row->set_max_children_per_line(3);
  row->set_halign(Gtk::ALIGN_FILL);
  addCell(*row, *secondary("speaking-peer-copy-code", T("speakingPeerCopyCode"), [this, code] {
    Gtk::Clipboard::get()->set_text(code);
    ZrSnackBar::showInfo(this, T("speakingPeerCopied"));
  }));
  addCell(*row, *secondary("speaking-peer-copy-link", T("speakingPeerCopyLink"), [this, link] {
    Gtk::Clipboard::get()->set_text(link);
    ZrSnackBar::showInfo(this, T("speakingPeerCopied"));
  }));
  addCell(*row, *secondary("speaking-peer-close-room", T("speakingPeerCloseRoom"), [this] { closeRoom(); }));
  body_->pack_start(*row, Gtk::PACK_SHRINK);
  show_all_children();
  tick();
  ticker_.periodic(1s, [this] { tick(); });
}

void SpeakingPeerHostPage::tick() {
  if (!countdown_) return;
  // Without a known end no time is shown.
  if (!expiresAt_) {
    countdown_->set_text("");
    return;
  }
  auto left = remainingSeconds(*expiresAt_, std::chrono::system_clock::now());
  countdown_->set_text(L().format("speakingPeerTimeLeft", {{"time", mmss(left)}}));
}

void SpeakingPeerHostPage::closeRoom() {
  auto& s = services();
  ticker_.cancel();
  events_.cancel();
  if (!s.socket->disposed()) s.socket->leaveRoom();
  async::spawn([](std::string room) -> async::Task<void> { co_await services().repo->leaveSession(room); }(roomId_),
               "close room");
  go("/speaking-peer");
}

// ---- join ----

SpeakingPeerJoinPage::SpeakingPeerJoinPage(std::optional<std::string> roomId) {
  auto* column = pageColumn(*this, "speaking-peer-join", T("speakingPeerJoinTitle"));
  column->pack_start(*label(T("speakingPeerJoinLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  entry_ = Gtk::make_managed<Gtk::Entry>();
  entry_->set_name("speaking-peer-join-code");
  entry_->set_placeholder_text(T("speakingPeerJoinHint"));
  zrAccessible(entry_, T("speakingPeerJoinHint"));
  // A link fills the room in; the learner confirms.
  if (roomId && isValidRoomId(*roomId)) entry_->set_text(normalizeRoomId(*roomId));
  entry_->signal_activate().connect([this] { async::spawn(join(), "join room"); });
  column->pack_start(*entry_, Gtk::PACK_SHRINK);
  error_ = label("", {"zr-error-text"});
  error_->set_name("speaking-peer-join-error");
  column->pack_start(*error_, Gtk::PACK_SHRINK);
  auto* submit = primary("speaking-peer-join-submit", T("speakingPeerJoinSubmit"), [this] { async::spawn(join(), "join room"); });
  submit->set_halign(Gtk::ALIGN_START);
  column->pack_start(*submit, Gtk::PACK_SHRINK);
  show_all_children();
}

SpeakingPeerJoinPage::~SpeakingPeerJoinPage() { alive_.kill(); }

async::Task<void> SpeakingPeerJoinPage::join() {
  if (busy_) co_return;
  busy_ = true;
  auto alive = alive_.token();
  std::string input = entry_->get_text();
  error_->set_text("");
  try {
    auto session = co_await services().repo->joinSession(input);
    if (!alive) co_return;
    busy_ = false;
    go(callLocation(session.sessionId, false, std::nullopt));
  } catch (const SpeakingPeerException& e) {
    if (!alive) co_return;
    busy_ = false;
    error_->set_text(T(e.key == "speakingPeerRoomNotFound" ? "speakingPeerRoomNotFoundCode" : e.key));
  } catch (const http::HttpError& e) {
    if (!alive) co_return;
    busy_ = false;
    bool gone = e.response && e.response->status == 404;
    error_->set_text(T(gone ? "speakingPeerRoomNotFoundCode" : "speakingPeerConnectFailed"));
  } catch (const std::exception&) {
    if (!alive) co_return;
    busy_ = false;
    error_->set_text(T("speakingPeerConnectFailed"));
  }
}

// ---- lobby ----

SpeakingPeerLobbyPage::SpeakingPeerLobbyPage() : svc_(appContainer().read(speakingPeerServicesProvider)) {
  auto* column = pageColumn(*this, "speaking-peer-lobby", T("speakingPeerLobbyTitle"));
  column->pack_start(*label(T("speakingPeerLobbyLead"), {"zr-muted"}), Gtk::PACK_SHRINK);
  status_ = label("", {"speaking-peer-subtitle"});
  status_->set_name("speaking-peer-lobby-status");
  column->pack_start(*status_, Gtk::PACK_SHRINK);
  start_ = primary("speaking-peer-lobby-start", T("speakingPeerLobbyStart"), [this] { async::spawn(search(), "partner search"); });
  start_->set_halign(Gtk::ALIGN_START);
  column->pack_start(*start_, Gtk::PACK_SHRINK);
  cancel_ = secondary("speaking-peer-lobby-cancel", T("speakingPeerLobbyCancel"), [this] {
    stopSearch(true);
    status_->set_text("");
  });
  cancel_->set_halign(Gtk::ALIGN_START);
  column->pack_start(*cancel_, Gtk::PACK_SHRINK);
  show_all_children();
  cancel_->set_sensitive(false);
  ended_ = services().sessionEnded.listen([this](int) { stopSearch(false); });
}

SpeakingPeerLobbyPage::~SpeakingPeerLobbyPage() {
  alive_.kill();
  stopSearch(true);
}

void SpeakingPeerLobbyPage::stopSearch(bool tellServer) {
  timeout_.cancel();
  events_.cancel();
  if (searching_ && tellServer && !svc_->socket->disposed()) svc_->socket->emitCancelSearch();
  searching_ = false;
  if (start_) start_->set_sensitive(true);
  if (cancel_) cancel_->set_sensitive(false);
}

async::Task<void> SpeakingPeerLobbyPage::search() {
  if (searching_) co_return;
  auto alive = alive_.token();
  auto& s = services();
  auto id = co_await localIdentity();
  if (!alive) co_return;
  if (auto problem = validateSpeakingPeerLobbyDisplayName(id.displayName)) {
    status_->set_text(T(*problem));
    co_return;
  }
  std::optional<std::string> token;
  if (s.token) token = co_await s.token();
  if (!alive) co_return;
  searching_ = true;
  start_->set_sensitive(false);
  cancel_->set_sensitive(true);
  status_->set_text(T("speakingPeerLobbySearching"));
  try {
    co_await s.socket->connect(token.value_or(""));
  } catch (const std::exception&) {
    if (!alive) co_return;
    stopSearch(false);
    status_->set_text(T("speakingPeerConnectFailed"));
    co_return;
  }
  if (!alive || !searching_) co_return;
  events_ = s.socket->watch("__lobby__", [this, alive](const SpeakingPeerSocketEvent& e) {
    if (!alive || !searching_) return;
    using K = SpeakingPeerEventKind;
    if (e.kind == K::lobbyWaiting && e.queuePosition) {
      status_->set_text(T("speakingPeerLobbySearching") + "  " + L().format("speakingPeerLobbyQueue", {{"count", *e.queuePosition}}));
    } else if (e.kind == K::lobbyAlreadySearching) {
      status_->set_text(T("speakingPeerLobbyAlreadySearching"));
    } else if (e.kind == K::lobbyFull) {
      stopSearch(false);
      status_->set_text(T("speakingPeerLobbyFull"));
    } else if (e.kind == K::lobbySearchCancelled) {
      stopSearch(false);
    } else if (e.kind == K::lobbyPartnerFound && isValidRoomId(e.roomId)) {
      std::string room = normalizeRoomId(e.roomId);
      auto partner = e.partnerDisplayName;
      auto hostToken = e.hostToken;
      searching_ = false;
      timeout_.cancel();
      events_.cancel();
      async::spawn([](std::string room, std::optional<std::string> hostToken, std::optional<std::string> partner,
                      async::LivenessToken alive) -> async::Task<void> {
        // The side with the host token hosts: its token is kept like a created room's.
        if (hostToken) co_await services().tokens->save(*hostToken, room);
        if (!alive) co_return;
        go(callLocation(room, hostToken.has_value(), partner));
      }(room, hostToken, partner, alive), "partner found");
    }
  });
  timeout_.once(std::chrono::duration_cast<std::chrono::milliseconds>(kSearchTimeout), [this] {
    stopSearch(true);
    status_->set_text(T("speakingPeerLobbyTimeout"));
  });
  s.socket->emitFindPartner(trimText(id.displayName));
}

// ---- call ----

SpeakingPeerCallPage::SpeakingPeerCallPage(std::string roomId, bool host, std::optional<std::string> partnerName)
    : svc_(appContainer().read(speakingPeerServicesProvider)),
      roomId_(normalizeRoomId(roomId)),
      host_(host),
      partnerName_(std::move(partnerName)) {
  ensureSpeakingPeerStyles();
  set_name("speaking-peer-call");
  auto* root = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
  root->get_style_context()->add_class("speaking-peer-column");
  root->get_style_context()->add_class("zr-page");
  // Topic panel and countdown.
  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  auto* topic = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  topic->get_style_context()->add_class("speaking-peer-topic");
  topic->set_name("speaking-peer-topic");
  topicTitle_ = label(T("speakingPeerTopicWaiting"), {"speaking-peer-subtitle"});
  topicTitle_->set_name("speaking-peer-topic-title");
  topicPoints_ = label("", {"zr-muted"});
  topic->pack_start(*topicTitle_, Gtk::PACK_SHRINK);
  topic->pack_start(*topicPoints_, Gtk::PACK_SHRINK);
  top->pack_start(*topic, Gtk::PACK_EXPAND_WIDGET);
  countdown_ = label("", {"speaking-peer-subtitle"}, false);
  countdown_->set_name("speaking-peer-call-countdown");
  countdown_->set_valign(Gtk::ALIGN_START);
  top->pack_start(*countdown_, Gtk::PACK_SHRINK);
  root->pack_start(*top, Gtk::PACK_SHRINK);
  // Stage: the partner large, oneself small in the corner.
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  partnerTile_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  partnerTile_->set_name("speaking-peer-partner-tile");
  partnerTile_->get_style_context()->add_class("speaking-peer-tile");
  // Lower on a phone-sized window, where topic and controls take more lines: the stage
  // still grows into whatever height is left.
  partnerTile_->set_size_request(-1, isMobileWidth(zrWindowWidth(*this)) ? 150 : 240);
  partnerMessage_ = label(T("speakingPeerCallEstablishing"), {}, true);
  partnerMessage_->set_name("speaking-peer-partner-message");
  partnerMessage_->set_halign(Gtk::ALIGN_CENTER);
  partnerMessage_->set_valign(Gtk::ALIGN_CENTER);
  partnerMessage_->set_vexpand(true);
  partnerTile_->pack_start(*partnerMessage_, Gtk::PACK_EXPAND_WIDGET);
  overlay->add(*partnerTile_);
  partnerLabel_ = label(partnerName_.value_or(T("speakingPeerCallPartner")), {}, false);
  partnerLabel_->set_name("speaking-peer-partner-name");
  partnerLabel_->get_style_context()->add_class("speaking-peer-on-video");
  partnerLabel_->set_halign(Gtk::ALIGN_START);
  partnerLabel_->set_valign(Gtk::ALIGN_END);
  partnerLabel_->set_margin_start(12);
  partnerLabel_->set_margin_bottom(10);
  overlay->add_overlay(*partnerLabel_);
  selfTile_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  selfTile_->set_name("speaking-peer-self-tile");
  selfTile_->get_style_context()->add_class("speaking-peer-tile");
  selfTile_->get_style_context()->add_class("speaking-peer-self");
  selfTile_->set_size_request(160, 120);
  selfTile_->set_halign(Gtk::ALIGN_END);
  selfTile_->set_valign(Gtk::ALIGN_END);
  selfTile_->set_margin_end(12);
  selfTile_->set_margin_bottom(12);
  selfTile_->pack_start(*label(T("speakingPeerCallYou"), {}, false), Gtk::PACK_SHRINK);
  overlay->add_overlay(*selfTile_);
  root->pack_start(*overlay, Gtk::PACK_EXPAND_WIDGET);
  // Controls.
  auto* controls = Gtk::make_managed<Gtk::FlowBox>();
  controls->set_selection_mode(Gtk::SELECTION_NONE);
  controls->set_min_children_per_line(1);
  controls->set_max_children_per_line(4);
  controls->set_halign(Gtk::ALIGN_FILL);
  micButton_ = Gtk::make_managed<Gtk::Button>(T("speakingPeerCallMicOn"));
  micButton_->get_style_context()->add_class("speaking-peer-control");
  micButton_->set_name("speaking-peer-mic");
  zrAccessible(micButton_, T("speakingPeerCallMicOn"));
  micButton_->signal_clicked().connect([this] {
    micOn_ = !micOn_;
    micButton_->set_label(T(micOn_ ? "speakingPeerCallMicOn" : "speakingPeerCallMicOff"));
    async::spawn([](bool on) -> async::Task<void> { co_await services().webrtc->setAudioEnabled(on); }(micOn_), "mic");
  });
  camButton_ = Gtk::make_managed<Gtk::Button>(T("speakingPeerCallCamOn"));
  camButton_->get_style_context()->add_class("speaking-peer-control");
  camButton_->set_name("speaking-peer-camera");
  zrAccessible(camButton_, T("speakingPeerCallCamOn"));
  camButton_->signal_clicked().connect([this] {
    camOn_ = !camOn_;
    camButton_->set_label(T(camOn_ ? "speakingPeerCallCamOn" : "speakingPeerCallCamOff"));
    async::spawn([](bool on) -> async::Task<void> { co_await services().webrtc->setVideoEnabled(on); }(camOn_), "camera");
  });
  addCell(*controls, *micButton_);
  addCell(*controls, *camButton_);
  if (host_) {
    auto* shuffle = Gtk::make_managed<Gtk::Button>(T("speakingPeerCallShuffle"));
    shuffle->set_name("speaking-peer-shuffle");
    zrAccessible(shuffle, T("speakingPeerCallShuffle"));
    shuffle->signal_clicked().connect([this] {
      auto& s = services();
      try {
        s.signaling->role = SpeakingPeerSignalingRole::host;
        s.signaling->shuffleTopic(roomId_);
      } catch (const std::exception&) {
        log::swallowed("speaking rooms", "asking for a new topic");
      }
    });
    addCell(*controls, *shuffle);
  }
  addCell(*controls, *secondary("speaking-peer-leave", T("speakingPeerCallLeave"), [this] { leaveDialog_->set_reveal_child(true); }));
  root->pack_start(*controls, Gtk::PACK_SHRINK);
  // Leave dialog, inside the page.
  leaveDialog_ = Gtk::make_managed<Gtk::Revealer>();
  auto* dialog = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  dialog->set_name("speaking-peer-leave-dialog");
  dialog->get_style_context()->add_class("speaking-peer-dialog");
  dialog->pack_start(*label(T("speakingPeerLeaveTitle"), {"speaking-peer-subtitle"}), Gtk::PACK_SHRINK);
  dialog->pack_start(*label(T("speakingPeerLeaveText"), {"zr-muted"}), Gtk::PACK_SHRINK);
  auto* buttons = Gtk::make_managed<Gtk::FlowBox>();
  buttons->set_selection_mode(Gtk::SELECTION_NONE);
  buttons->set_max_children_per_line(2);
  addCell(*buttons, *primary("speaking-peer-leave-confirm", T("speakingPeerLeaveConfirm"), [this] { endCall("", true); }));
  addCell(*buttons, *secondary("speaking-peer-leave-stay", T("speakingPeerLeaveStay"), [this] { leaveDialog_->set_reveal_child(false); }));
  dialog->pack_start(*buttons, Gtk::PACK_SHRINK);
  leaveDialog_->add(*dialog);
  root->pack_start(*leaveDialog_, Gtk::PACK_SHRINK);
  add(*root);
  show_all_children();
  sessionEnded_ = services().sessionEnded.listen([this](int) {
    ended_ = true;
    ticker_.cancel();
    events_.cancel();
    remote_.cancel();
  });
  if (!isValidRoomId(roomId_)) {
    setPartnerMessage("speakingPeerRoomNotFound");
    return;
  }
  async::spawn(start(), "call start");
}

SpeakingPeerCallPage::~SpeakingPeerCallPage() {
  alive_.kill();
  ticker_.cancel();
  events_.cancel();
  remote_.cancel();
  // Leaving the page ends the call's media; the room stays for a return.
  if (!ended_) svc_->media->stopCall();
}

void SpeakingPeerCallPage::setPartnerMessage(const std::string& key) {
  partnerMessage_->set_text(key.empty() ? "" : T(key));
  partnerMessage_->set_visible(!key.empty());
}

async::Task<void> SpeakingPeerCallPage::start() {
  auto alive = alive_.token();
  auto& s = services();
  auto id = co_await localIdentity();
  if (!alive) co_return;
  displayName_ = id.displayName;
  events_ = s.socket->watch(roomId_, [this, alive](const SpeakingPeerSocketEvent& e) {
    if (alive && !ended_) onRoomEvent(e);
  });
  // The room's end, when the server knows it.
  try {
    auto status = co_await s.repo->getRoomStatus(roomId_);
    if (!alive) co_return;
    expiresAt_ = status.expiresAt;
  } catch (const std::exception&) {
    if (!alive) co_return;
    if (isRoomGone(std::current_exception())) {
      endCall("speakingPeerRoomNotFound", false);
      co_return;
    }
  }
  tick();
  ticker_.periodic(1s, [this] { tick(); });
  try {
    if (host_) {
      std::optional<std::string> token;
      if (s.token) token = co_await s.token();
      if (!alive) co_return;
      co_await s.host->connectAndJoinAsHost(displayName_, roomId_, token.value_or(""));
      if (!alive) co_return;
    }
    co_await s.media->startCall(true, displayName_, host_ ? SpeakingPeerSignalingRole::host : SpeakingPeerSignalingRole::guest,
                                roomId_, true, true);
    if (!alive) co_return;
  } catch (const std::exception&) {
    if (!alive) co_return;
    // Never "Establishing connection…" forever: say so, and let go of camera and microphone.
    s.media->stopCall();
    setPartnerMessage("speakingPeerMediaFailed");
    co_return;
  }
  showLocalVideo();
  remote_ = s.webrtc->onRemoteStream().listen([this, alive](const PeerMediaStream& st) {
    if (alive) onRemoteStream(st);
  });
  if (auto r = s.webrtc->remoteStream()) onRemoteStream(*r);
}

void SpeakingPeerCallPage::restartCall() {
  remote_.cancel();
  remoteReady_ = false;
  for (auto* child : partnerTile_->get_children()) {
    if (child != partnerMessage_) partnerTile_->remove(*child);
  }
  setPartnerMessage("speakingPeerCallEstablishing");
  async::spawn([](SpeakingPeerCallPage* self, async::LivenessToken alive) -> async::Task<void> {
    auto& s = services();
    try {
      co_await s.media->startCall(true, self->displayName_, SpeakingPeerSignalingRole::host, self->roomId_, true, true);
    } catch (const std::exception&) {
      if (!alive) co_return;
      s.media->stopCall();
      self->setPartnerMessage("speakingPeerMediaFailed");
      co_return;
    }
    if (!alive) co_return;
    self->showLocalVideo();
    self->remote_ = s.webrtc->onRemoteStream().listen([self, alive](const PeerMediaStream& st) {
      if (alive) self->onRemoteStream(st);
    });
  }(this, alive_.token()), "call restart");
}

void SpeakingPeerCallPage::onRoomEvent(const SpeakingPeerSocketEvent& e) {
  using K = SpeakingPeerEventKind;
  if (!e.concernsRoom(roomId_)) return;
  switch (e.kind) {
    case K::participantJoined:
      partnerName_ = e.displayName;
      partnerLabel_->set_text(e.displayName);
      break;
    case K::guestReconnected:
      if (host_) restartCall();
      break;
    case K::partnerLeft:
    case K::guestDisconnected:
      setPartnerMessage("speakingPeerCallWaitingGuest");
      break;
    case K::hostDisconnected:
      setPartnerMessage("speakingPeerCallWaitingHost");
      break;
    case K::topicChanged: {
      topicTitle_->set_text(e.topic.title);
      std::string points;
      for (const auto& p : e.topic.talkingPoints) points += "• " + p + "\n";
      if (!points.empty()) points.pop_back();
      topicPoints_->set_text(points);
      break;
    }
    case K::roomEnded:
      endCall("speakingPeerRoomEnded", false);
      break;
    case K::roomNotFound:
      endCall("speakingPeerRoomNotFound", false);
      break;
    case K::roomFull:
      endCall("speakingPeerRoomFull", false);
      break;
    default:
      break;
  }
}

void SpeakingPeerCallPage::showLocalVideo() {
  auto* registry = channels::defaultTextureRegistry();
  auto id = services().webrtc->localVideoTextureId();
  if (!registry || !id) return;
  GtkWidget* w = registry->widget(*id);
  if (!w || gtk_widget_get_parent(w)) return;
  for (auto* child : selfTile_->get_children()) selfTile_->remove(*child);
  gtk_container_add(GTK_CONTAINER(selfTile_->gobj()), w);
  gtk_widget_show(w);
}

void SpeakingPeerCallPage::onRemoteStream(const PeerMediaStream& s) {
  if (!s.videoTextureId) return;
  auto* registry = channels::defaultTextureRegistry();
  GtkWidget* w = registry ? registry->widget(*s.videoTextureId) : nullptr;
  remoteReady_ = true;
  setPartnerMessage("");
  if (!w || gtk_widget_get_parent(w)) return;
  gtk_widget_set_name(w, "speaking-peer-remote-video");
  gtk_box_pack_start(GTK_BOX(partnerTile_->gobj()), w, TRUE, TRUE, 0);
  gtk_widget_show(w);
}

void SpeakingPeerCallPage::tick() {
  if (!expiresAt_) {
    countdown_->set_text("");
    return;
  }
  auto now = std::chrono::system_clock::now();
  auto left = remainingSeconds(*expiresAt_, now);
  countdown_->set_text(L().format(shouldShowExpiryWarning(*expiresAt_, now) ? "speakingPeerTimeAlmostUp" : "speakingPeerTimeLeft",
                                  {{"time", mmss(left)}}));
  if (isRoomExpired(*expiresAt_, now)) endCall("speakingPeerRoomEnded", false);
}

void SpeakingPeerCallPage::endCall(const std::string& messageKey, bool tellServer) {
  if (ended_) return;
  ended_ = true;
  ticker_.cancel();
  events_.cancel();
  remote_.cancel();
  auto& s = services();
  s.media->stopCall();
  if (tellServer && !s.socket->disposed()) s.socket->leaveRoom();
  async::spawn([](std::string room) -> async::Task<void> { co_await services().repo->leaveSession(room); }(roomId_),
               "leave room");
  if (!messageKey.empty()) ZrSnackBar::showInfo(this, T(messageKey));
  go("/speaking-peer");
}

}  // namespace sorvani::app::peer
