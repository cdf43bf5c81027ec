// The texture: a named rectangle of 32-bit texels A << 24 | R << 16 | G << 8 | B, the one layout
// every stored format converts into and that materials, background and renderer read.
#pragma once

#include "fileformat/HandleTable.h"
#include "fileformat/records/Container.h"
#include "fileformat/WeakLink.h"
#include "scene/WorldBudget.h"
#include "fileformat/Text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace tvx::scene {
class RowStream;
class StreamedName;

// Texels come from new[] (the callers' arrays and the loaders that write every texel) or, when
// they must start zeroed, from calloc: the system hands out large blocks as untouched zero pages,
// so a header that claims a large picture costs no memory until its texels arrive.
struct TexelDeleter {
    bool from_calloc = false;
    void operator()(uint32_t* p) const noexcept;
};
using TexelBuffer = std::unique_ptr<uint32_t[], TexelDeleter>;
}  // namespace tvx::scene

class CTvx_Texture : public CTvx_Container {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    CTvx_Texture();
    // Takes over `texels` (a new[] array of width x height words); touch count 1. A negative side
    // counts as 0.
    CTvx_Texture(int32_t width, int32_t height, uint32_t* texels);
    // Clears every link still bound to the texture.
    ~CTvx_Texture() override;

    // On 1001 the texture tells its subscribers (1002) that its texels are there to be used.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    // No format drops its texels once loaded.
    virtual void Purge();
    virtual uint32_t* Get32Bit();

    const char* GetName() const { return name_.get(); }
    uint32_t GetWidth() const { return width_; }
    uint32_t GetHeight() const { return height_; }
    // Stores a copy; null is ignored.
    void SetName(const char* name);

    // The budget the texture's allocations are charged to: the one set here, else that of the
    // world root whose tree holds the texture, else none (no limit beyond the texture caps). A
    // texture built outside a tree for a world is given the world's.
    void SetBudget(std::shared_ptr<tvx::scene::WorldBudget> budget) { budget_ = std::move(budget); }
    std::shared_ptr<tvx::scene::WorldBudget> GetBudget() const;
    // Charges the texels the texture holds to `budget` (a copy made before it had one); when they
    // do not fit, the texture drops them, as one past the budget loads without texels. Answers
    // whether texels remain.
    bool ChargeTexels(const std::shared_ptr<tvx::scene::WorldBudget>& budget);

    // Every change of the texels counts; consumers rebuild what they derived when it moves.
    void Invalidate() { touch_count_ = int32_t(uint32_t(touch_count_) + 1u); }
    int32_t GetTouchCount() const { return touch_count_; }

    // Wrapped addressing: a coordinate is taken modulo the largest power of two not above the
    // side (at most 65536), so for other sizes only the first columns or rows are reachable.
    // Without texels the getters answer 0 and the setters false.
    uint32_t GetTexel(int32_t x, int32_t y);
    bool SetTexel(int32_t x, int32_t y, uint32_t texel);
    // u and v scale by the width and height (truncated toward zero), then wrap as above.
    uint32_t GetTexel(float u, float v);
    bool SetTexel(float u, float v, uint32_t texel);

    // Every texel whose R, G, B differ from the key's gets alpha 0xFF; the others stay.
    void GenerateAlpha(int32_t key);
    // Every texel whose red, green and blue bytes each lie within `tolerance` of those of `from`
    // (0x00RRGGBB; the texel's top byte takes no part) becomes `to` with a top byte of 0. The
    // tolerance is clamped to 0..kMaxColorTolerance. Answers the number of texels replaced.
    static constexpr int32_t kMaxColorTolerance = 200;
    size_t ReplaceColor(uint32_t from, uint32_t to, int32_t tolerance);

    // Conversions on caller-owned buffers. Triples are bytes B, G, R; 24-to-32 sets alpha 0xFF.
    static void ConvertLine24To32(int32_t n, const unsigned char* src, uint32_t* dst);
    static void ConvertLine32To24(int32_t n, const uint32_t* src, unsigned char* dst);
    static void ConvertTexture24To32(int32_t width, int32_t height, const unsigned char* src, uint32_t* dst);
    static void ConvertTexture32To24(int32_t width, int32_t height, const uint32_t* src, unsigned char* dst);
    // A new[] copy of width x height texels, or null when memory is short.
    static uint32_t* CopyAllocTexture32To32(int32_t width, int32_t height, const uint32_t* src);
    // Copies into `dst`; nothing when it is null.
    static void CopyTexture32To32(int32_t width, int32_t height, const uint32_t* src, uint32_t* dst);

protected:
    // Replaces the texels with a new zero-filled array of width x height words, charged to the
    // budget. A size beyond the texture limits or the budget, or memory running short, leaves the
    // texture without texels and with a 0 x 0 size; answers whether the texels exist.
    bool AllocateTexels(uint32_t width, uint32_t height);
    // The same without the zero fill, for a loader that writes every texel next.
    bool AllocateTexelsForOverwrite(uint32_t width, uint32_t height);
    void SetTexels(uint32_t width, uint32_t height, uint32_t* texels);
    // The size alone, for formats whose texels are built later from another plane.
    void SetSize(uint32_t width, uint32_t height) { width_ = width, height_ = height; }
    // Drops the texels and the size.
    void ClearTexels();
    // Name and texels copied from the caller's (the constructors that duplicate a texture).
    void CopyPicture(const char* name, uint32_t width, uint32_t height, const uint32_t* texels);
    uint32_t* Texels() const { return texels_.get(); }
    // Takes over a new[] name (null for none).
    void AdoptName(char* name) { name_.reset(name); }
    // The header every stored picture record opens with: the name (taken as the texture's), then
    // width and height, which the caller checks against the limits and the bytes left.
    void ReadPictureHeader(CTvx_HunkFile* file, uint32_t& width, uint32_t& height);
    // Reads a streamed name of the given length (already known to be present) and takes it as
    // the texture's name; length 0 gives no name. False when the copy cannot be allocated.
    bool ReadStreamedName(CTvx_HunkFile* file, int32_t length);
    void SetTouchCount(int32_t count) { touch_count_ = count; }

private:
    // The row formats' stream machine fills the texels and the name as rows arrive.
    friend class tvx::scene::RowStream;
    friend class tvx::scene::StreamedName;
    friend tvx::WeakLinkBase** weak_link_head(CTvx_Texture* texture);

    uint32_t* texel_at(int32_t x, int32_t y);
    // Takes the share of width x height texels from the budget; false when it does not fit.
    bool charge_texels(uint32_t width, uint32_t height);

    tvx::Text name_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    tvx::scene::TexelBuffer texels_;
    std::shared_ptr<tvx::scene::WorldBudget> budget_;
    // The share of the budget the texels hold; given back with them.
    tvx::scene::BudgetShare texel_share_{tvx::scene::WorldBudget::Pool::kMemory, tvx::scene::kTexturesWhat, tvx::scene::kTexturesLeftOut};
    int32_t touch_count_ = 0;
    // The links bound to this texture, newest first.
    tvx::WeakLinkBase* links_ = nullptr;
    tvx::HandleMember javahandle_;
};

namespace tvx::scene {

// Whether a width x height picture is within the texture limits (each side and the texel count).
bool texture_size_ok(uint32_t width, uint32_t height);

// Allocation that answers null instead of throwing when memory is short; zero-filled.
template <class T>
std::unique_ptr<T[]> try_alloc(uint64_t n) {
    if (n > uint64_t(SIZE_MAX / sizeof(T))) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(n)]());
}

// The same without the zero fill, for an array whose every element is written next: filling a
// fresh texture first costs as much again as writing it.
template <class T>
std::unique_ptr<T[]> try_alloc_for_overwrite(uint64_t n) {
    if (n > uint64_t(SIZE_MAX / sizeof(T))) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(n)]);
}

// Reads n bytes of a record into `dest`; reading nothing is not asked of the reader, which would
// count it as running past the end.
int32_t read_bytes(CTvx_HunkFile* file, void* dest, uint64_t n);

// A plane of n bytes that a record announces, read so that memory follows the bytes that really
// arrive: its first sixteenth is kept in a buffer that grows with them, and only then is the whole
// plane made and the rest read into it. Bytes a reader error leaves unread are 0, and `got` counts
// those that came. Null when the record ends before the first sixteenth has come (like a stored
// plane its record cannot hold) or when memory is short.
std::unique_ptr<unsigned char[]> read_plane(CTvx_HunkFile* file, uint64_t n, uint64_t& got);

// The name that opens a streamed picture record, for the stream machines of the row and wavelet
// formats: its length word, then its bytes, each taken only once it has wholly arrived.
class StreamedName {
public:
    enum class Step { NeedMore, Done, Failed };
    // Takes what it can of the `avail` unread bytes (and counts them off). A negative length
    // leaves the texture without texels and fails, as does a name that cannot be allocated.
    Step Take(CTvx_Texture& texture, CTvx_HunkFile* file, int64_t& avail);
    // Ready for the next record.
    void Reset() { length_ = -1; }

private:
    int32_t length_ = -1;  // -1 until the length word has come
};

}  // namespace tvx::scene
