#include "app/features/exam_day/presentation/exam_day_ui.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/ui/widgets/zr_buttons.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

const AppLocalizations& examL10n() { return AppScope::instance().l10n(); }
std::string examLanguageCode() { return AppScope::instance().languageCode(); }

void ensureExamDayStyles() {
  static bool done = false;
  if (done) return;
  done = true;
  ensureZrStyles();
  zrInstallStylesheet("exam-day.css", GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

async::Task<router::PopResult> examPush(std::string name, router::Params path) {
  auto* r = rootRouter();
  if (!r) co_return std::nullopt;
  co_return co_await r->pushNamed(name, path);
}

void examGo(const std::string& name) {
  if (auto* r = rootRouter()) r->goNamed(name);
}

void examPop() {
  if (auto* r = rootRouter()) r->pop();
}

// ---- frame ----

ExamDayFrame::ExamDayFrame(const std::string& name, const std::string& title, bool backArrow) {
  ensureExamDayStyles();
  set_name(name);
  zrAddClasses(*this, {"exam-page"});
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  // The overlay draws no background of its own: the column does.
  zrAddClasses(*column_, {"exam-page"});
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  zrAddClasses(*bar, {"exam-bar"});
  if (backArrow) {
    auto* back = Gtk::make_managed<Gtk::Button>();
    back->set_name(name + "-back");
    back->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_BUTTON);
    back->set_relief(Gtk::RELIEF_NONE);
    back->set_tooltip_text(examL10n().text("examDayBack"));
    back->get_accessible()->set_name(examL10n().text("examDayBack"));
    back->signal_clicked().connect([] { examPop(); });
    bar->pack_start(*back, Gtk::PACK_SHRINK);
  }
  title_ = zrLabel(title, {"exam-bar-title"});
  title_->set_name(name + "-title");
  title_->set_xalign(0);
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  bar->pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
  actions_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  bar->pack_end(*actions_, Gtk::PACK_SHRINK);
  column_->pack_start(*bar, Gtk::PACK_SHRINK);
  barBottom_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column_->pack_start(*barBottom_, Gtk::PACK_SHRINK);
  add(*column_);
  show_all_children();
}

void ExamDayFrame::setTitle(const std::string& title) { title_->set_text(title); }

void ExamDayFrame::setBody(Gtk::Widget* body) {
  if (body_) {
    column_->remove(*body_);
    delete body_;
  }
  body_ = body;
  if (body_) {
    column_->pack_start(*body_, Gtk::PACK_EXPAND_WIDGET);
    body_->show_all();
  }
}

async::Task<std::optional<bool>> ExamDayFrame::showDialog(DialogSpec spec) {
  closeDialog(std::nullopt);
  auto completer = std::make_shared<async::Completer<std::optional<bool>>>();
  pending_ = completer;
  auto* scrim = Gtk::make_managed<Gtk::EventBox>();
  scrim->set_name("exam-dialog-scrim");
  zrAddClasses(*scrim, {"exam-scrim"});
  scrim->set_hexpand(true);
  scrim->set_vexpand(true);
  const bool dismissible = spec.dismissible;
  scrim->signal_button_release_event().connect([this, dismissible, scrim](GdkEventButton* e) {
    // Only a tap on the scrim itself, outside the dialog's card.
    Gtk::Allocation a;
    auto* card = scrim->get_child();
    if (card) a = card->get_allocation();
    int x = static_cast<int>(e->x), y = static_cast<int>(e->y);
    bool inside =
        card && x >= a.get_x() && y >= a.get_y() && x < a.get_x() + a.get_width() && y < a.get_y() + a.get_height();
    if (!inside && dismissible) closeDialog(std::nullopt);
    return true;
  });
  auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  card->set_name("exam-dialog");
  zrAddClasses(*card, {"exam-dialog"});
  card->set_halign(Gtk::ALIGN_CENTER);
  card->set_valign(Gtk::ALIGN_CENTER);
  card->set_size_request(std::min(400, std::max(240, get_allocated_width() - 48)), -1);
  card->set_margin_start(24);
  card->set_margin_end(24);
  auto* iconBox = Gtk::make_managed<Gtk::Box>();
  zrAddClasses(*iconBox, {"exam-dialog-icon"});
  iconBox->set_halign(Gtk::ALIGN_CENTER);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name(spec.icon, Gtk::ICON_SIZE_DND);
  icon->set_hexpand(true);
  iconBox->pack_start(*icon, Gtk::PACK_EXPAND_WIDGET);
  card->pack_start(*iconBox, Gtk::PACK_SHRINK);
  auto* title = zrLabel(spec.title, {"exam-dialog-title"});
  title->set_name("exam-dialog-title");
  title->set_line_wrap(true);
  title->set_justify(Gtk::JUSTIFY_CENTER);
  card->pack_start(*title, Gtk::PACK_SHRINK);
  auto* message = zrLabel(spec.message, {"exam-body-text"});
  message->set_name("exam-dialog-message");
  message->set_line_wrap(true);
  message->set_max_width_chars(40);
  message->set_justify(Gtk::JUSTIFY_CENTER);
  card->pack_start(*message, Gtk::PACK_SHRINK);
  ZrPrimaryButtonProps p;
  p.label = spec.primary;
  p.width = std::numeric_limits<double>::infinity();
  p.onPressed = [this] { closeDialog(true); };
  auto* primary = Gtk::make_managed<ZrPrimaryButton>(p);
  examName(*primary, "exam-dialog-primary");
  card->pack_start(*primary, Gtk::PACK_SHRINK);
  if (spec.secondary) {
    ZrSecondaryButtonProps s;
    s.label = *spec.secondary;
    s.width = std::numeric_limits<double>::infinity();
    s.onPressed = [this] { closeDialog(false); };
    auto* secondary = Gtk::make_managed<ZrSecondaryButton>(s);
    examName(*secondary, "exam-dialog-secondary");
    card->pack_start(*secondary, Gtk::PACK_SHRINK);
  }
  scrim->add(*card);
  add_overlay(*scrim);
  dialog_ = scrim;
  scrim->show_all();
  co_return co_await completer->wait();
}

void ExamDayFrame::closeDialog(std::optional<bool> value) {
  if (dialog_) {
    auto* d = dialog_;
    dialog_ = nullptr;
    Gtk::Container::remove(*d);
    // Deleted on a later turn: the press that closes it is still being delivered.
    Glib::signal_idle().connect_once([d] { delete d; });
  }
  if (pending_) {
    auto p = std::move(pending_);
    p->complete(value);
  }
}

// ---- controls ----

Gtk::Widget* examPill(const std::string& text, const std::string& cssClass) {
  auto* l = zrLabel(text, {});
  l->get_style_context()->add_class(cssClass);
  l->set_halign(Gtk::ALIGN_START);
  return l;
}

Gtk::Widget* examCard(Gtk::Widget* content, std::function<void()> onTap, const std::string& name) {
  if (onTap) {
    auto* b = Gtk::make_managed<Gtk::Button>();
    zrAddClasses(*b, {"exam-card-button"});
    if (!name.empty()) b->set_name(name);
    b->add(*content);
    b->signal_clicked().connect(onTap);
    return b;
  }
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  zrAddClasses(*box, {"exam-card"});
  if (!name.empty()) box->set_name(name);
  box->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
  return box;
}

Gtk::Widget* examErrorView(const std::string& message, std::function<void()> retry, const std::string& name) {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->set_name(name);
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  auto* l = zrLabel(message, {"exam-body-text"});
  l->set_name(name + "-message");
  l->set_line_wrap(true);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*l, Gtk::PACK_SHRINK);
  auto* b = Gtk::make_managed<Gtk::Button>(examL10n().text("examDayRetry"));
  b->set_name(name + "-retry");
  b->set_relief(Gtk::RELIEF_NONE);
  b->set_halign(Gtk::ALIGN_CENTER);
  b->signal_clicked().connect(retry);
  box->pack_start(*b, Gtk::PACK_SHRINK);
  return box;
}

Gtk::Widget* examSpinner() {
  auto* s = Gtk::make_managed<Gtk::Spinner>();
  s->set_name("exam-spinner");
  s->set_size_request(32, 32);
  s->set_halign(Gtk::ALIGN_CENTER);
  s->set_valign(Gtk::ALIGN_CENTER);
  s->start();
  return s;
}

Gtk::Widget* examCenteredText(const std::string& text, const std::string& name) {
  auto* l = zrLabel(text, {"exam-body-text"});
  l->set_name(name);
  l->set_line_wrap(true);
  l->set_justify(Gtk::JUSTIFY_CENTER);
  l->set_halign(Gtk::ALIGN_CENTER);
  l->set_valign(Gtk::ALIGN_CENTER);
  l->set_margin_start(24);
  l->set_margin_end(24);
  return l;
}

Gtk::Widget* examSessionsEmptyState() {
  const auto& t = examL10n();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  box->set_name("exam-day-empty");
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_halign(Gtk::ALIGN_CENTER);
  box->set_vexpand(true);
  auto* icon = Gtk::make_managed<Gtk::Image>();
  icon->set_from_icon_name("mail-inbox-symbolic", Gtk::ICON_SIZE_DIALOG);
  box->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* title = zrLabel(t.text("examDayEmptyTitle"), {"exam-dialog-title"});
  box->pack_start(*title, Gtk::PACK_SHRINK);
  auto* text = zrLabel(t.text("examDayEmptyText"), {"exam-body-text", "exam-muted"});
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*text, Gtk::PACK_SHRINK);
  return box;
}

ExamTimePill::ExamTimePill() {
  set_name("exam-time-pill");
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  zrAddClasses(*row, {"exam-time-pill"});
  icon_ = Gtk::make_managed<Gtk::Image>();
  label_ = zrLabel("00:00", {});
  label_->set_name("exam-time-pill-text");
  row->pack_start(*icon_, Gtk::PACK_SHRINK);
  row->pack_start(*label_, Gtk::PACK_SHRINK);
  add(*row);
  show_all_children();
  set(std::chrono::microseconds(0));
}

void ExamTimePill::set(std::chrono::microseconds remaining) {
  const bool isLow = low(remaining);
  const auto text = ExamDayLabels::countdown(remaining);
  label_->set_text(text);
  icon_->set_from_icon_name(isLow ? "content-loading-symbolic" : "alarm-symbolic", Gtk::ICON_SIZE_MENU);
  auto ctx = get_child()->get_style_context();
  if (isLow) ctx->add_class("low");
  else ctx->remove_class("low");
  const auto& t = examL10n();
  a11y_ = isLow ? t.text("examDayLowWarning") + ". " + text : t.text("examDayTimeLeft") + " " + text;
  get_accessible()->set_name(a11y_);
}

ExamTimeLine::ExamTimeLine() {
  set_name("exam-time-line");
  set_size_request(-1, 3);
}

void ExamTimeLine::set(double fraction, bool low) {
  fraction_ = std::clamp(fraction, 0.0, 1.0);
  low_ = low;
  queue_draw();
}

bool ExamTimeLine::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  auto scheme = zrColorsOf(*this);
  const double w = get_allocated_width(), h = get_allocated_height();
  zrSetSource(cr, scheme.outlineVariant);
  cr->rectangle(0, 0, w, h);
  cr->fill();
  zrSetSource(cr, low_ ? scheme.error : scheme.primary);
  cr->rectangle(0, 0, w * fraction_, h);
  cr->fill();
  return true;
}

std::string examSaveStripText(const AppLocalizations& t, const ExamBlockSession& s) {
  if (s.localWriteFailed() && s.saveState() != ExamSaveState::saved) return t.text("examDayLocalWriteFailed");
  switch (s.saveState()) {
    case ExamSaveState::saved: return t.text("examDaySaved");
    case ExamSaveState::saving: return t.text("examDaySaving");
    case ExamSaveState::pending:
      return s.savesStopped() && !s.closedByServer() ? t.text("examDayPendingStopped") : t.text("examDayPending");
  }
  return {};
}

ExamSaveStrip::ExamSaveStrip(std::shared_ptr<ExamBlockSession> session)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), session_(session) {
  set_name("exam-save-strip");
  zrAddClasses(*this, {"exam-strip"});
  iconSlot_ = Gtk::make_managed<Gtk::Box>();
  text_ = zrLabel("", {"exam-small", "exam-muted"});
  text_->set_name("exam-save-strip-text");
  text_->set_xalign(0);
  text_->set_line_wrap(true);
  text_->set_lines(2);
  text_->set_ellipsize(Pango::ELLIPSIZE_END);
  count_ = zrLabel("", {"exam-small"});
  count_->set_name("exam-save-strip-count");
  pack_start(*iconSlot_, Gtk::PACK_SHRINK);
  pack_start(*text_, Gtk::PACK_EXPAND_WIDGET);
  pack_end(*count_, Gtk::PACK_SHRINK);
  refresh();
}

void ExamSaveStrip::refresh() {
  auto s = session_.lock();
  if (!s) return;
  const auto& t = examL10n();
  const auto state = s->saveState();
  if (!shown_ || *shown_ != state) {
    shown_ = state;
    for (auto* c : iconSlot_->get_children()) {
      iconSlot_->remove(*c);
      delete c;
    }
    if (state == ExamSaveState::saving) {
      auto* sp = Gtk::make_managed<Gtk::Spinner>();
      sp->set_size_request(14, 14);
      sp->start();
      iconSlot_->add(*sp);
    } else {
      auto* img = Gtk::make_managed<Gtk::Image>();
      img->set_from_icon_name(state == ExamSaveState::saved ? "object-select-symbolic" : "content-loading-symbolic",
                              Gtk::ICON_SIZE_MENU);
      iconSlot_->add(*img);
    }
    iconSlot_->show_all();
  }
  text_->set_text(examSaveStripText(t, *s));
  if (s->block() == ExamBlockId::schreiben)
    count_->set_text(std::to_string(s->writtenWords()) + t.text("examDayWordsSuffix"));
  else count_->set_text(std::to_string(s->answeredCount()) + t.text("examDayAnsweredSuffix"));
}

}  // namespace sorvani::app
