/*
 * Lays out the shell that exam-day pages derive from: one column with a title bar, a strip under
 * it and a replaceable body, and a dialog layered over that column as an overlay child. Because
 * the dialog is a sibling of the column, swapping the body leaves an open dialog in place.
 * showDialog() is a coroutine that suspends on a completer; the buttons and the scrim report
 * through closeDialog(), which takes the dialog down and completes that wait. One dialog is open
 * at a time, so a new call first ends the earlier one without a value.
 */
#include "app/features/exam_day/presentation/exam_day_frame.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/ui/router/app_router.h"
#include "app/features/exam_day/domain/exam_day_labels.h"
#include "app/ui/widgets/zr_primary_button.h"
#include "app/ui/widgets/zr_secondary_button.h"
#include "app/ui/widgets/zr_style.h"
#include "app/features/exam_day/presentation/exam_day_ui.h"

namespace sorvani::app {

// The order of packing fixes the layout: bar, strip, then whatever setBody() appends.
// show_all_children() covers only the widgets present here, so what a page later adds to actions()
// or barBottom() has to be shown by the page.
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

// The frame owns its body: the old one is removed and deleted at once, so no pointer into it may
// be used afterwards, and the new body must be a different widget. Null leaves the space under the
// bar empty.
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
  // Ends a dialog that is still open, so its waiter gets an answer instead of losing its completer
  // when pending_ is overwritten.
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
    // The far edges are exclusive: a card at x 300 with width 400 covers 300 to 699, and 700
    // counts as outside.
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
  // The 48 is the two side margins below. A page 360 wide gives 312, one 1000 wide stops at 400,
  // and one 200 wide still asks for 240.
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
  auto* title = shownLabel(spec.title, {"exam-dialog-title"});
  title->set_name("exam-dialog-title");
  title->set_line_wrap(true);
  title->set_justify(Gtk::JUSTIFY_CENTER);
  card->pack_start(*title, Gtk::PACK_SHRINK);
  auto* message = shownLabel(spec.message, {"exam-body-text"}, kShownParagraphMaxChars);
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
  // The local completer keeps the wait alive after closeDialog() has emptied pending_.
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
    // pending_ is emptied before the waiter is completed, so a waiter that opens another dialog at
    // once keeps its own completer there.
    auto p = std::move(pending_);
    p->complete(value);
  }
}

}  // namespace sorvani::app
