// The download byte pipe: a list of copied writes, read in order by a reader that sleeps until
// data, the end flag or the stop flag arrives.
#include "fileformat/io/Stream.h"

#include <algorithm>
#include <cstring>
#include <new>

void CTvx_Stream::CTvx_StreamBlock::Add(CTvx_StreamBlock* block) {
    CTvx_StreamBlock* b = this;
    while (b->next_) b = b->next_;
    b->next_ = block;
}

void CTvx_Stream::CTvx_StreamBlock::SetUsed(bool used) {
    used_ = used;
    if (used) {
        delete[] data_;
        data_ = nullptr;
    }
}

CTvx_Stream::CTvx_Stream() = default;

CTvx_Stream::~CTvx_Stream() {
    CTvx_StreamBlock* b = first_;
    while (b) {
        CTvx_StreamBlock* next = b->GetNext();
        delete b;
        b = next;
    }
}

void CTvx_Stream::WriteBuffer(const char* data, int32_t n) {
    if (n <= 0 || data == nullptr) return;
    // The copy is made and the block marked ready before it is linked, so a reader never sees a
    // block whose data is still being filled.
    char* copy = new (std::nothrow) char[size_t(n)];
    CTvx_StreamBlock* block = copy ? new (std::nothrow) CTvx_StreamBlock(copy, n) : nullptr;
    if (!block) {
        delete[] copy;
        // Without the bytes the stream can never be complete; ending it releases a waiting reader
        // (the loader then meets a truncated file).
        SetEof(true);
        return;
    }
    std::memcpy(copy, data, size_t(n));
    block->SetReady(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (last_)
            last_->Add(block);
        else
            first_ = block;
        last_ = block;
    }
    changed_.notify_all();
}

int32_t CTvx_Stream::FRead(void* dest, int32_t n) {
    if (dest == nullptr || n <= 0) return 0;
    auto* out = static_cast<char*>(dest);
    int32_t total = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_) return total;

        // No block at all yet: sleep until the first write, the end or the stop.
        CTvx_StreamBlock* block = current_ ? current_ : first_;
        while (!block) {
            if (eof_ || stop_) return total;
            changed_.wait(lock);
            block = first_;
        }

        // Skip the blocks already read; at the end of the list sleep until another is appended.
        while (block->IsUsed()) {
            current_ = block;
            while (!block->GetNext()) {
                if (stop_ || eof_) return total;
                changed_.wait(lock);
            }
            block = block->GetNext();
        }

        while (!block->IsReady()) {
            if (stop_) return total;
            changed_.wait(lock);
        }
        current_ = block;

        int32_t take = std::min(n - total, block->length_ - block->read_pos_);
        std::memcpy(out + total, block->data_ + block->read_pos_, size_t(take));
        block->read_pos_ += take;
        total += take;
        if (total == n) return total;

        // The block is exhausted and the request is not covered: release its bytes and go on
        // with the next block.
        block->SetUsed(true);
    }
}

void CTvx_Stream::SetStopLoad(bool stop) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = stop;
    }
    changed_.notify_all();
}

bool CTvx_Stream::GetStopLoad() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

void CTvx_Stream::SetEof(bool eof) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        eof_ = eof;
    }
    changed_.notify_all();
}

bool CTvx_Stream::GetEof() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return eof_;
}
