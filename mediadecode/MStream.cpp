// The block stream decoder: carries incomplete blocks between pieces, bounds what one call and
// one stream may decode, and ends the stream at its 0-sample block or at a block it cannot pass.
#include "mediadecode/MStream.h"

#include "mediadecode/Limits.h"
#include "mediadecode/SampleBlocks.h"

#include <algorithm>
#include <new>

mstream::mstream() = default;
mstream::~mstream() = default;

int mstream::startdecompress() {
    carried_.clear();
    count_ = 0;
    bytes_in_ = 0;
    samples_out_ = 0;
    finished_ = false;
    limited_ = false;
    blocks_.reset(new (std::nothrow) SampleBlockDecoder);
    return 0;
}

int mstream::enddecompress() {
    blocks_.reset();
    carried_ = {};
    samples_ = {};
    count_ = 0;
    finished_ = true;
    return 17;
}

bool mstream::claims_past_limit(const uint8_t* bytes, size_t size) const {
    using namespace tvx::mediadecode;
    // Every complete block the new bytes brought, not only those this call will take: a piece of
    // header-only blocks claims its whole total at once, and so it is refused at once.
    uint64_t claimed = samples_out_;
    for (size_t at = 0; size - at >= gethlen();) {
        const uint32_t complen = getcomplen(bytes + at);
        const uint32_t datalen = getdatalen(bytes + at);
        if (complen < gethlen() || complen > kMaxBlockBytes || datalen > kMaxBlockSamples || complen > size - at ||
            datalen == 0)
            break;
        claimed += datalen;
        if (claimed > sample_limit_) return true;
        at += complen;
    }
    return false;
}

int mstream::decompressdata(const char* piece, unsigned length) {
    using namespace tvx::mediadecode;
    count_ = 0;
    if (finished_) return 17;
    try {
        if (!blocks_) blocks_ = std::make_unique<SampleBlockDecoder>();
        if (length != 0) {
            // Grown geometrically: an insertion grows a vector only by what it needs when the
            // carried bytes are few, so each new high of the bytes left over from the last piece
            // would otherwise cost an allocation.
            if (carried_.capacity() < carried_.size() + length)
                carried_.reserve(std::max(2 * carried_.capacity(), carried_.size() + length));
            carried_.insert(carried_.end(), piece, piece + length);
        }
        bytes_in_ += length;
        const uint8_t* bytes = carried_.data();
        const size_t size = carried_.size();
        if (length != 0 && sample_limit_ != UINT64_MAX && claims_past_limit(bytes, size)) {
            limited_ = true;
            finished_ = true;
            return 17;
        }

        // Take the complete blocks, up to the call's cap.
        size_t taken = 0;
        uint64_t samples = 0;
        bool ended = false;
        while (size - taken >= gethlen()) {
            const uint32_t complen = getcomplen(bytes + taken);
            const uint32_t datalen = getdatalen(bytes + taken);
            // A block shorter than its header cannot be stepped over; one past the caps is not a
            // block an encoder writes. Either way the stream cannot go on.
            if (complen < gethlen() || complen > kMaxBlockBytes || datalen > kMaxBlockSamples ||
                samples_out_ + samples + datalen > kMaxStreamSamples) {
                ended = true;
                break;
            }
            // Header-only blocks can claim samples by the million: the claim is held against
            // what the output may still take before any memory or work is spent on it.
            if (samples_out_ + samples + datalen > sample_limit_) {
                ended = true;
                limited_ = true;
                break;
            }
            if (complen > size - taken || samples + datalen > kMaxCallSamples) break;
            taken += complen;
            samples += datalen;
            if (datalen == 0) {
                ended = true;
                break;
            }
        }

        if (samples_.size() < samples) samples_.resize(samples);
        size_t at = 0;
        uint64_t out = 0;
        while (at < taken) {
            unsigned complen = 0, datalen = 0;
            const uint32_t block_length = getcomplen(bytes + at);
            if (blocks_->decompress(bytes + at, block_length, samples_.data() + out, complen, datalen) < 0) return -1;
            at += block_length;
            out += datalen;
        }
        carried_.erase(carried_.begin(), carried_.begin() + ptrdiff_t(taken));
        count_ = uint32_t(samples);
        samples_out_ += samples;
        if (ended) finished_ = true;
        return ended ? 17 : 0;
    } catch (const std::bad_alloc&) {
        count_ = 0;
        return -1;
    }
}
