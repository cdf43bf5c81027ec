// Row-delta decoding and the stream state machine of the row formats.
#include "scene/RowStream.h"

#include "fileformat/HunkFile.h"
#include "scene/Limits.h"
#include "scene/Texture.h"

namespace tvx::scene {

namespace {

// Decodes a picture that arrives in pieces: its name, its size, a first row stored whole, then
// rows stored as differences from the row above. The state and the last decoded row outlive each
// call, so Stream resumes where the bytes ran out. A step reads its size or row only once all of
// its bytes are there. Each decoded row is converted into the texture's texels at once, and the
// texture is invalidated only now and then until the last call, which also frees the row buffers.
enum : int32_t {
    kName = 0,
    kSize = 1,
    kFirstRow = 2,
    kRows = 3,
    kDone = 4,
    kFailed = 5,
};

}  // namespace

bool RowStream::AllocateRows(uint32_t width) {
    row_bytes_ = RowBytes(width);
    // Either both buffers exist afterwards or neither does, and row_bytes_ is back to 0 on
    // failure.
    row_ = try_alloc<unsigned char>(row_bytes_);
    delta_ = try_alloc<unsigned char>(row_bytes_);
    if (row_ && delta_) return true;
    FreeRows();
    return false;
}

void RowStream::FreeRows() {
    row_.reset();
    delta_.reset();
    row_bytes_ = 0;
}

void RowStream::AddDelta() {
    // Sums wrap at 256, so a delta can also lower a byte: 10 + 251 gives 5.
    for (uint32_t k = 0; k < row_bytes_; ++k) row_[k] = (unsigned char)(row_[k] + delta_[k]);
}

void RowStream::ConvertRow(CTvx_Texture& texture, uint32_t y) const {
    const uint32_t w = texture.GetWidth();
    uint32_t* out = texture.Texels() + size_t(y) * w;
    if (layout_ == Layout::Packed24) {
        CTvx_Texture::ConvertLine24To32(int32_t(w), row_.get(), out);
        return;
    }
    // The other layout stores whole planes in the order blue, green, red, alpha. At width 2, pixel
    // 0 takes bytes 0, 2, 4 and 6.
    const unsigned char* b = row_.get();
    const unsigned char* g = b + w;
    const unsigned char* r = g + w;
    const unsigned char* a = r + w;
    for (uint32_t k = 0; k < w; ++k)
        out[k] = uint32_t(a[k]) << 24 | uint32_t(r[k]) << 16 | uint32_t(g[k]) << 8 | b[k];
}

void RowStream::Cadence(CTvx_Texture& texture) {
    // The test uses the value before the decrement, so a start of 3 passes 3, 2, 1 and 0 and
    // invalidates on the fifth row.
    int32_t was = countdown_--;
    if (was < 0) {
        countdown_ = kRowChangeCountdown;
        texture.Invalidate();
    }
}

bool RowStream::Stream(CTvx_Texture& texture, CTvx_HunkFile* file, int32_t unread, bool last) {
    // Without a file nothing counts as available, yet a last call still reaches the clean-up
    // below.
    int64_t avail = file ? unread : 0;
    for (bool more = true; more;) {
        switch (state_) {
        case kName:
            switch (name_.Take(texture, file, avail)) {
            case StreamedName::Step::NeedMore: more = false; break;
            case StreamedName::Step::Failed: state_ = kFailed; break;
            case StreamedName::Step::Done: state_ = kSize; break;
            }
            break;
        case kSize: {
            // Width and height are read together or not at all, so a call never stops between
            // them.
            if (avail < 8) {
                more = false;
                break;
            }
            uint32_t w = 0, h = 0;
            file->Get(w);
            file->Get(h);
            avail -= 8;
            current_row_ = 0;
            if (!texture.AllocateTexels(w, h) || !AllocateRows(w)) {
                // Texels may exist although the row buffers failed, so both are released.
                texture.ClearTexels();
                FreeRows();
                state_ = kFailed;
            } else {
                // An empty picture has no rows to wait for.
                state_ = uint64_t(w) * h == 0 ? kDone : kFirstRow;
            }
            break;
        }
        case kFirstRow:
            if (avail < row_bytes_) {
                more = false;
                break;
            }
            // This row is kept in row_ as the base to which the first delta is added.
            file->Get(row_.get(), int32_t(row_bytes_));
            avail -= row_bytes_;
            ConvertRow(texture, 0);
            Cadence(texture);
            current_row_ = 1;
            texture.SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
            state_ = last ? kDone : kRows;
            break;
        case kRows:
            // After the bottom row the state stays here and surplus bytes remain unread.
            if (avail < row_bytes_ || current_row_ >= texture.GetHeight()) {
                more = false;
                break;
            }
            file->Get(delta_.get(), int32_t(row_bytes_));
            avail -= row_bytes_;
            AddDelta();
            ConvertRow(texture, current_row_);
            Cadence(texture);
            ++current_row_;
            break;
        default:  // done or failed: nothing more is read
            more = false;
            break;
        }
    }
    if (last) {
        // Shows the rows converted since the countdown last ran out.
        texture.Invalidate();
        FreeRows();
        // Without its buffers the machine cannot take further rows.
        if (state_ == kFirstRow || state_ == kRows) state_ = kDone;
    }
    // A failed picture also answers true; only state_ records the failure.
    return true;
}

}  // namespace tvx::scene
