// The render device's frame handling, scratch slots, primitives and normal-lookup map.
#include "render/device/RenderDevice.h"

#include <algorithm>
#include <cmath>

#include "fileformat/io/Bytes.h"
#include "scene/textures/Texture.h"

namespace {

using tvx::render::kNormalMapSide;

// Texel (row i, column j): a = 2(i/511 - 1), b = 2(j/511 - 1); inside the unit disk the vector
// (b, a, sqrt(c)) with c = 1 - a^2 - b^2, shrunk toward zero where c < 0.1 so that the rim fades;
// X and Y biased by 128 in the low bytes, Z biased by 32768 in the top half.
uint32_t normal_texel(int32_t i, int32_t j) {
    const float a = 2.0f * (float(i) / 511.0f - 1.0f);
    const float b = 2.0f * (float(j) / 511.0f - 1.0f);
    const float c = 1.0f - (a * a + b * b);
    if (c <= 0.0f) return 0x80008080u;
    const float e = c < 0.1f ? 10.0f * c : 1.0f;
    const int32_t x = tvx::ftoi(127.0f * e * b + 128.0f);
    const int32_t y = tvx::ftoi(127.0f * e * a + 128.0f);
    const int32_t z = tvx::ftoi(e * std::sqrt(c) * 32767.0f + 32768.0f);
    return uint32_t(z) << 16 | (uint32_t(y) & 0xFF) << 8 | (uint32_t(x) & 0xFF);
}

}  // namespace

CTvx_RenderDevice::CTvx_RenderDevice() {
    auto texels = std::make_unique<uint32_t[]>(size_t(kNormalMapSide) * kNormalMapSide);
    for (int32_t i = 0; i < kNormalMapSide; ++i)
        for (int32_t j = 0; j < kNormalMapSide; ++j) texels[size_t(i) * kNormalMapSide + j] = normal_texel(i, j);
    dot3_map_ = std::make_unique<CTvx_Texture>(kNormalMapSide, kNormalMapSide, texels.release());
}

CTvx_RenderDevice::~CTvx_RenderDevice() {
    FlushTLPrimitives();
    while (spare_primitives_ != nullptr) {
        CTvx_TLPrimitive* following = spare_primitives_->next;
        delete spare_primitives_;
        spare_primitives_ = following;
    }
}

bool CTvx_RenderDevice::SetSuperSampling(int32_t x, int32_t y) {
    if ((x != 1 && x != 2) || (y != 1 && y != 2)) return false;
    supersampling_x_ = x;
    supersampling_y_ = y;
    return true;
}

bool CTvx_RenderDevice::Clear(uint32_t) { return true; }

bool CTvx_RenderDevice::SceneBegin() { return true; }

bool CTvx_RenderDevice::IsPrimitiveCapable() const { return true; }

bool CTvx_RenderDevice::SceneEnd() {
    if (HasLists()) {
        for (CTvx_TLPolygonList* l = GetTLPolygonList(); l->GetNextList() != nullptr; l = l->GetNextList())
            if (l->GetSortMode() == CTvx_TLPolygonList::kBackToFront) l->SortBackToFront();
        ConcatenateLists();
        Rasterize(first_primitive_, GetTLPolygonList()->GetTLPolygonList());
    } else if (first_primitive_ != nullptr) {
        // Primitives left pending without any list would otherwise vanish undrawn.
        Rasterize(first_primitive_, nullptr);
    }
    FlushTLPrimitives();
    FlushTLPolygons(false);
    return true;
}

bool CTvx_RenderDevice::Flush() {
    if (first_primitive_ != nullptr) Rasterize(first_primitive_, nullptr);
    FlushTLPrimitives();
    return true;
}

void* CTvx_RenderDevice::SpecialAlloc(int32_t bytes, int32_t slot) {
    if (slot < 0 || slot >= tvx::render::kScratchSlots) return nullptr;
    Scratch& s = scratch_[slot];
    const int64_t want = std::max<int64_t>(bytes, 0);
    if (s.capacity > want) return s.buffer.get();
    // Grown with some headroom. The capacity is what was really allocated, so a later request
    // just below it is never served from a smaller buffer.
    const int64_t size = ((want + 64) | 16) & ~int64_t(3);
    s.buffer.reset();
    s.capacity = 0;
    s.buffer = std::make_unique_for_overwrite<std::byte[]>(size_t(size));
    s.capacity = size;
    return s.buffer.get();
}

int64_t CTvx_RenderDevice::GetSpecialAllocCapacity(int32_t slot) const {
    return slot >= 0 && slot < tvx::render::kScratchSlots ? scratch_[slot].capacity : 0;
}

CTvx_TLPrimitive* CTvx_RenderDevice::AllocTLPrimitive() {
    CTvx_TLPrimitive* p = spare_primitives_;
    if (p != nullptr) spare_primitives_ = p->next;
    else p = new CTvx_TLPrimitive;
    p->Reset();
    if (last_primitive_ != nullptr) last_primitive_->next = p;
    else first_primitive_ = p;
    last_primitive_ = p;
    return p;
}

void CTvx_RenderDevice::FlushTLPrimitives() {
    if (first_primitive_ == nullptr) return;
    last_primitive_->next = spare_primitives_;
    spare_primitives_ = first_primitive_;
    first_primitive_ = nullptr;
    last_primitive_ = nullptr;
}
