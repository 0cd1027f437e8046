// The app's entry point, called by the engine once its view is realised.

#include <string>
#include <vector>

#include "app/entry.h"
#include "sorvani/channels/textures.h"
#include "sorvani/engine/app_entry.h"

extern "C" __attribute__((visibility("default"))) void sorvani_app_main(int argc, const char* const* argv,
                                                                        GtkContainer* root,
                                                                        sorvani::engine::PluginBus* messenger,
                                                                        sorvani::engine::TextureRegistry* textures) {
  sorvani::channels::setDefaultTextureRegistry(textures);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  sorvani::app::runApp(std::move(args), root, messenger);
}
