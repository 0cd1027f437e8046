#pragma once

#include <optional>
#include <string>

#include <gtkmm.h>

#include "app/ui/widgets/zr_app_image.h"

namespace sorvani::app {

// The rounded picture of an exam part, from its own picture or the module's default one.
struct ZrModuleThumbnailProps {
  std::optional<std::string> imagePath;
  std::optional<std::string> moduleKey;
  std::optional<int> teilNumber;
  double width = 72, height = 72, radius = 12;
};

class ZrModuleThumbnail : public Gtk::Bin {
 public:
  explicit ZrModuleThumbnail(ZrModuleThumbnailProps props);
  ZrAppImage& image() { return *image_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  ZrAppImage* image_ = nullptr;
};

}  // namespace sorvani::app
