// Test-only worlds whose world-step event runs an expression.
#include "support/world/ExpressionWorlds.h"

#include "fileformat/io/Bytes.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"
#include "support/interact/EventRecords.h"
#include "support/interact/ExpressionRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/interact/PropertyRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/scene/SceneRecords.h"
#include "support/world/WorldTwinScene.h"

namespace tvxtest {

namespace {

using tvx::fourcc;

// The world-step event kind, and the tag of "Execute expression" records.
constexpr int32_t kWorldStepEvent = 2;

// Writes the float that receives the expression's result. Its handle is what links the two:
// step_block passes the same kExpressionTotalHandle to the expression as its destination.
Bytes total_property() {
    PropertyList list;
    list.property(kStoredFloat, PropertyRecord()
                                    .value(kExpressionTotal, StoredValue::real(0.0f))
                                    .handle(kExpressionTotalHandle)
                                    .end())
        .end();
    return list.bytes();
}

// Ties the parts together by handle: the property is 500, the expression 600 writes to 500, and
// each action names 600. The property and the expression are written before the event list that
// uses them.
Bytes step_block(const std::string& text, int runs) {
    TaggedBlock block;
    const OpsbEntry opsb[] = {{.node = kExpressionNode, .properties = total_property()}};
    block.record("SMOP", smop_payload(opsb));
    block.record("72EX", simple_expression_list(kExpressionHandle, text, "sum", kExpressionTotalHandle));
    ActionList actions;
    // The actions share one expression, so `runs` multiplies the work in a frame without storing
    // the text again. Three runs are numbered 1 to 3.
    for (int k = 0; k < runs; ++k)
        actions.action(tag("7435"), ActionCommon{0, k + 1}, ActionBody().handles({kExpressionHandle}).bytes());
    actions.end();
    EventList events(runs + 1);
    events.event(kWorldStepEvent, EventRecord().data(EventData().handle(1).trailer(1, 1, "Tick")).actions(actions).end())
        .end();
    block.record("72ES", events.bytes());
    block.end();
    return block.bytes();
}

}  // namespace

// Three ones give "0+1+1+1", 7 characters, and zero gives "0". The size is widened before it is
// doubled, so the reservation cannot overflow an int.
std::string plus_one_chain(int ones) {
    std::string text = "0";
    text.reserve(size_t(ones) * 2 + 1);
    for (int k = 0; k < ones; ++k) text += "+1";
    return text;
}

// Two levels give "(1+(1+1))", worth 3 in 9 characters; zero levels give "1".
std::string nested_ones(int levels) {
    std::string text;
    for (int k = 0; k < levels; ++k) text += "(1+";
    text += "1";
    text.append(size_t(levels), ')');
    return text;
}

Bytes expression_step_world(const std::string& text, int runs) {
    RecordList list;
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", "0500")));  // 1
    // The node must carry the name kExpressionNode, since the property record finds its owner by
    // that name.
    list.add(plain_record(fourcc("DMMY"), 1,
                          movable_node_payload(node_record(kExpressionNode, translation16(0, 0, 0), 0), movable_record(1, 0))));
    list.add(plain_record(fourcc("SMTN"), 0, step_block(text, runs)));
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    return world_file(list.bytes(), o);
}

// The first row is long, 1,000,001 characters evaluated once a frame; the second is deep, 1,021
// characters run 20,000 times.
std::vector<HostileFixture> hostile_expression_fixtures() {
    return {
        {"expression_plus_one_5e5", expression_step_world(plus_one_chain(500000)), 0},
        {"expression_depth_255_x20000", expression_step_world(nested_ones(255), 20000), 0},
    };
}

}  // namespace tvxtest
