#pragma once
// The frame every account screen builds its form from: a centred column at most 400 wide
// (AuthFormPageShell), an entrance that slides header, body and actions in
// (AuthFormEntrance), the header, the account prompt and the link under a field.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "app/ui/widgets/gtk_resource_guard.h"
#include "app/ui/widgets/auth_button.h"
#include "app/ui/widgets/max_width_bin.h"

namespace sorvani::app {

// Whether the platform wants animations (GTK's gtk-enable-animations setting).
bool animationsEnabled();

// A bin whose child slides from an offset (a fraction of its own height) to its place while
// `progress` runs from 0 to 1. Text and buttons stay at full opacity throughout, so that the
// first frame already reads whole; only a decorative child (a picture) may also fade in.
class EntranceBin : public Gtk::Bin {
 public:
  enum class Fade { no, yes };
  explicit EntranceBin(double slideFraction, Fade fade = Fade::no) : slideFraction_(slideFraction), fade_(fade) {}
  void setProgress(double p);
  double progress() const { return progress_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;

 private:
  double slideFraction_;
  Fade fade_;
  double progress_ = 0;
};

// Runs `apply` with the run's value from 0 to 1 over `durationMs` on `widget`'s frame clock,
// once the widget is shown; at once at 1 when animations are off.
class EntranceAnimation {
 public:
  EntranceAnimation(Gtk::Widget& widget, int durationMs, std::function<void(double)> apply);
  ~EntranceAnimation();
  void restart();
  void finish();
  bool finished() const { return finished_; }

 private:
  void begin();
  Gtk::Widget& widget_;
  int durationMs_;
  std::function<void(double)> apply_;
  guint tick_ = 0;
  gint64 start_ = -1;
  bool finished_ = false;
  sigc::connection map_;
  GtkResourceGuard guard_;  // last: released first
};

double entranceEaseOutCubic(double t);
// The curved value of `t` within [begin, end] of a run.
double entranceInterval(double t, double begin, double end);

class AuthFormHeader : public Gtk::Box {
 public:
  AuthFormHeader(const std::string& title, const std::optional<std::string>& subtitle, bool wide);
  void setWide(bool wide);

 private:
  Gtk::Label title_;
  Gtk::Label subtitle_;
};

class AuthFormAccountPrompt : public Gtk::Box {
 public:
  AuthFormAccountPrompt(const std::string& prompt, const std::string& linkName, const std::string& linkLabel,
                        std::function<void()> action, bool wide);
  void setWide(bool wide);
  AuthButton& link() { return link_; }

 private:
  Gtk::Label prompt_;
  AuthButton link_;
};

// A small link under a field, at the end of the line.
class AuthFormFieldLink : public MaxWidthBin {
 public:
  AuthFormFieldLink(const std::string& name, const std::string& label, std::function<void()> action);
  AuthButton& button() { return button_; }

 private:
  AuthButton button_;
};

// Header, body and actions in a centred column at most 400 wide, entering once.
class AuthFormEntrance : public MaxWidthBin {
 public:
  AuthFormEntrance(Gtk::Widget& header, Gtk::Widget& body, Gtk::Widget& actions);
  bool entranceFinished() const { return animation_.finished(); }

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 16};
  EntranceBin header_{0.05};
  EntranceBin body_{0.04};
  EntranceBin actions_{0.04};
  EntranceAnimation animation_;
};

}  // namespace sorvani::app
