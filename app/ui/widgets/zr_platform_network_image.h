#pragma once

#include <string>

#include "app/ui/widgets/zr_app_image.h"

namespace sorvani::app {

// A web picture: spinner while bytes arrive, error placeholder when it fails.
class ZrPlatformNetworkImage : public ZrAppImage {
 public:
  ZrPlatformNetworkImage(std::string url, ZrAppImageProps placeholders);
};

}  // namespace sorvani::app
