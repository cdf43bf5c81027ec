// Sprite masks: storage, records, colour counting, reduction and resizing.
#include "scene/sprites/SpriteMask.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "scene/Limits.h"
#include "scene/sprites/Palette.h"
#include "scene/sprites/SpriteRecordWalk.h"

#include <algorithm>
#include <cmath>

using tvx::fourcc;
using tvx::scene::kMaxSpriteSide;
using tvx::scene::RecordStep;

namespace {

constexpr uint32_t kTagColour = fourcc("72SC");
constexpr uint32_t kTagMonochrome = fourcc("72SM");
// The single-precision machine epsilon: taken off a size ratio before rounding it up, so that an
// exact integral ratio stays what it is.
constexpr float kFloatEpsilon = 1.1920929e-7f;

bool side_ok(int32_t side) { return side >= 0 && side <= kMaxSpriteSide; }

constexpr uint32_t pack(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
constexpr CTvx_SColor unpack(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }

// The distinct colours of a picture in first-seen order, with their counts, and an index from a
// colour to its position, so that counting stays linear in the pixels.
class ColourCensus {
public:
    ColourCensus(const uint8_t* pixels, size_t n) {
        // The table grows with the colours found, not with the pixels: a large picture of few
        // colours (every cursor) costs a few kilobytes, not a table twice its pixel count.
        rehash(kFirstCapacity);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t key = pack(pixels + 3 * i);
            size_t h = probe_start(key);
            while (keys_[h] != kEmpty && keys_[h] != key) h = (h + 1) & mask_;
            if (keys_[h] == kEmpty) {
                keys_[h] = key;
                slots_[h] = uint32_t(colours.size());
                colours.push_back(key);
                counts.push_back(1);
                if (2 * colours.size() > keys_.size()) rehash(2 * keys_.size());
            } else {
                ++counts[slots_[h]];
            }
        }
    }

    // Position of a colour that the picture holds.
    uint32_t position(uint32_t key) const {
        size_t h = probe_start(key);
        while (keys_[h] != key) h = (h + 1) & mask_;
        return slots_[h];
    }

    std::vector<uint32_t> colours;  // packed, first seen first
    std::vector<uint32_t> counts;

private:
    // Colours take 24 bits, so this key is never a colour.
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    size_t probe_start(uint32_t key) const { return size_t(key * 2654435761u) & mask_; }
    static constexpr size_t kFirstCapacity = 64;
    // A table of `capacity` slots (a power of two) holding the colours found so far.
    void rehash(size_t capacity) {
        keys_.assign(capacity, kEmpty);
        slots_.assign(capacity, 0);
        mask_ = capacity - 1;
        for (size_t i = 0; i < colours.size(); ++i) {
            size_t h = probe_start(colours[i]);
            while (keys_[h] != kEmpty) h = (h + 1) & mask_;
            keys_[h] = colours[i];
            slots_[h] = uint32_t(i);
        }
    }

    std::vector<uint32_t> keys_;
    std::vector<uint32_t> slots_;
    size_t mask_ = 0;
};

// Position of the candidate nearest to c by Euclidean distance over the three bytes, taken as a
// single-precision square root; a later candidate wins only when strictly nearer.
size_t nearest(uint32_t c, const std::vector<CTvx_SColor>& candidates) {
    const CTvx_SColor p = unpack(c);
    size_t best = 0;
    float best_distance = 0.0f;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const int d0 = int(p.first) - candidates[i].first;
        const int d1 = int(p.second) - candidates[i].second;
        const int d2 = int(p.third) - candidates[i].third;
        const float d = std::sqrt(float(d0 * d0 + d1 * d1 + d2 * d2));
        if (i == 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// Dither levels of a colour byte: floor(v * 32 / 255), where 255 counts as 31.
int level(uint8_t v) { return std::min(int(v) * 32 / 255, 31); }

// The 4-bit pattern of a pixel for the two-colour dither (bits b3 b2 b1 b0 start set).
unsigned dither_pattern(const uint8_t* p) {
    const int l0 = level(p[0]), l1 = level(p[1]), l2 = level(p[2]);
    const int v0 = l0 <= 8 ? 0 : l0 >= 14 ? 6 : l0 - 8;
    const int v1 = l1 <= 8 ? 0 : l1 >= 13 ? 5 : l1 - 8;
    const int v2 = l2 <= 8 ? 0 : l2 >= 13 ? 5 : l2 - 8;
    unsigned n = 0xF;
    if (v0 >= 5) n &= ~2u;
    if (v1 == 5) n &= ~4u;
    if (v2 >= 1 && v2 <= 3) n &= ~1u;
    if (v2 >= 4) n &= ~9u;
    return n;
}

}  // namespace

// ---- CTvx_SpriteMask ----

uint32_t CTvx_SpriteMask::GetColorCount() {
    if (count_invalid_) {
        count_invalid_ = false;
        colour_count_ = IGetColorCount(nullptr);
    }
    return colour_count_;
}

void CTvx_SpriteMask::adopt(int32_t width, int32_t height, std::vector<uint8_t> buffer) {
    width_ = width;
    height_ = height;
    buffer_ = std::move(buffer);
    buffer_size_ = int32_t(buffer_.size());
}

bool CTvx_SpriteMask::load_record(CTvx_HunkFile* file, uint32_t tag) {
    return tvx::scene::walk_sprite_records(file, [&](uint32_t t) {
        if (t != tag) return RecordStep::Skip;
        file->SkipType();
        CTvx_HunkFile record(file);
        int32_t width = 0, height = 0;
        record.Get(width);
        record.Get(height);
        if (width != width_ || height != height_) return RecordStep::Stop;
        record.Get(buffer_.data(), buffer_size_);
        count_invalid_ = true;
        return RecordStep::Read;
    });
}

bool CTvx_SpriteMask::save_record(CTvx_HunkFile* file, uint32_t tag) const {
    if (!file) return false;
    file->Put(tag);
    file->Put(int32_t(8 + buffer_size_));
    file->Put(width_);
    file->Put(height_);
    file->Put(buffer_.data(), buffer_size_);
    return file->IsError() == 0;
}

int32_t CTvx_SpriteMask::shrink_factor(int32_t width, int32_t height) const {
    const float fx = float(width_) / float(width);
    const float fy = float(height_) / float(height);
    const float f = fx >= fy ? fx : fy;
    return std::max(tvx::ftoi(std::ceil(f - kFloatEpsilon)), 1);
}

bool CTvx_SpriteMask::resize_refused(int32_t width, int32_t height) const {
    return width <= 0 || height <= 0 || width > kMaxSpriteSide || height > kMaxSpriteSide ||
           (width == width_ && height == height_);
}

// ---- CTvx_MonochromeSpriteMask ----

CTvx_MonochromeSpriteMask::CTvx_MonochromeSpriteMask(int32_t width, int32_t height) {
    if (!side_ok(width) || !side_ok(height)) width = height = 0;
    set_geometry(width, height);
    adopt(width, height, std::vector<uint8_t>(size_t(BufferSizeFor(width, height)), 0));
}

CTvx_MonochromeSpriteMask::CTvx_MonochromeSpriteMask(const CTvx_MonochromeSpriteMask* other)
    : CTvx_MonochromeSpriteMask(0, 0) {
    if (!other) return;
    set_geometry(other->width_, other->height_);
    adopt(other->width_, other->height_, other->buffer_);
    colour_count_ = other->colour_count_;
    count_invalid_ = other->count_invalid_;
}

int64_t CTvx_MonochromeSpriteMask::BufferSizeFor(int32_t width, int32_t height) {
    const int64_t per_row = width / 8 + (width % 8 != 0 ? 1 : 0);
    return per_row * height + 1;
}

void CTvx_MonochromeSpriteMask::set_geometry(int32_t width, int32_t height) {
    (void)height;
    last_column_offset_ = width % 8 != 0 ? 1 : 0;
    bytes_per_row_ = width / 8 + last_column_offset_;
}

int64_t CTvx_MonochromeSpriteMask::byte_index(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    return int64_t(y) * bytes_per_row_ + x / 8 + (x == width_ - 1 ? last_column_offset_ : 0);
}

void CTvx_MonochromeSpriteMask::SetBit(int32_t x, int32_t y, bool set) {
    const int64_t i = byte_index(x, y);
    if (i < 0) return;
    const uint8_t bit = uint8_t(0x80u >> (x % 8));
    buffer_[size_t(i)] = set ? uint8_t(buffer_[size_t(i)] | bit) : uint8_t(buffer_[size_t(i)] & ~bit);
}

bool CTvx_MonochromeSpriteMask::GetBit(int32_t x, int32_t y) const {
    const int64_t i = byte_index(x, y);
    return i >= 0 && (buffer_[size_t(i)] & (0x80u >> (x % 8))) != 0;
}

void CTvx_MonochromeSpriteMask::SetByte(int32_t x, int32_t y, uint8_t v) {
    const int64_t i = byte_index(x, y);
    if (i >= 0) buffer_[size_t(i)] = v;
}

uint8_t CTvx_MonochromeSpriteMask::GetByte(int32_t x, int32_t y) const {
    const int64_t i = byte_index(x, y);
    return i >= 0 ? buffer_[size_t(i)] : 0;
}

uint32_t CTvx_MonochromeSpriteMask::IGetColorCount(SWlist*) { return 2; }

void CTvx_MonochromeSpriteMask::SetPixel(int32_t x, int32_t y, CTvx_SColor c) {
    SetBit(x, y, c.first != 0 || c.second != 0 || c.third != 0);
}

CTvx_SColor CTvx_MonochromeSpriteMask::GetPixel(int32_t x, int32_t y) const {
    return GetBit(x, y) ? CTvx_SColor{255, 255, 255} : CTvx_SColor{};
}

void CTvx_MonochromeSpriteMask::Resize(int32_t width, int32_t height, const CTvx_MonochromeSpriteMask* reference) {
    if (resize_refused(width, height)) return;
    count_invalid_ = true;
    CTvx_MonochromeSpriteMask target(width, height);
    if (width < width_ || height < height_) {
        const int32_t k = shrink_factor(width, height);
        for (int32_t ty = 0; ty < height; ++ty) {
            for (int32_t tx = 0; tx < width; ++tx) {
                bool set = true;
                for (int32_t sy = k * ty; set && sy < k * ty + k; ++sy) {
                    for (int32_t sx = k * tx; sx < k * tx + k; ++sx) {
                        if (reference && reference->GetBit(sx, sy)) continue;
                        if (sx >= width_ || sy >= height_ || !GetBit(sx, sy)) {
                            set = false;
                            break;
                        }
                    }
                }
                // Only bits are set in the new mask, so a last column that shares its bit with
                // the next row's pixel is never cleared again.
                if (set) target.SetBit(tx, ty, true);
            }
        }
    } else {
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x)
                if (GetBit(x, y)) target.SetBit(x, y, true);
    }
    set_geometry(width, height);
    adopt(width, height, std::move(target.buffer_));
}

bool CTvx_MonochromeSpriteMask::Load(CTvx_HunkFile* file) { return load_record(file, kTagMonochrome); }

bool CTvx_MonochromeSpriteMask::Save(CTvx_HunkFile* file) { return save_record(file, kTagMonochrome); }

// ---- CTvx_ColorSpriteMask ----

CTvx_ColorSpriteMask::CTvx_ColorSpriteMask(int32_t width, int32_t height) {
    if (!side_ok(width) || !side_ok(height)) width = height = 0;
    adopt(width, height, std::vector<uint8_t>(size_t(BufferSizeFor(width, height)), 0));
}

CTvx_ColorSpriteMask::CTvx_ColorSpriteMask(const CTvx_ColorSpriteMask* other) : CTvx_ColorSpriteMask(0, 0) {
    if (!other) return;
    adopt(other->width_, other->height_, other->buffer_);
    colour_count_ = other->colour_count_;
    count_invalid_ = other->count_invalid_;
}

uint32_t CTvx_ColorSpriteMask::IGetColorCount(SWlist* list) {
    const ColourCensus census(buffer_.data(), size_t(width_) * size_t(height_));
    if (!list) return uint32_t(census.colours.size());
    // Colours already in the list gain the picture's counts (the first node of a colour, when the
    // caller's list holds one twice); the others are appended in first-seen order.
    std::vector<std::pair<uint32_t, ColorCountNode*>> held;
    for (SWlistnode* n = list->getfirst(); n; n = n->next)
        if (auto* node = dynamic_cast<ColorCountNode*>(n)) {
            const uint8_t bytes[3] = {node->color.first, node->color.second, node->color.third};
            held.emplace_back(pack(bytes), node);
        }
    std::stable_sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < census.colours.size(); ++i) {
        const uint32_t key = census.colours[i];
        const auto it = std::lower_bound(held.begin(), held.end(), key,
                                         [](const auto& e, uint32_t k) { return e.first < k; });
        if (it != held.end() && it->first == key)
            it->second->count += census.counts[i];
        else
            list->add(new ColorCountNode(unpack(key), census.counts[i]));
    }
    return uint32_t(list->getnumelements());
}

void CTvx_ColorSpriteMask::SetPixel(int32_t x, int32_t y, CTvx_SColor c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = buffer_.data() + 3 * (size_t(y) * size_t(width_) + size_t(x));
    p[0] = c.first;
    p[1] = c.second;
    p[2] = c.third;
}

CTvx_SColor CTvx_ColorSpriteMask::GetPixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const uint8_t* p = buffer_.data() + 3 * (size_t(y) * size_t(width_) + size_t(x));
    return {p[0], p[1], p[2]};
}

void CTvx_ColorSpriteMask::ColorQuantize(uint32_t colours) {
    if (colours >= GetColorCount()) return;
    count_invalid_ = true;
    if (colours == 2)
        dither_two_colours();
    else
        popularity(colours);
}

void CTvx_ColorSpriteMask::dither_two_colours() {
    // The phase runs on across rows: one counter for odd rows from 0, one for even rows from 2.
    unsigned phase[2] = {2, 0};
    for (int32_t y = 0; y < height_; ++y) {
        unsigned& counter = phase[y & 1];
        uint8_t* p = buffer_.data() + 3 * size_t(y) * size_t(width_);
        for (int32_t x = 0; x < width_; ++x, p += 3) {
            const unsigned n = dither_pattern(p);
            // Pattern value i is black when bit b(3 - i) is set.
            const uint8_t v = (n >> (3 - counter)) & 1u ? 0 : 255;
            p[0] = p[1] = p[2] = v;
            counter = (counter + 1) & 3u;
        }
    }
}

void CTvx_ColorSpriteMask::popularity(uint32_t colours) {
    const size_t pixels = size_t(width_) * size_t(height_);
    const ColourCensus census(buffer_.data(), pixels);
    const size_t n = census.colours.size();
    if (colours >= n || colours == 0) return;
    // The exchange sort, largest count first. It is not stable, and for equal counts its order is
    // the one stored pictures were reduced with. Only the first `colours` places are used, and a
    // pass only changes places from its own on, so the later passes are left out.
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
    for (size_t i = 0; i < colours; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (census.counts[order[i]] < census.counts[order[j]]) std::swap(order[i], order[j]);
    std::vector<CTvx_SColor> chosen(colours);
    for (size_t i = 0; i < colours; ++i) chosen[i] = unpack(census.colours[order[i]]);
    map_to_nearest(chosen);
}

void CTvx_ColorSpriteMask::ColorQuantize(const CTvx_Palette* palette) {
    if (!palette || !palette->GetFirst()) return;
    std::vector<CTvx_SColor> entries;
    entries.reserve(size_t(palette->GetNumEntries()));
    for (const CTvx_PaletteEntry* e = palette->GetFirst(); e; e = e->GetNext()) entries.push_back(e->color);
    map_to_nearest(entries);
}

void CTvx_ColorSpriteMask::map_to_nearest(const std::vector<CTvx_SColor>& candidates) {
    // Each distinct colour is matched once; the pixels then take their colour's answer.
    const size_t pixels = size_t(width_) * size_t(height_);
    const ColourCensus census(buffer_.data(), pixels);
    std::vector<CTvx_SColor> answer(census.colours.size());
    for (size_t i = 0; i < answer.size(); ++i) answer[i] = candidates[nearest(census.colours[i], candidates)];
    uint8_t* p = buffer_.data();
    for (size_t i = 0; i < pixels; ++i, p += 3) {
        const CTvx_SColor c = answer[census.position(pack(p))];
        p[0] = c.first;
        p[1] = c.second;
        p[2] = c.third;
    }
}

void CTvx_ColorSpriteMask::Resize(int32_t width, int32_t height, const CTvx_MonochromeSpriteMask* reference) {
    if (resize_refused(width, height)) return;
    count_invalid_ = true;
    std::vector<uint8_t> target(size_t(BufferSizeFor(width, height)), 0);
    if (width < width_ || height < height_) {
        const int32_t k = shrink_factor(width, height);
        for (int32_t ty = 0; ty < height; ++ty) {
            for (int32_t tx = 0; tx < width; ++tx) {
                uint32_t sums[3] = {0, 0, 0};
                uint32_t counted = 0;
                for (int32_t sy = k * ty; sy < k * ty + k; ++sy) {
                    for (int32_t sx = k * tx; sx < k * tx + k; ++sx) {
                        if (reference && reference->GetBit(sx, sy)) continue;
                        // A pixel beyond the source is black, and still counted.
                        const CTvx_SColor c = GetPixel(sx, sy);
                        sums[0] += c.first;
                        sums[1] += c.second;
                        sums[2] += c.third;
                        ++counted;
                    }
                }
                if (counted == 0) continue;
                uint8_t* q = target.data() + 3 * (size_t(ty) * size_t(width) + size_t(tx));
                for (int i = 0; i < 3; ++i) q[i] = uint8_t(sums[i] / counted);
            }
        }
    } else {
        for (int32_t y = 0; y < height_; ++y)
            std::copy_n(buffer_.data() + 3 * size_t(y) * size_t(width_), 3 * size_t(width_),
                        target.data() + 3 * size_t(y) * size_t(width));
    }
    adopt(width, height, std::move(target));
}

bool CTvx_ColorSpriteMask::Load(CTvx_HunkFile* file) { return load_record(file, kTagColour); }

bool CTvx_ColorSpriteMask::Save(CTvx_HunkFile* file) { return save_record(file, kTagColour); }
