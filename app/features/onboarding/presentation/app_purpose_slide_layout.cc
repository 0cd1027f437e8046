/*
 * Stacks a picture and three texts in a scrollable column and moves them in one after another. A
 * single animation drives all four parts through apply, which gives each its own stretch of the
 * run. The slide built active plays when it is mapped; setActive also passes the state on to the
 * picture, which runs its own loops.
 */
#include "app/features/onboarding/presentation/app_purpose_slide_layout.h"

#include "app/ui/widgets/entrance_animation.h"
#include "app/foundation/constants/responsive_breakpoints.h"
#include "app/l10n/app_localizations.h"
#include "app/models/logging/log.h"
#include "app/foundation/theme/app_theme.h"
#include "app/ui/account/accounts_environment.h"
#include "app/ui/widgets/max_width_bin.h"
#include "app/features/onboarding/domain/app_purpose_onboarding_providers.h"

namespace sorvani::app {

AppPurposeSlideLayout::AppPurposeSlideLayout(const std::string& kicker, const std::string& title,
                                             const std::string& body, AppPurposeVisual* visual, bool active)
    : visual_(visual),
      entrance_(*this, 640, FrameAnim::Mode::once, [this] { apply(entrance_.value()); }),
      active_(active) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  kicker_.set_text(kicker);
  title_.set_text(title);
  body_.set_text(body);
  kicker_.get_style_context()->add_class("app-intro-kicker");
  title_.get_style_context()->add_class("app-intro-title");
  body_.get_style_context()->add_class("app-intro-body");
  for (auto* l : {&kicker_, &title_, &body_}) {
    l->set_line_wrap(true);
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->set_xalign(0.5f);
  }
  // The picture's offset has the opposite sign to the texts', so it enters from the other side.
  const double fractions[] = {-0.08, 0.1, 0.12, 0.1};
  auto* titleBox = Gtk::make_managed<MaxWidthBin>(460);
  titleBox->add(title_);
  auto* bodyBox = Gtk::make_managed<MaxWidthBin>(368);
  bodyBox->add(body_);
  Gtk::Widget* children[] = {visual_, &kicker_, titleBox, bodyBox};
  const int spaceAbove[] = {32, 32, 8, 16};
  for (int i = 0; i < 4; ++i) {
    // The picture fades in as it moves; kicker, title and body only move.
    parts_[i] = Gtk::make_managed<EntranceBin>(fractions[i], i == 0 ? EntranceBin::Fade::yes : EntranceBin::Fade::no);
    parts_[i]->add(*children[i]);
    parts_[i]->set_margin_top(spaceAbove[i]);
    column_.pack_start(*parts_[i], Gtk::PACK_SHRINK);
  }
  parts_[3]->set_margin_bottom(16);
  column_.set_margin_start(24);
  column_.set_margin_end(24);
  column_.set_valign(Gtk::ALIGN_CENTER);
  add(column_);
  show_all_children();
  // The map signal can fire more than once, so a completed entrance is not started again. Setting
  // progress 0 here keeps the parts at their starting point until then.
  if (active_) {
    apply(0);
    // Plays from 0 after its first frame.
    signal_map().connect_notify([this] {
      if (!animationsEnabled()) {
        entrance_.complete();
        apply(1);
      } else if (!entrance_.completed()) {
        entrance_.start();
      }
    });
  } else {
    entrance_.complete();
    apply(1);
  }
}

// Takes overall progress from 0 to 1. The stretches overlap: of 640 ms the picture uses 0 to 288,
// the kicker about 179 to 371, the title 230 to 461 and the body 307 to 640.
void AppPurposeSlideLayout::apply(double t) {
  parts_[0]->setProgress(onbInterval(t, 0, 0.45));
  parts_[1]->setProgress(onbInterval(t, 0.28, 0.58));
  parts_[2]->setProgress(onbInterval(t, 0.36, 0.72));
  parts_[3]->setProgress(onbInterval(t, 0.48, 1));
}

// An entrance that was left unfinished starts again from 0 when the slide becomes active. A
// completed one stays as it is, and repeated calls with true restart nothing.
void AppPurposeSlideLayout::setActive(bool active) {
  bool was = active_;
  active_ = active;
  visual_->setActive(active);
  if (active && !was && !entrance_.completed()) {
    if (!animationsEnabled()) {
      entrance_.complete();
      apply(1);
    } else {
      entrance_.reset();
      apply(0);
      entrance_.start();
    }
  }
}

void AppPurposeSlideLayout::setWide(bool wide) {
  auto ctx = title_.get_style_context();
  if (wide) ctx->add_class("wide");
  else ctx->remove_class("wide");
}

}  // namespace sorvani::app
