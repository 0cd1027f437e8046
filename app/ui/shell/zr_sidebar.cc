/*
 * Builds the sidebar's column once in the constructor and fills its changing parts later. The
 * header, the item list and the sign-out row come from setItems; the learner row is redrawn by
 * refreshLearner from user_, which the user provider's listener or setLearner sets. Highlight and
 * theme changes keep the widgets and only touch style classes and glyph colours, so highlighted_,
 * items_ and signOutGlyph_ must match the widgets on show. Clicks leave through the navigation
 * shell, the close action or the sign-out task.
 */
#include "app/ui/shell/zr_sidebar.h"

#include <cstddef>

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/shell/shell_services.h"
#include "app/ui/widgets/zr_child_helpers.h"
#include "app/ui/widgets/zr_app_logo.h"
#include "app/ui/widgets/zr_avatar.h"
#include "app/ui/widgets/zr_icon_glyph.h"
#include "app/ui/widgets/zr_l10n.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {
// About the sidebar's width of text beside the avatar.
constexpr int kLearnerLineChars = 20;
}  // namespace

ZrSidebar::ZrSidebar(router::StatefulNavigationShell& nav, container::Container* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), nav_(nav), container_(container) {
  set_name("zr-sidebar");
  zrAddClasses(*this, {"zr-sidebar"});
  // 280 is the least width, not a cap: a child that asks for more still widens the sidebar.
  set_size_request(280, -1);

  header_.set_margin_start(16);
  header_.set_margin_end(16);
  header_.set_margin_top(20);
  header_.set_margin_bottom(12);
  pack_start(header_, Gtk::PACK_SHRINK);

  // Only the item list scrolls, and only vertically; the header, the learner and the sign-out
  // button are packed outside it and stay in view.
  scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroll_.set_vexpand(true);
  list_.set_margin_start(12);
  list_.set_margin_end(12);
  scroll_.add(list_);
  pack_start(scroll_, true, true);

  pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

  learner_.set_margin_start(16);
  learner_.set_margin_end(16);
  learner_.set_margin_top(12);
  learner_.set_margin_bottom(8);
  learner_.set_name("zr-sidebar-learner");
  pack_start(learner_, Gtk::PACK_SHRINK);

  signOut_.set_name("zr-sidebar-sign-out");
  zrAddClasses(signOut_, {"zr-flat", "zr-sidebar-item"});
  signOut_.set_margin_start(12);
  signOut_.set_margin_end(12);
  signOut_.set_margin_bottom(16);
  signOut_.signal_clicked().connect([this] { async::spawn(signOutSession(container_), "sidebar sign-out"); });
  pack_start(signOut_, Gtk::PACK_SHRINK);

  const auto h = shellServicesOf(container_);
  // Without a provider or a container nothing is listened to, and the learner row shows the
  // fallback texts until setLearner is called.
  if (h.userProvider && container_) {
    userSub_ = container_->listen(
        *h.userProvider,
        [this](const container::AsyncValue<std::optional<UserModel>>*,
               const container::AsyncValue<std::optional<UserModel>>& next) {
          // While loading or after a failure there is no learner.
          if (next.isLoading() || next.hasError() || !next.hasValue()) user_.reset();
          else user_ = *next.valueOrNull();
          refreshLearner();
        },
        true);
  }
  refreshLearner();
  themeSub_ = AppScope::instance().onThemeChanged([this] {
    // The colours are forgotten first because recolorIcons reads them again through zrColorsOf.
    zrForgetColors();
    recolorIcons();
  });
}

ZrSidebar::~ZrSidebar() { liveness_.kill(); }

// Compares each position with the new index, so an index outside the list, such as -1, leaves no
// item selected. The glyphs get their colour through setColor rather than from the class, hence
// the recolouring at the end.
void ZrSidebar::setHighlighted(int highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto ctx = items_[i]->get_style_context();
    if (static_cast<int>(i) == highlighted) ctx->add_class("zr-selected");
    else ctx->remove_class("zr-selected");
  }
  recolorIcons();
}

// Finds each glyph as the first child of its button's row, which is where setItems packs it. A
// glyph moved elsewhere in the row would keep its old colour without any error.
void ZrSidebar::recolorIcons() {
  auto scheme = zrColorsOf(*this);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    bool on = static_cast<int>(i) == highlighted_;
    if (auto* row = dynamic_cast<Gtk::Box*>(items_[i]->get_child())) {
      auto children = row->get_children();
      if (!children.empty()) {
        if (auto* g = dynamic_cast<ZrIconGlyph*>(children[0]))
          g->setColor(on ? scheme.onPrimary : scheme.onSurfaceVariant);
      }
    }
  }
  if (signOutGlyph_) signOutGlyph_->setColor(scheme.onSurfaceVariant);
}

void ZrSidebar::setItems(const std::vector<ShellNavItem>& items, int highlighted) {
  // Equal items keep their buttons and only the highlight moves. The header and sign-out texts are
  // rebuilt only past this point, so they change only along with the items.
  if (items == shownItems_) {
    setHighlighted(highlighted);
    return;
  }
  shownItems_ = items;
  highlighted_ = highlighted;
  const auto& l10n = zrL10n();
  clearBox(header_);
  auto* logo = Gtk::make_managed<ZrAppLogo>(ZrAppLogoProps{});
  logo->set_halign(Gtk::ALIGN_START);
  header_.pack_start(*logo, Gtk::PACK_SHRINK);
  auto* tagline = zrLabel(l10n.text("shellTagline"), {"zr-muted", "zr-body-small"});
  tagline->set_xalign(0);
  header_.pack_start(*tagline, Gtk::PACK_SHRINK);
  header_.show_all();

  // The buttons are taken out and deleted by hand, and items_ is emptied right after so that no
  // pointer to a freed button is left.
  for (auto* b : items_) {
    list_.remove(*b);
    delete b;
  }
  items_.clear();
  auto scheme = zrColorsOf(*this);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    // With highlighted 1 and three items, only the second button gets the class and the onPrimary
    // glyph; the others take onSurfaceVariant, the same choice recolorIcons makes later.
    bool on = static_cast<int>(i) == highlighted;
    auto* b = Gtk::make_managed<Gtk::Button>();
    b->set_name("zr-sidebar-item-" + std::to_string(i));
    zrAddClasses(*b, {"zr-flat", "zr-sidebar-item"});
    if (on) b->get_style_context()->add_class("zr-selected");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* glyph = Gtk::make_managed<ZrIconGlyph>(item.icon, 20, on ? scheme.onPrimary : scheme.onSurfaceVariant);
    glyph->set_tooltip_text(item.label);
    row->pack_start(*glyph, Gtk::PACK_SHRINK);
    auto* label = zrLabel(item.label);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*label, true, true);
    b->add(*row);
    b->get_accessible()->set_name(item.label);
    // Copied because the click comes long after this loop, when `item` may no longer refer to
    // anything. The branch is taken from the item, as its position in the list need not be the
    // same number.
    int branch = item.branch;
    b->signal_clicked().connect([this, branch] {
      nav_.goBranch(branch);
      if (close_) close_();
    });
    list_.pack_start(*b, Gtk::PACK_SHRINK);
    items_.push_back(b);
  }
  list_.show_all();

  // A button holds a single child, so the old row has to go before a new one is added. The glyph
  // goes with its row, so the pointer is cleared until the new glyph exists.
  if (auto* old = signOut_.get_child()) {
    signOut_.remove();
    delete old;
    signOutGlyph_ = nullptr;
  }
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  std::string out = l10n.text("shellSignOut");
  auto* glyph = Gtk::make_managed<ZrIconGlyph>("zr-logout-symbolic", 20, scheme.onSurfaceVariant);
  signOutGlyph_ = glyph;
  glyph->set_tooltip_text(out);
  row->pack_start(*glyph, Gtk::PACK_SHRINK);
  auto* label = zrLabel(out);
  label->set_xalign(0);
  row->pack_start(*label, true, true);
  signOut_.add(*row);
  signOut_.get_accessible()->set_name(out);
  signOut_.show_all();
  // The fallback name and level are translated texts, so the learner row is drawn again together
  // with the others.
  refreshLearner();
}

// Null for an index outside the current items. The pointer is good until setItems next rebuilds
// the list.
Gtk::Button* ZrSidebar::item(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
  return items_[index];
}

// The value stands until the provider's listener next reports and overwrites it.
void ZrSidebar::setLearner(const std::optional<UserModel>& user) {
  user_ = user;
  refreshLearner();
}

void ZrSidebar::refreshLearner() {
  const auto& l10n = zrL10n();
  std::string fallbackName = l10n.text("shellUserFallback");
  // Without a user both names are empty, and the helpers below get the fallback name to work with.
  std::string first = user_ ? user_->firstName : "";
  std::string last = user_ ? user_->lastName : "";
  initials_ = shellInitials(first, last, fallbackName);
  name_ = shellDisplayName(first, fallbackName);
  level_ = shellLevelLine(user_ && user_->level ? *user_->level : "", user_ && user_->course ? *user_->course : "",
                          l10n.text("shellLevelFallback"));
  clearBox(learner_);
  learner_.pack_start(*Gtk::make_managed<ZrAvatar>(initials_), Gtk::PACK_SHRINK);
  auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  lines->set_valign(Gtk::ALIGN_CENTER);
  auto* n = shownLabel(name_, {"zr-title-small"});
  n->set_xalign(0);
  n->set_ellipsize(Pango::ELLIPSIZE_END);
  // An ellipsized label still asks for its whole text as its natural width: a long name took
  // the sidebar most of the window.
  n->set_max_width_chars(kLearnerLineChars);
  n->set_name("zr-sidebar-learner-name");
  auto* lv = shownLabel(level_, {"zr-muted", "zr-body-small"});
  lv->set_xalign(0);
  lv->set_ellipsize(Pango::ELLIPSIZE_END);
  lv->set_max_width_chars(kLearnerLineChars);
  lv->set_name("zr-sidebar-learner-level");
  lines->pack_start(*n, Gtk::PACK_SHRINK);
  lines->pack_start(*lv, Gtk::PACK_SHRINK);
  learner_.pack_start(*lines, true, true);
  learner_.get_accessible()->set_name(shownText(name_) + ", " + shownText(level_));
  learner_.show_all();
}

}  // namespace sorvani::app
