// The one place where a chain key becomes its shader chain: the named buffer monikers and, for
// every key, the stages in order with the span buffers each is bound to.
#pragma once

#include <cstdint>

#include "render/Config.h"

// Monikers: buffer indices ending with -1, output first. Named after their contents.
extern const int32_t Tvx_BufferIdx[];
extern const int32_t Tvx_BufferIdx0[];
extern const int32_t Tvx_BufferIdx1[];
extern const int32_t Tvx_BufferIdx2[];
extern const int32_t Tvx_BufferIdx3[];
extern const int32_t Tvx_BufferIdx4[];
extern const int32_t Tvx_BufferIdx01[];
extern const int32_t Tvx_BufferIdx11[];
extern const int32_t Tvx_BufferIdx23[];
extern const int32_t Tvx_BufferIdx001[];
extern const int32_t Tvx_BufferIdx012[];
extern const int32_t Tvx_BufferIdx112[];
extern const int32_t Tvx_BufferIdx122[];
extern const int32_t Tvx_BufferIdx212[];
extern const int32_t Tvx_BufferIdx234[];
extern const int32_t Tvx_BufferIdx312[];
extern const int32_t Tvx_BufferIdx323[];
extern const int32_t Tvx_BufferIdx0102[];
extern const int32_t Tvx_BufferIdx0123[];
extern const int32_t Tvx_BufferIdx0241[];
extern const int32_t Tvx_BufferIdx0312[];
extern const int32_t Tvx_BufferIdx0341[];
extern const int32_t Tvx_BufferIdx1123[];
extern const int32_t Tvx_BufferIdx1142[];
extern const int32_t Tvx_BufferIdx1232[];
extern const int32_t Tvx_BufferIdx1241[];
extern const int32_t Tvx_BufferIdx1312[];
extern const int32_t Tvx_BufferIdx1341[];
extern const int32_t Tvx_BufferIdx2123[];

namespace tvx::render {

// The rasterizer's shader instances. Tk samples points, Bk bilinearly; the numbered instances let
// one chain use a kind of stage more than once.
enum class ShaderId : uint8_t {
    AlphaLut1, AlphaLut2, AlphaLut3,
    Constant1, Constant2, Constant3,
    Gouraud1, Gouraud2, Gouraud3,
    Phong1, Phong2, Phong3,
    T0, T1, T2, T3,
    B0, B1, B2, B3,
    Dot3,
    Multiply0, Multiply1, Multiply2, Multiply3,
    Add,
    AlphaBlend0, AlphaBlend1, AlphaBlend2, AlphaBlend3,
    ABI0, ABI1, ABI2, ABI3,
    MA0, MA1, MA2, MA3,
    MCA0, MCA1, MCA2, MCA3,
    Dummy,
    Count
};

// Chain key bits.
constexpr int32_t kKeyTransparent = 0x20;
constexpr int32_t kKeyBilinear = 0x40;
constexpr int32_t kKeyTextureAlpha = 0x80;
// Longest chain: a bump chain with two layers plus the transparency stage.
constexpr int32_t kMaxChainStages = 10;

struct ChainStage {
    ShaderId shader;
    const int32_t* moniker;
};

struct Chain {
    ChainStage stages[kMaxChainStages];
    int32_t count = 0;
};

// The chain of a key: no stages for keys without one (including every key out of 0..247).
Chain chain_for_key(int32_t key);

// The key of a header's kind, layer count and flags, or -1 when no chain can exist for it
// (layers above 3, kinds above 7, keys beyond the table).
constexpr int32_t chain_key(uint32_t kind, uint32_t layers, bool transparent, bool bilinear, bool texture_alpha) {
    if (layers > 3 || kind > 7) return -1;
    int32_t key = int32_t(kind * 4 + layers);
    if (texture_alpha) key += kKeyTextureAlpha;
    if (transparent) key |= kKeyTransparent;
    if (bilinear) key |= kKeyBilinear;
    return key < kChainKeys ? key : -1;
}

}  // namespace tvx::render
