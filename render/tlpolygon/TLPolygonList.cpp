// TL polygon lists: pooled records and words, the back-to-front radix sort.
#include "render/tlpolygon/TLPolygonList.h"

#include <algorithm>
#include <bit>

#include "render/Config.h"

using tvx::render::kDataBufferSlack;
using tvx::render::kHeaderBufferSlack;
using tvx::render::kPolygonBufferSlack;
using tvx::render::kRadixBuckets;

// Keeps polygons in a doubly linked list between two sentinels, so appending and unlinking need no
// empty-list case. Records, vertex words and header slots come from three pools of chained
// buffers, each with a current buffer that moves forward until a flush rewinds it. A producer
// allocates a chain, fills in headers and vertices, then appends it; sorting reads both, so it
// must come after the filling. A flush resets the pools and the links together, because the linked
// records live in those pools.
CTvx_TLPolygonList::CTvx_TLPolygonList() {
    head_.next = &tail_;
    tail_.prev = &head_;
}

CTvx_TLPolygonList::~CTvx_TLPolygonList() = default;

CTvx_TLPolygon* CTvx_TLPolygonList::AllocTLPolygons(int32_t n) {
    if (n <= 0) return nullptr;
    if (current_polygon_buffer_ == nullptr) {
        if (!first_polygon_buffer_) first_polygon_buffer_ = std::make_unique<CTvx_TLPolygonBuffer>(n + kPolygonBufferSlack);
        current_polygon_buffer_ = first_polygon_buffer_.get();
    }
    CTvx_TLPolygon* first = nullptr;
    CTvx_TLPolygon* last = nullptr;
    int32_t missing = n;
    for (;;) {
        CTvx_TLPolygonBuffer* b = current_polygon_buffer_;
        // A chain may span buffers: with 4 records free and 10 wanted, 4 come from here and 6 from
        // the next. A full buffer gives 0 and the loop moves on.
        const int32_t take = std::min(missing, b->Free());
        CTvx_TLPolygon* rec = b->items.get() + b->used;
        for (int32_t i = 0; i < take; ++i, ++rec) {
            rec->header = nullptr;
            rec->vertices = nullptr;
            rec->prev = last;
            if (last != nullptr) last->next = rec;
            else first = rec;
            last = rec;
        }
        b->used += take;
        missing -= take;
        if (missing == 0) break;
        // The chain continues in the next buffer: one kept from earlier frames (untouched so far
        // in this one), or a new one for the missing count.
        if (!b->next) b->next = std::make_unique<CTvx_TLPolygonBuffer>(missing + kPolygonBufferSlack);
        current_polygon_buffer_ = b->next.get();
    }
    last->next = nullptr;
    // AddTLPolygons finds the chain's end through this link; a single record points at itself.
    first->prev = last;
    return first;
}

void CTvx_TLPolygonList::AddTLPolygons(CTvx_TLPolygon* chain) {
    if (chain == nullptr) return;
    // Must be read before chain->prev is overwritten below.
    CTvx_TLPolygon* last = chain->prev;
    CTvx_TLPolygon* before = tail_.prev;
    before->next = chain;
    chain->prev = before;
    last->next = &tail_;
    tail_.prev = last;
}

template <class T>
T* CTvx_TLPolygonList::take_contiguous(std::unique_ptr<CTvx_TLPoolBuffer<T>>& first,
                                       CTvx_TLPoolBuffer<T>*& current, int32_t n, int32_t slack) {
    using Buffer = CTvx_TLPoolBuffer<T>;
    n = std::max(n, 0);
    if (current == nullptr) {
        if (!first) first = std::make_unique<Buffer>(n + slack);
        current = first.get();
    }
    // The block must be contiguous, so space left in the current buffer stays unused until the
    // flush.
    if (current->Free() < n) {
        // Buffers after the current one are untouched in this frame. Take the first kept one that
        // is large enough and move it up behind the current one, so that a frame that repeats the
        // last one's requests walks the same buffers in the same order.
        Buffer* found = nullptr;
        // With current A followed by B (capacity 50) and C (capacity 200), a request for 100 skips
        // B and relinks the chain as A, C, B.
        for (Buffer* prev = current; prev->next; prev = prev->next.get()) {
            if (prev->next->capacity < n) continue;
            if (prev != current) {
                std::unique_ptr<Buffer> moved = std::move(prev->next);
                prev->next = std::move(moved->next);
                moved->next = std::move(current->next);
                current->next = std::move(moved);
            }
            found = current->next.get();
            break;
        }
        if (found == nullptr) {
            auto fresh = std::make_unique<Buffer>(n + slack);
            // The new buffer takes over the rest of the chain first; assigning current->next
            // before that would destroy the kept buffers.
            fresh->next = std::move(current->next);
            current->next = std::move(fresh);
            found = current->next.get();
        }
        current = found;
    }
    T* out = current->items.get() + current->used;
    current->used += n;
    return out;
}

uint32_t* CTvx_TLPolygonList::alloc_data(int32_t n) {
    return take_contiguous(first_data_buffer_, current_data_buffer_, n, kDataBufferSlack);
}

tvx::render::tl::Slot* CTvx_TLPolygonList::AllocTLHeader(int32_t n) {
    tvx::render::tl::Slot* block = take_contiguous(first_header_buffer_, current_header_buffer_, n, kHeaderBufferSlack);
    std::fill_n(block, std::max(n, 0), tvx::render::tl::Slot());
    return block;
}

// Needs header and vertices set. For negative sums the unsigned bit pattern grows with magnitude,
// so ascending keys run from far to near: three vertices at z = -1 sum to -3 (0xC0400000), at z =
// -0.5 to -6 (0xC0C00000).
uint32_t CTvx_TLPolygonList::DepthKey(const CTvx_TLPolygon* p) {
    const uint32_t h = p->header[tvx::render::tl::kHeaderSlot].as_word();
    const int32_t c = int32_t(tvx::render::tl::header_colours(h));
    const int32_t f = int32_t(tvx::render::tl::header_floats(h));
    const uint32_t* v = p->vertices;
    const long double z0 = tvx::render::tl::get_float(v, c + tvx::render::tl::kVertexW);
    const long double z1 = tvx::render::tl::get_float(v, c + f + tvx::render::tl::kVertexW);
    const long double z2 = tvx::render::tl::get_float(v, c + 2 * f + tvx::render::tl::kVertexW);
    return std::bit_cast<uint32_t>(float(z0 + z1 + z2));
}

void CTvx_TLPolygonList::radix_pass(int shift) {
    Bucket* buckets = buckets_.get();
    std::fill_n(buckets, kRadixBuckets, Bucket{nullptr, nullptr});
    for (CTvx_TLPolygon* p = head_.next; p != &tail_;) {
        CTvx_TLPolygon* following = p->next;
        // The mask gives 0 to 255, so kRadixBuckets must be at least 256.
        Bucket& b = buckets[(DepthKey(p) >> shift) & 0xFF];
        p->prev = b.last;
        if (b.last != nullptr) b.last->next = p;
        else b.first = p;
        b.last = p;
        p = following;
    }
    // Each bucket's last polygon still carries an old next link; joining the buckets overwrites
    // it, and the tail link closes the final one.
    CTvx_TLPolygon* last = &head_;
    for (int i = 0; i < kRadixBuckets; ++i) {
        const Bucket& b = buckets[i];
        if (b.first == nullptr) continue;
        last->next = b.first;
        b.first->prev = last;
        last = b.last;
    }
    last->next = &tail_;
    tail_.prev = last;
}

CTvx_TLPolygon* CTvx_TLPolygonList::SortBackToFront() {
    if (IsEmpty()) return &tail_;
    if (!buckets_) buckets_ = std::make_unique<Bucket[]>(kRadixBuckets);
    // Least significant digit first; appending keeps each pass stable.
    radix_pass(16);
    // Keys 0xC0400000 and 0xC0C00000 are ordered by the first pass (0x40 before 0xC0); here both
    // fall in bucket 0xC0 and keep that order.
    radix_pass(24);
    return head_.next;
}

void CTvx_TLPolygonList::FlushTLPolygons(bool) {
    for (CTvx_TLPolygonBuffer* b = first_polygon_buffer_.get(); b; b = b->next.get()) b->used = 0;
    // Every buffer is reset, not just the first: take_contiguous picks a kept buffer by capacity
    // alone, so a stale used count would push a block past its end.
    for (CTvx_TLDataBuffer* b = first_data_buffer_.get(); b; b = b->next.get()) b->used = 0;
    for (CTvx_TLHeaderBuffer* b = first_header_buffer_.get(); b; b = b->next.get()) b->used = 0;
    current_polygon_buffer_ = first_polygon_buffer_.get();
    current_data_buffer_ = first_data_buffer_.get();
    current_header_buffer_ = first_header_buffer_.get();
    head_.next = &tail_;
    tail_.prev = &head_;
}

// The polygon must be linked in a list; the sentinels then guarantee both neighbours exist, so no
// list argument is needed.
void CTvx_TLPolygonList::Unlink(CTvx_TLPolygon* p) {
    p->prev->next = p->next;
    p->next->prev = p->prev;
}
