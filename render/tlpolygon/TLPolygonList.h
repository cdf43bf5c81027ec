// A list of TL polygons with the pools that hold their records, header blocks and vertex data.
#pragma once

#include <cstdint>
#include <memory>

#include "render/tlpolygon/TLPolygon.h"
#include "scene/RenderHandles.h"

class CTvx_TLPolygonManager;

class CTvx_TLPolygonList : public tvx::scene::PolygonSink {
public:
    // One buffer of a pool: items handed out front to back, never one by one returned. The pools
    // keep their buffers when the list is flushed, so a steady frame allocates nothing.
    template <class T>
    class CTvx_TLPoolBuffer {
    public:
        explicit CTvx_TLPoolBuffer(int32_t capacity)
            : items(std::make_unique<T[]>(size_t(capacity))), capacity(capacity) {}
        int32_t Free() const { return capacity - used; }

        std::unique_ptr<T[]> items;
        int32_t capacity;
        int32_t used = 0;
        std::unique_ptr<CTvx_TLPoolBuffer> next;
    };
    using CTvx_TLPolygonBuffer = CTvx_TLPoolBuffer<CTvx_TLPolygon>;
    using CTvx_TLDataBuffer = CTvx_TLPoolBuffer<uint32_t>;
    using CTvx_TLHeaderBuffer = CTvx_TLPoolBuffer<tvx::render::tl::Slot>;

    // Sort modes.
    static constexpr int32_t kKeepOrder = 0;
    static constexpr int32_t kBackToFront = 1;

    CTvx_TLPolygonList();
    ~CTvx_TLPolygonList();
    CTvx_TLPolygonList(const CTvx_TLPolygonList&) = delete;
    CTvx_TLPolygonList& operator=(const CTvx_TLPolygonList&) = delete;

    // n new records linked through next in order; the first one's prev is the last one, so that
    // the chain knows its end. Null for n <= 0. Header and vertex pointers are left to the caller.
    CTvx_TLPolygon* AllocTLPolygons(int32_t n);
    // Appends a chain made by AllocTLPolygons before the tail sentinel; null does nothing.
    void AddTLPolygons(CTvx_TLPolygon* chain);
    // n consecutive vertex-data words (32-bit), valid until the list is flushed. Most requests
    // fit the current buffer and take the inline path.
    uint32_t* AllocTLData(int32_t n) {
        CTvx_TLDataBuffer* b = current_data_buffer_;
        if (b != nullptr && n >= 0 && b->Free() >= n) {
            uint32_t* out = b->items.get() + b->used;
            b->used += n;
            return out;
        }
        return alloc_data(n);
    }
    // n consecutive cleared header-block slots, valid until the list is flushed.
    tvx::render::tl::Slot* AllocTLHeader(int32_t n);

    // The first polygon; the tail sentinel (whose next is null) when the list is empty.
    CTvx_TLPolygon* GetTLPolygonList() { return head_.next; }
    CTvx_TLPolygon* GetTail() { return &tail_; }
    bool IsEmpty() const { return head_.next == &tail_; }

    // Stable back-to-front order by the depth key; answers the first polygon (the tail sentinel
    // for an empty list).
    CTvx_TLPolygon* SortBackToFront();

    // Empties the list and hands every pooled record and word back at once; the argument is not
    // used. The pools keep their buffers for the next frame.
    void FlushTLPolygons(bool unused = false);

    // Removes one polygon from whichever list holds it; its record stays in the pool. Its own links
    // are left as they were, so that a producer walking its chain through next can step on.
    static void Unlink(CTvx_TLPolygon* p);

    void SetSortMode(int32_t mode) { sort_mode_ = mode; }
    int32_t GetSortMode() const { return sort_mode_; }

    // The manager's chain: the chain tail's next is null.
    CTvx_TLPolygonList* GetNextList() const { return next_list_; }
    CTvx_TLPolygonList* GetPrevList() const { return prev_list_; }

    // The depth key: bits of the single-precision sum of the three vertices' 1/z, summed in
    // extended precision. Only bits 16-31 take part in the order.
    static uint32_t DepthKey(const CTvx_TLPolygon* p);

private:
    friend class CTvx_TLPolygonManager;

    struct Bucket {
        CTvx_TLPolygon* first;
        CTvx_TLPolygon* last;
    };

    void radix_pass(int shift);
    // AllocTLData when the current buffer is missing or full.
    uint32_t* alloc_data(int32_t n);
    template <class T>
    static T* take_contiguous(std::unique_ptr<CTvx_TLPoolBuffer<T>>& first, CTvx_TLPoolBuffer<T>*& current,
                              int32_t n, int32_t slack);

    std::unique_ptr<Bucket[]> buckets_;
    std::unique_ptr<CTvx_TLPolygonBuffer> first_polygon_buffer_;
    CTvx_TLPolygonBuffer* current_polygon_buffer_ = nullptr;
    CTvx_TLPolygon head_;
    CTvx_TLPolygon tail_;
    std::unique_ptr<CTvx_TLDataBuffer> first_data_buffer_;
    CTvx_TLDataBuffer* current_data_buffer_ = nullptr;
    std::unique_ptr<CTvx_TLHeaderBuffer> first_header_buffer_;
    CTvx_TLHeaderBuffer* current_header_buffer_ = nullptr;
    CTvx_TLPolygonList* next_list_ = nullptr;
    CTvx_TLPolygonList* prev_list_ = nullptr;
    int32_t sort_mode_ = kKeepOrder;
};

namespace tvx::render {
// The list behind the scene's handle: the TL polygon list is the only polygon sink there is.
inline CTvx_TLPolygonList* list_of(tvx::scene::PolygonSink* sink) { return static_cast<CTvx_TLPolygonList*>(sink); }
}  // namespace tvx::render
