// The byte source of a world file, from disk or from the download pipe: hands out the clear
// header, consumes the preamble and descrambles the body, counting progress.
#pragma once

#include <cstdint>
#include <cstdio>

class CTvx_Stream;

class CTvx_File {
public:
    // Disk mode: succeeds only for the mode text "rb", a non-empty path and a readable file.
    CTvx_File(const char* path, const char* mode, uint32_t clear_length, int32_t* progress);
    // Pipe mode: succeeds when the pipe is not null.
    CTvx_File(CTvx_Stream* pipe, uint32_t clear_length, int32_t* progress);
    virtual ~CTvx_File();
    CTvx_File(const CTvx_File&) = delete;
    CTvx_File& operator=(const CTvx_File&) = delete;

    // Delivers up to size * count bytes; answers the number delivered, fewer once the source has
    // ended. The bytes of `dest` past those delivered are left as they were.
    int32_t Read(void* dest, int32_t size, int32_t count);
    uint32_t GetVersion() const { return version_; }
    void SetVersion(uint32_t v) { version_ = v; }
    int32_t GetFileLength() const { return total_length_; }
    // Whether the source ended before the file's header had come whole: inside the clear header
    // or the preamble, or right after them while the preamble names a longer file. Such a file
    // holds no world, whatever its clear header said.
    bool EndedInHeader() const;
    // Bytes of the file that have come from the source so far, the preamble's included.
    int64_t GetBytesArrived() const { return int64_t(fetched_) + preamble_bytes_; }
    // The file's byte offset of the `delivered`-th byte handed out: past the clear header the
    // preamble, never handed out, lies in between.
    int64_t FileOffsetOf(int64_t delivered) const {
        return delivered < int64_t(clear_length_) ? delivered : delivered + kPreambleSize;
    }
    int32_t GetMode() const { return mode_; }
    bool IsOk() const { return ok_; }

private:
    // Reads up to n bytes from the disk file or the pipe, unscrambled.
    int32_t raw_read(uint8_t* dest, int32_t n);
    // Refills the block buffer: the clear header first, then (once) the preamble, then the body.
    void fetch();
    // A whole preamble word; a word that arrives only in part reads as 0.
    uint32_t read_preamble_word();

    static constexpr int32_t kBlockSize = 256;  // bytes fetched and descrambled at a time
    static constexpr uint32_t kPreambleSize = 12;  // seed, spare word, total length

    FILE* disk_ = nullptr;
    int32_t mode_ = 0;
    CTvx_Stream* pipe_ = nullptr;
    uint8_t block_[kBlockSize] = {};
    int32_t block_index_ = 0;   // next byte of the block to hand out
    int32_t block_length_ = 0;  // bytes in the block
    uint64_t delivered_ = 0;
    uint64_t fetched_ = 0;  // not counting the preamble
    uint32_t clear_length_ = 0;
    uint32_t state_ = 0;
    uint32_t spare_ = 0;
    int32_t* progress_ = nullptr;
    int32_t own_progress_ = 0;
    int32_t total_length_ = 0;
    bool preamble_done_ = false;  // the preamble is read once, even when the body is empty
    uint32_t preamble_bytes_ = 0;  // of the 12, those the source delivered
    bool ended_ = false;           // a fetch came back empty: the source has nothing more
    bool ok_ = false;
    uint32_t version_ = 0;
};
