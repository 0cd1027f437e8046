/*
 * Picks a picture path from the props, keeps it for path(), and shows it in a single image child
 * of the requested size.
 */
#include "app/ui/widgets/zr_module_thumbnail.h"

#include "app/ui/widgets/module_image_paths.h"

namespace sorvani::app {

ZrModuleThumbnail::ZrModuleThumbnail(ZrModuleThumbnailProps props) {
  set_name("zr-module-thumbnail");
  path_ = resolveModuleImagePath(props.imagePath, props.moduleKey, props.teilNumber);
  // Found without imagePath, so it depends on the module and part alone. It is used only when it
  // differs from path_, as trying the same picture again would not help.
  auto fallback = resolveModuleImageFallbackAsset(props.moduleKey, props.teilNumber);
  ZrAppImageProps img;
  img.source = path_;
  img.cover = true;
  img.placeholderIcon = "zr-image-symbolic";
  img.placeholderIconSize = 40;
  img.radius = props.radius;
  // A broken web picture falls back to the app's own picture of the part.
  if (isNetworkPath(path_) && fallback && *fallback != path_) img.errorFallbackAsset = fallback;
  image_ = Gtk::make_managed<ZrAppImage>(img);
  image_->set_size_request(static_cast<int>(props.width), static_cast<int>(props.height));
  add(*image_);
  // Start alignment keeps a larger parent from stretching the picture; an owner can set another
  // alignment afterwards, as the list tile does.
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  show_all_children();
}

}  // namespace sorvani::app
