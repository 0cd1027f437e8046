/*
 * Frames a content widget as a paper sheet: a gradient strip with a mail badge, a thin divider,
 * then the content on an area with an accent bar. applyWidthClass() builds this tree for the
 * mobile or the wide layout, and the constructor has it run again whenever the window width
 * crosses the mobile limit. The body is the one widget carried over between builds, so it has to
 * leave the old tree before that tree is deleted.
 */
#include "app/ui/widgets/zr_exam_letter_document.h"

#include <cmath>
#include <limits>

#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/ui/widgets/zr_icon_paint.h"
#include "app/ui/widgets/zr_constrained_box.h"
#include "app/ui/widgets/zr_paint.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

namespace {

// The envelope strip: gradient, three address bars, the mail badge.
class EnvelopeStrip : public Gtk::DrawingArea {
 public:
  explicit EnvelopeStrip(bool mobile) : mobile_(mobile) {
    double icon = mobile ? 20 : 40;
    // icon + 16 is the badge's diameter in on_draw(), so the strip asks for a height of 70 on
    // mobile and 90 otherwise; -1 leaves the width free.
    set_size_request(-1, static_cast<int>(icon + 16 + 32 + 2));
    set_name("zr-letter-envelope");
    zrRedrawOnStyle(*this);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto s = zrColorsOf(*this);
    double w = get_allocated_width(), h = get_allocated_height();
    // Rounded only at the sheet's top corners.
    double r = 24;
    cr->begin_new_sub_path();
    cr->move_to(0, h);
    cr->line_to(0, r);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->arc(w - r, r, r, -M_PI / 2, 0);
    cr->line_to(w, h);
    cr->close_path();
    auto g = Cairo::LinearGradient::create(0, 0, w, h);
    Color end = zrBlend(s.onPrimary.withOpacity(0.08), s.primary);
    g->add_color_stop_rgba(0, s.primary.red() / 255.0, s.primary.green() / 255.0, s.primary.blue() / 255.0, 1);
    g->add_color_stop_rgba(1, end.red() / 255.0, end.green() / 255.0, end.blue() / 255.0, 1);
    cr->set_source(g);
    cr->fill();
    double side = mobile_ ? 16 : 24;
    // Three bars 1 high at a step of 5 span 11, so starting half of that above the middle centres
    // them: at height 90 they sit at 39.5, 44.5 and 49.5.
    double barsTop = h / 2 - (3 + 8) / 2.0;
    double lengths[3] = {48, 72, 36};
    for (int i = 0; i < 3; ++i) {
      zrRoundedRect(cr, side, barsTop + i * 5, lengths[i], 1, 0.5);
      zrSetSource(cr, s.onPrimary, 0.55);
      cr->fill();
    }
    double icon = mobile_ ? 20 : 40;
    double rad = icon / 2 + 8;
    double cx = w - side - rad, cy = h / 2;
    cr->arc(cx, cy, rad, 0, 2 * M_PI);
    zrSetSource(cr, s.onPrimary, 0.18);
    // The circle's path is kept for the stroke that follows.
    cr->fill_preserve();
    zrSetSource(cr, s.onPrimary, 0.28);
    cr->set_line_width(1);
    cr->stroke();
    zrPaintIcon(cr, "zr-mail-symbolic", icon, s.onPrimary, cx, cy);
    return true;
  }

 private:
  bool mobile_;
};

// The letter area: lowest surface, the accent bar, rounded bottom corners.
class LetterArea : public Gtk::EventBox {
 public:
  LetterArea() {
    set_visible_window(false);
    set_app_paintable(true);
    set_name("zr-letter-area");
    zrRedrawOnStyle(*this);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto s = zrColorsOf(*this);
    double w = get_allocated_width(), h = get_allocated_height();
    double r = 24;
    cr->begin_new_sub_path();
    cr->move_to(0, 0);
    cr->line_to(w, 0);
    cr->arc(w - r, h - r, r, 0, M_PI / 2);
    cr->arc(r, h - r, r, M_PI / 2, M_PI);
    cr->close_path();
    // The clip makes the square-cornered accent bar follow the rounded bottom corner; it must be
    // lifted before the child draws.
    cr->save();
    cr->clip_preserve();
    zrSetSource(cr, s.surfaceContainerLowest);
    cr->fill();
    zrSetSource(cr, s.primary, 0.85);
    cr->rectangle(0, 0, 4, h);
    cr->fill();
    cr->restore();
    return Gtk::EventBox::on_draw(cr);
  }
};

}  // namespace

class ZrExamLetterDocument::Sheet : public Gtk::Box {
 public:
  explicit Sheet(bool mobile) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), mobile_(mobile) {
    set_name("zr-letter-sheet");
    set_app_paintable(true);
    zrRedrawOnStyle(*this);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    auto s = zrColorsOf(*this);
    double w = get_allocated_width(), h = get_allocated_height();
    zrPaintShadow(cr, 1, 1, w - 2, h - 2, 24, s.shadow.withOpacity(0.14), mobile_ ? 1 : 2, mobile_ ? 2 : 4);
    zrRoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 24);
    zrSetSource(cr, s.surface);
    cr->fill();
    // The children draw over the filled surface, and the outline comes last so that they cannot
    // cover it.
    bool r = Gtk::Box::on_draw(cr);
    zrRoundedRect(cr, 0.5, 0.5, w - 1, h - 1, 24);
    zrSetSource(cr, s.outlineVariant, 0.65);
    cr->set_line_width(1);
    cr->stroke();
    return r;
  }

 private:
  bool mobile_;
};

ZrExamLetterDocument::ZrExamLetterDocument(Gtk::Widget& body) : body_(body) {
  ensureZrStyles();
  set_name("zr-exam-letter");
  // This reference keeps the body alive while applyWidthClass() has it out of its container; the
  // destructor gives it back.
  body_.reference();
  set_valign(Gtk::ALIGN_START);
  applyWidthClass(isMobileWidth(zrWindowWidth(*this)));
  zrOnWindowWidthChanged(*this, [this](double w) {
    // Rebuilding the tree is only needed when the class changes, not at each resize.
    if (isMobileWidth(w) != mobile_) applyWidthClass(isMobileWidth(w));
  });
}

ZrExamLetterDocument::~ZrExamLetterDocument() { body_.unreference(); }

double ZrExamLetterDocument::sheetMaxWidth() const { return mobile_ ? std::numeric_limits<double>::infinity() : 720.0; }

void ZrExamLetterDocument::applyWidthClass(bool mobile) {
  mobile_ = mobile;
  // Detach the body first: on a rebuild it still sits in the old LetterArea, which goes away with
  // the old child.
  if (auto* p = body_.get_parent()) {
    if (auto* c = dynamic_cast<Gtk::Container*>(p)) c->remove(body_);
  }
  if (auto* old = get_child()) {
    remove();
    delete old;
  }
  // 1e9 stands for no limit here, where sheetMaxWidth() reports infinity.
  auto* cap = Gtk::make_managed<ZrConstrainedBox>(mobile ? 1e9 : 720.0);
  cap->set_valign(Gtk::ALIGN_START);
  sheet_ = Gtk::make_managed<Sheet>(mobile);
  sheet_->pack_start(*Gtk::make_managed<EnvelopeStrip>(mobile), Gtk::PACK_SHRINK);
  auto* divider = Gtk::make_managed<Gtk::DrawingArea>();
  divider->set_size_request(-1, 1);
  divider->signal_draw().connect([divider](const Cairo::RefPtr<Cairo::Context>& cr) {
    zrSetSource(cr, zrColorsOf(*divider).outlineVariant, 0.35);
    cr->paint();
    return true;
  });
  sheet_->pack_start(*divider, Gtk::PACK_SHRINK);
  auto* area = Gtk::make_managed<LetterArea>();
  // The start margin is 4 more than the end margin, the width of the accent bar, so the gap beside
  // the text is 16 or 24 on both sides.
  body_.set_margin_start(mobile ? 20 : 28);
  body_.set_margin_top(mobile ? 16 : 24);
  body_.set_margin_end(mobile ? 16 : 24);
  body_.set_margin_bottom(mobile ? 24 : 28);
  area->add(body_);
  sheet_->pack_start(*area, Gtk::PACK_SHRINK);
  cap->add(*sheet_);
  add(*cap);
  show_all();
}

}  // namespace sorvani::app
