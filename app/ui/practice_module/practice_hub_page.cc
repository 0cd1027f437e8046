/*
 * Builds the hub from the module's descriptor: texts, icon and callbacks go into the template
 * page's properties, then the page follows the module's part list. Each change of the list is
 * passed on to the template page, and a soft error that comes with it is reported separately, so
 * the parts stay usable.
 */
#include "app/ui/practice_module/practice_hub_page.h"

#include "app/foundation/extensions/context_ext.h"
#include "app/network/network_error_l10n.h"
#include "app/ui/router/app_router.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "sorvani/container/gtk.h"

namespace sorvani::app {

PracticeHubPage::PracticeHubPage(container::Container& c, std::shared_ptr<const PracticeModuleDescriptor> module)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), module_(std::move(module)) {
  const auto& d = *module_;
  set_name(d.name + "-hub");
  const auto& t = AppScope::instance().l10n();
  ZrModuleExerciseTypePageProps props;
  props.data.eyebrow = t.text(d.textKey(PracticeText::hubEyebrow));
  props.data.title = t.text(d.textKey(PracticeText::hubTitle));
  props.data.subtitle = t.text(d.textKey(PracticeText::hubSubtitle));
  props.data.moduleKey = d.key;
  // Holds its own share of the descriptor, so it does not depend on the hub's lifetime. The label
  // is looked up on each call, unlike the texts around it, which are read once.
  props.data.partLabelBuilder = [m = module_](int n) { return m->partLabel(AppScope::instance().l10n(), n); };
  props.data.progressLabel = t.text(d.textKey(PracticeText::hubProgress));
  props.data.icon = d.icon;
  props.data.stateTitle = t.text(d.textKey(PracticeText::hubStateTitle));
  props.data.showProgress = true;
  props.onBack = [] {
    if (auto* r = rootRouter()) r->goNamed("ueben");
  };
  props.onRetry = [&c, retry = d.retryParts] {
    // Copied first: the first invalidation may redraw the page and drop this callback.
    auto& container = c;
    auto run = retry;
    if (run) run(container);
  };
  props.onSelectType = [config = d.route(PracticeRoute::config)](const std::string& id) {
    if (auto* r = rootRouter()) (void)r->pushNamed(config, {}, {{"type", id}});
  };
  page_ = Gtk::make_managed<ZrModuleExerciseTypePage>(std::move(props));
  pack_start(*page_, true, true);
  if (d.refreshOnReconnect) {
    // The callback is empty on purpose: listening alone keeps the provider in use while the hub
    // lives.
    container::gtk::listenWhileAlive(
        *this, c, *d.refreshOnReconnect, [](const bool*, const bool&) {}, false);
  }
  // Comes after page_ is created, because the listener uses it and may be called straight away.
  d.listenExerciseTypes(*this, c, [this](const ExerciseTypesValue& value, std::exception_ptr softError) {
    page_->setExerciseTypes(value);
    if (!softError) return;
    // Shown on the next turn: the list above is still being laid out.
    Glib::signal_idle().connect_once([alive = liveness_.token(), this, softError] {
      // The hub can be destroyed before the idle turn comes, so the token is tested before `this`
      // is touched.
      if (alive) ZrSnackBar::showError(this, networkErrorToL10n(softError, AppScope::instance().l10n()));
    });
  });
  show_all();
}

}  // namespace sorvani::app
