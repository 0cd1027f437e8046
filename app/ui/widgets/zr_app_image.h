#pragma once
// Pictures from the app's assets or the web, with a loading and an error placeholder.

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/foundation/theme/color.h"
#include "sorvani/async/liveness.h"
#include "sorvani/async/task.h"

namespace sorvani::app {

struct ZrAppImageProps {
  std::string source;  // asset path or web address
  bool cover = true;   // false: contain
  std::string placeholderIcon = "zr-image-symbolic";
  double placeholderIconSize = 40;
  std::optional<Color> placeholderBackground;
  std::optional<Color> placeholderIconColor;
  // Replaces the error placeholder: this asset is drawn instead when loading fails (a
  // broken web picture falls back to the app's own picture).
  std::optional<std::string> errorFallbackAsset;
  double radius = 0;  // corners the picture is clipped to
  // Corners to round: all by default; a card rounds only its top ones.
  bool roundBottom = true;
};

// Draws one picture. States: loading (placeholder with a spinner), loaded, failed
// (placeholder with the icon, or the fallback asset).
class ZrAppImage : public Gtk::DrawingArea {
 public:
  enum class State { loading, loaded, failed, fallback };
  explicit ZrAppImage(ZrAppImageProps props);
  ~ZrAppImage() override;
  State state() const { return state_; }
  const ZrAppImageProps& props() const { return props_; }
  static bool isNetworkPath(const std::string& source);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void fail();
  void startSpinner();
  void stopSpinner();
  static async::Task<void> loadNetwork(ZrAppImage* self, async::LivenessToken alive, std::string url);
  ZrAppImageProps props_;
  State state_ = State::loading;
  Glib::RefPtr<Gdk::Pixbuf> pix_;
  guint spinnerTick_ = 0;
  double spinnerAngle_ = 0;
  async::Liveness liveness_;
};

}  // namespace sorvani::app
