// TL formats, pooled polygon lists, the back-to-front sort and the manager's chain of lists.
#include "render/tlpolygon/TLLayout.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "render/tlpolygon/TLPolygonManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>
#include <vector>

namespace tl = tvx::render::tl;

namespace {

// ---- Header word and layouts ----

TEST(TLHeaderWord, FixedProducerWordsDecode) {
    struct Case {
        uint32_t word;
        uint32_t floats, colours, kind, layers;
        bool texture_alpha, ignore_depth, transparent;
    };
    // The floats sit in the low bits, the colour count starts at bit 5, the kind at bit 8 and the
    // layers at bit 12. In 0xA0001245 the 5 is the floats, 0x40 is two colours, 0x200 is kind 2
    // and 0x1000 is one layer. The top digit 0xA is transparent (8) plus texture alpha (2), and
    // ignore depth would be 4.
    const Case cases[] = {
        {0x00000223, 3, 1, 2, 0, false, false, false},  // lines
        {0x80000223, 3, 1, 2, 0, false, false, true},   // untextured particles
        {0xA0001245, 5, 2, 2, 1, true, false, true},    // textured particles
        {0x40001245, 5, 2, 2, 1, false, true, false},   // textured stretch item
        {0x60001245, 5, 2, 2, 1, true, true, false},    // stretch item with alpha blending
        {0x00002308, 8, 0, 3, 2, false, false, false},  // Gouraud with two layers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(tl::header_floats(c.word), c.floats);
        EXPECT_EQ(tl::header_colours(c.word), c.colours);
        EXPECT_EQ(tl::header_kind(c.word), c.kind);
        EXPECT_EQ(tl::header_layers(c.word), c.layers);
        EXPECT_EQ(tl::is_texture_alpha(c.word), c.texture_alpha);
        EXPECT_EQ(tl::ignores_depth(c.word), c.ignore_depth);
        EXPECT_EQ(tl::is_transparent(c.word), c.transparent);
        // Only the three flag bits are carried over, so the rebuilt word equals the original only
        // if the four fields and these flags account for all its set bits.
        const uint32_t flags = c.word & (tl::kTextureAlpha | tl::kIgnoreDepth | tl::kTransparent);
        EXPECT_EQ(tl::make_header(c.kind, c.layers, c.floats, c.colours, flags), c.word);
    }
}

TEST(TLLayout, VertexSizesAndColourWordsPerKind) {
    struct Case { uint32_t kind, layers; int32_t floats, colours, uv0; };
    // Each layer adds two floats to a vertex, on top of 3 for constant, 4 for Gouraud, 7 for
    // highlight and 9 for bump. Only the constant kind has colour words: one for the base and one
    // more per layer.
    const Case cases[] = {
        {tl::kKindConstant, 0, 3, 1, 3},   {tl::kKindConstant, 2, 7, 3, 3},
        {tl::kKindGouraud, 0, 4, 0, 4},    {tl::kKindGouraud, 1, 6, 0, 4},
        {tl::kKindHighlight, 1, 9, 0, 7},  {tl::kKindHighlight, 2, 11, 0, 7},
        {tl::kKindBump, 0, 9, 0, 9},       {tl::kKindBump, 2, 13, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " layers " << c.layers);
        EXPECT_EQ(tl::vertex_floats(c.kind, c.layers), c.floats);
        EXPECT_EQ(tl::colour_words(c.kind, c.layers), c.colours);
        EXPECT_EQ(tl::uv_position(c.kind, 0), c.uv0);
        EXPECT_EQ(tl::uv_position(c.kind, 1), c.uv0 + 2);
        // A polygon's data is its colour words followed by three vertices. Constant with two
        // layers takes 3 + 3 * 7 = 24 words, and Gouraud with one layer takes 0 + 3 * 6 = 18.
        EXPECT_EQ(tl::polygon_data_words(c.kind, c.layers), c.colours + 3 * c.floats);
        // The overload that takes a header word must agree with the one that takes kind and
        // layers, because a reader of a finished polygon has only the word to size its data from.
        const uint32_t h = tl::make_header(c.kind, c.layers, uint32_t(c.floats), uint32_t(c.colours));
        EXPECT_EQ(tl::polygon_data_words(h), c.colours + 3 * c.floats);
    }
}

TEST(TLLayout, PolygonHeaderBlockSlots) {
    // Word indices as the rasterizer reads them; "a" marks the blocks with an alpha word.
    struct Case {
        // A base of -1 means that the kind has no base ramp, and a layer0_ramp of -1 that its
        // layers have none. The alpha column is filled for opaque rows as well, since alpha_slot
        // does not know about transparency; there the same index belongs to whatever follows.
        uint32_t kind, layers;
        bool transparent;
        int32_t size, alpha, base, layer0_ramp, layer0_flag, layer0_texture, layer1_texture;
    };
    // The alpha word pushes all later slots up by one. Opaque Gouraud with two layers takes 2 + 2
    // * 3 = 8 slots, and transparent with one layer takes 3 + 3 = 6. A layer is 2 slots for
    // constant, 3 for Gouraud and 4 for highlight and bump.
    const Case cases[] = {
        // constant: header, [alpha] | bilinear, texture
        {tl::kKindConstant, 2, false, 5, 1, -1, -1, 1, 2, 4},
        {tl::kKindConstant, 2, true, 6, 1, -1, -1, 2, 3, 5},
        // Gouraud: header, base ramp, [alpha] | ramp, bilinear, texture
        {tl::kKindGouraud, 2, false, 8, 2, 1, 2, 3, 4, 7},
        {tl::kKindGouraud, 1, true, 6, 2, 1, 3, 4, 5, 8},
        // highlight: header, -, base, -, -, -, [alpha] | -, ramp, bilinear, texture
        {tl::kKindHighlight, 2, false, 14, 6, 2, 7, 8, 9, 13},
        {tl::kKindHighlight, 1, true, 11, 6, 2, 8, 9, 10, 14},
        // bump: header, -, base, -, normal map, -, [alpha], Dot3, bilinear | -, ramp, bilinear, texture
        {tl::kKindBump, 2, false, 16, 6, 2, 9, 10, 11, 15},
        {tl::kKindBump, 0, true, 9, 6, 2, 10, 11, 12, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " layers " << c.layers << " t " << c.transparent);
        EXPECT_EQ(tl::polygon_block_slots(c.kind, c.layers, c.transparent), c.size);
        EXPECT_EQ(tl::alpha_slot(c.kind), c.alpha);
        EXPECT_EQ(tl::base_ramp_slot(c.kind), c.base);
        EXPECT_EQ(tl::layer_ramp_slot(c.kind, 0, c.transparent), c.layer0_ramp);
        EXPECT_EQ(tl::layer_bilinear_slot(c.kind, 0, c.transparent), c.layer0_flag);
        EXPECT_EQ(tl::layer_texture_slot(c.kind, 0, c.transparent), c.layer0_texture);
        // Layer 1 is asked for even in rows with one layer or none, where the answer lies past the
        // end of the block: slot 8 of a 6-slot transparent Gouraud block. The slot functions do
        // not check the layer count, so a caller must.
        EXPECT_EQ(tl::layer_texture_slot(c.kind, 1, c.transparent), c.layer1_texture);
    }
    EXPECT_EQ(tl::kNormalLookupSlot, 4);
    // Slot 6 of a bump block is the Dot3 slot when opaque and the alpha word when transparent.
    // Writer and reader must therefore pass the same transparency, or one takes the other's slot.
    EXPECT_EQ(tl::dot3_slot(false), 6);
    EXPECT_EQ(tl::dot3_bilinear_slot(false), 7);
    EXPECT_EQ(tl::dot3_slot(true), 7);
    EXPECT_EQ(tl::dot3_bilinear_slot(true), 8);
}

TEST(TLLayout, PrimitiveHeaderBlockSlots) {
    // constant: header, base colour | colour, bilinear, texture; the others as polygons.
    EXPECT_EQ(tl::primitive_block_slots(tl::kKindConstant, 0), 2);
    // Two slots come before the layers and each layer takes three, so two layers give 2 + 2 * 3 =
    // 8. Layer 1 starts at slot 5 with its colour, followed by the bilinear flag and the texture.
    EXPECT_EQ(tl::primitive_block_slots(tl::kKindConstant, 2), 8);
    EXPECT_EQ(tl::kPrimitiveBaseColourSlot, 1);
    EXPECT_EQ(tl::primitive_layer_colour_slot(1), 5);
    EXPECT_EQ(tl::primitive_layer_bilinear_slot(tl::kKindConstant, 1), 6);
    EXPECT_EQ(tl::primitive_layer_texture_slot(tl::kKindConstant, 1), 7);
    EXPECT_EQ(tl::primitive_block_slots(tl::kKindGouraud, 2), 8);
    EXPECT_EQ(tl::primitive_layer_ramp_slot(tl::kKindGouraud, 1), 5);
    EXPECT_EQ(tl::primitive_layer_texture_slot(tl::kKindGouraud, 1), 7);
    EXPECT_EQ(tl::primitive_block_slots(tl::kKindHighlight, 1), 10);
    EXPECT_EQ(tl::primitive_layer_ramp_slot(tl::kKindHighlight, 0), 7);
    EXPECT_EQ(tl::primitive_layer_texture_slot(tl::kKindHighlight, 0), 9);
    // This lookup takes the kind alone and is not interchangeable with the per-layer one: for
    // highlight it answers 7, while layer 0's texture slot above is 9.
    EXPECT_EQ(tl::primitive_texture_slot(tl::kKindConstant), 3);
    EXPECT_EQ(tl::primitive_texture_slot(tl::kKindGouraud), 4);
    EXPECT_EQ(tl::primitive_texture_slot(tl::kKindHighlight), 7);
}

TEST(TLLayout, AlphaWordHoldsOpacityInTheTopByte) {
    EXPECT_EQ(tl::alpha_word(255), 0xFF000000u);
    EXPECT_EQ(tl::alpha_word(0x80), 0x80000000u);
    EXPECT_EQ(tl::alpha_opacity(0x40000000u), 0x40u);
}

TEST(TLSlot, HoldsWordsFloatsAndPointersWithoutReinterpreting) {
    // A slot has to hold a whole pointer, which on a 64-bit platform does not fit in one 32-bit
    // word. Slot counts are therefore not word counts.
    static_assert(sizeof(tl::Slot) >= sizeof(void*));
    int texture_stand_in = 0;
    tl::Slot s;
    EXPECT_EQ(s.kind(), tl::Slot::Kind::Empty);
    EXPECT_EQ(s.as_word(), 0u);
    EXPECT_EQ(s.as_pointer<int>(), nullptr);

    // Reading a slot as something it does not hold answers zero or null, so a mix-up between a
    // pointer and a number shows as an empty value instead of a damaged address.
    s.set_pointer(&texture_stand_in);
    EXPECT_EQ(s.as_pointer<int>(), &texture_stand_in);
    EXPECT_EQ(s.as_word(), 0u);  // never the low half of an address
    EXPECT_EQ(s.as_float(), 0.0f);

    // Word and float are two views of the same 32 bits, so either can be read back as the other:
    // 0x3F800000 is 1.0f, and -2.0f is 0xC0000000. Only pointers are kept apart.
    s = tl::Slot::of_word(0x3F800000u);
    EXPECT_EQ(s.as_word(), 0x3F800000u);
    EXPECT_EQ(s.as_float(), 1.0f);
    EXPECT_EQ(s.as_pointer<int>(), nullptr);

    s = tl::Slot::of_float(-2.0f);
    EXPECT_EQ(s.as_float(), -2.0f);
    EXPECT_EQ(s.as_word(), 0xC0000000u);
}

// ---- Pools ----

// Walks a chain from AllocTLPolygons and checks its links; answers the records in order.
std::vector<CTvx_TLPolygon*> walk_chain(CTvx_TLPolygon* first) {
    std::vector<CTvx_TLPolygon*> out;
    for (CTvx_TLPolygon* p = first; p != nullptr; p = p->next) {
        if (!out.empty()) {
            EXPECT_EQ(p->prev, out.back());
        }
        out.push_back(p);
    }
    if (!out.empty()) {
        // The first record's prev points at the last one, so the end of a fresh chain can be
        // reached without walking it. The last record's next stays null, which is what ends the
        // loop above.
        EXPECT_EQ(first->prev, out.back());
    }
    return out;
}

TEST(TLPolygonList, AllocatingZeroPolygonsTakesNothing) {
    CTvx_TLPolygonList list;
    EXPECT_EQ(list.AllocTLPolygons(0), nullptr);
    EXPECT_EQ(list.AllocTLPolygons(-3), nullptr);
    // Nothing was taken: the first real request starts its buffer at the beginning.
    CTvx_TLPolygon* a = list.AllocTLPolygons(1);
    // Two single requests in a row give neighbouring records, so any record used up by the zero or
    // negative request would show as a gap or an offset.
    CTvx_TLPolygon* b = list.AllocTLPolygons(1);
    EXPECT_EQ(b, a + 1);
}

TEST(TLPolygonList, ChainSpanningTwoBuffersIsLinkedInOrder) {
    CTvx_TLPolygonList list;
    // The first buffer is made for 10 records plus 512 of slack: 522.
    CTvx_TLPolygon* first = list.AllocTLPolygons(10);
    ASSERT_EQ(walk_chain(first).size(), 10u);
    CTvx_TLPolygon* middle = list.AllocTLPolygons(500);
    ASSERT_EQ(walk_chain(middle).size(), 500u);
    EXPECT_EQ(middle, first + 10);
    // 12 records are left in the first buffer; the other 88 come from a second one.
    CTvx_TLPolygon* spanning = list.AllocTLPolygons(100);
    std::vector<CTvx_TLPolygon*> chain = walk_chain(spanning);
    ASSERT_EQ(chain.size(), 100u);
    // The 510 records already taken leave 510 to 521, which become chain entries 0 to 11. Entry 12
    // is the first of the 88 in the next buffer, so entry 99 lies 87 records after it.
    EXPECT_EQ(chain.front(), first + 510);
    EXPECT_EQ(chain[11], first + 521);
    EXPECT_EQ(chain[12] + 87, chain[99]);  // the rest is contiguous in the new buffer
    EXPECT_EQ(chain.back()->next, nullptr);
    // The set drops duplicates, so 101 means that the 100 records are all different and that none
    // of them is the first record of the earlier chain.
    std::set<CTvx_TLPolygon*> distinct(chain.begin(), chain.end());
    distinct.insert(first);
    EXPECT_EQ(distinct.size(), 101u);
}

TEST(TLPolygonList, AddedChainsAppearBetweenTheSentinels) {
    CTvx_TLPolygonList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetTLPolygonList(), list.GetTail());
    EXPECT_EQ(list.GetTail()->next, nullptr);
    list.AddTLPolygons(nullptr);
    EXPECT_TRUE(list.IsEmpty());

    CTvx_TLPolygon* a = list.AllocTLPolygons(2);
    CTvx_TLPolygon* b = list.AllocTLPolygons(1);
    list.AddTLPolygons(a);
    list.AddTLPolygons(b);
    std::vector<CTvx_TLPolygon*> seen;
    // The end test is on p->next and not on p, because the tail sentinel is a real record that
    // must not be treated as a polygon. An empty list starts at the tail, so the loop body does
    // not run.
    for (CTvx_TLPolygon* p = list.GetTLPolygonList(); p->next != nullptr; p = p->next) seen.push_back(p);
    EXPECT_EQ(seen, (std::vector<CTvx_TLPolygon*>{a, a + 1, b}));
    EXPECT_EQ(list.GetTail()->prev, b);
    EXPECT_EQ(b->next, list.GetTail());
    EXPECT_EQ(list.GetTLPolygonList()->prev->next, a);  // the head sentinel

    // Unlink takes only the polygon. The sentinels make this possible: a linked polygon has a
    // neighbour on both sides, even when it is first or last, so neither end is a special case.
    CTvx_TLPolygonList::Unlink(a + 1);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ((a + 1)->next, b);  // a producer walking its own chain can still step on
}

TEST(TLPolygonList, DataWordsAreContiguousAndNeverShared) {
    CTvx_TLPolygonList list;
    struct Block { uint32_t* words; int32_t n; };
    std::vector<Block> blocks;
    // The sizes mix requests that fit the current buffer with ones that do not. The first buffer
    // has 2055 words; 7, 2000 and 30 use 2037 of them, and 5000 then has to come from elsewhere.
    const int32_t sizes[] = {7, 2000, 30, 5000, 1, 2100, 64};
    for (int32_t i = 0; i < 7; ++i) {
        uint32_t* w = list.AllocTLData(sizes[i]);
        // The block number goes in the upper half of the word and the position in the lower half.
        // The largest position is 4999, well below 65536, so the two do not overlap and each
        // word's value is unique.
        for (int32_t k = 0; k < sizes[i]; ++k) w[k] = uint32_t(i << 16 | k);
        blocks.push_back({w, sizes[i]});
    }
    // Checking starts only after all blocks are written, so if two blocks shared a word, the later
    // write would have replaced the earlier block's tag.
    for (size_t i = 0; i < blocks.size(); ++i)
        for (int32_t k = 0; k < blocks[i].n; ++k) ASSERT_EQ(blocks[i].words[k], uint32_t(i << 16 | k));
    EXPECT_EQ(blocks[1].words, blocks[0].words + 7);  // 7 + 2048 words fit 2007

    tl::Slot* h = list.AllocTLHeader(3);
    // Fresh header slots must read as Empty, so a slot that the producer leaves unset is told
    // apart from one holding the word 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h[i].kind(), tl::Slot::Kind::Empty);
    h[0].set_word(0x223);
    tl::Slot* h2 = list.AllocTLHeader(2);
    EXPECT_EQ(h2, h + 3);
}

TEST(TLPolygonList, FlushReusesThePoolsForTheSameRequests) {
    CTvx_TLPolygonList list;
    // The requests are sized to need more than one buffer. 600 records make a buffer of 1112,
    // which cannot hold 700 more, and 3000 data words make one of 5048, which has no room for 4000
    // after the first two requests.
    auto frame = [&list] {
        std::vector<const void*> got;
        got.push_back(list.AllocTLPolygons(600));
        got.push_back(list.AllocTLData(3000));
        got.push_back(list.AllocTLData(100));
        got.push_back(list.AllocTLData(4000));
        got.push_back(list.AllocTLHeader(300));
        got.push_back(list.AllocTLPolygons(700));
        return got;
    };
    std::vector<const void*> first = frame();
    list.AddTLPolygons(static_cast<CTvx_TLPolygon*>(const_cast<void*>(first[0])));
    list.FlushTLPolygons(true);
    EXPECT_TRUE(list.IsEmpty());
    // Equal addresses show that a flush rewinds the kept buffers and goes through them in the same
    // order. It follows that pointers from before a flush must not be used after it, since the
    // next requests hand out the same memory.
    EXPECT_EQ(frame(), first);
    list.FlushTLPolygons();
    // A larger request than any kept buffer holds still gets fresh room, and the kept buffers stay
    // usable afterwards.
    uint32_t* big = list.AllocTLData(10000);
    big[9999] = 1;
    uint32_t* small = list.AllocTLData(10);
    small[0] = 2;
    EXPECT_EQ(big[9999], 1u);
}

// ---- Sorting ----

// Polygons in the layout of a line (constant kind, one colour word, F = 3); the colour word tags
// each polygon so that the order can be read back.
class SortFixture : public testing::Test {
protected:
    void add(CTvx_TLPolygonList& l, uint32_t tag, float w0, float w1, float w2) {
        CTvx_TLPolygon* p = l.AllocTLPolygons(1);
        // One colour word and three vertices of three floats make 10 words. The vertices start at
        // words 1, 4 and 7, so the w values that the sort sums are at 3, 6 and 9.
        uint32_t* v = l.AllocTLData(1 + 3 * 3);
        v[0] = tag;
        const float w[3] = {w0, w1, w2};
        for (int k = 0; k < 3; ++k) {
            tl::set_float(v, 1 + 3 * k + 0, 0.25f * k);
            tl::set_float(v, 1 + 3 * k + 1, -0.25f * k);
            tl::set_float(v, 1 + 3 * k + 2, w[k]);
        }
        // All polygons share the fixture's one header block and only point at it, so header_ must
        // outlive the lists, as it does for lists that are local to a test body.
        p->header = header_;
        p->vertices = v;
        l.AddTLPolygons(p);
    }
    // Walks the list forwards and checks the prev links on the way, so a sort or a join that
    // repairs only the next links fails here. Use it on lists that hold polygons: on an empty one
    // prev stays null and is still compared with the tail's prev.
    static std::vector<uint32_t> tags(CTvx_TLPolygonList& l) {
        std::vector<uint32_t> out;
        CTvx_TLPolygon* prev = nullptr;
        for (CTvx_TLPolygon* p = l.GetTLPolygonList(); p->next != nullptr; p = p->next) {
            if (prev != nullptr) {
                EXPECT_EQ(p->prev, prev);
            }
            prev = p;
            out.push_back(p->vertices[0]);
        }
        EXPECT_EQ(l.GetTail()->prev, prev);
        return out;
    }

    // The word must match what add() writes: 3 floats, 1 colour word, kind 2 and no layers.
    // DepthKey takes the vertex positions from it.
    tl::Slot header_[1] = {tl::Slot::of_word(0x223)};
};

TEST_F(SortFixture, EmptyListAnswersTheTailSentinel) {
    CTvx_TLPolygonList l;
    // The answer is the list's first element, and in an empty list that is the tail. A caller can
    // start its usual loop from the result without testing for empty.
    EXPECT_EQ(l.SortBackToFront(), l.GetTail());
    EXPECT_TRUE(l.IsEmpty());
}

TEST_F(SortFixture, FarPolygonsComeFirst) {
    CTvx_TLPolygonList l;
    // 1/z sums: -30 (near), -3 (far plane), -3.5, -0.75 (beyond the far plane's sum, but sorted
    // by magnitude all the same).
    add(l, 1, -10, -10, -10);
    add(l, 2, -1, -1, -1);
    add(l, 3, -1, -1.5f, -1);
    add(l, 4, -0.25f, -0.25f, -0.25f);
    CTvx_TLPolygon* first = l.SortBackToFront();
    EXPECT_EQ(first, l.GetTLPolygonList());
    // The keys are the float patterns compared as unsigned numbers, and for negative floats a
    // larger magnitude is a larger pattern. The sums -0.75, -3, -3.5 and -30 are 0xBF400000,
    // 0xC0400000, 0xC0600000 and 0xC1F00000, which in rising order gives 4, 2, 3, 1.
    EXPECT_EQ(tags(l), (std::vector<uint32_t>{4, 2, 3, 1}));
}

TEST_F(SortFixture, PolygonsAgreeingInTheTopSixteenKeyBitsKeepInsertionOrder) {
    CTvx_TLPolygonList l;
    const float base = -3.0f;                                   // pattern 0xC0400000
    const float a_bit_nearer = std::bit_cast<float>(0xC040FFFFu);  // same bits 16-31
    add(l, 1, a_bit_nearer, 0, 0);
    add(l, 2, base, 0, 0);
    add(l, 3, -3.5f, 0, 0);                                      // 0xC0600000: drawn after both
    add(l, 4, std::bit_cast<float>(0xC0400001u), 0, 0);
    add(l, 5, -2.0f, 0, 0);                                      // 0xC0000000: farther, first
    l.SortBackToFront();
    // Polygons 1, 2 and 4 share the upper half 0xC040, so they stay as added although 1 is the
    // nearest of the three. A sort on the full key would give 2, 4, 1 instead.
    EXPECT_EQ(tags(l), (std::vector<uint32_t>{5, 1, 2, 4, 3}));
}

TEST_F(SortFixture, DepthKeyReadsPastTheColourWordsAndSumsInExtendedPrecision) {
    CTvx_TLPolygonList l;
    // In single precision (-1 + -2^-24) + -2^-24 rounds to -1 twice; summed exactly it is
    // -(1 + 2^-23), which is a float.
    const float tiny = -std::ldexp(1.0f, -24);
    add(l, 7, -1.0f, tiny, tiny);
    EXPECT_EQ(CTvx_TLPolygonList::DepthKey(l.GetTLPolygonList()), std::bit_cast<uint32_t>(-(1.0f + std::ldexp(1.0f, -23))));

    // A highlight polygon with two layers: F = 11, no colour words.
    tl::Slot block[1] = {tl::Slot::of_word(tl::make_header(tl::kKindHighlight, 2, 11, 0))};
    // With 11 floats per vertex and no colour words the data is 3 * 11 = 33 words, and the third
    // float of each vertex is at 2, 13 and 24. The line layout above has 3, 6 and 9, so fixed
    // offsets would fail one of the two checks.
    uint32_t v[33] = {};
    tl::set_float(v, 2, -1.0f);
    tl::set_float(v, 13, -2.0f);
    tl::set_float(v, 24, -4.0f);
    CTvx_TLPolygon p;
    p.header = block;
    p.vertices = v;
    EXPECT_EQ(CTvx_TLPolygonList::DepthKey(&p), std::bit_cast<uint32_t>(-7.0f));
}

TEST_F(SortFixture, SortIsRepeatableAcrossFlushes) {
    CTvx_TLPolygonList l;
    for (int frame = 0; frame < 3; ++frame) {
        // The 600 polygons share 101 different depths, so each depth comes up five or six times
        // and equal keys are common. The multiplier 37 scatters them, so the list does not start
        // out sorted.
        for (uint32_t i = 0; i < 600; ++i) add(l, i, -float(1 + (i * 37) % 101), -1, -1);
        l.SortBackToFront();
        std::vector<uint32_t> order = tags(l);
        ASSERT_EQ(order.size(), 600u);
        for (size_t k = 1; k < order.size(); ++k) {
            const uint32_t a = order[k - 1], b = order[k];
            // Recomputes the key from the tag alone: the other two vertices add -1 each, so tag 0
            // sums to -1 - 2 = -3. The sums are whole numbers from -3 to -103, which all differ in
            // their upper 16 bits, so a tie here means the same depth.
            const uint32_t ka = std::bit_cast<uint32_t>(-float(1 + (a * 37) % 101) - 2.0f) >> 16;
            const uint32_t kb = std::bit_cast<uint32_t>(-float(1 + (b * 37) % 101) - 2.0f) >> 16;
            // On equal keys the lower tag must come first, because tags rise in the order of
            // adding. This holds the sort to being stable as well as ordered.
            ASSERT_TRUE(ka < kb || (ka == kb && a < b)) << a << " before " << b;
        }
        // The flush lets the next round reuse the same records, so links or sort state left over
        // from one frame would spoil the order in the next.
        l.FlushTLPolygons();
    }
}

// ---- Manager ----

TEST_F(SortFixture, ManagerConcatenatesListsInChainOrder) {
    CTvx_TLPolygonManager m;
    EXPECT_FALSE(m.HasLists());
    // With no lists made, the manager still answers a list and not null: the end marker, known by
    // its null next list. Loops over the chain stop on that, as polygon loops stop at the tail
    // sentinel.
    EXPECT_EQ(m.GetTLPolygonList()->GetNextList(), nullptr);  // the chain tail

    CTvx_TLPolygonList* a = m.AllocTLPolygonList();
    CTvx_TLPolygonList* b = m.AllocTLPolygonList();
    CTvx_TLPolygonList* c = m.AllocTLPolygonList();
    CTvx_TLPolygonList* d = m.AllocTLPolygonList();
    EXPECT_EQ(a->GetSortMode(), CTvx_TLPolygonList::kKeepOrder);
    EXPECT_EQ(m.GetTLPolygonList(), a);
    EXPECT_EQ(a->GetNextList(), b);
    EXPECT_EQ(d->GetNextList()->GetNextList(), nullptr);
    add(*a, 1, -1, -1, -1);
    add(*b, 2, -1, -1, -1);
    add(*b, 3, -1, -1, -1);
    // c stays empty
    add(*d, 4, -1, -1, -1);
    // The empty list c sits between b and d, so the join has to step over it without losing d or
    // leaving a sentinel in the middle. The walk in tags() would stop early or find a wrong prev
    // link.
    m.ConcatenateLists();
    EXPECT_EQ(tags(*a), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(b->IsEmpty());
    EXPECT_TRUE(c->IsEmpty());
    EXPECT_TRUE(d->IsEmpty());
    // Polygons moved from a list that is not the first still read their pooled words.
    EXPECT_EQ(a->GetTail()->prev->vertices[0], 4u);
}

TEST_F(SortFixture, ConcatenatingIntoAnEmptyFirstList) {
    CTvx_TLPolygonManager m;
    CTvx_TLPolygonList* a = m.AllocTLPolygonList();
    CTvx_TLPolygonList* b = m.AllocTLPolygonList();
    add(*b, 9, -1, -1, -1);
    m.ConcatenateLists();
    EXPECT_EQ(tags(*a), (std::vector<uint32_t>{9}));
    // A second call must leave the first list as it is, since the other lists were emptied by the
    // first call.
    m.ConcatenateLists();  // nothing left to move
    EXPECT_EQ(tags(*a), (std::vector<uint32_t>{9}));
}

TEST_F(SortFixture, FlushedListsComeBackEmptyInCreationOrder) {
    CTvx_TLPolygonManager m;
    CTvx_TLPolygonList* a = m.AllocTLPolygonList();
    CTvx_TLPolygonList* b = m.AllocTLPolygonList();
    b->SetSortMode(CTvx_TLPolygonList::kBackToFront);
    add(*a, 1, -1, -1, -1);
    add(*b, 2, -1, -1, -1);
    // The lists are kept for reuse, so a and b come back below as a2 and b2. A list pointer held
    // over a flush would then refer to a list that someone else has been given.
    m.FlushTLPolygons(false);
    EXPECT_FALSE(m.HasLists());
    EXPECT_EQ(m.GetTLPolygonList()->GetNextList(), nullptr);

    CTvx_TLPolygonList* a2 = m.AllocTLPolygonList();
    CTvx_TLPolygonList* b2 = m.AllocTLPolygonList();
    // Only two lists were kept, so the third request has to make a new one and link it after the
    // reused pair.
    CTvx_TLPolygonList* c2 = m.AllocTLPolygonList();
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_NE(c2, a);
    EXPECT_NE(c2, b);
    EXPECT_TRUE(a2->IsEmpty());
    EXPECT_TRUE(b2->IsEmpty());
    // b was set to back-to-front before the flush. Reuse must put the mode back to the default, or
    // a producer that sets none would inherit the sorting of the previous frame.
    EXPECT_EQ(b2->GetSortMode(), CTvx_TLPolygonList::kKeepOrder);
    EXPECT_EQ(m.GetTLPolygonList(), a2);
    EXPECT_EQ(a2->GetNextList(), b2);
    EXPECT_EQ(b2->GetNextList(), c2);
    EXPECT_EQ(b2->GetPrevList(), a2);
}

}  // namespace
