// The wavelet texture of the scene model with the real still-image decoder: previews refresh the
// texture as bytes arrive, the final picture is the stream's, and the coded-byte buffer grows
// with the bytes rather than with the length a record claims.
#include "fileformat/io/Bytes.h"
#include "mediadecode/LSObj.h"
#include "mediadecode/LsDecode.h"
#include "scene/Limits.h"
#include "scene/textures/TexWAVL.h"
#include "support/mediadecode/StillImageWriter.h"
#include "support/fileformat/StreamDriver.h"
#include "support/scene/TextureRecords.h"
#include "support/scene/TextureWatch.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace tvxtest;

namespace {

// The real decoder, logging its answers.
class LoggingLSObj : public LSObj {
public:
    LoggingLSObj(char* s, char* p, std::vector<int32_t>& log) : LSObj(s, p), log_(log) {}
    int32_t DecodeIncremental() override {
        const int32_t r = LSObj::DecodeIncremental();
        log_.push_back(r);
        return r;
    }

private:
    std::vector<int32_t>& log_;
};

class LoggingWAVL : public CTvx_TexWAVL {
public:
    explicit LoggingWAVL(std::vector<int32_t>& log) : log_(log) {}

protected:
    LSObj* NewDecoder(char* s, char* p) override { return new LoggingLSObj(s, p, log_); }

private:
    std::vector<int32_t>& log_;
};

Bytes lossy_grey(uint16_t side, uint8_t levels) {
    CisWavelet img;
    img.header.width = img.header.height = side;
    img.header.levels = levels;
    img.header.kind = 1;
    img.header.colour = 0;
    img.header.bits_per_pixel = 8;
    img.header.planes = {{0, 0}};
    std::mt19937 rng(3);
    std::vector<int32_t> p(size_t(side) * side, 0);
    for (auto& v : p)
        if (rng() % 3 == 0) v = int32_t(rng() % 81) - 40;
    img.planes.push_back({p, {}});
    return cis_wavelet_stream(img);
}

// The texels the stream decodes to, with the texture's alpha rule (black is transparent).
std::vector<uint32_t> expected_texels(const Bytes& s) {
    const char* data = reinterpret_cast<const char*>(s.data());
    const int32_t size = CLsDecode::GetImageDataSize(data, int32_t(s.size()));
    std::vector<uint8_t> bmp(static_cast<size_t>(size));
    EXPECT_EQ(CLsDecode::DecodeMemory(data, int32_t(s.size()), reinterpret_cast<char*>(bmp.data()), size), 0);
    const uint32_t offset = tvx::load_le32(&bmp[16]), w = tvx::load_le32(&bmp[24]), h = tvx::load_le32(&bmp[28]);
    std::vector<uint32_t> out;
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) {
            const uint8_t g = bmp[offset + r * ((w + 3) / 4 * 4) + c];
            out.push_back(g ? 0xFF000000u | g * 0x010101u : 0u);
        }
    return out;
}

class WaveletTextureDecode : public TextureWatchTest {
protected:
    WaveletTextureDecode() : TextureWatchTest(tvx::fourcc("WAVL")) {}
    LoggingWAVL* make() {
        auto* t = new LoggingWAVL(answers_);
        root_.AddChild(t);
        return t;
    }
    std::vector<int32_t> answers_;
};

}  // namespace

// Every preview (10) and the completion (0) refresh the texture: its touch count follows them.
TEST_F(WaveletTextureDecode, SmallArrivalsRefreshAfterEveryPreviewAndTheEnd) {
    const Bytes coded = lossy_grey(64, 4);
    for (size_t piece : {size_t(1), size_t(64), size_t(300)}) {
        answers_.clear();
        clear_message_log();
        auto* t = make();
        const StreamRun run = stream_in_pieces(t, wavl_record({"photo", "0300", true}, 64, 64, coded), piece);
        EXPECT_TRUE(run.answers);
        int refreshes = 0, previews = 0;
        for (int32_t r : answers_) {
            refreshes += r == LSObj::kPreview || r == LSObj::kComplete;
            previews += r == LSObj::kPreview;
            ASSERT_TRUE(r == LSObj::kPreview || r == LSObj::kComplete || r == LSObj::kNeedBytes) << r;
        }
        EXPECT_GE(previews, 2) << piece;  // levels 1 to 4 are all within four halvings
        EXPECT_EQ(t->GetTouchCount(), refreshes) << piece;
        EXPECT_EQ(changes(), 1) << piece;
        EXPECT_EQ(texels_of(*t), expected_texels(coded)) << piece;
    }
}

TEST_F(WaveletTextureDecode, OnePieceLoadDecodesTheWholePicture) {
    const Bytes coded = lossy_grey(32, 3);
    auto* t = make();
    EXPECT_TRUE(load_sized(t, wavl_record({"photo"}, 32, 32, coded)));
    EXPECT_EQ(texels_of(*t), expected_texels(coded));
    EXPECT_EQ(answers_.back(), LSObj::kComplete);
}

// A record that claims the largest coded length but brings a few bytes allocates for the bytes.
TEST_F(WaveletTextureDecode, TheCodedBufferGrowsWithTheBytesThatArrive) {
    const Bytes coded = lossy_grey(32, 3);
    auto* t = make();
    ByteWriter w;
    w.i32(0).u32(32).u32(32).i32(tvx::scene::kMaxWaveletCodedBytes).raw(coded);
    stream_in_pieces(t, w.bytes(), 50);
    EXPECT_EQ(t->GetCodedLength(), tvx::scene::kMaxWaveletCodedBytes);
    EXPECT_LE(t->GetCodedCapacity(), tvx::scene::kWaveletCodedFirstPiece);
    ASSERT_NE(t->GetCodedImage(), nullptr);
    EXPECT_EQ(Bytes(t->GetCodedImage(), t->GetCodedImage() + coded.size()), coded);
    // The header names a coded size far below the claimed length: the stream decodes anyway.
    EXPECT_EQ(texels_of(*t), expected_texels(coded));
}

// A long stream doubles its buffer as it goes, and the decoder follows the moved bytes.
TEST_F(WaveletTextureDecode, GrowingPastTheFirstPieceKeepsDecoding) {
    const Bytes coded = lossy_grey(512, 5);
    ASSERT_GT(coded.size(), size_t(tvx::scene::kWaveletCodedFirstPiece));
    auto* t = make();
    stream_in_pieces(t, wavl_record({"big", "0300", true}, 512, 512, coded), 4096);
    EXPECT_EQ(t->GetCodedCapacity(), int32_t(coded.size()));
    EXPECT_EQ(texels_of(*t), expected_texels(coded));
}
