/*
 * Shows a spinner while a coroutine loads one stored attempt, then puts the module's result page
 * or a fallback text in its place. The constructor starts load, which is static and owns its
 * strings and results, so after the wait it reaches the widget through self once the liveness
 * token has been checked. Both outcomes end in show, which takes the spinner out and therefore
 * runs at most once per loader.
 */
#include "app/ui/practice_module/practice_stored_result_loader.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/models/logging/log.h"
#include "app/ui/router/app_router.h"
#include "app/ui/widgets/zr_style.h"

namespace sorvani::app {

PracticeStoredResultLoader::PracticeStoredResultLoader(container::Container& c,
                                                       std::shared_ptr<const PracticeModuleDescriptor> module,
                                                       practice_detail::ErasedResults results, std::string part,
                                                       std::string attemptId, std::string backRoute)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), module_(std::move(module)), backRoute_(std::move(backRoute)) {
  // The module parameter has been moved from by now, so the name is read through module_.
  set_name(module_->name + "-result-loader");
  spinner_.set_size_request(32, 32);
  spinner_.start();
  pack_start(spinner_, true, true);
  show_all();
  async::spawn(
      load(&c, this, liveness_.token(), module_->name, std::move(results), std::move(part), std::move(attemptId)),
      "practice module result loader");
}

async::Task<void> PracticeStoredResultLoader::load(container::Container* c, PracticeStoredResultLoader* self,
                                                   async::LivenessToken alive, std::string module,
                                                   practice_detail::ErasedResults results, std::string part,
                                                   std::string attemptId) {
  std::optional<std::any> args;
  try {
    args = co_await results.load(*c, part, attemptId);
  } catch (...) {
    log::swallowed(module, "loading an attempt's details and exercise");
  }
  // The widget may have been destroyed during the wait, so this check has to come before the first
  // use of self.
  if (!alive) co_return;
  if (!args) {
    self->showUnavailable();
    co_return;
  }
  self->show(*results.page(*c, *args));
}

void PracticeStoredResultLoader::show(Gtk::Widget& body) {
  remove(spinner_);
  pack_start(body, true, true);
  show_all();
}

void PracticeStoredResultLoader::showUnavailable() {
  const auto& t = AppScope::instance().l10n();
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  box->set_valign(Gtk::ALIGN_CENTER);
  box->set_margin_start(24);
  box->set_margin_end(24);
  auto* text = zrLabel(t.text(module_->textKey(PracticeText::noCorrectionStored)), {"zr-muted"});
  text->set_line_wrap(true);
  text->set_justify(Gtk::JUSTIFY_CENTER);
  box->pack_start(*text, false, false);
  auto* back = Gtk::make_managed<Gtk::Button>(t.text(module_->textKey(PracticeText::leave)));
  back->set_halign(Gtk::ALIGN_CENTER);
  // The route is copied into the handler and used when there is no page to pop, as can happen
  // after opening by link.
  back->signal_clicked().connect([route = backRoute_] {
    if (auto* r = rootRouter()) {
      if (r->canPop()) r->pop();
      else r->goNamed(route);
    }
  });
  box->pack_start(*back, false, false);
  show(*box);
}

}  // namespace sorvani::app
