// The property-list writer against payloads laid out by hand.
#include "support/fileformat/MemoryReader.h"
#include "support/interact/PropertyRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace tvxtest;

// The sizes nest. The value body is 1 + 9 + 4 + 4 + 4 = 22 bytes (0x16); with its 8-byte header,
// the 12-byte handle record and the property's END it makes 46. The list's own END lies outside
// that size.
TEST(PropertyRecordsWriter, LengthPrefixedPayload) {
    const Bytes expected = hex(
        "37343033 2e000000"                                  // "7403", 46 bytes
        "37343939 16000000 0e 05000000 5370656564 00000000"  // "7499": flags 14, "Speed", no full name
        "08000000 00002040"                                  // kind 8, 2.5f
        "37343938 04000000 0c000000"                         // "7498": 12
        "454e4420"                                           // property "END "
        "454e4420");                                         // list "END "
    EXPECT_EQ(simple_property_list(8, "Speed", StoredValue::real(2.5f), 12), expected);
}

// Here the value body is 1 + 2 + 1 + 4 + 3 = 11 bytes, so the list record holds 19 + 4 = 23
// (0x17).
TEST(PropertyRecordsWriter, NulTerminatedPayload) {
    const Bytes expected = hex(
        "37343030 17000000"
        "37343939 0b000000 02 4100 00 01000000 787900"  // flags 2, "A", no full name, kind 1, "xy"
        "454e4420"
        "454e4420");
    PropertyRecord p("0100");
    p.value("A", StoredValue::text("xy"), 2).end();
    PropertyList l("0100");
    l.property(1, p).end();
    EXPECT_EQ(l.bytes(), expected);
}

TEST(PropertyRecordsWriter, ReferenceRecordAndOverrides) {
    PropertyRecord p;
    // The size word says 3 although 16 body bytes follow: the override changes only the word.
    // Element -1 is stored as ffff.
    p.reference(8, "Y", "V", -1, 3);
    EXPECT_EQ(p.bytes(), hex("37343937 03000000 08000000 01000000 59 01000000 56 ffff"));
    // 64 is bit 6, hence "7406"; 1 is bit 0.
    EXPECT_EQ(property_list_tag(64), tag("7406"));
    EXPECT_EQ(property_list_tag(1), tag("7400"));
    EXPECT_EQ(StoredValue::raw(3, {}).kind(), 3);
}

}  // namespace
