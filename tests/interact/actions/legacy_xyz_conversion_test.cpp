// The conversion of rotation and translation XYZ actions from worlds of older animation versions:
// per-frame static amounts of generators shorter than a frame, and every shorter generator held
// until the longest one ends; newer versions, other kinds and worlds without a header untouched.
#include "anim/channels/MotionXYZ.h"
#include "anim/generators/ValueGenerator.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Events.h"
#include "support/anim/ChannelRecords.h"
#include "support/interact/EventRecords.h"
#include "support/anim/GeneratorChannelRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/ParticleRecords.h"
#include "support/TestNames.h"
#include "world/core/AnimationHeader.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>

namespace {

using namespace tvxtest;

struct Generator {
    bool periodic;  // a sine whose only phase is its sustain, else a static ramp
    float amount;   // static amount
    double duration;
};

struct Expected {
    float amount;  // static amount afterwards (periodic: not checked)
    float duration;
    float dead_time;
};

struct ConversionCase {
    const char* label;
    std::optional<int32_t> version;  // none: the world has no animation header
    uint32_t tag;  // "7445" rotation XYZ, "7447" translation XYZ, "7470" scale XYZ
    bool loop;
    std::array<Generator, 3> generators;
    std::array<Expected, 3> expected;
};

// Worked from the conversion rules with a frame of 33.33333 ms: a static generator below one
// frame keeps amount x whole frames (0 for every such duration) when its duration is above 0,
// and amount / 33.3 when it is 0 and the channel loops; then each generator shorter than the
// longest D gets dead time D - d, which makes its duration D.
const ConversionCase kCases[] = {
    {"OldRotation", 3999, tag("7445"), false,
     {{{false, 3, 20}, {false, 6.66f, 0}, {false, 5, 500}}},
     {{{0, 500, 480}, {6.66f, 500, 500}, {5, 500, 0}}}},
    {"OldLoopingTranslation", 3999, tag("7447"), true,
     {{{false, 3, 20}, {false, 6.66f, 0}, {false, 5, 500}}},
     {{{0, 500, 480}, {0.2f, 500, 500}, {5, 500, 0}}}},
    {"NoHeaderCountsAsOld", std::nullopt, tag("7445"), true,
     {{{false, 2, 33.3}, {false, 1, 40}, {false, 4, 100}}},
     {{{0, 100, 66.7f}, {1, 100, 60}, {4, 100, 0}}}},
    {"ExactlyOneFrameIsKept", 100, tag("7447"), false,
     {{{false, 2, 33.33333}, {false, 1, 10}, {false, 3, 33.33333}}},
     {{{2, 33.33333f, 0}, {0, 33.33333f, 23.33333f}, {3, 33.33333f, 0}}}},
    {"PeriodicGetsOnlyTheHold", 3999, tag("7445"), false,
     {{{true, 0, 10}, {false, 2, 40}, {false, 8, 250}}},
     {{{0, 250, 240}, {2, 250, 210}, {8, 250, 0}}}},
    {"Version4000Untouched", 4000, tag("7445"), true,
     {{{false, 3, 20}, {false, 6.66f, 0}, {false, 5, 500}}},
     {{{3, 20, 0}, {6.66f, 0, 0}, {5, 500, 0}}}},
    {"ScaleUntouched", 3999, tag("7470"), true,
     {{{false, 3, 20}, {false, 6.66f, 0}, {false, 5, 500}}},
     {{{3, 20, 0}, {6.66f, 0, 0}, {5, 500, 0}}}},
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.label; }

class LegacyXYZ : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(LegacyXYZ, ConvertsAfterTheEventIsRead) {
    const ConversionCase& c = GetParam();
    SWworld world;
    CTvx_AnimationHeader header;
    if (c.version) {
        AheaFields f;
        f.ahsb = AheaFields::Ahsb{*c.version};
        ASSERT_TRUE(load_record(header, ahea_payload(f), "0501"));
        world.setanimationheader(&header);
    }
    ChannelBase base;
    base.loop = c.loop;
    ChannelRecord channel;
    channel.base(base);
    for (uint32_t slot = 0; slot < 3; ++slot) {
        const Generator& g = c.generators[slot];
        if (g.periodic) {
            PeriodicFields f;
            f.axis = slot;
            f.sustain_time = g.duration;
            channel.raw(generator_record("7451", periodic_7450(f)));
        } else {
            channel.raw(generator_record("7452", static_7450(slot, g.amount, g.duration)));
        }
    }
    channel.end();
    ActionList actions;
    actions.action(c.tag, ActionCommon{0, 1}, ActionBody().texts({"Door"}).raw(channel.bytes()).bytes()).end();
    ByteWriter framed;
    framed.block(EventList(100).event(3, EventRecord().actions(actions).end()).end().bytes());
    MemoryReader r(framed.bytes());
    r.hunk.SetVersion(tag("0300"));
    CTvx_HunkFile record(&r.hunk);
    ASSERT_TRUE(world.events().Load(&record));

    SWevent* event = world.events().getfirstevent();
    ASSERT_NE(event, nullptr);
    auto* node = dynamic_cast<SWtransformactionnode*>(event->getfirstaction());
    ASSERT_NE(node, nullptr);
    auto* xyz = dynamic_cast<CTvx_MotionXYZ*>(tvx::anim::motion_channel(node->GetChannel()));
    ASSERT_NE(xyz, nullptr);
    for (int16_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        CTvx_ValueGenerator* g = xyz->GetValue(slot);
        ASSERT_NE(g, nullptr);
        const Expected& e = c.expected[slot];
        if (!c.generators[slot].periodic) {
            ASSERT_EQ(g->GetType(), tvx::anim::kGeneratorStatic);
            EXPECT_NEAR(static_cast<CTvx_StaticValue*>(g)->GetAmount(), e.amount, 1e-6f);
        }
        EXPECT_NEAR(g->GetDuration(), e.duration, 1e-4f);
        EXPECT_NEAR(g->GetDeadTime(), e.dead_time, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, LegacyXYZ, ::testing::ValuesIn(kCases), NameByLabel());

}  // namespace
