// The geometry decoder's hand-over objects: streams and their descriptors, the input and output
// lists, the face-set nodes' reference counting, and the entry point's answers.
#include "geomdecode/DecodeIFSList.h"
#include "geomdecode/VCBitStream.h"
#include "geomdecode/VCIFSList.h"
#include "geomdecode/VRNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds eight descriptor bytes (five letters, 13, the content id, the sub-version) and then body
// filler bytes of 0x5A. With body 3 the vector holds 11 bytes, the length the first test expects
// back. The filler is not a decodable payload, so these streams suit only tests of descriptors,
// ownership and failure.
std::vector<uint8_t> stream_bytes(uint8_t id, uint8_t sub_version, size_t body) {
    std::vector<uint8_t> b = {'V', 'C', 'B', 'i', 'n', 13, id, sub_version};
    b.resize(b.size() + body, 0x5A);
    return b;
}

TEST(GeomHandover, StreamReadsItsDescriptor) {
    std::vector<uint8_t> bytes = stream_bytes(6, 2, 3);
    VCBitStream s;
    ASSERT_EQ(s.set(uint32_t(bytes.size()), bytes.data()), 0);
    VCBitStreamContentID id = VCBS_NONE;
    uint32_t length = 0;
    void* data = nullptr;
    s.get(id);
    s.get(length, &data);
    EXPECT_EQ(id, VCBS_TEXCOORD_INDEX);
    EXPECT_EQ(length, 11u);
    // The stream hands back the caller's own pointer, not a copy, so the vector has to stay alive
    // and unresized while the stream is in use.
    EXPECT_EQ(data, bytes.data());
    uint32_t sub = 0;
    EXPECT_EQ(getSubVersion(bytes.data(), sub), 0);
    EXPECT_EQ(sub, 2u);
}

TEST(GeomHandover, NotAStreamIsForgotten) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> wrong = stream_bytes(1, 0, 4);
    // Index 4 is the last of the five letters, so a check of only the first four would let this
    // stream through.
    wrong[4] = 'x';
    // The second case has seven bytes: the letters, 13 and an id, but no sub-version, one byte
    // short of a descriptor.
    const Case cases[] = {{"wrong magic", wrong}, {"shorter than the descriptor", {'V', 'C', 'B', 'i', 'n', 13, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> bytes = c.bytes;
        VCBitStream s;
        EXPECT_EQ(s.set(uint32_t(bytes.size()), bytes.data()), 4);
        // All three variables start with values that differ from the expected answers, so the
        // checks pass only if the getters really write the empty state.
        uint32_t length = 99;
        void* data = &length;
        VCBitStreamContentID id = VCBS_FLAGS;
        s.get(length, &data);
        s.get(id);
        EXPECT_EQ(length, 0u);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(id, VCBS_NONE);
    }
    VCBitStreamContentID id = VCBS_NONE;
    // This call gets no length, so it is given the full-sized wrong stream and not the seven-byte
    // one.
    EXPECT_EQ(getContentID(wrong.data(), id), 4);
}

TEST(GeomHandover, DecodeNeedsPositionsAndConnectivityAndLeavesTheOutputOnFailure) {
    std::vector<uint8_t> coord = stream_bytes(1, 0, 4);
    std::vector<uint8_t> index = stream_bytes(2, 0, 4);
    VCBitStream c, i;
    c.set(uint32_t(coord.size()), coord.data());
    i.set(uint32_t(index.size()), index.data());
    VCIFSListCompressed in;
    VCIFSList out;
    in.set(VCIFS_COORD, &c);
    // Answer 1 means a required stream is absent. Once both slots are filled the answer becomes 4,
    // for content that does not decode.
    EXPECT_EQ(in.decode(out), 1);
    in.set(VCIFS_COORD_INDEX, &i);
    // A body of 0x5A bytes announces 23,130 components that its bits cannot hold.
    EXPECT_EQ(in.decode(out), 4);
    // The 7 shows that the getter overwrites the count even for a list that was never filled.
    uint32_t count = 7;
    VRIndexedFaceSet** sets = nullptr;
    out.get(count, &sets);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(sets, nullptr);
    VCBitStream* got = nullptr;
    // A failed decode leaves the input slots as they were. The pointer found here also makes the
    // next check meaningful, since asking for VCIFS_NONE has to replace it with null.
    in.get(VCIFS_COORD_INDEX, &got);
    EXPECT_EQ(got, &i);
    in.get(VCIFS_NONE, &got);
    EXPECT_EQ(got, nullptr);
    // The bytes are ours: clear the slots before the list's release.
    in.set(VCIFS_COORD, nullptr);
    in.set(VCIFS_COORD_INDEX, nullptr);
    in.release();
}

TEST(GeomHandover, ReleaseOfTheInputFreesOwnedStreams) {
    VCIFSListCompressed in;
    // The list's release disposes of both the stream object and its bytes, so both come from the
    // heap and the vector's content is copied into an array of its own. Neither s nor owned may be
    // touched after the release.
    auto* s = new VCBitStream;
    std::vector<uint8_t> b = stream_bytes(3, 0, 2);
    auto* owned = new uint8_t[b.size()];
    std::memcpy(owned, b.data(), b.size());
    ASSERT_EQ(s->set(uint32_t(b.size()), owned), 0);
    in.set(VCIFS_COLOR, s);
    EXPECT_EQ(in.release(), 0);
    VCBitStream sentinel;
    // Starting from a non-null pointer proves that the getter writes null for the emptied slot.
    VCBitStream* got = &sentinel;
    in.get(VCIFS_COLOR, &got);
    EXPECT_EQ(got, nullptr);
}

TEST(GeomHandover, OutputListTakesFaceSetsWithDefaultQuantisation) {
    auto** sets = new VRIndexedFaceSet*[2];
    for (int k = 0; k < 2; ++k) {
        auto* fs = new VRIndexedFaceSet;
        fs->coord = new VRCoordinate;
        // A point count counts points, not floats: one position has three floats and one texture
        // coordinate two. The index count covers single entries, including the closing -1.
        fs->coord->point.count = 1;
        fs->coord->point.values = new float[3]{1, 2, 3};
        fs->coordIndex.count = 2;
        fs->coordIndex.values = new int32_t[2]{0, -1};
        fs->texCoord = new VRTextureCoordinate;
        fs->texCoord->point.count = 1;
        fs->texCoord->point.values = new float[2]{0.5f, 0.5f};
        sets[k] = fs;
    }
    VCIFSList out;
    ASSERT_EQ(out.set(2, sets), 0);
    uint32_t count = 0;
    VRIndexedFaceSet** got = nullptr;
    out.get(count, &got);
    EXPECT_EQ(count, 2u);
    // The list takes over the array itself, so it has to come from new[] and must not be deleted
    // here.
    EXPECT_EQ(got, sets);
    EXPECT_EQ(out.getQuantization(VCIFS_COORD, 1), 10u);
    EXPECT_EQ(out.getQuantization(VCIFS_COLOR, 0), 8u);
    EXPECT_EQ(out.getQuantization(VCIFS_TEXCOORD, 0), 8u);
    EXPECT_EQ(out.getQuantization(VCIFS_NORMAL, 0), 6u);
    EXPECT_EQ(out.getQuantization(VCIFS_COORD_INDEX, 0), 0u);
    // The new value comes before the face-set index, while the getter takes the index second. Only
    // face set 1 changes; set 0 keeps the default of 10.
    out.setQuantization(VCIFS_COORD, 12, 1);
    EXPECT_EQ(out.getQuantization(VCIFS_COORD, 1), 12u);
    EXPECT_EQ(out.getQuantization(VCIFS_COORD, 0), 10u);

    // Face sets are disposed of by releasing each, then the list.
    EXPECT_EQ(sets[0]->release(), 0);
    // Releasing a face set empties it but leaves the node readable, which these checks rely on.
    // They have to come before the list's release, after which nothing may read through sets.
    EXPECT_EQ(sets[0]->coord, nullptr);
    EXPECT_EQ(sets[0]->coordIndex.values, nullptr);
    EXPECT_EQ(sets[1]->release(), 0);
    out.release();
    out.get(count, &got);
    EXPECT_EQ(count, 0u);  // an empty list: no count without an array behind it
    EXPECT_EQ(got, nullptr);
}

TEST(GeomHandover, NodesCountReferencesAndKeepTheirTypes) {
    // The node lives on the stack and starts with one reference, so a single release drops its
    // contents without deleting the node.
    VRCoordinate c;
    EXPECT_EQ(c.GetType(), 12);
    EXPECT_EQ(c.GetRefCount(), 1);
    c.point.count = 2;
    c.point.values = new float[6]();
    EXPECT_EQ(c.release(), 0);
    EXPECT_EQ(c.point.values, nullptr);
    EXPECT_EQ(c.point.count, 0u);
    EXPECT_EQ(c.release(), 0);  // a second release changes nothing
    VRIndexedFaceSet fs;
    EXPECT_EQ(fs.GetType(), 11);
    EXPECT_EQ(fs.colorMode, 1);
    EXPECT_EQ(fs.faceFlag0, 1);
    EXPECT_EQ(fs.faceAngle, 0.0f);
    EXPECT_EQ(VRNormal().GetType(), 15);
    EXPECT_EQ(VRColor().GetType(), 14);
    EXPECT_EQ(VRTextureCoordinate().GetType(), 13);
    EXPECT_EQ(VRGeometry().GetType(), 10);
    EXPECT_EQ(VRNode().GetType(), 0);
}

TEST(GeomHandover, EntryPointAnswers) {
    uint32_t count = 0;
    VRIndexedFaceSet** sets = nullptr;
    EXPECT_EQ(decodeIFSList(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, count,
                            sets),
              1);
    // These streams exist but were never set, so the answer is 4 for unusable input and not the 1
    // given for missing pointers.
    VCBitStream a, b;
    EXPECT_EQ(decodeIFSList(&a, &b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, count, sets), 4);
    EXPECT_EQ(sets, nullptr);
}

}  // namespace
