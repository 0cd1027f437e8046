/*
 * Puts the URL into the given placeholder props as their source and builds a ZrAppImage from them.
 */
#include "app/ui/widgets/zr_platform_network_image.h"

#include <utility>

namespace sorvani::app {

ZrPlatformNetworkImage::ZrPlatformNetworkImage(std::string url, ZrAppImageProps placeholders)
    : ZrAppImage([&] {
        placeholders.source = std::move(url);
        return placeholders;
      }()) {}

}  // namespace sorvani::app
