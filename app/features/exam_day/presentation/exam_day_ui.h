#pragma once
// What every exam-day screen shares: the router helpers, the texts, the page frame (in
// exam_day_frame.h) and the small controls: pills, cards, the spinner and the error view.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/features/exam_day/domain/exam_block_session.h"
#include "app/features/exam_day/presentation/exam_day_frame.h"
#include "app/ui/widgets/zr_button_base.h"
#include "sorvani/async/completer.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/task.h"
#include "sorvani/container/container.h"
#include "sorvani/router/router.h"

namespace sorvani::app {

const AppLocalizations& examL10n();
std::string examLanguageCode();
void ensureExamDayStyles();

// Router helpers (nothing happens without a router).
async::Task<router::PopResult> examPush(std::string name, router::Params path = {});
void examGo(const std::string& name);
void examPop();

// Names a kit button and the button inside it (what input and the probe reach).
inline void examName(ZrButtonBase& b, const std::string& name) {
  b.set_name(name);
  b.button().set_name(name);
}

// The controls.
Gtk::Widget* examPill(const std::string& text, const std::string& cssClass = "exam-pill");
// A framed card; with `onTap` the whole card is one button.
Gtk::Widget* examCard(Gtk::Widget* content, std::function<void()> onTap = {}, const std::string& name = {});
Gtk::Widget* examErrorView(const std::string& message, std::function<void()> retry, const std::string& name);
Gtk::Widget* examSpinner();
Gtk::Widget* examCenteredText(const std::string& text, const std::string& name);
Gtk::Widget* examSessionsEmptyState();

}  // namespace sorvani::app
