// The wavelet texture: one-piece load in 500-byte pieces and progressive delivery, both driving
// the still-image decoder as its bytes arrive.
#include "scene/textures/TexWAVL.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "mediadecode/LSObj.h"
#include "scene/Limits.h"

#include <algorithm>
#include <cstring>

TVX_CONTAINER_FACTORY(CTvx_TexWAVL, "WAVL");

namespace {

enum : int32_t {
    kName = 0,
    kHeader = 1,
    kCoded = 2,
    kFinish = 3,
    kFailed = 4,
};

// The decoder whose work buffer takes its share of the texture's budget.
class BudgetedDecoder : public LSObj {
public:
    BudgetedDecoder(char* stream, char* pixels, std::shared_ptr<tvx::scene::WorldBudget> budget,
                    bool& refused)
        : LSObj(stream, pixels), budget_(std::move(budget)), refused_(refused) {}

protected:
    bool ReserveWork(uint64_t bytes) override {
        if (share_.Add(budget_, bytes)) return true;
        refused_ = true;
        return false;
    }
    void ReleaseWork() override { share_.Reset(); }

private:
    std::shared_ptr<tvx::scene::WorldBudget> budget_;
    bool& refused_;
    tvx::scene::BudgetShare share_{tvx::scene::WorldBudget::Pool::kMemory, tvx::scene::kTexturesWhat, tvx::scene::kTexturesLeftOut};
};

}  // namespace

CTvx_TexWAVL::CTvx_TexWAVL() { AddID(tvx::fourcc("WAVL")); }

CTvx_TexWAVL::~CTvx_TexWAVL() { end_decoder(); }

LSObj* CTvx_TexWAVL::NewDecoder(char* stream, char* pixels) {
    return new (std::nothrow) BudgetedDecoder(stream, pixels, GetBudget(), over_budget_);
}

void CTvx_TexWAVL::drop_coded() {
    coded_.reset();
    coded_length_ = 0;
    coded_capacity_ = 0;
}

bool CTvx_TexWAVL::reserve_coded(int64_t needed) {
    using namespace tvx::scene;
    if (needed <= coded_capacity_) return true;
    // Doubling keeps the copies to a constant factor of the bytes; the coded length bounds it.
    const int64_t grown = std::min<int64_t>(coded_length_, std::max<int64_t>(needed, 2 * int64_t(coded_capacity_)));
    auto bigger = try_alloc<unsigned char>(uint64_t(grown));
    if (!bigger) return false;
    if (received_ > 0) std::memcpy(bigger.get(), coded_.get(), size_t(received_));
    coded_ = std::move(bigger);
    coded_capacity_ = int32_t(grown);
    if (decoder_) decoder_->SetCodedBuffer(reinterpret_cast<char*>(coded_.get()), coded_length_);
    return true;
}

void CTvx_TexWAVL::end_decoder() {
    delete decoder_;
    decoder_ = nullptr;
}

bool CTvx_TexWAVL::begin(uint32_t width, uint32_t height, int32_t coded_length) {
    using namespace tvx::scene;
    end_decoder();
    drop_coded();
    ClearTexels();
    received_ = 0;
    over_budget_ = false;
    if (coded_length < 0 || coded_length > kMaxWaveletCodedBytes || !texture_size_ok(width, height)) return false;
    // The coded-byte buffer starts small and grows with the bytes that arrive: the header alone
    // may claim 2^27 bytes.
    const int32_t first = std::min(coded_length, kWaveletCodedFirstPiece);
    coded_ = try_alloc<unsigned char>(uint64_t(first));
    if (coded_) {
        coded_length_ = coded_length;
        coded_capacity_ = first;
    }
    const bool texels = AllocateTexels(width, height);
    return coded_ && texels;
}

bool CTvx_TexWAVL::decode(const CTvx_HunkFile* file) {
    if (!decoder_) return !over_budget_;
    for (;;) {
        const int32_t r = decoder_->DecodeIncremental();
        if (r < 0 && file) file->Fault(tvx::FaultReason::kDecoderRefused);
        if (r == 10 || r == 0) {
            Invalidate();
            if (!announced_) {
                announced_ = true;
                SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
            }
        }
        // Only a preview with more levels to follow asks for another call; anything else waits
        // for bytes, is complete, or failed.
        if (r != 10) break;
    }
    if (!over_budget_) return true;
    end_decoder();
    drop_coded();
    ClearTexels();
    return false;
}

bool CTvx_TexWAVL::Load(CTvx_HunkFile* file) {
    using namespace tvx::scene;
    if (!file) return false;
    announced_ = false;
    uint32_t w = 0, h = 0;
    ReadPictureHeader(file, w, h);
    int32_t length = 0;
    file->Get(length);
    if (file->IsError() != 0) {
        drop_coded();
        return false;
    }
    // A coded image longer than the record, like sizes beyond the limits, leaves the texture
    // without texels. Either, or memory running short, still counts as loaded, keeping what
    // could be allocated.
    // (The cap on coded images is begin's to apply.)
    if (!file->Fits(length, 1, INT32_MAX)) {
        begin(0, 0, -1);
        return true;
    }
    if (!begin(w, h, length)) return true;

    int32_t piece = std::min(kTextureReadPiece, length);
    if (!reserve_coded(piece)) {
        drop_coded();
        return true;
    }
    read_bytes(file, coded_.get(), uint64_t(piece));
    if (file->IsError() != 0) {
        drop_coded();
        return false;
    }
    received_ = piece;
    decoder_ = NewDecoder(reinterpret_cast<char*>(coded_.get()), reinterpret_cast<char*>(Texels()));
    if (decoder_) {
        decoder_->SetPixelBufferSize(GetWidth(), GetHeight());
        decoder_->SetCodedBuffer(reinterpret_cast<char*>(coded_.get()), coded_length_);
        decoder_->available = received_;
    }

    // Any reader status ends the loop: a record shorter than its coded length must not spin.
    while (received_ < length) {
        piece = std::min(kTextureReadPiece, length - received_);
        if (!reserve_coded(int64_t(received_) + piece)) {
            // Memory ran short: loaded all the same, with the picture so far if there is one.
            end_decoder();
            if (!announced_) drop_coded();
            return true;
        }
        read_bytes(file, coded_.get() + received_, uint64_t(piece));
        if (file->IsError() != 0) {
            end_decoder();
            if (announced_) return true;  // keeps the picture so far, without the alpha step
            drop_coded();
            return false;
        }
        received_ += piece;
        if (decoder_) decoder_->available = received_;
        // Past the budget the texture is loaded without texels; the rest of the record is
        // skipped when it closes.
        if (!decode(file)) return true;
    }
    decode(file);
    end_decoder();
    GenerateAlpha(0);
    return true;
}

bool CTvx_TexWAVL::Stream(CTvx_HunkFile* file, int32_t unread, int32_t, bool last) {
    using namespace tvx::scene;
    int64_t avail = file ? unread : 0;
    for (bool more = true; more;) {
        switch (state_) {
        case kName:
            switch (name_.Take(*this, file, avail)) {
            case StreamedName::Step::NeedMore: more = false; break;
            case StreamedName::Step::Failed: state_ = kFailed; break;
            case StreamedName::Step::Done: state_ = kHeader; break;
            }
            break;
        case kHeader: {
            if (avail < 12) {
                more = false;
                break;
            }
            uint32_t w = 0, h = 0;
            int32_t length = 0;
            file->Get(w);
            file->Get(h);
            file->Get(length);
            avail -= 12;
            if (begin(w, h, length))
                decoder_ = NewDecoder(reinterpret_cast<char*>(coded_.get()), reinterpret_cast<char*>(Texels()));
            if (!decoder_) {
                drop_coded();
                ClearTexels();
                state_ = kFailed;
                break;
            }
            decoder_->SetPixelBufferSize(GetWidth(), GetHeight());
            decoder_->SetCodedBuffer(reinterpret_cast<char*>(coded_.get()), coded_length_);
            state_ = kCoded;
            break;
        }
        case kCoded: {
            const int64_t n = std::min<int64_t>(avail, coded_length_ - received_);
            if (n > 0 && !reserve_coded(received_ + n)) {
                // Memory ran short: the texture keeps the picture so far and reads no more.
                end_decoder();
                state_ = kFailed;
                break;
            }
            if (n > 0) {
                read_bytes(file, coded_.get() + received_, uint64_t(n));
                received_ += int32_t(n);
                avail -= n;
            }
            if (!decoder_) {
                more = false;
                break;
            }
            decoder_->available = received_;
            if (!decode()) {
                state_ = kFailed;
                break;
            }
            if (last)
                state_ = kFinish;
            else
                more = false;
            break;
        }
        case kFinish:
            decode();
            // Ready for another picture, which is announced anew.
            state_ = kName;
            name_.Reset();
            announced_ = false;
            more = false;
            break;
        default:  // failed: nothing more is read
            more = false;
            break;
        }
    }
    if (last) {
        end_decoder();
        if (Texels()) GenerateAlpha(0);
    }
    return true;
}

void CTvx_TexWAVL::Purge() {}

CTvx_TexWAVL* CTvx_TexWAVL::CloneThis() {
    auto* copy = new (std::nothrow) CTvx_TexWAVL;
    if (!copy) return nullptr;
    if (coded_) {
        copy->coded_ = tvx::scene::try_alloc<unsigned char>(uint64_t(coded_capacity_));
        if (copy->coded_) {
            if (coded_capacity_ > 0) std::memcpy(copy->coded_.get(), coded_.get(), size_t(coded_capacity_));
            copy->coded_length_ = coded_length_;
            copy->coded_capacity_ = coded_capacity_;
        }
    }
    copy->state_ = state_;
    copy->received_ = received_;
    copy->SetName(GetName());
    if (Texels()) {
        uint32_t* t = CopyAllocTexture32To32(int32_t(GetWidth()), int32_t(GetHeight()), Texels());
        if (t) copy->SetTexels(GetWidth(), GetHeight(), t);
    } else {
        copy->SetSize(GetWidth(), GetHeight());
    }
    copy->SetTouchCount(GetTouchCount());
    return copy;
}
