// Seed corpus of the interactivity block, written by the test world writer: every handled
// sub-record alone and together, unknown tags between them, and the broken forms the readers
// must refuse (short counter, class images and resources longer than their records).
#include "fuzz/seeds/Seeds.h"
#include "support/interact/EventRecords.h"
#include "support/interact/ExpressionRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/interact/PropertyRecords.h"
#include "support/interact/SelectionRecords.h"
#include "support/anim/SubMotionRecords.h"

#include <vector>

namespace {

using namespace tvxtest;

// Appends the records in the order given and then closes the block. Going through const char*
// loses the array type that the cast puts back for record(), so each tag has to be a literal of
// exactly four characters plus its NUL; a shorter one would be viewed as an array longer than it
// is.
Bytes block(std::initializer_list<std::pair<const char*, Bytes>> records) {
    TaggedBlock b;
    for (const auto& [tag, payload] : records) b.record(*reinterpret_cast<const char(*)[5]>(tag), payload);
    return b.end().bytes();
}

}  // namespace

TVX_SEEDS(interactivity) {
    const OpsbEntry props[] = {{"m", simple_property_list(2, "score", StoredValue::integer(3), 9001)},
                               {"n", simple_property_list(64, "Transform", StoredValue::matrix(kIdentity16))},
                               {"ghost", simple_property_list(1, "t", StoredValue::text("x"))}};
    // The second class has an empty image, and it is also the one that the lone "SMJC" seed names
    // in its first argument.
    const JavaClassEntry classes[] = {{"A", {0xCA, 0xFE, 0xBA, 0xBE}}, {"B", {}}};
    // The entries differ in shape: a name with a backslash in it, 9000 bytes of contents with a
    // property list attached, an entry with has_file off, and a name that is just "..".
    const ResourceEntry resources[] = {{.name = "pics\\a.bin", .contents = {1, 2, 3}},
                                       {.name = "b.txt", .contents = Bytes(9000, 7),
                                        .properties = simple_property_list(2, "w", StoredValue::integer(4), 9002)},
                                       {.has_file = false},
                                       {.name = "..", .contents = {1}}};
    const int32_t members[] = {1, 2};
    const Bytes events = EventList(0).event(0, EventRecord().end()).end().bytes();
    const SubMotionEntry ranges[] = {{"m", {{1, "walk", 0, 10}}}};

    // No records at all, so the input holds only what TaggedBlock writes around them.
    add(block({}));
    add(block({{"SMNH", smnh_payload(100)}}));
    add(block({{"SMOP", smop_payload(props)}}));
    add(block({{"72EX", simple_expression_list(9003, "m.score+1", "e", 0)}}));
    add(block({{"SMBK", smbk_payload(ranges)}}));
    add(block({{"72ES", events}}));
    add(block({{"7600", resources_payload(resources)}}));
    add(block({{"SMJC", smjc_payload("B", classes)}}));
    add(block({{"TXHS", txhs_payload({txhb_hunk({.texture = "t", .name = "h", .id = 3})})}}));
    add(block({{"NSCN", nscn_payload("sel", 5, members)}}));
    // The payloads of the single-record seeds are reused here, so a change to one of the arrays
    // above alters both seeds. "QQQQ" stands second, which means a reader reaches "SMOP" and the
    // rest only after getting past three bytes of a tag it doesn't know. "SMJC" comes without a
    // class name this time.
    add(block({{"SMNH", smnh_payload(200)},
               {"QQQQ", Bytes{1, 2, 3}},
               {"SMOP", smop_payload(props)},
               {"72ES", events},
               {"7600", resources_payload(resources)},
               {"SMJC", smjc_payload(std::nullopt, classes)},
               {"NSCN", nscn_payload("sel", 5, members)}}));
    // Broken forms.
    add(block({{"SMNH", Bytes{1}}}));
    // The image has one byte but is given the length 5000.
    const JavaClassEntry too_long[] = {{"A", {1}, 5000}};
    add(block({{"SMJC", smjc_payload(std::nullopt, too_long, 3)}}));
    // Same idea as the class above: one byte of contents under a length of 100000, with the
    // explicit length replacing the real size.
    const ResourceEntry res_long[] = {{.name = "x", .contents = {1}, .length = 100000}};
    add(block({{"7600", resources_payload(res_long)}}));
    const OpsbEntry bad_props[] = {{"m", Bytes{1, 2}, 100}};
    add(block({{"SMOP", smop_payload(bad_props)}}));
}
