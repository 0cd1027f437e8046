#pragma once
// The view's widgets that plugins hand over by id (video): null until the entry point
// installs the view's registry, and in tests without a view.

namespace sorvani::engine {
class TextureRegistry;
}

namespace sorvani::channels {

engine::TextureRegistry* defaultTextureRegistry();
void setDefaultTextureRegistry(engine::TextureRegistry* textures);

}  // namespace sorvani::channels
