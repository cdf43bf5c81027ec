// Row-delta decoding and the stream state machine of the row formats.
#include "scene/textures/RowStream.h"

#include "fileformat/records/HunkFile.h"
#include "scene/Limits.h"
#include "scene/textures/Texture.h"

#include <algorithm>
#include <cstring>

namespace tvx::scene {

namespace {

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
    staged_ = std::vector<uint32_t>();
}

bool RowStream::Begin(CTvx_Texture& texture, uint32_t width, uint32_t height, bool one_piece) {
    texture.ClearTexels();
    FreeRows();
    width_ = width;
    height_ = height;
    exposed_ = false;
    one_piece_ = one_piece;
    rows_put_ = 0;
    current_row_ = 0;
    if (!texture_size_ok(width, height) || !AllocateRows(width)) return false;
    return true;
}

bool RowStream::Expose(CTvx_Texture& texture) {
    exposed_ = true;
    const bool made = one_piece_ ? texture.AllocateTexelsForOverwrite(width_, height_)
                                 : texture.AllocateTexels(width_, height_);
    if (!made) {
        staged_ = std::vector<uint32_t>();
        return false;
    }
    if (!staged_.empty()) std::copy(staged_.begin(), staged_.end(), texture.Texels());
    staged_ = std::vector<uint32_t>();
    texture.SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    return true;
}

bool RowStream::PutRow(CTvx_Texture& texture, uint32_t y) {
    rows_put_ = y + 1;
    if (exposed_) {
        if (!texture.Texels()) return false;
        ConvertRow(texture.Texels() + size_t(y) * width_);
        return true;
    }
    // Kept aside, growing with the rows (amortised doubling), so memory follows what arrived.
    const size_t end = (size_t(y) + 1) * width_;
    if (staged_.size() < end) staged_.resize(end);
    ConvertRow(staged_.data() + size_t(y) * width_);
    if (uint64_t(y + 1) * kStagedRowsFraction >= height_) return Expose(texture);
    return true;
}

bool RowStream::Finish(CTvx_Texture& texture) {
    bool ok = exposed_;
    if (!exposed_) {
        // A record that ended before a sixteenth of its rows came held far less than its header
        // claimed: like a stored picture the record cannot hold, it leaves no texels. (An empty
        // picture has nothing to wait for.)
        if (uint64_t(width_) * height_ == 0)
            ok = Expose(texture);
        else
            texture.ClearTexels();
    }
    if (ok && one_piece_ && rows_put_ < height_ && texture.Texels())
        std::fill(texture.Texels() + size_t(rows_put_) * width_, texture.Texels() + size_t(height_) * width_, 0u);
    FreeRows();
    return ok;
}

void RowStream::AddDelta() {
    // Sixteen bytes at a time in a vector of the compiler's (plain SSE2 on x86-64), each byte
    // wrapping on its own as in the byte loop that finishes the row.
    using Bytes16 = unsigned char __attribute__((vector_size(16)));
    unsigned char* row = row_.get();
    const unsigned char* delta = delta_.get();
    uint32_t k = 0;
    for (; k + 16 <= row_bytes_; k += 16) {
        Bytes16 a, b;
        std::memcpy(&a, row + k, 16);
        std::memcpy(&b, delta + k, 16);
        a += b;
        std::memcpy(row + k, &a, 16);
    }
    for (; k < row_bytes_; ++k) row[k] = (unsigned char)(row[k] + delta[k]);
}

void RowStream::ConvertRow(uint32_t* out) const {
    const uint32_t w = width_;
    if (layout_ == Layout::Packed24) {
        CTvx_Texture::ConvertLine24To32(int32_t(w), row_.get(), out);
        return;
    }
    const unsigned char* b = row_.get();
    const unsigned char* g = b + w;
    const unsigned char* r = g + w;
    const unsigned char* a = r + w;
    for (uint32_t k = 0; k < w; ++k)
        out[k] = uint32_t(a[k]) << 24 | uint32_t(r[k]) << 16 | uint32_t(g[k]) << 8 | b[k];
}

void RowStream::Cadence(CTvx_Texture& texture) {
    int32_t was = countdown_--;
    if (was < 0) {
        countdown_ = kRowChangeCountdown;
        texture.Invalidate();
    }
}

bool RowStream::Stream(CTvx_Texture& texture, CTvx_HunkFile* file, int32_t unread, bool last) {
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
            if (avail < 8) {
                more = false;
                break;
            }
            uint32_t w = 0, h = 0;
            file->Get(w);
            file->Get(h);
            avail -= 8;
            if (!Begin(texture, w, h)) {
                texture.ClearTexels();
                FreeRows();
                state_ = kFailed;
            } else if (uint64_t(w) * h == 0) {
                // An empty picture has no rows to wait for.
                Finish(texture);
                state_ = kDone;
            } else {
                state_ = kFirstRow;
            }
            break;
        }
        case kFirstRow:
            if (avail < row_bytes_) {
                more = false;
                break;
            }
            file->Get(row_.get(), int32_t(row_bytes_));
            avail -= row_bytes_;
            if (!PutRow(texture, 0)) {
                FreeRows();
                state_ = kFailed;
                break;
            }
            Cadence(texture);
            current_row_ = 1;
            state_ = last ? kDone : kRows;
            break;
        case kRows:
            if (avail < row_bytes_ || current_row_ >= height_) {
                more = false;
                break;
            }
            file->Get(delta_.get(), int32_t(row_bytes_));
            avail -= row_bytes_;
            AddDelta();
            if (!PutRow(texture, current_row_)) {
                FreeRows();
                state_ = kFailed;
                break;
            }
            Cadence(texture);
            ++current_row_;
            break;
        default:  // done or failed: no row is taken any more
            // What follows is read past, so that a loader handing the record over in pieces does
            // not keep the rest of it (a picture past the budget could leave hundreds of MB).
            while (file && avail > 0) {
                uint8_t scratch[4096];
                const int32_t n = int32_t(std::min<int64_t>(avail, int64_t(sizeof scratch)));
                file->Get(scratch, n);
                avail -= n;
            }
            more = false;
            break;
        }
    }
    if (last) {
        // A picture cut short still gets its texels; the rows that never came stay 0.
        if ((state_ == kFirstRow || state_ == kRows || state_ == kDone) && !Finish(texture)) state_ = kFailed;
        texture.Invalidate();
        FreeRows();
        // Without its buffers the machine cannot take further rows.
        if (state_ == kFirstRow || state_ == kRows) state_ = kDone;
    }
    return true;
}

}  // namespace tvx::scene
