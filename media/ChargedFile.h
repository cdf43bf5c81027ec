// A file of a world's temporary folder whose bytes are charged to the world's disk pool as they
// are written, so that the folder never holds more than the pool: a file that would pass it is
// left out whole (emptied, its bytes given back), and its writer learns of it at its next write.
// A kept file stays charged for as long as the budget lives: the world removes its files only
// when it goes, and its budget goes with it.
#pragma once

#include "scene/WorldBudget.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class CTvx_HunkFile;

namespace tvx::media {

// How the budget's one refusal line names sounds, and what becomes of a sound left out.
inline constexpr const char* kSoundsWhat = "sounds";
inline constexpr const char* kSoundsLeftOut = "sounds left out end at once";

class ChargedFile {
public:
    // `what` and `left_out` name the files for the budget's refusal line. Without a budget every
    // byte is granted.
    ChargedFile(std::shared_ptr<scene::WorldBudget> budget, const char* what, const char* left_out);
    // Finishes the file when that was not done.
    ~ChargedFile();
    ChargedFile(const ChargedFile&) = delete;
    ChargedFile& operator=(const ChargedFile&) = delete;

    // Takes the descriptor of a file just made (empty, open for writing) and answers a stdio
    // stream over it that charges every byte past the file's end before it is written. A write
    // the budget refuses writes nothing and fails, and so does every later one. The stream may be
    // closed by whoever it is handed to, but not after this object has gone. Null (the
    // descriptor closed) when no stream could be made.
    std::FILE* open(int fd);
    std::FILE* stream() const { return stream_; }

    // Whether the budget refused the file a byte: it is then left out when it is finished.
    bool refused() const { return refused_; }
    // Bytes the file may still grow by, as the pool stands now (the most of a 64-bit count
    // without a budget). For a decoder that can tell before it makes its output that it would
    // not fit.
    uint64_t room() const;
    // Charges `bytes` that a decoder found it would need beyond its room: the budget refuses
    // them (saying so once), and the file is left out.
    void refuse(uint64_t bytes);

    // The file is made from the rest of this record: once a little of it has been read, each write
    // projects the output so far over the whole record (as much more for each byte left as each
    // byte read gave), and a file whose projection passes what the pool has left is refused at
    // once, rather than after its decoder has made all the pool holds. The record must outlive
    // the file's writes.
    void project_from(CTvx_HunkFile* input);

    // Closes the stream if it is still open; a refused file is emptied and its bytes given back.
    // Answers whether the file was kept. The descriptor is closed either way.
    bool finish();
    // The bytes charged for the file.
    uint64_t charged() const { return charged_; }

private:
    static ssize_t write_cookie(void* cookie, const char* data, size_t size);
    static int seek_cookie(void* cookie, off64_t* offset, int whence);
    static int close_cookie(void* cookie);

    std::shared_ptr<scene::WorldBudget> budget_;
    uint64_t charged_ = 0;
    CTvx_HunkFile* input_ = nullptr;
    int64_t input_start_ = 0;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    // Where the next write lands, and the file's length: only the bytes past it cost anything,
    // so the header a wave file writes again at its end is not paid twice.
    uint64_t position_ = 0;
    uint64_t length_ = 0;
    bool refused_ = false;
    const char* what_;
    const char* left_out_;
};

}  // namespace tvx::media
