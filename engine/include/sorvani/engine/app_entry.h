#pragma once
// The one symbol the engine resolves in lib/libapp.so and calls once the view is realised.
//
// argc/argv: the entry-point arguments (the command line after the program name), valid only
// during the call: copy what you keep. root: the container the app builds its UI in (the view
// itself; it holds one child). messenger/textures: the view's channel messenger and texture
// registry; both stay valid for the life of the process once handed to the app.

#include <gtk/gtk.h>

namespace sorvani::engine {
class PluginBus;
class TextureRegistry;
}  // namespace sorvani::engine

#define SORVANI_APP_ENTRY_SYMBOL "sorvani_app_main"

extern "C" {
typedef void (*SorvaniAppMainFunc)(int argc, const char* const* argv, GtkContainer* root,
                                   sorvani::engine::PluginBus* messenger, sorvani::engine::TextureRegistry* textures);

// Defined by the application library.
void sorvani_app_main(int argc, const char* const* argv, GtkContainer* root, sorvani::engine::PluginBus* messenger,
                      sorvani::engine::TextureRegistry* textures);
}
