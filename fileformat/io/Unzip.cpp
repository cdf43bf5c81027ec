// Inflating deflate blocks with zlib, reading and writing through memory files.
#include "fileformat/io/Unzip.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/Limits.h"
#include "fileformat/io/MemoryFile.h"

#include <zlib.h>

#include <memory>

namespace {

constexpr unsigned char kMethodDeflate = 8;
constexpr uint32_t kHeaderBytes = 2;   // method, flags
constexpr uint32_t kTrailerBytes = 8;  // CRC-32, inflated length
constexpr int kRawDeflateWindowBits = -15;

// Closes its memory file on every path out, so that a failure leaks no descriptor and the next
// call again gets the first handles.
class OpenFile {
public:
    explicit OpenFile(int handle) : handle_(handle) {}
    ~OpenFile() { CloseMemoryFile(handle_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return handle_; }

private:
    int handle_;
};

class RawInflater {
public:
    RawInflater() { ready_ = inflateInit2(&z_, kRawDeflateWindowBits) == Z_OK; }
    ~RawInflater() {
        if (ready_) inflateEnd(&z_);
    }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;
    bool ready() const { return ready_; }
    z_stream& stream() { return z_; }

private:
    z_stream z_{};
    bool ready_ = false;
};

// The trailer's length word bounds the output when the block is long enough to have a trailer;
// the fixed cap bounds it in any case, also when that word is garbage.
uint32_t output_cap(const unsigned char* block, uint32_t length) {
    uint32_t cap = tvx::limits::kMaxInflatedBytes;
    if (length >= kHeaderBytes + kTrailerBytes) {
        const uint32_t stated = tvx::load_le32(block + length - 4);
        if (stated < cap) cap = stated;
    }
    return cap;
}

void inflate_into(int in, int out, uint32_t cap) {
    RawInflater inflater;
    if (!inflater.ready()) return;
    z_stream& z = inflater.stream();
    constexpr uint32_t kChunk = tvx::limits::kInflateChunk;
    std::unique_ptr<unsigned char[]> input(new unsigned char[kChunk]);
    std::unique_ptr<unsigned char[]> output(new unsigned char[kChunk]);
    bool input_done = false;
    uint32_t total = 0;
    while (total < cap) {
        if (z.avail_in == 0 && !input_done) {
            const int n = ReadMemoryFile(in, input.get(), kChunk);
            if (n <= 0) {
                input_done = true;
            } else {
                z.next_in = input.get();
                z.avail_in = uInt(n);
            }
        }
        const uint32_t room = cap - total < kChunk ? cap - total : kChunk;
        z.next_out = output.get();
        z.avail_out = room;
        const uInt in_before = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const uint32_t produced = room - z.avail_out;
        if (produced > 0) {
            WriteMemoryFile(out, output.get(), produced);
            total += produced;
        }
        // The end of the stream, or any fault: a corrupt stream keeps what it gave so far, and a
        // truncated one (no more input, zlib wanting more) must not spin.
        if (rc != Z_OK) break;
        if (produced == 0 && z.avail_in == in_before) break;
    }
}

}  // namespace

SWstream* Unzip(const unsigned char* block, uint32_t length) {
    if (!block) length = 0;
    const OpenFile in(OpenMemoryFile(block, kMemoryFileRead, length));
    unsigned char method = 0, flags = 0;
    ReadMemoryFile(in.get(), &method, 1);
    ReadMemoryFile(in.get(), &flags, 1);  // the compressor's flags: not used
    const OpenFile out(OpenMemoryFile(nullptr, kMemoryFileWrite, 0));
    // Owned from here on, so that a failure while inflating frees it.
    std::unique_ptr<SWstream> sink(RetrieveMemoryFile(out.get()));
    if (method == kMethodDeflate) inflate_into(in.get(), out.get(), output_cap(block, length));
    return sink.release();
}
