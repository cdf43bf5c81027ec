// The chain table: the opaque chains written out, their bilinear and transparent forms derived
// from them, and the texture-alpha chains.
#include "render/shaders/ShaderChains.h"

#include "render/tlpolygon/TLLayout.h"

// Turns a chain key into the ordered shader stages that draw it, each with a list of the buffers
// it is bound to: outputs first, then inputs, closed by -1. Index 0 is the frame and 1 to 4 are
// scratch buffers through which a stage hands its result to later ones, so the order of a row is
// its data flow. The opaque rows are the source; chain_for_key copies the matching one and swaps
// or redirects stages for the bilinear and transparent forms, while texture-alpha chains are put
// together separately.
const int32_t Tvx_BufferIdx[] = {-1};
const int32_t Tvx_BufferIdx0[] = {0, -1};
const int32_t Tvx_BufferIdx1[] = {1, -1};
const int32_t Tvx_BufferIdx2[] = {2, -1};
const int32_t Tvx_BufferIdx3[] = {3, -1};
const int32_t Tvx_BufferIdx4[] = {4, -1};
const int32_t Tvx_BufferIdx01[] = {0, 1, -1};
const int32_t Tvx_BufferIdx11[] = {1, 1, -1};
const int32_t Tvx_BufferIdx23[] = {2, 3, -1};
const int32_t Tvx_BufferIdx001[] = {0, 0, 1, -1};
const int32_t Tvx_BufferIdx012[] = {0, 1, 2, -1};
const int32_t Tvx_BufferIdx112[] = {1, 1, 2, -1};
const int32_t Tvx_BufferIdx122[] = {1, 2, 2, -1};
const int32_t Tvx_BufferIdx212[] = {2, 1, 2, -1};
const int32_t Tvx_BufferIdx234[] = {2, 3, 4, -1};
const int32_t Tvx_BufferIdx312[] = {3, 1, 2, -1};
const int32_t Tvx_BufferIdx323[] = {3, 2, 3, -1};
const int32_t Tvx_BufferIdx0102[] = {0, 1, 0, 2, -1};
const int32_t Tvx_BufferIdx0123[] = {0, 1, 2, 3, -1};
const int32_t Tvx_BufferIdx0241[] = {0, 2, 4, 1, -1};
const int32_t Tvx_BufferIdx0312[] = {0, 3, 1, 2, -1};
const int32_t Tvx_BufferIdx0341[] = {0, 3, 4, 1, -1};
const int32_t Tvx_BufferIdx1123[] = {1, 1, 2, 3, -1};
const int32_t Tvx_BufferIdx1142[] = {1, 1, 4, 2, -1};
const int32_t Tvx_BufferIdx1232[] = {1, 2, 3, 2, -1};
const int32_t Tvx_BufferIdx1241[] = {1, 2, 4, 1, -1};
const int32_t Tvx_BufferIdx1312[] = {1, 3, 1, 2, -1};
const int32_t Tvx_BufferIdx1341[] = {1, 3, 4, 1, -1};
const int32_t Tvx_BufferIdx2123[] = {2, 1, 2, 3, -1};

namespace tvx::render {

namespace {

using S = ShaderId;

// The key of the plain opaque chain of a shading kind with `layers` texture layers.
constexpr int32_t opaque_key(uint32_t kind, uint32_t layers) { return chain_key(kind, layers, false, false, false); }

// A stage of an opaque chain; `layer_texture` marks the texture stages that sample bilinearly in
// the 0x40 form (the normal-lookup stage that opens a bump chain always samples points).
struct BaseStage {
    ShaderId shader;
    const int32_t* moniker;
    bool layer_texture;
};

struct BaseChain {
    int32_t key;
    // Nine is the length of the longest row, bump with two layers.
    BaseStage stages[9];
    int32_t count;
};

// Buffers are reused within a row, so stages cannot be reordered freely. In the last row Dot3
// leaves its result in 2, AlphaLut3 spreads it over 1, 2 and 3, overwriting its own input, and T2
// fills 4. MA0 then folds 4 and 2 into 1, which frees 4 for T3 before MA1 combines 3, 4 and 1 into
// the frame.
const BaseChain kOpaque[] = {
    {opaque_key(tl::kKindConstant, 0), {{S::Constant1, Tvx_BufferIdx0, false}}, 1},
    {opaque_key(tl::kKindConstant, 1), {{S::Constant2, Tvx_BufferIdx23, false}, {S::T0, Tvx_BufferIdx1, true}, {S::MA0, Tvx_BufferIdx0123, false}}, 3},
    {opaque_key(tl::kKindConstant, 2),
     {{S::Constant3, Tvx_BufferIdx234, false},
      {S::T0, Tvx_BufferIdx1, true},
      {S::MA0, Tvx_BufferIdx1123, false},
      {S::T1, Tvx_BufferIdx2, true},
      {S::MA1, Tvx_BufferIdx0241, false}},
     5},
    {opaque_key(tl::kKindGouraud, 0), {{S::Gouraud1, Tvx_BufferIdx0, false}}, 1},
    {opaque_key(tl::kKindGouraud, 1), {{S::Gouraud2, Tvx_BufferIdx23, false}, {S::T0, Tvx_BufferIdx1, true}, {S::MA0, Tvx_BufferIdx0123, false}}, 3},
    {opaque_key(tl::kKindGouraud, 2),
     {{S::Gouraud3, Tvx_BufferIdx234, false},
      {S::T0, Tvx_BufferIdx1, true},
      {S::MA0, Tvx_BufferIdx1123, false},
      {S::T1, Tvx_BufferIdx2, true},
      {S::MA1, Tvx_BufferIdx0241, false}},
     5},
    {opaque_key(tl::kKindHighlight, 0), {{S::Phong1, Tvx_BufferIdx0, false}}, 1},
    {opaque_key(tl::kKindHighlight, 1), {{S::Phong2, Tvx_BufferIdx23, false}, {S::T0, Tvx_BufferIdx1, true}, {S::MA0, Tvx_BufferIdx0123, false}}, 3},
    {opaque_key(tl::kKindHighlight, 2),
     {{S::Phong3, Tvx_BufferIdx234, false},
      {S::T0, Tvx_BufferIdx1, true},
      {S::MA0, Tvx_BufferIdx1123, false},
      {S::T1, Tvx_BufferIdx2, true},
      {S::MA1, Tvx_BufferIdx0241, false}},
     5},
    {opaque_key(tl::kKindBump, 0),
     {{S::T0, Tvx_BufferIdx1, false},
      {S::Dummy, Tvx_BufferIdx, false},
      {S::T1, Tvx_BufferIdx2, true},
      {S::Dot3, Tvx_BufferIdx112, false},
      {S::AlphaLut1, Tvx_BufferIdx01, false}},
     5},
    {opaque_key(tl::kKindBump, 1),
     {{S::T1, Tvx_BufferIdx1, false},
      {S::Dummy, Tvx_BufferIdx, false},
      {S::T2, Tvx_BufferIdx2, true},
      {S::Dot3, Tvx_BufferIdx212, false},
      {S::AlphaLut2, Tvx_BufferIdx122, false},
      {S::T0, Tvx_BufferIdx3, true},
      {S::MA0, Tvx_BufferIdx0312, false}},
     7},
    {opaque_key(tl::kKindBump, 2),
     {{S::T0, Tvx_BufferIdx1, false},
      {S::Dummy, Tvx_BufferIdx, false},
      {S::T1, Tvx_BufferIdx2, true},
      {S::Dot3, Tvx_BufferIdx212, false},
      {S::AlphaLut3, Tvx_BufferIdx1232, false},
      {S::T2, Tvx_BufferIdx4, true},
      {S::MA0, Tvx_BufferIdx1142, false},
      {S::T3, Tvx_BufferIdx4, true},
      {S::MA1, Tvx_BufferIdx0341, false}},
     9},
};

// The transparent forms send the last stage's output to buffer 1 instead of the frame.
struct Redirect {
    const int32_t* from;
    const int32_t* to;
};
// Each pair differs only in its first number, the output. The left sides cover every list that
// ends an opaque row; a row ending in another list needs a pair here, or its transparent form
// would still write the frame directly.
const Redirect kToBuffer1[] = {
    {Tvx_BufferIdx0, Tvx_BufferIdx1},       {Tvx_BufferIdx0123, Tvx_BufferIdx1123},
    {Tvx_BufferIdx0241, Tvx_BufferIdx1241}, {Tvx_BufferIdx01, Tvx_BufferIdx11},
    {Tvx_BufferIdx0312, Tvx_BufferIdx1312}, {Tvx_BufferIdx0341, Tvx_BufferIdx1341},
};

// Compares addresses, not contents: the rows must name the shared arrays above, since an equal
// list stored elsewhere would come back unchanged.
const int32_t* to_buffer1(const int32_t* moniker) {
    for (const Redirect& r : kToBuffer1)
        if (r.from == moniker) return r.to;
    return moniker;
}

// Keeps the distance from T0, so the B ids must follow one another in the same order as the T ids.
// Only meaningful for a T stage, which holds for the rows' layer_texture entries.
ShaderId bilinear_of(ShaderId t) { return ShaderId(int(ShaderId::B0) + (int(t) - int(ShaderId::T0))); }

}  // namespace

Chain chain_for_key(int32_t key) {
    Chain chain;
    // A key out of range yields a chain without stages, as does one that matches no row below.
    if (key < 0 || key >= kChainKeys) return chain;
    // Appends without a bounds check. The longest result is the transparent bump chain with two
    // layers, nine stages and the added MCA3, so the stage array must hold ten.
    auto add = [&chain](ShaderId s, const int32_t* m) { chain.stages[chain.count++] = ChainStage{s, m}; };
    if ((key & kKeyTextureAlpha) != 0) {
        // Texture alpha: only the constant kind with at most one layer; the transparent forms
        // draw as the plain ones.
        const int32_t base = key & ~(kKeyTextureAlpha | kKeyTransparent | kKeyBilinear);
        const bool bilinear = (key & kKeyBilinear) != 0;
        if (base == opaque_key(tl::kKindConstant, 0)) {
            add(S::Constant1, Tvx_BufferIdx0);
        } else if (base == opaque_key(tl::kKindConstant, 1)) {
            add(S::Constant2, Tvx_BufferIdx23);
            add(bilinear ? S::B0 : S::T0, Tvx_BufferIdx1);
            // The result goes to buffer 2 and not to the frame, because the closing stage, bound
            // to {0, 1, 0, 2}, still reads the texture output in buffer 1 and the old frame beside
            // it.
            add(S::MA0, Tvx_BufferIdx2123);
            add(bilinear ? S::ABI3 : S::ABI0, Tvx_BufferIdx0102);
        }
        return chain;
    }
    const int32_t base = key & ~(kKeyTransparent | kKeyBilinear);
    for (const BaseChain& b : kOpaque) {
        if (b.key != base) continue;
        const bool bilinear = (key & kKeyBilinear) != 0;
        for (int32_t i = 0; i < b.count; ++i) {
            const BaseStage& s = b.stages[i];
            add(bilinear && s.layer_texture ? bilinear_of(s.shader) : s.shader, s.moniker);
        }
        // The redirect must come before the add, while the last stage is still the one that writes
        // the frame. With no layers, for example, Constant1 moves from {0} to {1}, and MCA3 with
        // {0, 0, 1} then reads the frame and buffer 1 and writes the frame.
        if ((key & kKeyTransparent) != 0) {
            ChainStage& last = chain.stages[chain.count - 1];
            // Changes only this copy's pointer; the shared row keeps its list for the opaque form.
            last.moniker = to_buffer1(last.moniker);
            add(S::MCA3, Tvx_BufferIdx001);
        }
        break;
    }
    return chain;
}

}  // namespace tvx::render
