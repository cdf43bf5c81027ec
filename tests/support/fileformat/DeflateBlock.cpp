// Test-only writer of deflate blocks, over zlib's deflater.
#include "support/fileformat/DeflateBlock.h"

#include <zlib.h>

#include <stdexcept>

namespace tvxtest {

// Compresses a payload into a bare deflate stream and wraps it with a method byte, a flags byte
// and an optional CRC and length trailer. The options let a test damage the stream or override
// trailer fields.
Bytes raw_deflate(std::span<const uint8_t> payload, int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound allows for the worst case, so one Z_FINISH call can complete.
    Bytes out(deflateBound(&z, uLong(payload.size())) + 16);
    z.next_in = const_cast<Bytef*>(payload.data());
    z.avail_in = uInt(payload.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    out.resize(z.total_out);
    return out;
}

Bytes deflate_block(std::span<const uint8_t> payload, const DeflateOptions& o) {
    Bytes stream = raw_deflate(payload, o.level);
    // The flip comes before the cut, and offsets past the stream's end are ignored.
    if (o.flip_stream_byte && *o.flip_stream_byte < stream.size()) stream[*o.flip_stream_byte] ^= 0xFF;
    if (o.cut_stream_at && *o.cut_stream_at < stream.size()) stream.resize(*o.cut_stream_at);
    ByteWriter w;
    w.u8(o.method).u8(o.flags).raw(stream);
    if (o.trailer) {
        // The CRC covers the uncompressed payload, so damage to the stream leaves it unchanged.
        uint32_t crc = uint32_t(crc32(0L, payload.data(), uInt(payload.size())));
        w.u32(o.crc.value_or(crc)).u32(o.length.value_or(uint32_t(payload.size())));
    }
    return w.take();
}

}  // namespace tvxtest
