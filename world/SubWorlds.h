// The sub-worlds of a world. For now only the texture copy that the merge and the background
// copies share.
#pragma once

class CTvx_Texture;

class CTvx_SubWorlds {
public:
    // A new texture equal to the argument: the plain colour classes ("CIG8", "CI24", "CI32",
    // "CIMG", tested in that order) as a new texture of the class with the name, size and a copy
    // of the texels; wavelet and procedural textures as their own copies. None for none, for any
    // other class, for a plain texture that has no texels, or when memory is short.
    static CTvx_Texture* DuplicateTexture(CTvx_Texture* texture);
};
