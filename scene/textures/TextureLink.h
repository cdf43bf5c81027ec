// A weak reference to a texture of the world's tree: the texture clears it when it is deleted.
#pragma once

#include "fileformat/WeakLink.h"

class CTvx_Texture;

// The head of a texture's links (defined with the texture).
tvx::WeakLinkBase** weak_link_head(CTvx_Texture* texture);

namespace tvx::scene {

// Materials, backgrounds and overlay items find their textures by name and never own them, while
// the texture's group, background or parent may delete them at any time and deleted textures send
// no message. Each such reference is a TextureLink, which the texture's destructor sets to null,
// so the holder sees no texture, as before the texture arrived.
using TextureLink = tvx::WeakLink<CTvx_Texture>;

}  // namespace tvx::scene
