#pragma once
// What every exam-day screen shares: where the container and router are, the texts, the
// page frame (top bar, body, in-window dialogs) and the small controls: pills, cards, the
// time pill and line, the save strip and the error view.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/l10n/app_localizations.h"
#include "app/features/exam_day/domain/exam_block_session.h"
#include "app/ui/widgets/zr_buttons.h"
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

// A page: top bar (back arrow, title, trailing actions) over a body, with room for one
// dialog drawn over the page inside the window.
class ExamDayFrame : public Gtk::Overlay {
 public:
  ExamDayFrame(const std::string& name, const std::string& title, bool backArrow = true);
  void setBody(Gtk::Widget* body);
  void setTitle(const std::string& title);
  Gtk::Box& actions() { return *actions_; }
  Gtk::Box& barBottom() { return *barBottom_; }
  Gtk::Box& column() { return *column_; }

  struct DialogSpec {
    std::string icon;
    std::string title;
    std::string message;
    std::string primary;
    std::optional<std::string> secondary;
    bool dismissible = true;  // a tap outside closes it without a value
  };
  // true for the primary button, false for the secondary, none for a tap outside.
  async::Task<std::optional<bool>> showDialog(DialogSpec spec);
  bool dialogOpen() const { return dialog_ != nullptr; }

 private:
  void closeDialog(std::optional<bool> value);
  Gtk::Box* column_ = nullptr;
  Gtk::Label* title_ = nullptr;
  Gtk::Box* actions_ = nullptr;
  Gtk::Box* barBottom_ = nullptr;
  Gtk::Widget* body_ = nullptr;
  Gtk::Widget* dialog_ = nullptr;
  std::shared_ptr<async::Completer<std::optional<bool>>> pending_;
};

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

class ExamTimePill : public Gtk::EventBox {
 public:
  ExamTimePill();
  static bool low(std::chrono::microseconds remaining) { return remaining <= std::chrono::seconds(300); }
  void set(std::chrono::microseconds remaining);
  std::string text() const { return label_->get_text(); }
  std::string accessibleLabel() const { return a11y_; }

 private:
  Gtk::Label* label_ = nullptr;
  Gtk::Image* icon_ = nullptr;
  std::string a11y_;
};

class ExamTimeLine : public Gtk::DrawingArea {
 public:
  ExamTimeLine();
  void set(double fraction, bool low);
  double fraction() const { return fraction_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  double fraction_ = 1;
  bool low_ = false;
};

class ExamSaveStrip : public Gtk::Box {
 public:
  explicit ExamSaveStrip(std::shared_ptr<ExamBlockSession> session);
  void refresh();
  std::string stateText() const { return text_->get_text(); }
  std::string countText() const { return count_->get_text(); }

 private:
  std::weak_ptr<ExamBlockSession> session_;
  Gtk::Box* iconSlot_ = nullptr;
  Gtk::Label* text_ = nullptr;
  Gtk::Label* count_ = nullptr;
  std::optional<ExamSaveState> shown_;
};

// The text the save strip shows for a session's state.
std::string examSaveStripText(const AppLocalizations& t, const ExamBlockSession& session);

}  // namespace sorvani::app
