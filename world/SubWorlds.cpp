// Texture copies for merged sub-worlds and saved backgrounds.
#include "world/SubWorlds.h"

#include "fileformat/Bytes.h"
#include "scene/TexCI24.h"
#include "scene/TexCI32.h"
#include "scene/TexCIG8.h"
#include "scene/TexCIMG.h"
#include "scene/TexPROC.h"
#include "scene/TexWAVL.h"

#include <new>

namespace {

// The plain classes store the texels in their own formats and take them as 32-bit words.
template <class T>
CTvx_Texture* plain_copy(CTvx_Texture* source) {
    // A texture without texels gives no copy, rather than one built from a null pointer.
    const uint32_t* texels = source->Get32Bit();
    if (!texels) return nullptr;
    return new (std::nothrow) T(source->GetName(), source->GetWidth(), source->GetHeight(), texels);
}

}  // namespace

// The identifier picks the class to build, and the first match wins. The caller owns the result
// and must be ready for null.
CTvx_Texture* CTvx_SubWorlds::DuplicateTexture(CTvx_Texture* texture) {
    if (!texture) return nullptr;
    if (texture->HasID(tvx::fourcc("CIG8"))) return plain_copy<CTvx_TexCIG8>(texture);
    if (texture->HasID(tvx::fourcc("CI24"))) return plain_copy<CTvx_TexCI24>(texture);
    if (texture->HasID(tvx::fourcc("CI32"))) return plain_copy<CTvx_TexCI32>(texture);
    if (texture->HasID(tvx::fourcc("CIMG"))) return plain_copy<CTvx_TexCIMG>(texture);
    // The identifier alone is not enough here: the cast must also succeed before CloneThis is
    // called. If it fails, control falls through to the tests below and ends at null.
    if (texture->HasID(tvx::fourcc("WAVL")))
        if (auto* wavelet = dynamic_cast<CTvx_TexWAVL*>(texture)) return wavelet->CloneThis();
    if (texture->HasID(tvx::fourcc("CIPR")))
        if (auto* procedural = dynamic_cast<CTvx_TexPROC*>(texture)) return procedural->CloneThis();
    return nullptr;
}
