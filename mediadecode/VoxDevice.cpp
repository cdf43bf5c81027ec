// The decoder endpoints: hunk, wave file and raw file, reading and writing.
#include "mediadecode/VoxDevice.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/io/Stream.h"

#include <algorithm>
#include <cstring>

using tvx::mediadecode::kVoxHistoryBytes;

namespace {

// The flag may be null, and it is only raised here, never lowered, so a caller has to clear it
// before constructing an endpoint.
void set_error(bool* error) {
    if (error) *error = true;
}

}  // namespace

// The hunk is borrowed: the destructor leaves it open, and reading goes on from wherever the hunk
// stands.
SWvoxdevice::SWvoxdevice(CTvx_HunkFile* hunk, bool writing, bool* error)
    : mode_(kModeHunk), hunk_(hunk), writing_(writing) {
    if (!hunk) set_error(error);
}

// A failed open still leaves a constructed object, so the caller must look at the error flag; file
// pointers that were not opened stay null and the destructor passes over them.
SWvoxdevice::SWvoxdevice(const char* path, bool writing, bool* error, tWaveHeader* header, uint8_t mode)
    : mode_(mode), writing_(writing) {
    if (!path || (mode != kModeWave && mode != kModeRaw)) {
        set_error(error);
        return;
    }
    if (mode == kModeRaw) {
        if (!header) {
            set_error(error);
            return;
        }
        CopyWaveHeader(&description_, header);
        raw_ = std::fopen(path, writing ? "wb" : "rb");
        if (!raw_) set_error(error);
        if (raw_ && !writing) stream_ = std::make_unique<CTvx_Stream>();
        return;
    }
    if (writing) {
        if (!header) {
            set_error(error);
            return;
        }
        CopyWaveHeader(&description_, header);
        open_wave_output(std::fopen(path, "wb"), error);
        return;
    }
    if (!open_wave_input(path)) {
        set_error(error);
        return;
    }
    if (header) CopyWaveHeader(header, &description_);
}

// Ownership passes on entry, so the file is closed even when the missing header makes the
// construction fail.
SWvoxdevice::SWvoxdevice(std::FILE* adopted, bool* error, const tWaveHeader* header)
    : mode_(kModeWave), writing_(true) {
    if (!header) {
        if (adopted) std::fclose(adopted);
        set_error(error);
        return;
    }
    CopyWaveHeader(&description_, header);
    open_wave_output(adopted, error);
}

// `description_` must be filled before this runs, since the header bytes are derived from it.
// After a short header write the file is kept, so the destructor still closes it.
void SWvoxdevice::open_wave_output(std::FILE* file, bool* error) {
    header_ = std::make_unique<RIFFFileHeader>(tvx::mediadecode::pcm_format(
        description_.channels, description_.samplespersec, uint16_t(description_.bitspersample)));
    wave_out_ = file;
    if (!wave_out_) {
        set_error(error);
        return;
    }
    if (std::fwrite(header_->bytes(), 1, RIFFFileHeader::kSize, wave_out_) != RIFFFileHeader::kSize)
        set_error(error);
}

// A refused header leaves `wave_in_` open for the destructor to close and `stream_` null, which
// makes a later get answer false.
bool SWvoxdevice::open_wave_input(const char* path) {
    wave_in_ = std::fopen(path, "rb");
    if (!wave_in_) return false;
    uint8_t h[RIFFFileHeader::kSize];
    if (std::fread(h, 1, sizeof h, wave_in_) != sizeof h) return false;
    if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0 || std::memcmp(h + 12, "fmt ", 4) != 0 ||
        tvx::load_le32(h + 16) != 18 || std::memcmp(h + 38, "data", 4) != 0)
        return false;
    const uint16_t channels = tvx::load_le16(h + 22);
    const uint16_t bits = tvx::load_le16(h + 34);
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
    layout_ = (bits == 8 ? 1 : 3) + (channels == 2 ? 1 : 0);
    description_.channels = channels;
    description_.samplespersec = tvx::load_le32(h + 24);
    description_.bitspersample = int16_t(bits);
    description_.sampleframes = tvx::load_le32(h + 42) / channels / (bits / 8u);
    stream_ = std::make_unique<CTvx_Stream>();
    return true;
}

// The sizes are written back before the close. `header_` is valid whenever `wave_out_` is set,
// because open_wave_output builds it first.
SWvoxdevice::~SWvoxdevice() {
    if (wave_out_) {
        tvx::mediadecode::finish_wave_file(wave_out_, *header_);
        std::fclose(wave_out_);
    }
    if (wave_in_) std::fclose(wave_in_);
    if (raw_) {
        std::fflush(raw_);
        std::fclose(raw_);
    }
}

bool SWvoxdevice::put(const void* data, uint32_t length) {
    if (!writing_) return false;
    if (!data || length == 0) return true;
    switch (mode_) {
    case kModeHunk:
        // The hunk's writer takes a signed length; larger writes go in pieces.
        for (uint32_t done = 0; done < length;) {
            const uint32_t piece = std::min<uint32_t>(length - done, 1u << 30);
            hunk_->Put(static_cast<const uint8_t*>(data) + done, int32_t(piece));
            done += piece;
        }
        return true;
    case kModeRaw:
        if (raw_) std::fwrite(data, 1, length, raw_);
        return true;
    default:
        break;
    }
    if (!wave_out_) return true;
    if (description_.bitspersample != 16) return std::fwrite(data, 1, length, wave_out_) == length;
    // Samples are host values; the file holds them little-endian.
    return tvx::mediadecode::write_le16_samples(wave_out_, data, length / 2);
}

// The ring wraps at the array size, not at the capacity, so setmemory can change the capacity
// without moving bytes. At capacity the oldest byte gives way first: with capacity 20 and start 5,
// start becomes 6 and the new byte lands 19 places on.
void SWvoxdevice::remember(uint8_t byte) {
    if (history_capacity_ <= 0) return;
    if (history_held_ == history_capacity_) {
        history_start_ = (history_start_ + 1) % kVoxHistoryBytes;
        --history_held_;
    }
    history_[(history_start_ + history_held_) % kVoxHistoryBytes] = byte;
    ++history_held_;
}

uint32_t SWvoxdevice::read_history(uint8_t* out, uint32_t length, bool* ended) {
    uint32_t n = 0;
    // Re-delivered bytes are already in the ring and are not remembered again. With 20 held and 3
    // pending, the loop hands out entries 17, 18 and 19, counted from the oldest.
    for (; n < length && history_pending_ > 0; ++n, --history_pending_)
        out[n] = history_[(history_start_ + history_held_ - history_pending_) % kVoxHistoryBytes];
    for (; n < length; ++n) {
        uint8_t byte = 0;
        if (hunk_->Get(byte) != 1 || hunk_->IsError() != 0) {
            *ended = true;
            break;
        }
        remember(byte);
        out[n] = byte;
    }
    return n;
}

uint32_t SWvoxdevice::read_stream(uint8_t* out, uint32_t length) {
    // Fills until enough is buffered or the file has ended; the request is then cut to what is
    // there, so near the end the caller gets fewer bytes.
    while (stream_buffered_ < int64_t(length) && fillstreamin()) {
    }
    const int32_t want = int32_t(std::min<int64_t>({int64_t(length), stream_buffered_, INT32_MAX}));
    if (want <= 0) return 0;
    const int32_t got = stream_->FRead(out, want);
    stream_buffered_ -= got;
    return uint32_t(got);
}

bool SWvoxdevice::get(void* buffer, uint32_t length, uint32_t* count, bool widen) {
    placed_ = 0;
    if (count) *count = 0;
    if (writing_ || !buffer) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    if (mode_ == kModeHunk) {
        if (!hunk_) return false;
        if (history_capacity_ > 0) {
            bool ended = false;
            placed_ = read_history(out, length, &ended);
            if (ended) return false;
            if (count) *count = placed_;
            return placed_ != 0;
        }
        const int32_t got = hunk_->Get(out, int32_t(std::min<uint32_t>(length, INT32_MAX)));
        placed_ = got > 0 ? uint32_t(got) : 0;
        if (count) *count = placed_;
        return placed_ != 0;
    }
    if (!stream_) return false;
    if (!widen) {
        placed_ = read_stream(out, length);
    } else {
        const uint32_t n = read_stream(out, length / 2);
        // From the end backwards, so each byte is taken before its sample overwrites it.
        for (uint32_t i = n; i-- > 0;) {
            // The full 8-bit range maps onto the full 16-bit range: 0 gives -32768, 128 gives 128
            // and 255 gives 32767.
            const uint16_t sample = uint16_t(int32_t(out[i]) * 257 - 32768);
            std::memcpy(out + 2 * i, &sample, 2);
        }
        placed_ = 2 * n;
        // An odd request ends in a filler byte once its samples are complete: for 7 bytes, 3
        // samples and one 0.
        if (length % 2 != 0 && n == length / 2) out[placed_++] = 0;
    }
    if (count) *count = placed_;
    return placed_ != 0;
}

bool SWvoxdevice::fillstreamin() {
    std::FILE* file = mode_ == kModeWave ? wave_in_ : raw_;
    if (!stream_ || !file || stream_ended_) return false;
    char piece[tvx::mediadecode::kVoxRefillBytes];
    const size_t got = std::fread(piece, 1, sizeof piece, file);
    if (got > 0) {
        stream_->WriteBuffer(piece, int32_t(got));
        stream_buffered_ += int64_t(got);
    }
    // A short read marks the end, whether by end of file or by error. A file whose length is an
    // exact multiple of the piece needs one more call, which reads nothing and answers false.
    if (got < sizeof piece) {
        stream_ended_ = true;
        stream_->SetEof(true);
    }
    return got > 0;
}

void SWvoxdevice::setmemory(int32_t n) {
    if (mode_ != kModeHunk || writing_) return;
    history_capacity_ = std::clamp(n, 0, kVoxHistoryBytes);
    // A smaller history keeps its newest bytes.
    if (history_held_ > history_capacity_) {
        history_start_ = (history_start_ + history_held_ - history_capacity_) % kVoxHistoryBytes;
        history_held_ = history_capacity_;
    }
    history_pending_ = std::min(history_pending_, history_held_);
}

// Negated in 64 bits because the lowest int32_t has no positive counterpart. The count replaces an
// earlier one rather than adding to it: after seek(-3), seek(-5) leaves 5 bytes pending if that
// many are held.
void SWvoxdevice::seek(int32_t offset) {
    if (offset >= 0) return;
    history_pending_ = int32_t(std::min<int64_t>(-int64_t(offset), history_held_));
}

// Pending bytes are counted back from the newest, so appending comes before the seek that should
// re-deliver the byte.
void SWvoxdevice::appendmemory(uint8_t byte) { remember(byte); }
