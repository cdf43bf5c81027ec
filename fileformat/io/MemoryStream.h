// A chain of memory blocks written once and read once: the sink of inflated deflate blocks.
#pragma once

#include <cstdint>
#include <memory>

class SWstreamblock {
public:
    explicit SWstreamblock(uint32_t capacity);
    virtual ~SWstreamblock();
    SWstreamblock(const SWstreamblock&) = delete;
    SWstreamblock& operator=(const SWstreamblock&) = delete;

    uint32_t used() const { return used_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t readoffset() const { return readoffset_; }
    const SWstreamblock* next() const { return next_; }

private:
    friend class SWstream;
    std::unique_ptr<unsigned char[]> data_;
    uint32_t used_ = 0;
    SWstreamblock* next_ = nullptr;
    uint32_t capacity_;
    uint32_t readoffset_ = 0;
};

class SWstream {
public:
    // Blocks of the given size (memory files use 8192); a size below 1 is taken as 1.
    explicit SWstream(int blocksize);
    virtual ~SWstream();
    SWstream(const SWstream&) = delete;
    SWstream& operator=(const SWstream&) = delete;

    // Appends n bytes in new blocks: as many full blocks as fit, then one block of full capacity
    // holding the rest. Earlier blocks are never topped up.
    void putdata(const unsigned char* src, uint32_t n);
    // Copies up to n bytes from the front, deleting each block once it has been read to its end;
    // the count copied is stored through got when it is not null.
    void getdata(unsigned char* dest, uint32_t n, uint32_t* got);
    // Bytes ever put in; reading does not lower it.
    uint32_t getsize() const { return totalsize_; }
    // Deletes the first block.
    void removeblock();

    const SWstreamblock* firstblock() const { return first_; }

private:
    SWstreamblock* first_ = nullptr;
    SWstreamblock* last_ = nullptr;
    uint32_t blocksize_;
    uint32_t totalsize_ = 0;
};
