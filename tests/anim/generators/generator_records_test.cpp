// The value generators' records: every field of the three kinds in record order, defined
// narrowing of 64-bit times, the one-millisecond floor of periods, waveform types that name
// another kind, unknown records skipped, and short records.
#include "anim/generators/ValueGenerator.h"

#include "support/scene/MeshRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/ParticleRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace tvxtest;

// Builds a payload from the records and hands it to Load. The record lives only for this call, so
// the getters checked afterwards show what the generator itself holds. Passing false for end_tag
// leaves the payload without its closing tag.
bool load(CTvx_ValueGenerator& g, std::vector<Bytes> records, bool end_tag = true) {
    SizedRecord r(generator_payload(records, end_tag));
    return g.Load(&r.record);
}

constexpr float kMax = std::numeric_limits<float>::max();

TEST(GeneratorRecords, StaticTakesAxisAmountAndANarrowedDuration) {
    struct Case {
        const char* label;
        double stored;
        float duration;
    };
    // Beyond the float range a time stops at the largest float of its sign; not a number is 0.
    const Case cases[] = {{"Plain", 250.0, 250.0f},
                          {"BeyondTheFloatRange", 1e300, kMax},
                          {"NegativeBeyond", -1e300, -kMax},
                          {"Infinite", std::numeric_limits<double>::infinity(), 0.0f},
                          {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0.0f}};
    // Infinity is not treated like 1e300: it loads as 0, as not a number does, while 1e300 and
    // -1e300 stop at the largest float of their sign. Axis and amount are checked in each case, so
    // a bad time must not disturb the fields before it.
    for (const Case& c : cases) {
        CTvx_StaticValue g;
        ASSERT_TRUE(load(g, {static_7450(9, 1.5f, c.stored)})) << c.label;
        EXPECT_EQ(g.GetAxis(), 9u);
        EXPECT_EQ(g.GetAmount(), 1.5f);
        EXPECT_EQ(g.GetDuration(), c.duration) << c.label;
    }
}

// The fields get mostly distinct values, so two fields read in the wrong order would show up as a
// wrong getter.
TEST(GeneratorRecords, PeriodicReadsBothRecordsAndFloorsItsPeriods) {
    CTvx_PeriodicValue g;
    PeriodicFields f;
    f.axis = 2;
    f.type = tvx::anim::kGeneratorRisingSaw;
    f.attack_time = 10, f.attack_amplitude = 0.5f, f.sustain_time = 20, f.sustain_amplitude = 1.5f;
    f.decay_time = 1e300, f.decay_amplitude = 2.5f, f.offset = 3.5f;
    // A negative period must come out as 1 ms. The damping lock is off here, because with it on
    // the period setters make both periods follow each other and the two could not be told apart.
    f.period = -4.0f, f.final_period = 600.0f, f.phase = 45.0f, f.absolute = 1, f.damping_lock = 0;
    // The unknown record comes first, so the loader has to step over its two bytes correctly to
    // find the known ones. The second known record supplies the positive-only and infinite flags.
    ASSERT_TRUE(load(g, {hunk("ZZZZ", Bytes{1, 2}), periodic_7450(f), periodic_7463(1, 1)}));
    EXPECT_EQ(g.GetAxis(), 2u);
    EXPECT_EQ(g.GetType(), tvx::anim::kGeneratorRisingSaw);
    EXPECT_EQ(g.GetAttackTime(), 10.0f);
    EXPECT_EQ(g.GetAttackAmplitude(), 0.5f);
    EXPECT_EQ(g.GetSustainTime(), 20.0f);
    EXPECT_EQ(g.GetSustainAmplitude(), 1.5f);
    EXPECT_EQ(g.GetDecayTime(), kMax);
    EXPECT_EQ(g.GetDecayAmplitude(), 2.5f);
    EXPECT_EQ(g.GetAmplitudeOffset(), 3.5f);
    EXPECT_EQ(g.GetAmplitudeGain(), 1.0f) << "no record holds the gain";
    EXPECT_EQ(g.GetPeriod(), 1.0f);
    EXPECT_EQ(g.GetFinalPeriod(), 600.0f);
    EXPECT_EQ(g.GetPhase(), 45.0f);
    EXPECT_TRUE(g.GetAbsolute());
    EXPECT_FALSE(g.GetDampingLock());
    // Absolute and positive-only are both set after this load, although the setters let only one
    // of them stand at a time. Loading takes the two flags as stored.
    EXPECT_TRUE(g.GetPositive());
    EXPECT_TRUE(g.GetInfinite());
    // 10 + 20 + the largest float rounds to the largest float.
    EXPECT_EQ(g.GetDuration(), kMax);
}

TEST(GeneratorRecords, PeriodicTypeNamingAnotherKindDrawsNothing) {
    // Loading and ChangeType treat odd types differently. ChangeType falls back to sine, but a
    // record naming the static or random kind gives type 0, and an unknown number such as 9 stays
    // as it is.
    for (uint8_t type : {tvx::anim::kGeneratorStatic, tvx::anim::kGeneratorRandom}) {
        CTvx_PeriodicValue g;
        PeriodicFields f;
        f.type = type;
        ASSERT_TRUE(load(g, {periodic_7450(f)}));
        EXPECT_EQ(g.GetType(), 0u) << int(type);
    }
    CTvx_PeriodicValue odd;
    PeriodicFields f;
    f.type = 9;
    ASSERT_TRUE(load(odd, {periodic_7450(f)}));
    EXPECT_EQ(odd.GetType(), 9u) << "an unknown waveform is kept: it draws 0";
}

TEST(GeneratorRecords, RandomRangeIsCentredAndMinimumMaximumAreTakenAsStored) {
    CTvx_RandomValue ranged;
    // This record holds one width, split evenly around zero: 3 becomes -1.5 to 1.5.
    ASSERT_TRUE(load(ranged, {random_7450(4, 3.0f, 120.0f)}));
    EXPECT_EQ(ranged.GetAxis(), 4u);
    EXPECT_EQ(ranged.GetMinimum(), -1.5f);
    EXPECT_EQ(ranged.GetMaximum(), 1.5f);
    EXPECT_EQ(ranged.GetDuration(), 120.0f);
    CTvx_RandomValue bounded;
    // The bounds are reversed on purpose: the getters must return 2 and -1 unswapped, since
    // putting them in order is left to the drawing.
    ASSERT_TRUE(load(bounded, {random_7463(5, 2.0f, -1.0f, 30.0f)}));
    EXPECT_EQ(bounded.GetAxis(), 5u);
    EXPECT_EQ(bounded.GetMinimum(), 2.0f);
    EXPECT_EQ(bounded.GetMaximum(), -1.0f);
    EXPECT_EQ(bounded.GetDuration(), 30.0f);
}

TEST(GeneratorRecords, ConstructedDefaultsAndClonesKeepTheKind) {
    CTvx_PeriodicValue p;
    EXPECT_EQ(p.GetType(), tvx::anim::kGeneratorSine);
    EXPECT_EQ(p.GetDuration(), 1000.0f);
    EXPECT_EQ(p.GetSustainTime(), 1000.0f);
    EXPECT_TRUE(p.GetDampingLock());
    CTvx_RandomValue r;
    EXPECT_EQ(r.GetMinimum(), -1.0f);
    EXPECT_EQ(r.GetMaximum(), 1.0f);
    EXPECT_EQ(r.GetDuration(), 0.0f);
    PeriodicFields f;
    f.axis = 3, f.type = 2, f.phase = -30.0f, f.attack_time = 5;
    ASSERT_TRUE(load(p, {periodic_7450(f)}));
    std::unique_ptr<CTvx_ValueGenerator> pc(p.Clone());
    // The clone is made through the base pointer, so the cast proves that the copy is of the same
    // kind and not a plain base object. The unique_ptr owns the clone.
    auto* copy = dynamic_cast<CTvx_PeriodicValue*>(pc.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), 2u);
    EXPECT_EQ(copy->GetPhase(), -30.0f);
    EXPECT_EQ(copy->GetAttackTime(), 5.0f);
    EXPECT_EQ(copy->GetAxis(), 0u) << "the axis is not cloned";
    ASSERT_TRUE(load(r, {random_7463(1, 0.25f, 0.75f, 0.0f)}));
    std::unique_ptr<CTvx_ValueGenerator> rc(r.Clone());
    auto* rcopy = dynamic_cast<CTvx_RandomValue*>(rc.get());
    ASSERT_NE(rcopy, nullptr);
    EXPECT_EQ(rcopy->GetMinimum(), 0.25f);
    EXPECT_EQ(rcopy->GetMaximum(), 0.75f);
}

TEST(GeneratorRecords, ShortRecordsLoadWhatIsThereAndAMissingEndIsNoError) {
    CTvx_StaticValue g;
    ByteWriter w;
    // The axis is whole, the amount stops after two bytes and the duration is absent. The load
    // still succeeds, the axis is kept and the duration stays 0.
    w.u32(6).u16(0);  // the amount cut short
    EXPECT_TRUE(load(g, {hunk("7450", w.bytes())}, false));
    EXPECT_EQ(g.GetAxis(), 6u);
    EXPECT_EQ(g.GetDuration(), 0.0f);
}

}  // namespace
