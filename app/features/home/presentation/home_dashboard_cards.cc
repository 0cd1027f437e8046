#include "app/features/home/presentation/home_dashboard_cards.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <glib.h>

#include "app/l10n/app_localizations.h"
#include "app/features/home/domain/home_dashboard_labels.h"
#include "app/ui/widgets/zr_buttons.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

const AppLocalizations& texts(const std::string& language) { return lookupAppLocalizations(language); }

std::string upper(const std::string& s) {
  gchar* u = g_utf8_strup(s.c_str(), -1);
  std::string out = u ? u : s;
  g_free(u);
  return out;
}

Gtk::Widget* divider() {
  auto* d = Gtk::make_managed<Gtk::Box>();
  d->set_size_request(-1, 1);
  zrAddClasses(*d, {"home-divider"});
  return d;
}

Gtk::Label* textLabel(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(text, classes);
  l->set_xalign(0);
  l->set_line_wrap(true);
  l->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  return l;
}

// A small upper-case caption over its value.
Gtk::Widget* figure(const std::string& caption, const std::string& value, const char* name) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  box->set_name(name);
  box->pack_start(*homeSmallCaps(caption, {"home-dim"}), Gtk::PACK_SHRINK);
  box->pack_start(*textLabel(value, {"zr-title-small", "zr-semibold"}), Gtk::PACK_SHRINK);
  return box;
}

Gtk::Image* chevron(const char* icon) {
  auto* img = Gtk::make_managed<Gtk::Image>();
  img->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
  return img;
}

// The collapsible header: title and trailing part; a flat button when collapsible.
Gtk::Widget* cardHeader(const std::string& title, Gtk::Widget* trailing, const HomeCollapsibleProps& p,
                        const std::string& name) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->set_size_request(-1, 48);
  auto* t = textLabel(title, {"zr-title-medium", "zr-bold"});
  t->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*t, true, true);
  if (trailing) row->pack_start(*trailing, Gtk::PACK_SHRINK);
  if (!p.collapsible) {
    row->set_name(name);
    return row;
  }
  auto* c = chevron(p.expanded ? "pan-up-symbolic" : "pan-down-symbolic");
  c->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*c, Gtk::PACK_SHRINK);
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_name(name);
  button->set_relief(Gtk::RELIEF_NONE);
  zrAddClasses(*button, {"home-card-header"});
  button->set_tooltip_text(title);
  button->get_accessible()->set_name(title);
  button->add(*row);
  auto toggle = p.onToggle;
  button->signal_clicked().connect([toggle] {
    if (toggle) toggle();
  });
  return button;
}

// The expandable body. It grows with its rows: the page scrolls (a scroller of its own inside
// a card is measured without its width by GTK and cuts wrapped rows).
Gtk::Revealer* cardBody(Gtk::Widget& content, bool expanded) {
  auto* revealer = Gtk::make_managed<Gtk::Revealer>();
  revealer->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
  revealer->set_transition_duration(220);
  revealer->add(content);
  revealer->set_reveal_child(expanded);
  return revealer;
}

void asCard(Gtk::Box& card, bool filled, const char* name) {
  ensureHomeStyles();
  card.set_name(name);
  zrAddClasses(card, {"home-card", filled ? "home-card-filled" : "home-card-outlined"});
}

}  // namespace

void ensureHomeStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("home.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}

Gtk::Label* homeSmallCaps(const std::string& text, std::initializer_list<const char*> classes) {
  auto* l = zrLabel(upper(text), {"zr-label-small", "zr-semibold"});
  for (const char* c : classes) l->get_style_context()->add_class(c);
  l->set_xalign(0);
  Pango::AttrList attrs;
  auto spacing = Pango::Attribute::create_attr_letter_spacing(static_cast<int>(0.8 * PANGO_SCALE));
  attrs.insert(spacing);
  l->set_attributes(attrs);
  return l;
}

// ---- bar ----

HomeBar::HomeBar(int height, std::optional<int> percent, std::optional<int> marker)
    : percent_(percent ? std::optional<int>(std::clamp(*percent, 0, 100)) : std::nullopt),
      marker_(marker ? std::optional<int>(std::clamp(*marker, 0, 100)) : std::nullopt) {
  set_size_request(-1, height);
  set_hexpand(true);
}

bool HomeBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto colors = zrColorsOf(*this);
  double w = get_allocated_width(), h = get_allocated_height();
  bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  zrRoundedRect(cr, 0, 0, w, h, h / 2);
  zrSetSource(cr, colors.surfaceContainerHighest);
  cr->fill();
  if (percent_ && *percent_ > 0) {
    double fw = w * *percent_ / 100.0;
    zrRoundedRect(cr, rtl ? w - fw : 0, 0, fw, h, h / 2);
    zrSetSource(cr, colors.primary);
    cr->fill();
  }
  if (marker_) {
    double x = std::clamp(w * *marker_ / 100.0 - 1, 0.0, std::max(0.0, w - 2));
    if (rtl) x = w - 2 - x;
    cr->rectangle(x, -2, 2, h + 4);
    zrSetSource(cr, colors.secondary);
    cr->fill();
  }
  return true;
}

// ---- session card ----

HomeDashboardSessionCard::HomeDashboardSessionCard(const HomeData& data, HomeSessionCardProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  asCard(*this, true, "home_dashboard_session_card");
  const auto& t = texts(props.language);
  const auto& s = data.sessionOfDay;

  auto* eyebrow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* dot = Gtk::make_managed<Gtk::Box>();
  dot->set_size_request(8, 8);
  dot->set_valign(Gtk::ALIGN_CENTER);
  zrAddClasses(*dot, {"home-dot"});
  eyebrow->pack_start(*dot, Gtk::PACK_SHRINK);
  eyebrow->pack_start(*homeSmallCaps(t.text("homeSessionEyebrow")), Gtk::PACK_SHRINK);
  pack_start(*eyebrow, Gtk::PACK_SHRINK);

  auto* title = textLabel(homeSessionTitle(props.language, s), {"zr-headline-small", "zr-bold"});
  title->set_name("home-session-title");
  pack_start(*title, Gtk::PACK_SHRINK);

  if (props.details) {
    if (auto weakness = homeSessionWeakness(props.language, s)) {
      auto* w = textLabel(*weakness, {"zr-body-medium", "home-dim"});
      w->set_name("home-session-weakness");
      pack_start(*w, Gtk::PACK_SHRINK);
    }
    pack_start(*divider(), Gtk::PACK_SHRINK);
    auto* stats = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 32);
    stats->set_name("home-session-stats");
    auto add = [&](Gtk::Widget* w) { stats->pack_start(*w, Gtk::PACK_SHRINK); };
    add(figure(t.text("homeStatDuration"), std::to_string(s.durationMinutes) + t.text("homeUnitMinutes"),
               "home-stat-duration"));
    add(figure(t.text("homeStatMode"), homeDashboardModeLabel(props.language, s.mode), "home-stat-mode"));
    if (s.moduleId == "horen") {
      add(figure(t.text("homeStatListens"), t.format("homeListensValue", {{"n", std::to_string(s.maxListens)}}),
                 "home-stat-listens"));
    }
    pack_start(*stats, Gtk::PACK_SHRINK);
  }

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  buttons->set_name("home-session-buttons");
  buttons->set_margin_top(4);
  auto colors = zrDefaultColors();
  ZrPrimaryButtonProps start;
  start.label = t.text("homeStartSession");
  start.onPressed = props.onStart ? props.onStart : [] {};
  start.shrinkWrap = true;
  start.backgroundColor = colors.secondary;
  start.foregroundColor = colors.onSecondary;
  auto* startButton = Gtk::make_managed<ZrPrimaryButton>(start);
  startButton->button().set_name("home-session-start");
  buttons->pack_start(*startButton, Gtk::PACK_SHRINK);
  if (props.secondButton) {
    ZrSecondaryButtonProps other;
    other.label = t.text("homeChooseOther");
    other.onPressed = props.onSecond ? props.onSecond : [] {};
    other.shrinkWrap = true;
    other.foregroundColor = colors.onPrimary;
    other.borderColor = colors.onPrimary;
    auto* otherButton = Gtk::make_managed<ZrSecondaryButton>(other);
    otherButton->button().set_name("home-session-other");
    buttons->pack_start(*otherButton, Gtk::PACK_SHRINK);
  }
  pack_start(*buttons, Gtk::PACK_SHRINK);
}

// ---- goal card ----

HomeDashboardGoalCard::HomeDashboardGoalCard(const HomeData& data, const std::string& language, bool desktop)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
  asCard(*this, false, "home_dashboard_goal_card");
  const auto& t = texts(language);
  int percent = std::clamp(data.overallPercent, 0, 100);

  auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  top->pack_start(*homeSmallCaps(t.text("homeGoalEyebrow"), {"zr-muted"}), true, true);
  auto* value = zrLabel(std::to_string(percent) + " %", {"zr-title-large", "zr-bold", "home-tabular"});
  value->set_name("home-goal-percent");
  top->pack_start(*value, Gtk::PACK_SHRINK);
  pack_start(*top, Gtk::PACK_SHRINK);
  auto* bar = Gtk::make_managed<HomeBar>(8, percent, std::nullopt);
  bar->set_name("home-goal-bar");
  pack_start(*bar, Gtk::PACK_SHRINK);

  if (desktop) {
    auto* dots = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    dots->set_name("home-week-dots");
    dots->set_homogeneous(true);
    std::vector<std::string> initials;
    std::stringstream in(t.text("homeWeekdayInitials"));
    for (std::string day; std::getline(in, day, ',');) initials.push_back(day);
    for (std::size_t i = 0; i < initials.size(); ++i) {
      bool done = i < data.weekActivity.size() && data.weekActivity[i];
      auto* col = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
      auto* dot = Gtk::make_managed<Gtk::DrawingArea>();
      dot->set_size_request(10, 10);
      dot->set_halign(Gtk::ALIGN_CENTER);
      dot->signal_draw().connect([dot, done](const Cairo::RefPtr<Cairo::Context>& cr) {
        auto c = zrColorsOf(*dot);
        cr->arc(5, 5, done ? 5 : 4.5, 0, 2 * G_PI);
        zrSetSource(cr, done ? c.primary : c.surfaceContainerHighest);
        cr->fill_preserve();
        if (!done) {
          cr->set_line_width(1);
          zrSetSource(cr, c.outline);
          cr->stroke();
        }
        return true;
      });
      col->pack_start(*dot, Gtk::PACK_SHRINK);
      col->pack_start(*zrLabel(initials[i], {"zr-label-small", "zr-muted"}), Gtk::PACK_SHRINK);
      dots->pack_start(*col, true, true);
    }
    pack_start(*dots, Gtk::PACK_SHRINK);
  }

  auto* streak =
      textLabel(homeStreakLine(language, data.streakDays, data.streakRecord), {"zr-body-medium", "zr-semibold"});
  streak->set_name("home-streak");
  pack_start(*streak, Gtk::PACK_SHRINK);
  if (desktop) pack_start(*textLabel(t.text("homeStreakHint"), {"zr-body-small", "zr-muted"}), Gtk::PACK_SHRINK);

  pack_start(*divider(), Gtk::PACK_SHRINK);
  auto* metrics = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  metrics->set_homogeneous(true);
  auto metric = [&](const std::string& caption, const std::string& v, const char* name) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    box->set_name(name);
    box->set_valign(Gtk::ALIGN_START);
    box->pack_start(*homeSmallCaps(caption, {"zr-muted"}), Gtk::PACK_SHRINK);
    box->pack_start(*textLabel(v, {"zr-body-medium", "zr-semibold"}), Gtk::PACK_SHRINK);
    metrics->pack_start(*box, true, true);
  };
  metric(t.text("homeMetricWeek"), homeWeekMinutesMetric(language, data.weekMinutesDone, data.weekMinutesGoal),
         "home-metric-week");
  metric(t.text("homeMetricAttempts"), homeAttemptsMetric(language, data.attemptsTotal, data.attemptsBelowThreshold),
         "home-metric-attempts");
  pack_start(*metrics, Gtk::PACK_SHRINK);
}

// ---- skills card ----

HomeDashboardSkillsCard::HomeDashboardSkillsCard(const HomeData& data, HomeCollapsibleProps props)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  asCard(*this, false, "home_dashboard_skills_card");
  const auto& t = texts(props.language);

  Gtk::Widget* readiness = nullptr;
  if (!props.collapsible || props.expanded) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    box->set_name("home-readiness");
    box->set_halign(Gtk::ALIGN_END);
    auto* label = zrLabel("zarn B1+ Beruf", {"zr-label-small", "zr-muted"});
    label->set_xalign(1);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    if (!data.readinessScore) {
      auto* none = zrLabel(t.text("homeNotEnoughData"), {"zr-body-small", "zr-semibold"});
      none->set_xalign(1);
      box->pack_start(*none, Gtk::PACK_SHRINK);
    } else {
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      row->set_halign(Gtk::ALIGN_END);
      auto* line = zrLabel(homeReadinessLine(props.language, *data.readinessScore, data.weeklyChange),
                           {"zr-body-small", "zr-semibold", "home-tabular"});
      line->set_name("home-readiness-line");
      row->pack_start(*line, Gtk::PACK_SHRINK);
      if (data.ready) {
        auto* chip = zrLabel(t.text("homeReadyChip"), {"zr-label-small", "home-ready-chip"});
        chip->set_name("home-ready-chip");
        row->pack_start(*chip, Gtk::PACK_SHRINK);
      }
      box->pack_start(*row, Gtk::PACK_SHRINK);
    }
    readiness = box;
  }
  pack_start(*cardHeader(t.text("homeSkillsTitle"), readiness, props, "home-skills-header"), Gtk::PACK_SHRINK);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  content->set_margin_top(16);
  content->set_name("home-skills-body");
  if (!data.readinessScore && data.attemptsTotal < 5) {
    auto* none = textLabel(t.text("homeNotEnoughData"), {"zr-body-medium", "zr-muted"});
    none->set_name("home-skills-not-enough");
    content->pack_start(*none, Gtk::PACK_SHRINK);
  } else {
    std::vector<HomeSkillItem> rows = data.skills;
    if (rows.empty()) {
      for (const auto& m : data.modules) rows.push_back({m.moduleId, m.percent});
    }
    for (const auto& r : rows) {
      auto* item = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
      item->set_name("home-skill-" + r.moduleId);
      auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
      head->pack_start(*textLabel(homeDashboardModuleLabel(props.language, r.moduleId), {"zr-body-medium"}), true,
                       true);
      Gtk::Label* value = r.score ? zrLabel(std::to_string(std::clamp(*r.score, 0, 100)) + " %",
                                            {"zr-body-medium", "zr-semibold", "home-tabular"})
                                  : zrLabel(t.text("homeNotPractised"), {"zr-body-small", "home-muted-70"});
      value->set_name("home-skill-value");
      head->pack_start(*value, Gtk::PACK_SHRINK);
      item->pack_start(*head, Gtk::PACK_SHRINK);
      item->pack_start(*Gtk::make_managed<HomeBar>(10, r.score, data.passThresholdPercent), Gtk::PACK_SHRINK);
      content->pack_start(*item, Gtk::PACK_SHRINK);
    }
    if (!props.collapsible) {
      auto* caption =
          textLabel(homePassCaption(props.language, data.passThresholdPercent), {"zr-body-small", "zr-muted"});
      caption->set_name("home-pass-caption");
      content->pack_start(*caption, Gtk::PACK_SHRINK);
    }
  }
  revealer_ = cardBody(*content, props.expanded || !props.collapsible);
  pack_start(*revealer_, Gtk::PACK_SHRINK);
}

// ---- attempts card ----

HomeDashboardAttemptsCard::HomeDashboardAttemptsCard(const HomeData& data, HomeCollapsibleProps props,
                                                     std::function<void(const std::string&)> onOpenModule)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  asCard(*this, false, "home_dashboard_attempts_card");
  const auto& t = texts(props.language);
  pack_start(*cardHeader(t.text("homeAttemptsTitle"), nullptr, props, "home-attempts-header"), Gtk::PACK_SHRINK);

  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  content->set_name("home-attempts-body");
  content->set_margin_top(8);
  if (data.attempts.empty()) {
    auto* none = textLabel(t.text("homeNoAttempts"), {"zr-body-medium", "zr-semibold"});
    none->set_name("home-no-attempts");
    content->pack_start(*none, Gtk::PACK_SHRINK);
    auto* hint = textLabel(t.text("homeNoAttemptsHint"), {"zr-body-small", "zr-muted"});
    hint->set_margin_top(4);
    content->pack_start(*hint, Gtk::PACK_SHRINK);
  } else {
    for (std::size_t i = 0; i < data.attempts.size(); ++i) {
      const auto& a = data.attempts[i];
      if (i > 0) content->pack_start(*divider(), Gtk::PACK_SHRINK);
      auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
      row->set_margin_top(8);
      row->set_margin_bottom(8);
      auto* badge = Gtk::make_managed<Gtk::Box>();
      badge->set_size_request(40, 40);
      badge->set_valign(Gtk::ALIGN_CENTER);
      zrAddClasses(*badge, {"home-badge"});
      bool pass = a.score >= data.passThresholdPercent;
      if (pass) zrAddClasses(*badge, {"home-badge-pass"});
      badge->set_name(pass ? "home-attempt-badge-pass" : "home-attempt-badge");
      auto* score = zrLabel(std::to_string(a.score), {"zr-body-medium", "home-tabular"});
      score->set_halign(Gtk::ALIGN_CENTER);
      badge->pack_start(*score, true, true);
      row->pack_start(*badge, Gtk::PACK_SHRINK);
      auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
      texts->set_valign(Gtk::ALIGN_CENTER);
      std::string title = homeDashboardPartTitle(props.language, a.moduleId, a.teilNumber);
      texts->pack_start(*textLabel(title, {"zr-body-medium", "zr-semibold"}), Gtk::PACK_SHRINK);
      texts->pack_start(*textLabel(homeAttemptSubtitle(props.language, a), {"zr-body-small", "zr-muted"}),
                        Gtk::PACK_SHRINK);
      row->pack_start(*texts, true, true);
      auto* next = chevron("go-next-symbolic");
      next->set_valign(Gtk::ALIGN_CENTER);
      row->pack_start(*next, Gtk::PACK_SHRINK);
      auto* button = Gtk::make_managed<Gtk::Button>();
      button->set_name("home-attempt-" + std::to_string(i));
      button->set_relief(Gtk::RELIEF_NONE);
      zrAddClasses(*button, {"home-flat-row"});
      button->get_accessible()->set_name(title);
      button->add(*row);
      std::string moduleId = a.moduleId;
      button->signal_clicked().connect([onOpenModule, moduleId] {
        if (onOpenModule) onOpenModule(moduleId);
      });
      content->pack_start(*button, Gtk::PACK_SHRINK);
    }
  }
  revealer_ = cardBody(*content, props.expanded || !props.collapsible);
  pack_start(*revealer_, Gtk::PACK_SHRINK);
}

}  // namespace sorvani::app
