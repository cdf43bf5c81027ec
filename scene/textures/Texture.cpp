// The texture base: name, size, texels, touch count, wrapped texel addressing and the pixel
// conversions shared by the stored formats.
#include "scene/textures/Texture.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "scene/Limits.h"
#include "scene/textures/TextureLink.h"
#include "scene/WorldRootServices.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tvx::scene {

// Both sides are capped before the product is, and the product is taken in 64 bits so that it
// cannot wrap. A side of 0 passes.
bool texture_size_ok(uint32_t width, uint32_t height) {
    return width <= kMaxTextureSide && height <= kMaxTextureSide &&
           uint64_t(width) * uint64_t(height) <= kMaxTextureTexels;
}

// A count of 0 never reaches the reader. The count is narrowed to 32 bits, so callers must keep n
// within INT32_MAX.
int32_t read_bytes(CTvx_HunkFile* file, void* dest, uint64_t n) {
    if (n == 0) return 0;
    return file->Get(dest, int32_t(n));
}

// Reads the first part of the plane, n / kStagedRowsFraction rounded up, in small pieces before
// allocating the whole. A record that claims a large plane but ends early therefore costs little
// memory. With a fraction of 4, for example, n = 10 stages (10 + 3) / 4 = 3 bytes. An error in
// this part gives null.
std::unique_ptr<unsigned char[]> read_plane(CTvx_HunkFile* file, uint64_t n, uint64_t& got) {
    got = 0;
    const uint64_t first = (n + kStagedRowsFraction - 1) / kStagedRowsFraction;
    std::vector<unsigned char> staged;
    while (staged.size() < first) {
        const size_t done = staged.size();
        const size_t piece = size_t(std::min<uint64_t>(first - done, kPlaneReadPiece));
        staged.resize(done + piece);
        read_bytes(file, staged.data() + done, piece);
        if (file->IsError() != 0) return nullptr;
    }
    auto plane = try_alloc_for_overwrite<unsigned char>(n);
    if (!plane) return nullptr;
    if (first > 0) std::memcpy(plane.get(), staged.data(), size_t(first));
    // A short read here still returns the plane. got says how many leading bytes count, with a
    // negative result taken as 0, and the caller must not use the bytes past it.
    got = first + uint64_t(std::max(read_bytes(file, plane.get() + first, n - first), 0));
    return plane;
}

// Can be called again as bytes arrive: a negative length_ means the length is still to be read,
// and once read it is kept between calls. With 10 bytes available and a name of 8, the length
// takes 4, the remaining 6 are too few, and NeedMore is returned with avail at 6. The next call
// goes straight to the name.
StreamedName::Step StreamedName::Take(CTvx_Texture& texture, CTvx_HunkFile* file, int64_t& avail) {
    if (length_ < 0) {
        if (avail < 4) return Step::NeedMore;
        file->Get(length_);
        avail -= 4;
        if (length_ < 0) {
            texture.ClearTexels();
            return Step::Failed;
        }
    }
    if (avail < length_) return Step::NeedMore;
    if (!texture.ReadStreamedName(file, length_)) return Step::Failed;
    avail -= length_;
    return Step::Done;
}

}  // namespace tvx::scene

namespace {

// The wrap mask of a side: the largest power of two not above it, at most 65536, less one.
uint32_t wrap_mask(uint32_t side) {
    if (side > tvx::scene::kMaxTextureSide) side = tvx::scene::kMaxTextureSide;
    // A side of 100 gives 64 - 1 = 63, so masked addressing reaches only the first 64 columns or
    // rows. A side of 0 would give a mask of all ones, which is why texel_at turns empty textures
    // away first.
    return std::bit_floor(side) - 1u;
}

}  // namespace

CTvx_Texture::CTvx_Texture() { AddID(tvx::fourcc("TXTB")); }

// Takes ownership of the texels without charging them to a budget; ChargeTexels can do that later.
// Negative sizes become 0.
CTvx_Texture::CTvx_Texture(int32_t width, int32_t height, uint32_t* texels)
    : width_(width > 0 ? uint32_t(width) : 0u), height_(height > 0 ? uint32_t(height) : 0u), texels_(texels),
      touch_count_(1) {
    AddID(tvx::fourcc("TXTB"));
}

CTvx_Texture::~CTvx_Texture() { tvx::WeakLinkBase::ClearAll(links_); }

tvx::WeakLinkBase** weak_link_head(CTvx_Texture* texture) { return &texture->links_; }

int32_t CTvx_Texture::MessageHandler(int32_t message, int32_t, void*, CTvx_Container*) {
    if (message == tvx::kMsgInitialise) SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    return 0;
}

void CTvx_Texture::Purge() {}

uint32_t* CTvx_Texture::Get32Bit() { return texels_.get(); }

// The copy is complete before the old name is released, so the texture's own name may be passed
// in. Null or short memory keeps the old name.
void CTvx_Texture::SetName(const char* name) {
    if (!name) return;
    size_t n = std::strlen(name);
    char* copy = new (std::nothrow) char[n + 1];
    if (!copy) return;
    std::memcpy(copy, name, n + 1);
    name_.reset(copy);
}

uint32_t* CTvx_Texture::texel_at(int32_t x, int32_t y) {
    if (!texels_ || width_ == 0 || height_ == 0) return nullptr;
    // The cast makes negative coordinates wrap too: -1 with a mask of 63 gives 63. The row step
    // below is still the full width, not the masked one.
    uint32_t col = uint32_t(x) & wrap_mask(width_);
    uint32_t row = uint32_t(y) & wrap_mask(height_);
    return &texels_[size_t(row) * width_ + col];
}

uint32_t CTvx_Texture::GetTexel(int32_t x, int32_t y) {
    const uint32_t* t = texel_at(x, y);
    return t ? *t : 0;
}

bool CTvx_Texture::SetTexel(int32_t x, int32_t y, uint32_t texel) {
    uint32_t* t = texel_at(x, y);
    if (!t) return false;
    *t = texel;
    return true;
}

uint32_t CTvx_Texture::GetTexel(float u, float v) {
    // Scaling uses the real side and wrapping the masked one: on a width of 64, u = 1.0 gives 64
    // and wraps to 0; on a width of 100, u = 0.75 gives 75 and wraps to 11.
    return GetTexel(tvx::ftoi(u * float(width_)), tvx::ftoi(v * float(height_)));
}

bool CTvx_Texture::SetTexel(float u, float v, uint32_t texel) {
    return SetTexel(tvx::ftoi(u * float(width_)), tvx::ftoi(v * float(height_)), texel);
}

// Only sets alpha, never clears it: a texel of the key colour keeps the alpha it already has. The
// top byte of the key is ignored.
void CTvx_Texture::GenerateAlpha(int32_t key) {
    uint32_t* t = Get32Bit();
    if (!t) return;
    const uint32_t rgb = uint32_t(key) & 0xFFFFFFu;
    const size_t n = size_t(width_) * height_;
    for (size_t i = 0; i < n; ++i)
        if ((t[i] & 0xFFFFFFu) != rgb) t[i] |= 0xFF000000u;
}

// Each channel must lie within the clamped tolerance on its own: at 8, a channel of 100 matches 92
// to 108. Alpha plays no part in the match, and replaced texels end with alpha 0.
size_t CTvx_Texture::ReplaceColor(uint32_t from, uint32_t to, int32_t tolerance) {
    uint32_t* t = Get32Bit();
    if (!t) return 0;
    const int32_t tol = tolerance < 0 ? 0 : tolerance > kMaxColorTolerance ? kMaxColorTolerance : tolerance;
    const int32_t r = int32_t(from >> 16 & 0xFFu), g = int32_t(from >> 8 & 0xFFu), b = int32_t(from & 0xFFu);
    const uint32_t replacement = to & 0xFFFFFFu;
    const auto near = [tol](uint32_t texel, int shift, int32_t channel) {
        const int32_t d = int32_t(texel >> shift & 0xFFu) - channel;
        return d <= tol && -d <= tol;
    };
    const size_t n = size_t(width_) * height_;
    size_t replaced = 0;
    for (size_t i = 0; i < n; ++i) {
        if (near(t[i], 16, r) && near(t[i], 8, g) && near(t[i], 0, b)) {
            t[i] = replacement;
            ++replaced;
        }
    }
    return replaced;
}

void CTvx_Texture::ConvertLine24To32(int32_t n, const unsigned char* src, uint32_t* dst) {
    // Four texels from three little-endian words: blue, green and red are the low, middle and
    // high byte of a texel, as the bytes of a 24-bit little-endian value are.
    int32_t i = 0;
    // Each round reads exactly 12 bytes, so the source is never read past its end; for n = 6 one
    // round does four texels and the loop below the last two. Texel 1 straddles two words: its
    // blue is the top byte of a, its green and red the low half of b.
    for (; i + 4 <= n; i += 4, src += 12) {
        const uint32_t a = tvx::load_le32(src), b = tvx::load_le32(src + 4), c = tvx::load_le32(src + 8);
        dst[i] = 0xFF000000u | (a & 0xFFFFFFu);
        dst[i + 1] = 0xFF000000u | a >> 24 | (b & 0xFFFFu) << 8;
        dst[i + 2] = 0xFF000000u | b >> 16 | (c & 0xFFu) << 16;
        dst[i + 3] = 0xFF000000u | c >> 8;
    }
    for (; i < n; ++i, src += 3)
        dst[i] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
}

void CTvx_Texture::ConvertLine32To24(int32_t n, const uint32_t* src, unsigned char* dst) {
    for (int32_t i = 0; i < n; ++i, dst += 3) {
        dst[0] = (unsigned char)src[i];
        dst[1] = (unsigned char)(src[i] >> 8);
        dst[2] = (unsigned char)(src[i] >> 16);
    }
}

void CTvx_Texture::ConvertTexture24To32(int32_t width, int32_t height, const unsigned char* src, uint32_t* dst) {
    // Rows are packed without padding: at width 5, row 2 starts at byte 30 of src and texel 10 of
    // dst. The size_t cast keeps the offset out of 32-bit arithmetic.
    for (int32_t y = 0; y < height; ++y)
        ConvertLine24To32(width, src + size_t(y) * width * 3, dst + size_t(y) * width);
}

void CTvx_Texture::ConvertTexture32To24(int32_t width, int32_t height, const uint32_t* src, unsigned char* dst) {
    for (int32_t y = 0; y < height; ++y)
        ConvertLine32To24(width, src + size_t(y) * width, dst + size_t(y) * width * 3);
}

// The caller owns the result and may hand it to SetTexels, as CTvx_TexWAVL::CloneThis does.
uint32_t* CTvx_Texture::CopyAllocTexture32To32(int32_t width, int32_t height, const uint32_t* src) {
    if (width < 0 || height < 0) return nullptr;
    const uint64_t n = uint64_t(width) * uint64_t(height);
    auto copy = tvx::scene::try_alloc<uint32_t>(n);
    if (!copy) return nullptr;
    if (src && n) std::memcpy(copy.get(), src, size_t(n) * sizeof(uint32_t));
    return copy.release();
}

void CTvx_Texture::CopyTexture32To32(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    std::memcpy(dst, src, size_t(width) * size_t(height) * sizeof(uint32_t));
}

// Memory from calloc and from new[] must each go back its own way, so the flag travels with the
// pointer.
void tvx::scene::TexelDeleter::operator()(uint32_t* p) const noexcept {
    if (from_calloc)
        std::free(p);
    else
        delete[] p;
}

// A budget set on the texture itself wins over the one of its world root; with neither the result
// is null.
std::shared_ptr<tvx::scene::WorldBudget> CTvx_Texture::GetBudget() const {
    if (budget_) return budget_;
    const tvx::scene::WorldRootServices* root = tvx::scene::world_root_of(this);
    return root ? root->GetBudget() : nullptr;
}

// For texels that were adopted uncharged. The charge goes to a local share first, and a refusal
// drops the texels along with their size.
bool CTvx_Texture::ChargeTexels(const std::shared_ptr<tvx::scene::WorldBudget>& budget) {
    if (!texels_) return false;
    const uint64_t bytes = uint64_t(width_) * height_ * sizeof(uint32_t);
    tvx::scene::BudgetShare share(tvx::scene::WorldBudget::Pool::kMemory, tvx::scene::kTexturesWhat,
                                  tvx::scene::kTexturesLeftOut);
    if (!share.Add(budget, bytes)) {
        ClearTexels();
        return false;
    }
    texel_share_ = std::move(share);
    return true;
}

bool CTvx_Texture::charge_texels(uint32_t width, uint32_t height) {
    return texel_share_.Add(GetBudget(), uint64_t(width) * height * sizeof(uint32_t));
}

bool CTvx_Texture::AllocateTexels(uint32_t width, uint32_t height) {
    // The old texels and their share go first, so the new charge does not compete with them. Any
    // failure below leaves the texture empty with size 0.
    ClearTexels();
    if (!tvx::scene::texture_size_ok(width, height) || !charge_texels(width, height)) return false;
    const size_t n = size_t(width) * height;
    // calloc supplies the zeroed texels. An empty picture still asks for one element, so that a
    // null result can only mean short memory.
    auto* t = static_cast<uint32_t*>(std::calloc(n ? n : 1, sizeof(uint32_t)));
    if (!t) {
        texel_share_.Reset();
        return false;
    }
    texels_ = tvx::scene::TexelBuffer(t, tvx::scene::TexelDeleter{true});
    width_ = width;
    height_ = height;
    return true;
}

// Like AllocateTexels, but the contents are not set: the caller must write every texel before
// anything reads them.
bool CTvx_Texture::AllocateTexelsForOverwrite(uint32_t width, uint32_t height) {
    ClearTexels();
    if (!tvx::scene::texture_size_ok(width, height) || !charge_texels(width, height)) return false;
    auto t = tvx::scene::try_alloc_for_overwrite<uint32_t>(uint64_t(width) * height);
    if (!t) {
        texel_share_.Reset();
        return false;
    }
    texels_ = tvx::scene::TexelBuffer(t.release());
    width_ = width;
    height_ = height;
    return true;
}

// Takes over the pointer, which must come from new[] and must not be the one already held. The
// size is trusted as given and has to match the buffer.
void CTvx_Texture::SetTexels(uint32_t width, uint32_t height, uint32_t* texels) {
    // The caller's texels were not charged here.
    texel_share_.Reset();
    texels_ = tvx::scene::TexelBuffer(texels);
    width_ = width;
    height_ = height;
}

void CTvx_Texture::ClearTexels() {
    texels_.reset();
    texel_share_.Reset();
    width_ = height_ = 0;
}

// The source must not be this texture's own texels, because AllocateTexels frees those before the
// copy. Null texels leave the picture zeroed.
void CTvx_Texture::CopyPicture(const char* name, uint32_t width, uint32_t height, const uint32_t* texels) {
    SetName(name);
    if (!AllocateTexels(width, height)) return;
    if (texels) std::memcpy(texels_.get(), texels, size_t(width) * height * sizeof(uint32_t));
}

void CTvx_Texture::ReadPictureHeader(CTvx_HunkFile* file, uint32_t& width, uint32_t& height) {
    char* name = nullptr;
    file->Get(name);
    AdoptName(name);
    // Zeroed first, so that a read that stores nothing leaves 0. The sizes are not checked here;
    // that is left to the callers.
    width = height = 0;
    file->Get(width);
    file->Get(height);
}

// The terminator is added here, hence the extra byte. A length of 0 adopts a null name, and short
// memory returns before any byte is read.
bool CTvx_Texture::ReadStreamedName(CTvx_HunkFile* file, int32_t length) {
    char* name = nullptr;
    if (length > 0) {
        name = new (std::nothrow) char[size_t(length) + 1];
        if (!name) return false;
        file->Get(name, length);
        name[length] = 0;
    }
    AdoptName(name);
    return true;
}
