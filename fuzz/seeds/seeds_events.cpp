// Seed corpus of the events-record target, written by the test world writer: events of every
// kind with their data, actions of every tag with parameter parts and tails, delay patches, Java
// callbacks, both forms of the background data, channel records, and broken records (truncated,
// hostile counts, cyclic parents, unknown tags). First byte: bit 0 the string form, bits 1-3 the
// file version (0, 500, 899, 900, 929, 930, 940, 1000).
#include "fuzz/seeds/Seeds.h"
#include "support/anim/ChannelRecords.h"
#include "support/interact/EventRecords.h"
#include "support/interact/PropertyRecords.h"
#include "support/scene/TextureRecords.h"

namespace {

using namespace tvxtest;

// Builds events payloads from the inside out: action bodies go into an action list, that list into
// an event record, the record into an event list, whose bytes are put behind the mode byte and
// passed to add. One broad list comes first, in both string forms and three file versions, then
// two small lists about backgrounds and scene objects, then the damaged ones. The string form
// given to the builders and bit 0 of the mode byte have to agree, or the payload is read in a form
// it was not written in.
Bytes input(uint8_t mode, const Bytes& payload) {
    return tvxseeds::joined({mode}, payload);
}

// One action of every tag, each with a body that satisfies its kind.
ActionList every_action(std::string_view v) {
    ActionList a(v);
    // Shared by the helper, both tag loops and the callback at the end; it is incremented before
    // use, so ids start at 1 and none repeats.
    int32_t id = 0;
    // The array reference accepts only literals of four characters plus the terminator, so a tag
    // of the wrong length does not compile.
    auto add = [&](const char (&t)[5], const Bytes& body) { a.action(tag(t), ActionCommon{0, ++id, -1, -1, -1, 0}, body); };
    add("7402", ActionBody(v).texts({"A"}).u8(1).u8(0).u8(0).i32(2).u8(0).u8(1).u8(1).u32(0).i32(0).i32(-1).u8(7).u8(0)
                    .f64(0).f64(0.5).bytes());
    add("7404", ActionBody(v).texts({"A"}).bytes());
    add("7432", ActionBody(v).texts({"A"}).u8(3).u8(6).u8(7).bytes());
    add("7441", ActionBody(v).texts({"A"}).u8(3).u8(6).u8(7).f32(1).f32(1).f32(1).f32(2).f32(2).f32(2).bytes());
    // These tags share one body of three names, the middle one empty, so an empty name is met
    // between two filled ones.
    for (uint32_t t : {tag("7403"), tag("7405"), tag("7408"), tag("7409"), tag("7410"), tag("7411"), tag("7412"),
                       tag("7413"), tag("7414"), tag("7419"), tag("7427"), tag("7428"), tag("7439")})
        a.action(t, ActionCommon{0, ++id}, ActionBody(v).texts({"A", "", "Box"}).bytes());
    add("7406", {});
    add("7407", ActionBody(v).texts({"Bell"}).u8(1).i32(2).u32(0).u32(0).bytes());
    add("7418", background_colour(0x00102030));
    add("7420", ActionBody(v).texts({"A"}).u8(1).bytes());
    add("7421", ActionBody(v).texts({"B"}).u8(0).bytes());
    add("7422", ActionBody(v).u8(1).bytes());
    add("7423", ActionBody(v).u32(70).bytes());
    // The two 7424 bodies differ in layout: with 0 as the second number a float comes before the
    // last two bytes, with 171 there is none.
    add("7424", ActionBody(v).u32(170).u32(0).f32(2).u8(4).u8(1).bytes());
    add("7424", ActionBody(v).u32(170).u32(171).u8(1).u8(0).bytes());
    add("7425", ActionBody(v).texts({"A"}).f32(1).f32(2).f32(3).u32(20).u8(0).bytes());
    add("7425", ActionBody(v).texts({"A"}).f32(6.66f).f32(0).f32(0).u32(0).u8(1).bytes());
    add("7426", ActionBody(v).texts({"B"}).f32(0).f32(0).f32(0).f32(1).u32(0).u8(0).bytes());
    add("7429", ActionBody(v).u8(1).bytes());
    add("7430", ActionBody(v).ids({1, 2, 30}).bytes());
    add("7431", ActionBody(v).texts({"A"}).u8(1).u32(0).i32(5).u8(1).f64(0.1).bytes());
    add("7434", ActionBody(v).texts({"A"}).u8(1).bytes());
    add("7437", ActionBody(v).texts({"A"}).u8(1).u8(1).u8(0).bytes());
    add("7435", ActionBody(v).handles({70, 71, 5}).bytes());
    add("7438", ActionBody(v).texts({}).u8(1).u8(1).bytes());
    add("7464", ActionBody(v).texts({}).u8(2).u8(1).f32(0.2f).f32(1).bytes());
    add("7440", ActionBody(v).u32(9).bytes());
    add("7442", ActionBody(v).texts({"hello"}).bytes());
    add("7487", ActionBody(v).texts({"A.i"}).u8(1).bytes());
    ChannelBase base;
    base.loop = 1;
    // Each of these bodies is a list of names followed directly by a whole channel record, which
    // carries its own end and an unknown one-byte record just before it.
    for (uint32_t t : {tag("7445"), tag("7446"), tag("7447"), tag("7448"), tag("7449"), tag("7456"), tag("7461"),
                       tag("7462"), tag("7470"), tag("7485")}) {
        ChannelRecord c;
        c.base(base).soundtrack("Bell").record(tag("QQQQ"), Bytes{1}).end();
        a.action(t, ActionCommon{0, ++id}, ActionBody(v).texts({"A"}).raw(c.bytes()).bytes());
    }
    add("7455", ActionBody(v).texts({}).u8(0).ids({11, 12, 11}).bytes());
    add("7459", ActionBody(v).texts({"A"}).u8(1).f64(0).bytes());
    add("7460", ActionBody(v).texts({"A"}).bytes());
    ActionBody load(v);
    load.texts({"w.zo"}).str("Root").u32(0).u8(1).u8(1);
    // Indices 0, 5, 10 and 15 get 1 and the rest 0, which makes a 4 by 4 identity matrix.
    for (int i = 0; i < 16; ++i) load.f32(i % 5 == 0 ? 1.0f : 0.0f);
    add("7471", load.bytes());
    add("7473", ActionBody(v).texts({}).u8(1).u8(1).bytes());
    add("7474", ActionBody(v).texts({}).u8(1).u8(0).u8(1).bytes());
    add("7483", ActionBody(v).texts({"A"}).u8(2).bytes());
    a.java_callback(ActionCommon{1, ++id, 1, -1, -1, 0}, "Cls", "run");
    a.delay_patch({250.0, -1.0});
    return a;
}

// Gives the events handles 1 to 12 in order. Only the first carries the actions and only the last
// has a property list, so the records between them show their event data alone. Kind 18 appears
// twice, once with a single property name and once with two, and kind 5 lists a name, "Nope",
// among its hit targets beside "A" and "Box".
EventList every_event(std::string_view v, const ActionList& actions) {
    EventList list(100, v);
    list.event(0, EventRecord(v).data(EventData(v).handle(1).trailer(1, 1, "Start")).actions(actions).end())
        .event(2, EventRecord(v).data(EventData(v).handle(2).trailer(1, 1, "Step")).end())
        .event(4, EventRecord(v).data(EventData(v).handle(3).period(0).trailer(1, 1, "Tick")).end())
        .event(5, EventRecord(v).data(EventData(v).handle(4).hit_targets(1, {"A", "Nope", "Box"}).trailer(1, 1, "Click")).end())
        .event(16, EventRecord(v).data(EventData(v).handle(5).hit_targets(0, {"B"}).trailer(1, 0, "Moved")).end())
        .event(17, EventRecord(v).data(EventData(v).handle(6).sounds({"Bell"}).trailer(1, 1, "Rang")).end())
        .event(18, EventRecord(v).data(EventData(v).handle(7).property_test("A.f", std::nullopt, 2, 1, 1).trailer(1, 1, "P")).end())
        .event(18, EventRecord(v).data(EventData(v).handle(8).property_test("A.f", "B.f", 0, 4, 0).trailer(1, 1, "Q")).end())
        .event(19, EventRecord(v).data(EventData(v).handle(9).keys(0, {65, 66, 999}).trailer(1, 1, "Key")).end())
        .event(20, EventRecord(v).data(EventData(v).handle(10).keys(1, {65}).trailer(1, 1, "Up")).end())
        .event(21, EventRecord(v).data(EventData(v).handle(11).load_monitor(tag("TXTB"), 0, {"t1"}).trailer(1, 1, "L")).end())
        .event(3, EventRecord(v)
                      .data(EventData(v).handle(12).trailer(1, 1, "Manual"))
                      .properties(simple_property_list(kStoredFloat, "Speed", StoredValue::real(2), 500, v))
                      .end())
        .end();
    return list;
}

}  // namespace

TVX_SEEDS(events) {
    for (std::string_view v : {"0300", "0100"}) {
        // This bit must follow the string passed to the builders below: "0300" gives 0 and "0100"
        // gives 1.
        const uint8_t form = v == "0100" ? 1 : 0;
        const EventList all = every_event(v, every_action(v));
        // The numbers are indices into the version list, here 899, 900 and 940. Shifted past the
        // form bit they give mode bytes 4, 6 and 12, or 5, 7 and 13 for the older string form.
        for (uint8_t version : {2, 3, 6}) add(input(uint8_t(form | version << 1), all.bytes()));
    }

    // Background data as sub-records (version 940).
    const Bytes params = linear_parameters(rgb(255, 0, 0), rgb(0, 0, 255), 0, 0.5f, 0.5f, false);
    // A texture name, a procedural texture and a colour all sit in one background, and an unknown
    // record precedes the end, so a reader has to step over it to finish.
    BackgroundRecords bg;
    bg.texture_name("Sky").procedural(cipr_record({cipr_header("Proc", 8, 8), blender_hunk("7478", &params)}))
        .colour(0x00FFFFFF, 2).record(tag("XXXX"), Bytes{1, 2}).end();
    ActionList bga;
    bga.action(tag("7418"), ActionCommon{0, 1}, bg.bytes()).end();
    // The shift matters: 6 << 1 is 12, which selects version 940, while a plain 6 would select
    // 900.
    add(input(6 << 1, EventList(0).event(3, EventRecord().actions(bga).end()).end().bytes()));

    // The actions that reach the movable pair, the hotspot and the texture of the target's world.
    BackgroundRecords sky;
    sky.texture_name("Sky").colour(0x00102030, 0).end();
    // The names here are "M", "N" and "H"; the broad list uses others, such as "A", "B" and "Box",
    // so it does not address these objects.
    ActionList scene;
    scene.action(tag("7420"), ActionCommon{0, 1}, ActionBody().texts({"M"}).u8(1).bytes())
        .action(tag("7421"), ActionCommon{0, 2}, ActionBody().texts({"N", "H"}).u8(0).bytes())
        .action(tag("7483"), ActionCommon{0, 3}, ActionBody().texts({"H", "M"}).u8(2).bytes())
        .action(tag("7418"), ActionCommon{0, 4}, sky.bytes())
        .end();
    add(input(6 << 1, EventList(0)
                          .event(2, EventRecord().data(EventData().handle(1).trailer(1, 1, "Step")).actions(scene).end())
                          .end()
                          .bytes()));

    // Broken: truncated records, hostile counts, cyclic parents, unknown tags, no "END ".
    ActionList cyclic;
    // Actions 1 and 2 name each other as parent, and action 3 puts its own id in three link
    // fields, so following the links without a stop would not end. Action 4 announces 2147483647
    // ids and supplies none.
    cyclic.action(tag("7429"), ActionCommon{0, 1, -1, -1, 2, 1}, ActionBody().u8(1).bytes())
        .action(tag("7429"), ActionCommon{0, 2, -1, -1, 1, 1}, ActionBody().u8(1).bytes())
        .action(tag("7410"), ActionCommon{0, 3, 3, 3, 3, 0}, ActionBody().texts({"Start"}).bytes())
        .action(tag("7430"), ActionCommon{0, 4}, ActionBody().count(0x7FFFFFFF).bytes())
        .end();
    // The mode byte is written unshifted from here on: 6 is binary 110, so the form bit is clear
    // and the version index is 3, which is 900.
    add(input(6, EventList(0).event(0, EventRecord().actions(cyclic).end()).end().bytes()));
    // The hit target count is the largest signed 32-bit value with no names after it; an unknown
    // record follows and the list is left without its end.
    add(input(6, EventList(0)
                     .event(5, EventRecord().data(EventData().handle(1).u8(0).i32(0x7FFFFFFF)).end())
                     .record(tag("ZZZZ"), Bytes{1, 2, 3})
                     .bytes()));
    // The key count is 1073741824 with no keys behind it. Multiplied by four it is 2 to the power
    // 32, which becomes 0 in 32-bit arithmetic.
    add(input(6, EventList(0)
                     .event(19, EventRecord().data(EventData().handle(1).u8(0).i32(1 << 30)).end())
                     .bytes()));
    ActionList cut;
    // The body stops after its two strings, where the 7471 action of the broad list goes on with a
    // number, two bytes and sixteen floats. The action list, the event and the event list are all
    // left open too.
    cut.action(tag("7471"), ActionCommon{0, 1}, ActionBody().texts({"x"}).str("R").bytes(), 60);
    add(input(6, EventList(0).event(3, EventRecord().actions(cut)).bytes()));
    // Two bytes are too few for even one four-character tag. This is also the one input with
    // version index 0.
    add(input(0, Bytes{1, 0}));
}
