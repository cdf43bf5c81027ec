// Write-once, read-once chain of memory blocks.
#include "fileformat/io/MemoryStream.h"

#include <cstring>

SWstreamblock::SWstreamblock(uint32_t capacity) : data_(new unsigned char[capacity]), capacity_(capacity) {}

SWstreamblock::~SWstreamblock() = default;

SWstream::SWstream(int blocksize) : blocksize_(blocksize < 1 ? 1u : uint32_t(blocksize)) {}

SWstream::~SWstream() {
    // Iteratively: a long chain must not recurse once per block.
    while (first_) removeblock();
}

void SWstream::putdata(const unsigned char* src, uint32_t n) {
    // An empty or null put links no block and counts nothing, so every block in the chain holds at
    // least one byte.
    if (n == 0 || !src) return;
    totalsize_ += n;
    while (n > 0) {
        // With 8192-byte blocks, a put of 20000 bytes makes blocks using 8192, 8192 and 3616
        // bytes.
        const uint32_t take = n < blocksize_ ? n : blocksize_;
        auto* b = new SWstreamblock(blocksize_);
        std::memcpy(b->data_.get(), src, take);
        b->used_ = take;
        if (last_)
            last_->next_ = b;
        else
            first_ = b;
        last_ = b;
        src += take;
        n -= take;
    }
}

void SWstream::getdata(unsigned char* dest, uint32_t n, uint32_t* got) {
    uint32_t copied = 0;
    while (copied < n && first_) {
        SWstreamblock* b = first_;
        const uint32_t avail = b->used_ - b->readoffset_;
        // If 150 bytes are still wanted and 100 are unread here, this takes 100 and the next block
        // supplies the rest.
        const uint32_t take = avail < n - copied ? avail : n - copied;
        if (take) std::memcpy(dest + copied, b->data_.get() + b->readoffset_, take);
        b->readoffset_ += take;
        copied += take;
        // This may delete `b`, so the loop starts again from `first_`.
        if (b->readoffset_ >= b->used_) removeblock();
    }
    if (got) *got = copied;
}

void SWstream::removeblock() {
    SWstreamblock* b = first_;
    if (!b) return;
    first_ = b->next_;
    // Without this reset, the next putdata would link its block through the deleted one.
    if (!first_) last_ = nullptr;
    delete b;
}
