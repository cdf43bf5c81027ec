// The block queue of memory hunk files.
#include "fileformat/io/FileBuffer.h"

#include "fileformat/records/HunkFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

struct CTvx_FileBuffer::Block {
    int32_t start = 0;     // position of data[0] in the content
    int32_t capacity = 0;
    int32_t used = 0;
    uint8_t* data = nullptr;
    Block* next = nullptr;

    int32_t end() const { return start + used; }
};

namespace {

// A block and its storage, or null when either cannot be allocated (the caller reports it).
template <class B>
B* make_block(int32_t capacity, int32_t start) {
    B* b = new (std::nothrow) B;
    if (!b) return nullptr;
    b->data = new (std::nothrow) uint8_t[size_t(capacity)];
    if (!b->data) {
        delete b;
        return nullptr;
    }
    b->capacity = capacity;
    b->start = start;
    return b;
}
}  // namespace

CTvx_FileBuffer::CTvx_FileBuffer() { Init(); }

CTvx_FileBuffer::~CTvx_FileBuffer() { free_blocks(); }

void CTvx_FileBuffer::free_blocks() {
    for (Block* b = first_; b;) {
        Block* next = b->next;
        delete[] b->data;
        delete b;
        b = next;
    }
    first_ = current_ = last_ = nullptr;
}

void CTvx_FileBuffer::Init() {
    free_blocks();
    content_size_ = 0;
    compression_ = 0;
    read_pos_ = 0;
}

int32_t CTvx_FileBuffer::Write(const unsigned char* src, int32_t n) {
    if (!src || n <= 0) return 0;
    // The content is counted in 32 bits; refuse what would overflow it rather than wrap.
    if (n > std::numeric_limits<int32_t>::max() - content_size_) return 0;
    int32_t done = 0;
    if (last_) {
        int32_t spare = std::min(n, last_->capacity - last_->used);
        if (spare > 0) {
            std::memcpy(last_->data + last_->used, src, size_t(spare));
            last_->used += spare;
            content_size_ += spare;
            done = spare;
        }
    }
    int32_t rest = n - done;
    if (rest > 0) {
        Block* b = make_block<Block>(std::max(rest, tvx::limits::kFileBufferMinBlock), content_size_);
        // The bytes already placed in the last block stay and are counted, so reads stay in bounds.
        if (!b) return 0;
        std::memcpy(b->data, src + done, size_t(rest));
        b->used = rest;
        if (last_)
            last_->next = b;
        else
            first_ = b;
        last_ = b;
        content_size_ += rest;
    }
    return n;
}

int32_t CTvx_FileBuffer::Read(unsigned char* dest, int32_t n) {
    if (!dest || n <= 0) return 0;
    // The common case, one small read inside the current block with nothing to free: memory
    // hunk readers come here for every scalar.
    if (current_ == first_ && current_ && read_pos_ >= current_->start && n <= current_->end() - read_pos_) {
        const uint8_t* from = current_->data + (read_pos_ - current_->start);
        if (n == 1)
            *dest = *from;
        else
            std::memcpy(dest, from, size_t(n));
        read_pos_ += n;
        return n;
    }
    if (!current_) {
        current_ = first_;
        if (!current_) return 0;
    }
    // Bytes read earlier are released now: only blocks before the current one are wholly read.
    while (first_ != current_) {
        Block* b = first_;
        first_ = b->next;
        delete[] b->data;
        delete b;
    }
    while (read_pos_ >= current_->end() && current_->next) current_ = current_->next;
    int32_t delivered = 0;
    while (delivered < n) {
        int32_t avail = current_->end() - read_pos_;
        if (avail <= 0) {
            if (!current_->next) break;
            current_ = current_->next;
            continue;
        }
        int32_t k = std::min(avail, n - delivered);
        std::memcpy(dest + delivered, current_->data + (read_pos_ - current_->start), size_t(k));
        delivered += k;
        read_pos_ += k;
    }
    return delivered;
}

void CTvx_FileBuffer::Combine() {
    int32_t moved = content_size_ - read_pos_;
    if (moved <= 0) {
        Flush();
        return;
    }
    Block* b = make_block<Block>(moved, 0);
    if (!b) return;  // out of memory: keep the blocks as they are
    // Copy without Read's freeing: the old blocks are dropped as a whole below.
    int32_t pos = read_pos_, copied = 0;
    for (Block* s = first_; s && copied < moved; s = s->next) {
        if (pos >= s->end()) continue;
        int32_t from = std::max(pos, s->start);
        int32_t k = std::min(s->end() - from, moved - copied);
        std::memcpy(b->data + copied, s->data + (from - s->start), size_t(k));
        copied += k;
        pos = from + k;
    }
    b->used = copied;
    free_blocks();
    first_ = last_ = b;
    content_size_ = copied;
    read_pos_ = 0;
}

void CTvx_FileBuffer::Flush() {
    free_blocks();
    content_size_ = 0;
    compression_ = 0;
    read_pos_ = 0;
}

void CTvx_FileBuffer::Flush(CTvx_HunkFile* hunk) {
    if (hunk)
        for (Block* b = first_; b; b = b->next) hunk->Put(b->data, b->used);
    Flush();
}

void CTvx_FileBuffer::Flush(unsigned char* dest) {
    Combine();
    if (dest && first_) std::memcpy(dest, first_->data, size_t(first_->used));
    Flush();
}
