// The wavelet texture "WAVL", driven through a scripted still-image decoder that answers 11 (more
// bytes), 10 (a preview) and 0 (complete) at byte counts a test chooses.
#include "fileformat/io/Bytes.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "mediadecode/LSObj.h"
#include "scene/Limits.h"
#include "scene/textures/TexWAVL.h"
#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/StreamDriver.h"
#include "support/fileformat/TestContainers.h"
#include "support/scene/TextureRecords.h"
#include "support/scene/TextureWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tvxtest;
using tvx::fourcc;

namespace {

// One scripted decoding step: once `needs` coded bytes are there, write `pattern` over the pixel
// buffer (repeated) and answer `answer`.
struct DecoderStep {
    int32_t needs;
    std::vector<uint32_t> pattern;
    int32_t answer;
};

struct DecoderLog {
    int created = 0;
    int destroyed = 0;
    std::vector<int32_t> available;   // per call
    std::vector<int32_t> answers;     // per call
    std::vector<uint8_t> last_bytes;  // the coded byte just below `available`, per call
    uint32_t buffer_width = 0;
    uint32_t buffer_height = 0;
};

class ScriptedLSObj : public LSObj {
public:
    ScriptedLSObj(char* stream_buffer, char* pixel_buffer, const std::vector<DecoderStep>& steps, DecoderLog& log)
        : LSObj(stream_buffer, pixel_buffer), steps_(steps), log_(log) {
        ++log_.created;
    }
    ~ScriptedLSObj() override { ++log_.destroyed; }

    int32_t DecodeIncremental() override {
        log_.available.push_back(available);
        log_.last_bytes.push_back(available > 0 ? uint8_t(stream[available - 1]) : 0);
        log_.buffer_width = buffer_width;
        log_.buffer_height = buffer_height;
        int32_t r = run();
        log_.answers.push_back(r);
        return r;
    }

private:
    int32_t run() {
        if (done_ != 1) return done_;  // complete (0) or failed (negative) for good
        if (next_ >= steps_.size() || available < steps_[next_].needs) return 11;
        const DecoderStep& s = steps_[next_++];
        auto* out = reinterpret_cast<uint32_t*>(pixels);
        const size_t n = size_t(buffer_width) * buffer_height;
        for (size_t i = 0; i < n && !s.pattern.empty(); ++i) out[i] = s.pattern[i % s.pattern.size()];
        if (s.answer <= 0) done_ = s.answer;
        return s.answer;
    }

    std::vector<DecoderStep> steps_;
    DecoderLog& log_;
    size_t next_ = 0;
    int32_t done_ = 1;
};

class ScriptedWAVL : public CTvx_TexWAVL {
public:
    ScriptedWAVL(std::vector<DecoderStep> steps, DecoderLog& log) : steps_(std::move(steps)), log_(log) {}

protected:
    LSObj* NewDecoder(char* stream_buffer, char* pixel_buffer) override {
        return new ScriptedLSObj(stream_buffer, pixel_buffer, steps_, log_);
    }

private:
    std::vector<DecoderStep> steps_;
    DecoderLog& log_;
};

Bytes coded_bytes(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 1);
    return b;
}

// A 2 x 2 picture: a preview once 1000 coded bytes are in, the whole image at 1200.
const std::vector<uint32_t> kPreview = {0x00102030u, 0u, 0x00FFFFFFu, 0x00000001u};
const std::vector<uint32_t> kImage = {0u, 0x00ABCDEFu, 0u, 0x00010000u};
const std::vector<uint32_t> kImageWithAlpha = {0u, 0xFFABCDEFu, 0u, 0xFF010000u};
const std::vector<DecoderStep> kTwoPasses = {{1000, kPreview, 10}, {1200, kImage, 0}};

class WaveletTexture : public TextureWatchTest {
protected:
    WaveletTexture() : TextureWatchTest(fourcc("WAVL")) {}
    ScriptedWAVL* make(std::vector<DecoderStep> steps = kTwoPasses) {
        auto* t = new ScriptedWAVL(std::move(steps), log_);
        root_.AddChild(t);
        return t;
    }
    DecoderLog log_;
};

}  // namespace

TEST_F(WaveletTexture, LoadFeedsTheDecoderIn500BytePiecesAndEndsWithAlpha) {
    const Bytes coded = coded_bytes(1200);
    auto* t = make();
    EXPECT_TRUE(load_sized(t, wavl_record({"wave"}, 2, 2, coded)));
    EXPECT_STREQ(t->GetName(), "wave");
    // The first piece only creates the decoder; the second brings 1000 bytes: a preview, then a
    // request for more; the third completes the image; the last call finds it complete.
    EXPECT_EQ(log_.available, (std::vector<int32_t>{1000, 1000, 1200, 1200}));
    EXPECT_EQ(log_.answers, (std::vector<int32_t>{10, 11, 0, 0}));
    EXPECT_EQ(log_.last_bytes, (std::vector<uint8_t>{coded[999], coded[999], coded[1199], coded[1199]}));
    EXPECT_EQ(log_.buffer_width, 2u);
    EXPECT_EQ(log_.buffer_height, 2u);
    EXPECT_EQ(log_.created, 1);
    EXPECT_EQ(log_.destroyed, 1);
    EXPECT_EQ(texels_of(*t), kImageWithAlpha);
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(t->GetTouchCount(), 3);  // the preview and both answers 0
    ASSERT_EQ(t->GetCodedLength(), 1200);
    EXPECT_EQ(Bytes(t->GetCodedImage(), t->GetCodedImage() + 1200), coded);
}

TEST_F(WaveletTexture, ARecordEndingBeforeAnyPreviewFailsAndDropsTheCodedImage) {
    // 1200 bytes announced, 700 there: the second piece comes short.
    auto* t = make();
    EXPECT_FALSE(load_unsized(t, wavl_record({"w"}, 2, 2, coded_bytes(700), 1200)));
    EXPECT_EQ(t->GetCodedLength(), 0);
    EXPECT_EQ(t->GetCodedImage(), nullptr);
    EXPECT_EQ(log_.destroyed, log_.created);
    EXPECT_EQ(texels_of(*t), std::vector<uint32_t>(4, 0u));
    EXPECT_EQ(changes(), 0);
}

TEST_F(WaveletTexture, ARecordEndingAfterAPreviewKeepsThePreviewWithoutAlpha) {
    // 1600 announced, 1100 there: the preview at 1000 stays, the third piece comes short.
    auto* t = make({{1000, kPreview, 10}, {1600, kImage, 0}});
    EXPECT_TRUE(load_unsized(t, wavl_record({"w"}, 2, 2, coded_bytes(1100), 1600)));
    EXPECT_EQ(texels_of(*t), kPreview);
    EXPECT_EQ(t->GetCodedLength(), 1600);
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(t->GetTouchCount(), 1);
    EXPECT_EQ(log_.destroyed, 1);
}

TEST_F(WaveletTexture, ADecoderFailureEndsDecodingButNotTheLoad) {
    auto* t = make({{0, {0x00FFFFFFu}, -1}});
    EXPECT_TRUE(load_sized(t, wavl_record({"w"}, 2, 1, coded_bytes(600))));
    EXPECT_EQ(log_.answers, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(changes(), 0);
    EXPECT_EQ(t->GetTouchCount(), 0);
    // What the decoder wrote stays; the alpha step still runs.
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

// A decoder that fails is noted as the record's fault, at the byte the record had reached; the
// load still answers true. The payload is a sized block, so the record's bytes start at byte 4.
TEST_F(WaveletTexture, ADecoderFailureIsNotedAsTheRecordsFault) {
    struct Case {
        const char* label;
        std::vector<DecoderStep> steps;
        bool refused;
    };
    const Case cases[] = {
        {"fails", {{0, {0x00FFFFFFu}, -1}}, true},
        {"completes", {{0, kImage, 0}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        auto* t = make(k.steps);
        const Bytes payload = wavl_record({"w"}, 2, 2, coded_bytes(600));
        ByteWriter w;
        w.block(payload);
        CTvx_FileBuffer buffer;
        buffer.Write(w.bytes().data(), int32_t(w.size()));
        CTvx_HunkFile reader(&buffer, false);
        {
            CTvx_HunkFile record(&reader);
            EXPECT_TRUE(t->Load(&record));
        }
        char text[96];
        tvx::describe(reader.GetFault(), text, sizeof text);
        // All 600 coded bytes are in when the decoder is first called.
        const std::string expected =
            k.refused ? "a decoder refused a record's data (byte " + std::to_string(4 + payload.size()) + ")" : "no fault";
        EXPECT_EQ(text, expected);
    }
}

TEST_F(WaveletTexture, SizesBeyondTheLimitsOrTheRecordLoadWithoutTexels) {
    struct Case {
        const char* label;
        uint32_t width, height;
        int32_t length;
        size_t stored;
    };
    const Case cases[] = {
        {"coded length beyond the record", 2, 2, 1200, 700},
        {"negative coded length", 2, 2, -4, 16},
        {"side above 65536", 65537, 1, 16, 16},
        {"texel count above 2^26", 65536, 2048, 16, 16},
    };
    for (const Case& c : cases) {
        auto* t = make();
        // Memory or size refusals still count as loaded.
        EXPECT_TRUE(load_sized(t, wavl_record({"w"}, c.width, c.height, coded_bytes(c.stored), c.length)))
            << c.label;
        EXPECT_EQ(t->Get32Bit(), nullptr) << c.label;
        EXPECT_EQ(t->GetWidth(), 0u) << c.label;
        EXPECT_EQ(t->GetCodedImage(), nullptr) << c.label;
    }
    EXPECT_EQ(log_.created, 0);
    EXPECT_EQ(changes(), 0);
}

TEST_F(WaveletTexture, StreamedByteByByteDecodesAsBytesArrive) {
    auto* t = make();
    StreamRun run = stream_in_pieces(t, wavl_record({"stream", "0300", true}, 2, 2, coded_bytes(1200)), 1);
    EXPECT_TRUE(run.answers);
    EXPECT_EQ(run.unread_at_end, 0);
    EXPECT_STREQ(t->GetName(), "stream");
    EXPECT_EQ(texels_of(*t), kImageWithAlpha);
    EXPECT_EQ(changes(), 1);
    // The preview at byte 1000, the image at byte 1200, and the final call's two decodes that
    // find it complete.
    EXPECT_EQ(t->GetTouchCount(), 4);
    EXPECT_EQ(log_.destroyed, 1);
    // One decode call as the header completes (no coded byte yet), then one per coded byte, and
    // a second one at the preview.
    ASSERT_GE(log_.available.size(), 1002u);
    for (int32_t i = 0; i <= 1000; ++i) ASSERT_EQ(log_.available[size_t(i)], i);
    EXPECT_EQ(log_.available[1001], 1000);
    EXPECT_EQ(log_.answers[1000], 10);
    EXPECT_EQ(log_.answers[1001], 11);
}

TEST_F(WaveletTexture, StreamedInLargerPiecesGivesTheSameTexels) {
    for (size_t piece : {size_t(7), size_t(500), size_t(5000)}) {
        clear_message_log();
        auto* t = make();
        stream_in_pieces(t, wavl_record({"stream", "0300", true}, 2, 2, coded_bytes(1200)), piece);
        EXPECT_EQ(texels_of(*t), kImageWithAlpha) << piece;
        EXPECT_EQ(changes(), 1) << piece;
    }
}

TEST_F(WaveletTexture, StreamedSizesBeyondTheLimitsEndTheMachine) {
    struct Case {
        const char* label;
        int32_t name_length;
        uint32_t width, height;
        int32_t length;
    };
    const Case cases[] = {
        {"negative name length", -1, 2, 2, 8},
        {"negative coded length", 0, 2, 2, -8},
        {"coded length above the limit", 0, 2, 2, tvx::scene::kMaxWaveletCodedBytes + 1},
        {"side above 65536", 0, 2, 100000, 8},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.i32(c.name_length).u32(c.width).u32(c.height).i32(c.length).zeros(32);
        auto* t = make();
        EXPECT_TRUE(stream_in_pieces(t, w.bytes(), 5).answers);
        EXPECT_EQ(t->Get32Bit(), nullptr) << c.label;
        EXPECT_EQ(t->GetCodedImage(), nullptr) << c.label;
    }
    EXPECT_EQ(log_.created, 0);
}

TEST_F(WaveletTexture, CloneCopiesEverythingButTheDecoder) {
    auto* t = make();
    ASSERT_TRUE(load_sized(t, wavl_record({"orig"}, 2, 2, coded_bytes(1200))));
    std::unique_ptr<CTvx_TexWAVL> copy(t->CloneThis());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetID(), fourcc("WAVL"));
    EXPECT_STREQ(copy->GetName(), "orig");
    EXPECT_EQ(texels_of(*copy), kImageWithAlpha);
    EXPECT_NE(copy->Get32Bit(), t->Get32Bit());
    EXPECT_EQ(copy->GetTouchCount(), t->GetTouchCount());
    ASSERT_EQ(copy->GetCodedLength(), 1200);
    EXPECT_EQ(Bytes(copy->GetCodedImage(), copy->GetCodedImage() + 1200), coded_bytes(1200));
    const int created = log_.created;
    // Without a decoder, a late final call only redoes the alpha step.
    CTvx_FileBuffer buffer;
    CTvx_HunkFile reader(&buffer, false);
    EXPECT_TRUE(copy->Stream(&reader, 0, 0, true));
    EXPECT_EQ(log_.created, created);
    EXPECT_EQ(texels_of(*copy), kImageWithAlpha);
}

TEST(TexWAVL, AnUndecodableImageLoadsBlack) {
    // The product decoder over bytes that are no still image.
    CTvx_TexWAVL t;
    EXPECT_TRUE(load_sized(&t, wavl_record({"x"}, 3, 1, coded_bytes(40))));
    EXPECT_EQ(texels_of(t), std::vector<uint32_t>(3, 0u));
    std::unique_ptr<CTvx_Container> made(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("WAVL"))));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetID(1), fourcc("TXTB"));
    EXPECT_NE(dynamic_cast<CTvx_TexWAVL*>(made.get()), nullptr);
}
