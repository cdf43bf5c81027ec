// The default Load: a record fed to Stream in pieces of 500 bytes through a memory buffer.
#include "fileformat/records/Container.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/TestContainers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tvxtest;
using Call = TestStreamContainer::StreamCall;

namespace {

// Payload bytes that are never 0, so zero padding cannot pass for data.
Bytes payload_of(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(1 + (i * 7) % 255);
    return b;
}

// A memory reader over `bytes`, and (when `sized`) the sized record block read from its start.
class Source {
public:
    Source(const Bytes& bytes, bool sized) {
        buffer_.Write(bytes.data(), int32_t(bytes.size()));
        top_ = std::make_unique<CTvx_HunkFile>(&buffer_, false);
        if (sized) record_ = std::make_unique<CTvx_HunkFile>(top_.get());
    }
    ~Source() {
        record_.reset();
        top_.reset();
    }
    CTvx_HunkFile* hunk() { return record_ ? record_.get() : top_.get(); }

private:
    CTvx_FileBuffer buffer_;
    std::unique_ptr<CTvx_HunkFile> top_;
    std::unique_ptr<CTvx_HunkFile> record_;
};

Bytes sized_record(const Bytes& payload) {
    ByteWriter w;
    w.block(payload);
    w.u32(0xDEADBEEF);  // the next record's bytes, which the load must not reach
    return w.take();
}

struct SizeCase {
    size_t size;
    std::vector<Call> calls;
};

TEST(DefaultLoad, FeedsTheRecordToStreamInPiecesOf500) {
    // Each piece is min(500, what remains); the record's end shows as the Get that comes short
    // (or finds nothing), then one last call.
    const SizeCase cases[] = {
        {1234, {{500, 500, false, 500}, {500, 1000, false, 500}, {234, 1234, false, 234}, {0, 1234, true, 0}}},
        {1000, {{500, 500, false, 500}, {500, 1000, false, 500}, {0, 1000, true, 0}}},
        {499, {{499, 499, false, 499}, {0, 499, true, 0}}},
        {501, {{500, 500, false, 500}, {1, 501, false, 1}, {0, 501, true, 0}}},
        {1, {{1, 1, false, 1}, {0, 1, true, 0}}},
        {0, {{0, 0, true, 0}}},
    };
    for (const SizeCase& k : cases) {
        for (bool wants_more : {true, false}) {  // Stream's answer changes nothing here
            SCOPED_TRACE(testing::Message() << k.size << " bytes, Stream answers " << wants_more);
            const Bytes payload = payload_of(k.size);
            Source source(sized_record(payload), true);
            TestStreamContainer c("c");
            c.wants_more = wants_more;
            EXPECT_TRUE(c.Load(source.hunk()));
            EXPECT_EQ(c.calls, k.calls);
            EXPECT_EQ(c.bytes, payload);
            EXPECT_EQ(source.hunk()->GetPosition(), int32_t(k.size));
        }
    }
}

TEST(DefaultLoad, BytesAStreamLeavesUnreadWaitForItsNextCall) {
    const Bytes payload = payload_of(1234);
    Source source(sized_record(payload), true);
    TestStreamContainer c("c");
    c.take = 100;
    EXPECT_TRUE(c.Load(source.hunk()));
    // Unread = buffered - 100 per call so far.
    const std::vector<Call> expected = {
        {500, 500, false, 100}, {900, 1000, false, 100}, {1034, 1234, false, 100}, {934, 1234, true, 100}};
    EXPECT_EQ(c.calls, expected);
    EXPECT_EQ(c.bytes, Bytes(payload.begin(), payload.begin() + 400));
}

TEST(DefaultLoad, ASourceThatComesShortEndsTheLoadWithWhatArrived) {
    // An unsized memory reader: reading past its 700 bytes fails (status -1) instead of ending a
    // hunk, and the partial piece still reaches Stream without padding.
    const Bytes payload = payload_of(700);
    Source source(payload, false);
    TestStreamContainer c("c");
    EXPECT_TRUE(c.Load(source.hunk()));
    const std::vector<Call> expected = {{500, 500, false, 500}, {200, 700, false, 200}, {0, 700, true, 0}};
    EXPECT_EQ(c.calls, expected);
    EXPECT_EQ(c.bytes, payload);
    EXPECT_EQ(source.hunk()->IsError(), -1);
}

TEST(DefaultLoad, APlainContainerConsumesTheRecordAndSucceeds) {
    Source source(sized_record(payload_of(1234)), true);
    CTvx_Container c;
    EXPECT_TRUE(c.Load(source.hunk()));
    EXPECT_EQ(source.hunk()->GetPosition(), 1234);
    EXPECT_EQ(source.hunk()->IsError(), 1);
}

TEST(DefaultLoad, ARecordMadeByTheRegistryLoadsThroughItsOwnStream) {
    ASSERT_TRUE(test_containers_registered());
    std::unique_ptr<CTvx_Container> c(static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(kTestTag3)));
    ASSERT_NE(c, nullptr);
    const Bytes payload = payload_of(600);
    Source source(sized_record(payload), true);
    EXPECT_TRUE(c->Load(source.hunk()));
    EXPECT_EQ(static_cast<TestStreamContainer*>(c.get())->bytes, payload);
}

}  // namespace
