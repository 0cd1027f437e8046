#pragma once
// The card of ZrSnackBar (one per notification). Exposed for tests and for the gallery.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color_scheme.h"
#include "app/ui/widgets/zr_snack_bar.h"
#include "app/ui/widgets/zr_style.h"
#include "sorvani/async/timer.h"

namespace sorvani::router {
class RouterView;
}

namespace sorvani::app {

class ZrSnackBarCard : public Gtk::EventBox {
 public:
  struct Props {
    std::string message;
    std::optional<std::string> title;
    ZrSnackBarType type = ZrSnackBarType::info;
    std::chrono::milliseconds duration{3000};
    bool persistent = false;
    std::function<void()> onTap;
    ColorScheme scheme;  // captured when shown
    bool mobile = false;
    double screenHeight = 0;
  };
  struct Accent {
    Color color, onColor;
    std::string icon;
  };

  ZrSnackBarCard(Props props, std::function<void()> dismissCallback);
  ~ZrSnackBarCard() override;
  void attach(router::RouterView& overlay);
  // The close button's action: fade out, then go.
  void fadeOut();
  const Props& props() const { return props_; }
  bool fadingOut() const { return fadingOut_; }
  Gtk::Button& closeButton() { return close_; }
  static Accent accentOf(ZrSnackBarType type, const ColorScheme& scheme);
  // The card's fill, and its text: the accent, deepened where it would not read on the fill.
  static Color fillOf(ZrSnackBarType type, const ColorScheme& scheme);
  static Color textOf(ZrSnackBarType type, const ColorScheme& scheme);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  void build();
  bool place(Gdk::Rectangle& r);
  Pango::AttrList textAttrs(double size, int weight, bool lineHeight) const;

  Props props_;
  std::function<void()> dismiss_;
  Accent accent_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Button close_;
  router::RouterView* overlay_ = nullptr;
  sigc::connection positionConn_;
  ZrTween slide_, fade_;
  double slide_p_ = 0;
  bool fadingOut_ = false;
  async::Timer timer_;
};

}  // namespace sorvani::app
