// Test-only harness of the SC decoders: a handle for the length of a test, a bit buffer read as a
// ring by successive calls, and the envelope codebook set installed while a test needs it.
#pragma once

#include "audiodecode/sc/Sc.h"
#include "audiodecode/sc/ScDecoder.h"
#include "audiodecode/codebooks/ScCodebooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sctest {

enum class Variant { SC3, SC6 };

inline const char* name(Variant v) { return v == Variant::SC3 ? "SC3" : "SC6"; }

class Decoder {
public:
    explicit Decoder(Variant v) : v_(v) {
        EXPECT_EQ(v == Variant::SC3 ? vciInitDecodeSC3(&h_) : vciInitDecodeSC6(&h_), VCI_NO_ERROR);
    }
    ~Decoder() {
        if (h_ != nullptr) v_ == Variant::SC3 ? vciFreeDecodeSC3(&h_) : vciFreeDecodeSC6(&h_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    vciHandle* get() const { return h_; }
    DEC_MEM_BLK* state() const { return static_cast<DEC_MEM_BLK*>(h_->pState); }
    uint16_t decode(vciIOBlock* io) const { return v_ == Variant::SC3 ? vciDecodeSC3(h_, io) : vciDecodeSC6(h_, io); }
    bool needs_input() const {
        uint8_t v = 9;
        EXPECT_EQ(vciDecodeNeedsInputSC(h_, &v), VCI_NO_ERROR);
        return v == 1;
    }
    void set_warp(float w) const { EXPECT_EQ(vciSetWarpFactorSC(h_, w), VCI_NO_ERROR); }

private:
    Variant v_;
    vciHandle* h_ = nullptr;
};

// A bit buffer and a PCM block in one I/O block.
struct Feed {
    std::vector<uint8_t> bits;
    std::vector<int16_t> pcm = std::vector<int16_t>(160, 0x5555);
    vciIOBlock io{};

    explicit Feed(std::vector<uint8_t> b, uint16_t read = 0, uint16_t write = 0) : bits(std::move(b)) {
        io.pPCMBuffer = pcm.data();
        io.pBitBuffer = bits.data();
        io.wBufferLength = uint16_t(bits.size());
        io.wReadByte = read;
        io.wWriteByte = write;
    }
    // The block points into the feed's own vectors.
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;
};

// Decodes a whole stream laid out from byte 0 of a buffer one byte longer than the stream (so the
// write byte marks its end), calling until every frame is used up; returns the samples delivered.
inline std::vector<int16_t> decode_stream(Decoder& d, std::vector<uint8_t> stream, int frames) {
    const uint16_t end = uint16_t(stream.size());
    stream.push_back(0);
    Feed f(std::move(stream), 0, end);
    std::vector<int16_t> out;
    for (int frame = 0; frame < frames; ++frame) {
        int calls = 0;
        do {
            EXPECT_EQ(d.decode(&f.io), VCI_NO_ERROR);
            out.insert(out.end(), f.pcm.begin(), f.pcm.begin() + f.io.wSamplesOut);
            if (++calls > 10) {
                ADD_FAILURE() << "a frame was never used up";
                return out;
            }
        } while (!d.needs_input());
    }
    return out;
}

// Installs a codebook set for the decoders created while it lives.
class CodebookScope {
public:
    explicit CodebookScope(const EnvelopeCodebooks& set) : set_(std::make_unique<EnvelopeCodebooks>(set)) {
        sc_set_envelope_codebooks(set_.get());
    }
    ~CodebookScope() { sc_set_envelope_codebooks(nullptr); }

private:
    std::unique_ptr<EnvelopeCodebooks> set_;
};

// Every first-stage, second-stage and stage 4 and 5 entry 0 and every rotation-scale pair (1, 0):
// every coefficient decodes to its class mean.
inline EnvelopeCodebooks mean_only_codebooks() {
    EnvelopeCodebooks set{};
    RSMSVQ_STAGE* stages[5] = {&set.stage0Voiced, &set.stage0Other, &set.stages[0], &set.stages[1], &set.stages[2]};
    const int32_t second[5] = {32, 32, 16, 8, 4};
    for (int i = 0; i < 5; ++i) {
        stages[i]->iFirstSize = 32;
        stages[i]->iSecondSize = second[i];
        for (CodebookPair& p : stages[i]->pRotScale) p = {1.0f, 0.0f};
    }
    return set;
}

}  // namespace sctest
