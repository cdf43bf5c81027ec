// The byte source of a world file: clear header as is, the preamble consumed once, the body
// descrambled block by block with the keystream.
#include "fileformat/io/File.h"

#include "fileformat/io/Keystream.h"
#include "fileformat/io/Stream.h"

#include <algorithm>
#include <cstring>

CTvx_File::CTvx_File(const char* path, const char* mode, uint32_t clear_length, int32_t* progress)
    : mode_(0), clear_length_(clear_length), progress_(progress ? progress : &own_progress_) {
    *progress_ = 0;
    // Only reading is supported; any other mode text (even "r") is refused.
    if (mode == nullptr || std::strcmp(mode, "rb") != 0) return;
    if (path == nullptr || path[0] == 0) return;
    disk_ = std::fopen(path, "rb");
    ok_ = disk_ != nullptr;
}

CTvx_File::CTvx_File(CTvx_Stream* pipe, uint32_t clear_length, int32_t* progress)
    : mode_(2), pipe_(pipe), clear_length_(clear_length),
      progress_(progress ? progress : &own_progress_) {
    *progress_ = 0;
    ok_ = pipe != nullptr;
}

CTvx_File::~CTvx_File() {
    if (disk_) std::fclose(disk_);
}

int32_t CTvx_File::raw_read(uint8_t* dest, int32_t n) {
    if (n <= 0) return 0;
    if (mode_ == 0 && disk_) return int32_t(std::fread(dest, 1, size_t(n), disk_));
    if (mode_ == 2 && pipe_) return pipe_->FRead(dest, n);
    return 0;
}

uint32_t CTvx_File::read_preamble_word() {
    uint8_t b[4];
    const int32_t got = raw_read(b, 4);
    preamble_bytes_ += uint32_t(std::max(got, 0));
    if (got != 4) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void CTvx_File::fetch() {
    block_index_ = 0;
    block_length_ = 0;
    if (fetched_ < clear_length_) {
        int32_t want = int32_t(std::min<uint64_t>(clear_length_ - fetched_, kBlockSize));
        block_length_ = raw_read(block_, want);
        fetched_ += uint64_t(std::max(block_length_, 0));
        ended_ = block_length_ <= 0;
        return;
    }
    if (!preamble_done_) {
        // Counted in the progress although never handed out, so that a finished file's count
        // equals its size in bytes.
        preamble_done_ = true;
        *progress_ = int32_t(uint32_t(*progress_) + kPreambleSize);
        state_ = read_preamble_word();
        spare_ = read_preamble_word();
        total_length_ = int32_t(read_preamble_word());
    }
    block_length_ = raw_read(block_, kBlockSize);
    // One keystream step per body byte, carried across blocks.
    tvx::keystream_xor(block_, size_t(std::max(block_length_, 0)), state_);
    fetched_ += uint64_t(std::max(block_length_, 0));
    ended_ = block_length_ <= 0;
}

bool CTvx_File::EndedInHeader() const {
    if (!ended_) return false;
    if (fetched_ < clear_length_) return true;
    if (!preamble_done_) return false;  // nobody has asked past the clear header yet
    if (preamble_bytes_ < kPreambleSize) return true;
    // Nothing came after the preamble: a file whose header names more was cut right there.
    return fetched_ == clear_length_ && int64_t(total_length_) > int64_t(clear_length_) + kPreambleSize;
}

int32_t CTvx_File::Read(void* dest, int32_t size, int32_t count) {
    if (dest == nullptr || size <= 0 || count <= 0) return 0;
    int64_t want64 = int64_t(size) * int64_t(count);
    int32_t want = int32_t(std::min<int64_t>(want64, INT32_MAX));
    auto* out = static_cast<uint8_t*>(dest);
    int32_t done = 0;
    while (done < want) {
        if (block_index_ == block_length_) {
            fetch();
            if (block_length_ == 0) break;
        }
        int32_t take = std::min(want - done, block_length_ - block_index_);
        std::memcpy(out + done, block_ + block_index_, size_t(take));
        block_index_ += take;
        done += take;
    }
    delivered_ += uint64_t(done);
    *progress_ = int32_t(uint32_t(*progress_) + uint32_t(done));
    return done;
}
