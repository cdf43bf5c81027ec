// Growable in-memory byte queue behind memory hunk files; consumed blocks are freed as reading
// proceeds, so progressive loading keeps only unread bytes.
#pragma once

#include <cstdint>

class CTvx_HunkFile;

namespace tvx::limits {
// Smallest block of a file buffer: small writes (the 500-byte pieces of streamed records) share
// blocks instead of costing one allocation each.
constexpr int32_t kFileBufferMinBlock = 1024;
}  // namespace tvx::limits

class CTvx_FileBuffer {
public:
    CTvx_FileBuffer();
    virtual ~CTvx_FileBuffer();
    CTvx_FileBuffer(const CTvx_FileBuffer&) = delete;
    CTvx_FileBuffer& operator=(const CTvx_FileBuffer&) = delete;

    // Empties the buffer (frees every block).
    void Init();
    // Appends n bytes; answers n, or 0 when a new block could not be allocated.
    int32_t Write(const unsigned char* src, int32_t n);
    // Delivers up to n bytes from the read position; answers the number delivered.
    int32_t Read(unsigned char* dest, int32_t n);
    int32_t GetContentSize() const { return content_size_; }
    int32_t GetReadPos() const { return read_pos_; }
    int32_t GetCompressorType() const { return compression_; }
    void Combine();
    void Flush();
    void Flush(CTvx_HunkFile* hunk);
    void Flush(unsigned char* dest);

private:
    struct Block;
    void free_blocks();

    int32_t content_size_ = 0;
    int32_t compression_ = 0;
    int32_t read_pos_ = 0;
    Block* first_ = nullptr;
    Block* current_ = nullptr;
    Block* last_ = nullptr;
};
