// Seed corpus of the property-list records, written by the test world writer: every value
// encoding, handles, references (forward, chained, missing, cyclic), clashes with the fuzz
// target's built-ins, and broken records, in both string forms.
#include "fuzz/seeds/Seeds.h"
#include "support/interact/PropertyRecords.h"

namespace {

using namespace tvxtest;

// The first byte of an input: 0 length-prefixed strings, 1 NUL-terminated.
Bytes input(std::string_view version, const Bytes& payload) {
    // Just the exact text "0100" selects 1; any other version gives 0.
    return tvxseeds::joined({uint8_t(version == "0100" ? 1 : 0)}, payload);
}

}  // namespace

TVX_SEEDS(properties) {
    for (std::string_view version : {"0300", "0100"}) {
        // Starts a fresh record on each call, in the same version as the list it goes into. Lists
        // and records must agree on it, since the version decides how their strings are written.
        auto rec = [&] { return PropertyRecord(version); };
        PropertyList all(version);
        // The first argument is a one-bit type number: 1 text, 2 integer, 4 boolean, 8 real, 16
        // vector, 32 quaternion, 64 matrix. Two values are off the plain path: the boolean holds
        // 2, and "Converted" is declared as real but stores the text "7.5".
        all.property(1, rec().value("Text", StoredValue::text("hello"), 14, "Full.Text").handle(40).end())
            .property(2, rec().value("Count", StoredValue::integer(-3)).end())
            .property(4, rec().value("Flag", StoredValue::boolean(2)).end())
            .property(8, rec().value("Speed", StoredValue::real(2.5f)).end())
            .property(16, rec().value("Velocity", StoredValue::vector(1, 2, 3)).end())
            .property(32, rec().value("Turn", StoredValue::quaternion(0, 0, 0, 1)).end())
            .property(64, rec().value("Frame", StoredValue::matrix({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1})).end())
            .property(8, rec().value("Converted", StoredValue::text("7.5")).end())
            .end();
        add(input(version, all.bytes()));

        PropertyList refs(version);
        // The last argument of reference() picks one component, and -1 goes with a reference to
        // the whole value. "SpeedY" comes before the "Velocity" it names, so it can't be resolved
        // in reading order. "Chained" reaches "Velocity" through "Whole". "Self" names itself, and
        // "A" and "B" name each other, so following them without a stop would never end. "BadKind"
        // gives 3, which is none of the one-bit types, and "Lost" names a property that isn't in
        // the list.
        refs.property(8, rec().reference(8, "SpeedY", "Velocity", 1).end())
            .property(16, rec().value("Velocity", StoredValue::vector(1, 2, 3)).end())
            .property(8, rec().reference(8, "TY", "Transform", 7).end())
            .property(16, rec().reference(16, "Whole", "Velocity", -1).end())
            .property(8, rec().reference(8, "Chained", "Whole", 2).end())
            .property(8, rec().reference(8, "Self", "Self", 0).end())
            .property(8, rec().reference(8, "A", "B", 0).end())
            .property(8, rec().reference(8, "B", "A", 0).end())
            .property(8, rec().reference(3, "BadKind", "Velocity", 0).end())
            .property(8, rec().reference(8, "Lost", "Nowhere", 0).end())
            .end();
        add(input(version, refs.bytes()));

        PropertyList clashes(version);
        // "Transform" is declared with the matrix type 64 but stores a vector, and "Count" appears
        // twice with different values.
        clashes.property(64, rec().value("Transform", StoredValue::vector(5, 5, 5)).handle(9).end())
            .property(1, rec().value("Name", StoredValue::text("Other")).end())
            .property(2, rec().value("Count", StoredValue::integer(1)).end())
            .property(2, rec().value("Count", StoredValue::integer(2)).end())
            .end();
        add(input(version, clashes.bytes()));

        ByteWriter short_value(version);
        // Written by hand because the value must be too short: the size field says 8 and only two
        // bytes follow.
        short_value.u8(14).str("Short").str("").i32(8).u16(1);
        PropertyList broken(version);
        // The order matters, because the last record is cut short: neither it nor the list gets an
        // end(), so anything added behind it would be read as part of the damage. The unknown
        // "XXXX" record sits before it, between two ordinary properties.
        broken.property(8, rec().record(tag("7499"), short_value.bytes()).handle(3).end())
            .property(2, rec().value("Big", StoredValue::integer(1), 14, std::nullopt, 1000).end())
            .property(2, rec().value("Odd", StoredValue::raw(5, {1, 2, 3})).end())
            .record(tag("XXXX"), Bytes{1, 2, 3})
            .property(2, rec().value("Cut", StoredValue::integer(1)), 2);
        add(input(version, broken.bytes()));
    }
}
