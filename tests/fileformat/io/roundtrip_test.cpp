// Payloads encoded by the test world writer and decoded by the viewer's decompressing views:
// large seeded data with runs, read in pieces that stop inside items, alone and inside a
// scrambled world file delivered through the download pipe.
#include "fileformat/io/File.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/io/Stream.h"
#include "support/fileformat/Delivery.h"
#include "support/fileformat/Encoders.h"
#include "support/fileformat/WorldFile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using tvxtest::Bytes;

namespace {

// Runs of one byte (some longer than the RLE8 maximum of 260), repeated words (some more than
// 241 times), phrases repeated near and at the edge of the LZ window, and noise.
Bytes mixed_data(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        switch (rng() % 6) {
        case 0: out.insert(out.end(), 1 + rng() % 600, uint8_t(rng())); break;
        case 1: {
            uint32_t w = rng() % 3 ? 0 : rng();
            for (uint32_t i = 0, k = 1 + rng() % 300; i < k; ++i)
                for (int b = 0; b < 4; ++b) out.push_back(uint8_t(w >> (8 * b)));
            break;
        }
        case 2:
            if (out.size() > 4200) {
                size_t len = 3 + rng() % 60, from = out.size() - 4096 + rng() % 8;
                for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
                break;
            }
            [[fallthrough]];
        case 3:
            if (out.size() > 20) {
                size_t len = 3 + rng() % 40, from = out.size() - 1 - rng() % std::min<size_t>(out.size() - 1, 3000);
                for (size_t i = 0; i < len; ++i) out.push_back(out[from + i]);
                break;
            }
            [[fallthrough]];
        default:
            for (uint32_t i = 0, k = 1 + rng() % 100; i < k; ++i) out.push_back(uint8_t(rng()));
        }
    }
    out.resize(n);
    return out;
}

// Reads a view to its end in pieces cycling through `pieces`; the last read must come short.
Bytes read_view(CTvx_HunkFile& view, std::initializer_list<int32_t> pieces, size_t expect) {
    Bytes out(expect + 64);
    size_t total = 0;
    for (size_t k = 0;; ++k) {
        int32_t want = *(pieces.begin() + k % pieces.size());
        Bytes buf(size_t(want), 0xAA);
        int32_t n = view.Get(buf.data(), want);
        if (n < 0 || total + size_t(n) > out.size()) {
            ADD_FAILURE() << "view delivered more than expected";
            break;
        }
        std::copy(buf.begin(), buf.begin() + n, out.begin() + long(total));
        total += size_t(n);
        if (n < want) break;
    }
    out.resize(total);
    return out;
}

Bytes decode(const Bytes& encoded, int method, std::initializer_list<int32_t> pieces, size_t expect) {
    CTvx_FileBuffer buffer;
    EXPECT_EQ(buffer.Write(encoded.data(), int32_t(encoded.size())), int32_t(encoded.size()));
    CTvx_HunkFile top(&buffer, false);
    CTvx_HunkFile view(&top, char(method));
    return read_view(view, pieces, expect);
}

struct Payload {
    std::string label;
    Bytes bytes;
};

std::vector<Payload> payloads() {
    Bytes all_values;
    for (int i = 0; i < 4096; ++i) all_values.push_back(uint8_t(i * 37 + i / 256));
    return {
        {"empty", {}},
        {"one byte", {0x00}},
        {"one escape-like byte", {0xFF}},
        {"odd length", {1, 2, 3, 4, 5, 6, 7}},
        {"zeros", Bytes(100000, 0)},
        {"run of 261", Bytes(261, 0x41)},
        {"all values", all_values},
        {"mixed 2 MB", mixed_data(2 * 1024 * 1024 + 3, 1)},
        {"mixed 300 KB", mixed_data(300 * 1024, 2)},
    };
}

}  // namespace

class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, LargeSeededPayloadsDecodeExactly) {
    const int method = GetParam();
    for (const auto& p : payloads()) {
        Bytes enc = tvxtest::compress(p.bytes, method);
        // One large read asking for more than there is: exactly the payload comes back, with no
        // byte added at the end.
        EXPECT_EQ(decode(enc, method, {int32_t(p.bytes.size()) + 100}, p.bytes.size()), p.bytes) << p.label;
    }
}

TEST_P(RoundTrip, ReadsInSmallPiecesResumeInsideItems) {
    const int method = GetParam();
    for (const auto& p : payloads()) {
        if (p.bytes.size() > 400 * 1024) continue;  // byte-sized reads of megabytes add nothing
        Bytes enc = tvxtest::compress(p.bytes, method);
        EXPECT_EQ(decode(enc, method, {1, 7, 300}, p.bytes.size()), p.bytes) << p.label;
        EXPECT_EQ(decode(enc, method, {3, 17, 4096, 2}, p.bytes.size()), p.bytes) << p.label;
    }
}

TEST_P(RoundTrip, ARecordPayloadInsideAScrambledWorldFile) {
    // The way the loader meets a compressed record: tag, sized record, payload view; the file
    // comes through the download pipe and the byte source.
    const int method = GetParam();
    Bytes payload = mixed_data(500 * 1024, 7);
    tvxtest::ByteWriter body;
    body.tag("MESH").block(tvxtest::compress(payload, method)).tag("NODE").block(Bytes{1, 2, 3, 4}).tag("END ");
    CTvx_Stream pipe;
    tvxtest::feed_pipe(pipe, tvxtest::world_file(body.bytes()), 1000);
    int32_t progress = 0;
    CTvx_File file(&pipe, 8, &progress);
    CTvx_HunkFile top(&file);
    uint8_t header[8];
    ASSERT_EQ(top.Get(header, 8), 8);
    ASSERT_TRUE(top.IsHunkType(tvxtest::tag("MESH")));
    {
        CTvx_HunkFile record(&top);
        CTvx_HunkFile view(&record, char(method));
        EXPECT_EQ(read_view(view, {1000, 1, 65536}, payload.size()), payload);
    }
    ASSERT_TRUE(top.IsHunkType(tvxtest::tag("NODE")));
    {
        CTvx_HunkFile record(&top);
        uint32_t v = 0;
        EXPECT_EQ(record.Get(v), 1);
        EXPECT_EQ(v, 0x04030201u);
    }
    EXPECT_EQ(top.PeekType(), tvxtest::tag("END "));
    EXPECT_EQ(top.IsError(), 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, RoundTrip, ::testing::Values(0, 1, 2, 3, 9),
                         [](const auto& info) { return "method" + std::to_string(info.param); });
