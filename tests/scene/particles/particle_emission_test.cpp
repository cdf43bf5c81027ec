// The particle system at work: the emission schedule and its caps, the directions and starting
// points of new particles, ageing and the kill request, friction and gravity, the colour ramp, the
// box in node coordinates and the three drawing paths, the particle map, the texture binding, the
// record in both string forms and the steady frame without allocation.
#include "scene/particles/ParticleSystem.h"

#include "fileformat/io/Bytes.h"
#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "render/tlpolygon/TLLayout.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/Limits.h"
#include "scene/Object.h"
#include "scene/textures/Texture.h"
#include "support/AllocationCounter.h"
#include "support/render/EngineTablesFixture.h"
#include "support/fileformat/MathExpect.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/MeshRecords.h"
#include "support/scene/ParticleRecords.h"
#include "support/render/RecordingDevice.h"
#include "support/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using namespace tvxtest;

// A system whose particles the test places by hand.
class HandFed : public CTvx_ParticleSystem {
public:
    CTvx_Particle* add(const CTvx_Vector& at, float age, float ttl, float size = 0.01f) {
        auto* p = new CTvx_Particle();
        p->position = at;
        p->age = age;
        p->ttl = ttl;
        p->size = size;
        AddParticle(p);
        return p;
    }
};

std::vector<const CTvx_TLPolygon*> polygons_of(CTvx_TLPolygonList& list) {
    std::vector<const CTvx_TLPolygon*> out;
    for (CTvx_TLPolygon* p = list.GetTLPolygonList(); p && p != list.GetTail(); p = p->next) out.push_back(p);
    return out;
}

// A device at a given time, an identity viewing matrix (the eye looks down -z), and the frame's
// two lists.
struct Frame {
    RecordingDevice device;
    CTvx_TLPolygonList opaque, transparent;
    CTvx_Matrix view;
    Frame() {
        device.Init();
        device.SetRenderSize(64, 48);
        device.CreateMatrix();
    }
    // The transform pass, then the drawing pass at time t.
    void step(CTvx_ParticleSystem& s, uint32_t t, const CTvx_Matrix& world = CTvx_Matrix()) {
        opaque.FlushTLPolygons();
        transparent.FlushTLPolygons();
        s.TransformRecurse(world);
        device.SetTime(t);
        s.Render(&device, &opaque, &transparent, view);
    }
};

std::vector<float> ages(const CTvx_ParticleSystem& s) {
    std::vector<float> a;
    for (const CTvx_Particle* p = s.GetFirstParticle(); p; p = p->next) a.push_back(p->age);
    return a;
}

// ---- the emission schedule ----

TEST(ParticleEmission, FirstEmissionRecordsTheTimeAndFractionsAccumulate) {
    CTvx_ParticleSystem s;
    s.SetBirthRate(5.0f);
    s.SetTTL(100.0f);
    s.Start();
    Frame f;
    f.step(s, 100);  // nothing rendered yet: the emission reads time 0
    EXPECT_EQ(s.GetLiveParticleCount(), 0);
    f.step(s, 200);  // records 100
    EXPECT_EQ(s.GetLiveParticleCount(), 0);
    f.step(s, 300);  // 0.1 s x 5 = 0.5: none, and the time stays
    EXPECT_EQ(s.GetLiveParticleCount(), 0);
    f.step(s, 400);  // 0.2 s have accumulated: one
    EXPECT_EQ(s.GetLiveParticleCount(), 1);
    f.step(s, 500);  // 0.1 s since the last emission
    EXPECT_EQ(s.GetLiveParticleCount(), 1);
}

TEST(ParticleEmission, BacklogIsCutToThreeSecondsThenToTheLifetime) {
    CTvx_ParticleSystem s;
    s.SetBirthRate(10.0f);
    s.SetTTL(1.1f);
    s.Start();
    Frame f;
    f.step(s, 1000);
    f.step(s, 11000);  // records 1000
    f.step(s, 11000);  // 10 s late: cut to 3 s, then to 1.1 s: 11 particles
    ASSERT_EQ(s.GetLiveParticleCount(), 11);
    // The newest batch first, its last particle at the head; ages dt x i / n = 0.1 i, and the
    // render after the emission ages them by 0 (no time passed).
    std::vector<float> a = ages(s);
    std::sort(a.begin(), a.end());
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(a[size_t(i)], 0.1f * float(i), 1e-6f) << i;
}

TEST(ParticleEmission, StoppedSystemEmitsNothingAndStartsOverWhenStarted) {
    CTvx_ParticleSystem s;
    s.SetBirthRate(100.0f);
    Frame f;
    for (uint32_t t : {100u, 200u, 300u}) f.step(s, t);
    EXPECT_EQ(s.GetLiveParticleCount(), 0);
    s.Start();
    f.step(s, 400);  // the emission time was cleared while stopped: this one only records it
    EXPECT_EQ(s.GetLiveParticleCount(), 0);
    f.step(s, 500);
    EXPECT_EQ(s.GetLiveParticleCount(), 10);
}

TEST(ParticleEmission, CountIsCappedAndAHugeOrBrokenRateIsSafe) {
    struct Case {
        const char* label;
        float rate;
        int32_t expected;
    };
    const Case cases[] = {{"Huge", 1e30f, tvx::scene::kMaxLiveParticles},
                          {"Infinite", INFINITY, tvx::scene::kMaxLiveParticles},
                          {"NotANumber", NAN, 0},
                          {"Negative", -50.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CTvx_ParticleSystem s;
        s.SetBirthRate(c.rate);
        s.SetTTL(10.0f);
        s.Start();
        Frame f;
        f.step(s, 100);
        f.step(s, 200);
        f.step(s, 300);
        EXPECT_EQ(s.GetLiveParticleCount(), c.expected);
        f.step(s, 400);  // the cap holds across emissions
        EXPECT_EQ(s.GetLiveParticleCount(), c.expected);
    }
}

// ---- new particles ----

TEST(ParticleEmission, ZeroEmitAnglesLeaveAlongTheNodesTurnedYAxisFromItsPosition) {
    CTvx_ParticleSystem s;
    s.SetEmitAngle1(0.0f);
    s.SetEmitAngle2(0.0f);
    s.SetSpeedRange(0.0f);
    s.SetSpeed(2.0f);
    s.SetSpread(0.0f);
    s.SetBirthRate(10.0f);
    s.SetTTL(100.0f);
    // A quarter turn about z takes +y to -x; the node stands at (1, 2, 3).
    CTvx_Matrix world;
    world(0, 0) = 0, world(0, 1) = -1, world(1, 0) = 1, world(1, 1) = 0;
    world(0, 3) = 1, world(1, 3) = 2, world(2, 3) = 3;
    std::srand(7);
    Frame f;
    f.step(s, 100, world);
    s.Start();
    f.step(s, 100, world);  // records 100 and the pose
    f.step(s, 200, world);  // the emission still reads 100
    f.step(s, 200, world);  // 0.1 s x 10: one particle of age 0, then 0 s of motion
    ASSERT_EQ(s.GetLiveParticleCount(), 1);
    const CTvx_Particle* p = s.GetFirstParticle();
    EXPECT_NEAR(p->velocity.x, -2.0f, 1e-6f);
    EXPECT_NEAR(p->velocity.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p->velocity.z, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p->position.x, 1.0f);
    EXPECT_FLOAT_EQ(p->position.y, 2.0f);
    EXPECT_FLOAT_EQ(p->position.z, 3.0f);
    EXPECT_FLOAT_EQ(p->size, s.GetParticleSize());
    EXPECT_FLOAT_EQ(p->ttl, 100.0f);
    // The wobble lies in the world's x-z plane with the wobble amplitude as its length.
    EXPECT_EQ(p->wobble.y, 0.0f);
    EXPECT_NEAR(std::hypot(p->wobble.x, p->wobble.z), s.GetOscillateAmplitude(), 1e-6f);
}

TEST(ParticleEmission, DrawsFollowTheListedOrder) {
    // Nine draws per particle: phi, theta, speed, three spreads, wobble angle, phase, phase step.
    CTvx_ParticleSystem s;
    s.SetEmitAngle1(0.5f);
    s.SetEmitAngle2(1.5f);
    s.SetSpeed(4.0f);
    s.SetSpeedRange(1.0f);
    s.SetSpread(0.2f);
    s.SetGravity(0.0f);
    s.SetBirthRate(10.0f);
    s.SetTTL(100.0f);
    s.SetOscillateDelta(2.0f);
    Frame f;
    s.Start();
    f.step(s, 100);
    f.step(s, 200);  // records 100
    std::srand(1234);
    int r[9];
    for (int& v : r) v = std::rand();
    std::srand(1234);
    f.step(s, 200);
    ASSERT_EQ(s.GetLiveParticleCount(), 1);
    const CTvx_Particle* p = s.GetFirstParticle();
    // A draw is an integer below 2^31: `unit` makes it a fraction of 1, `turn` an angle of a
    // whole turn, and a phase is kept in 2^25 steps per turn.
    const double unit = 1.0 / 2147483648.0;
    const double turn = 2.0 * std::numbers::pi * unit;
    const double phase_steps_per_radian = 33554432.0 / (2.0 * std::numbers::pi);
    const double phi = r[0] * turn;
    const double theta = 0.5 + r[1] * unit * 1.0;
    const double speed = 4.0 + 1.0 * (2.0 * r[2] * unit - 1.0);
    EXPECT_NEAR(p->velocity.x, speed * std::sin(phi) * std::sin(theta), 1e-4);
    EXPECT_NEAR(p->velocity.y, speed * std::cos(theta), 1e-4);
    EXPECT_NEAR(p->velocity.z, speed * std::cos(phi) * std::sin(theta), 1e-4);
    EXPECT_NEAR(p->position.x, 0.2 * (2.0 * r[3] * unit - 1.0), 1e-6);
    EXPECT_NEAR(p->position.y, 0.2 * (2.0 * r[4] * unit - 1.0), 1e-6);
    EXPECT_NEAR(p->position.z, 0.2 * (2.0 * r[5] * unit - 1.0), 1e-6);
    const double omega = r[6] * turn;
    EXPECT_NEAR(p->wobble.x, 0.03 * std::cos(omega), 1e-6);
    EXPECT_NEAR(p->wobble.z, 0.03 * std::sin(omega), 1e-6);
    EXPECT_NEAR(p->phase, r[7] * turn * phase_steps_per_radian, 64.0);
    EXPECT_NEAR(p->phase_step, (r[8] * unit * 2.0 + 2.0) * 0.5 * phase_steps_per_radian, 64.0);
}

// ---- ageing, motion and the ramp ----

TEST(ParticleMotion, FrictionScalesTheVelocityBeforeGravityIsAdded) {
    HandFed s;
    s.SetFriction(0.5f);
    s.SetGravity(1.0f);
    CTvx_Particle* p = s.add({0, 0, -0.5f}, 0.0f, 10.0f);
    p->velocity = CTvx_Vector(4.0f, 0.0f, 0.0f);
    Frame f;
    f.step(s, 1000);  // the first frame has no step
    EXPECT_FLOAT_EQ(p->position.x, 0.0f);
    f.step(s, 3000);  // h = 2: position += 2 v; v = 0.5^2 v + down x 2
    EXPECT_FLOAT_EQ(p->position.x, 8.0f);
    EXPECT_FLOAT_EQ(p->velocity.x, 1.0f);
    EXPECT_FLOAT_EQ(p->velocity.y, -2.0f);
    EXPECT_FLOAT_EQ(p->age, 2.0f);
}

TEST(ParticleMotion, ZeroFrictionStopsAParticleAfterAnyTime) {
    HandFed s;
    s.SetFriction(0.0f);
    s.SetGravity(0.0f);
    CTvx_Particle* p = s.add({0, 0, -0.5f}, 0.0f, 10.0f);
    p->velocity = CTvx_Vector(4.0f, 1.0f, 0.0f);
    Frame f;
    f.step(s, 1000);
    EXPECT_FLOAT_EQ(p->velocity.x, 4.0f);  // h = 0: 0^0 keeps it
    f.step(s, 1010);
    EXPECT_FLOAT_EQ(p->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(p->velocity.y, 0.0f);
}

TEST(ParticleMotion, KillEmptiesTheSystemAtTheNextRenderAndClears) {
    HandFed s;
    for (int i = 0; i < 3; ++i) s.add({0, 0, -0.5f}, 0.0f, 10.0f);
    s.Kill();
    Frame f;
    f.step(s, 100);
    EXPECT_EQ(s.GetLiveParticleCount(), 0);
    EXPECT_FALSE(s.IsKillRequested());
    EXPECT_TRUE(f.transparent.IsEmpty());
}

TEST(ParticleMotion, ParticlesWithoutAUsableLifetimeOrAgeEndAtTheNextAgeing) {
    HandFed s;
    s.add({0, 0, -0.5f}, 0.0f, NAN);
    s.add({0, 0, -0.5f}, 0.0f, INFINITY);
    s.add({0, 0, -0.5f}, 0.0f, 0.0f);
    s.add({0, 0, -0.5f}, NAN, 5.0f);
    s.add({0, 0, -0.5f}, -1.0f, 5.0f);
    CTvx_Particle* kept = s.add({0, 0, -0.5f}, 0.0f, 5.0f);
    Frame f;
    f.step(s, 100);
    EXPECT_EQ(s.GetLiveParticleCount(), 1);
    EXPECT_EQ(s.GetFirstParticle(), kept);
}

// One particle at the given age of a 2-second life, drawn once with a ramp of known neighbours.
uint32_t drawn_colour(float age) {
    HandFed s;
    int32_t ramp[CTvx_ParticleSystem::kRampSize];
    for (int i = 0; i < CTvx_ParticleSystem::kRampSize; ++i) ramp[i] = (i * 4) << 16 | (i * 2) << 8 | (255 - i);
    s.SetColors(ramp);
    s.add({0, 0, -0.5f}, age, 2.0f);
    Frame f;
    f.step(s, 100);
    std::vector<const CTvx_TLPolygon*> p = polygons_of(f.transparent);
    EXPECT_EQ(p.size(), 2u);
    return p.empty() ? 0u : p[0]->vertices[1];
}

TEST(ParticleMotion, ColourBlendsNeighbouringRampEntriesOverTheLifetime) {
    // k = trunc(age x 16128 / TTL); entries j = k >> 8 and j + 1 blended by w = k & 255.
    struct Case {
        float age;
        uint32_t colour;
    };
    auto entry = [](int i, int w) {
        const int r = ((i * 4) * (256 - w) + ((i + 1) * 4) * w) >> 8;
        const int g = ((i * 2) * (256 - w) + ((i + 1) * 2) * w) >> 8;
        const int b = ((255 - i) * (256 - w) + (254 - i) * w) >> 8;
        return uint32_t(r << 16 | g << 8 | b);
    };
    const Case cases[] = {
        {0.0f, entry(0, 0)},
        {1.0f, entry(31, 128)},    // half the life: k = 8064
        {1.999f, entry(62, 255)},  // k = 16119: the last pair, clamped
    };
    for (const Case& c : cases) EXPECT_EQ(drawn_colour(c.age), c.colour) << c.age;
}

// ---- the box and the drawing paths ----

TEST(ParticleBox, EmptySystemBoxesThreeSizesAroundTheWorldOriginInNodeCoordinates) {
    CTvx_ParticleSystem s;
    s.SetParticleSize(0.5f);
    CTvx_Matrix world;
    world(0, 3) = 5.0f;
    s.TransformRecurse(world);
    CTvx_BoundBox b;
    ASSERT_TRUE(s.GetBoundBox(b));
    EXPECT_FLOAT_EQ(b.minx, -6.5f);
    EXPECT_FLOAT_EQ(b.maxx, -3.5f);
    EXPECT_FLOAT_EQ(b.miny, -1.5f);
    EXPECT_FLOAT_EQ(b.maxy, 1.5f);
    EXPECT_FLOAT_EQ(b.minz, -1.5f);
    EXPECT_FLOAT_EQ(b.maxz, 1.5f);
    // Its corners in world coordinates again.
    float lo = 1e9f, hi = -1e9f;
    for (const CTvx_Vector& c : b.tverts) lo = std::min(lo, c.x), hi = std::max(hi, c.x);
    EXPECT_FLOAT_EQ(lo, -1.5f);
    EXPECT_FLOAT_EQ(hi, 1.5f);
}

struct PathCase {
    const char* label;
    std::vector<CTvx_Vector> at;
    size_t triangles;
};

class ParticlePaths : public testing::TestWithParam<PathCase> {};

TEST_P(ParticlePaths, DrawTheVisibleParticlesIntoTheSecondList) {
    HandFed s;
    for (const CTvx_Vector& v : GetParam().at) s.add(v, 0.0f, 10.0f);
    Frame f;
    f.step(s, 100);
    EXPECT_TRUE(f.opaque.IsEmpty());
    EXPECT_EQ(polygons_of(f.transparent).size(), GetParam().triangles);
    EXPECT_EQ(s.GetLiveParticleCount(), int32_t(GetParam().at.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ParticlePaths,
    testing::Values(PathCase{"WhollyInside", {{0, 0, -0.5f}, {0.1f, 0, -0.6f}}, 4},
                    PathCase{"WhollyBehindTheEye", {{0, 0, 0.5f}, {0.1f, 0, 0.6f}}, 0},
                    PathCase{"PartlyInsideDrawsOnlyCentresInFrontOfTheNearPlane", {{0, 0, -0.5f}, {0, 0, 0.5f}}, 2},
                    PathCase{"PartlyInsideDropsCentresBeyondTheFarPlane", {{0, 0, -0.5f}, {0, 0, -1.5f}}, 2},
                    PathCase{"ParticleNotANumberIsNotDrawn", {{0, 0, -0.5f}, {NAN, 0, -0.5f}}, 2},
                    PathCase{"BoxNotFiniteDrawsNothing", {{0, 0, -0.5f}, {INFINITY, 0, -0.5f}}, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ParticleDrawing, TexturedTrianglesCarryTheHeaderWordsAndCornersOfTheSquare) {
    HandFed s;
    s.add({0, 0, -0.5f}, 0.0f, 10.0f, 0.01f);
    Frame f;
    f.step(s, 100);
    std::vector<const CTvx_TLPolygon*> p = polygons_of(f.transparent);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0]->header, p[1]->header);
    const tvx::render::tl::Slot* h = p[0]->header;
    EXPECT_EQ(h[0].as_word(), 0xA0001245u);
    EXPECT_EQ(h[1].as_word(), 0u);  // the alpha word
    EXPECT_EQ(h[2].as_word(), 0u);  // the layer word
    EXPECT_EQ(h[3].as_pointer<CTvx_Texture>(), s.GetMap());
    ASSERT_NE(s.GetMap(), nullptr);
    // Vertex block: 0, the colour, then x/z, y/z, 1/z, u, v of c0, c1, c2 (second: c2, c3, c0).
    // c0 = p - s r + s u with r = +x and u = +y of the identity camera.
    const uint32_t* w = p[0]->vertices;
    EXPECT_EQ(w[0], 0u);
    const float expect0[5] = {-0.01f / -0.5f, 0.01f / -0.5f, 1.0f / -0.5f, 0.0f, 0.0f};
    const float expect2[5] = {0.01f / -0.5f, -0.01f / -0.5f, 1.0f / -0.5f, 1.0f, 1.0f};
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(tvx::render::tl::get_float(w + 2, k), expect0[k]) << k;
        EXPECT_FLOAT_EQ(tvx::render::tl::get_float(w + 2 + 10, k), expect2[k]) << k;
        EXPECT_FLOAT_EQ(tvx::render::tl::get_float(p[1]->vertices + 2, k), expect2[k]) << k;
    }
}

// ---- the particle map ----

TEST(ParticleMap, RoundGreyFadedByTheAlphaClampedToAByte) {
    struct Case {
        float alpha;
        uint32_t centre;   // row 64, column 64: v = 1
        uint32_t halfway;  // row 64, column 96: v = 0.75, grey 191
    };
    const Case cases[] = {{1.0f, 0xFFFFFFFFu, 0xBFBFBFBFu},
                          {0.5f, 0x7FFFFFFFu, 0x5FBFBFBFu},
                          {0.0f, 0x00FFFFFFu, 0x00BFBFBFu},
                          {2.0f, 0xFFFFFFFFu, 0xFFBFBFBFu},
                          {-1.0f, 0x00FFFFFFu, 0x00BFBFBFu},
                          {NAN, 0x00FFFFFFu, 0x00BFBFBFu}};
    for (const Case& c : cases) {
        CTvx_ParticleSystem s;
        s.SetAlpha(c.alpha);
        s.GenerateMap();
        EXPECT_FALSE(s.IsMapStale());
        CTvx_Texture* map = s.GetMap();
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->GetWidth(), 128u);
        EXPECT_EQ(map->GetTexel(64, 64), c.centre) << c.alpha;
        EXPECT_EQ(map->GetTexel(96, 64), c.halfway) << c.alpha;
        EXPECT_EQ(map->GetTexel(0, 0), 0u);
        EXPECT_EQ(map->GetTexel(0, 64), 0u);  // v = 0 exactly: outside
    }
}

TEST(ParticleMap, ChangedAlphaRewritesTheSameMapAndCountsAChange) {
    CTvx_ParticleSystem s;
    s.GenerateMap();
    CTvx_Texture* map = s.GetMap();
    const int32_t touched = map->GetTouchCount();
    s.SetAlpha(1.0f);
    EXPECT_TRUE(s.IsMapStale());
    Frame f;
    f.step(s, 100);
    EXPECT_EQ(s.GetMap(), map);
    EXPECT_EQ(map->GetTouchCount(), touched + 1);
    EXPECT_EQ(map->GetTexel(64, 64), 0xFFFFFFFFu);
    s.SetAlpha(1.0f);  // the same value: nothing to regenerate
    EXPECT_FALSE(s.IsMapStale());
}

// ---- texture binding ----

TEST(ParticleTexture, NamedWorldTextureIsFoundAndItsDeletionFallsBackToTheMap) {
    MeshWorld w;
    CTvx_Texture* other = make_texture("smoke", 4, 4, 0xFF000000u);
    CTvx_Texture* spark = make_texture("spark", 4, 4, 0xFFFFFFFFu);
    w.root.AddTexture(other);
    w.root.AddTexture(spark);
    auto* s = new HandFed();
    w.root.AddNode(s);
    s->SetTextureName("nothing");
    EXPECT_EQ(s->GetTexture(), nullptr);
    s->SetTextureName("spark");
    EXPECT_EQ(s->GetTexture(), spark);
    // A texture of that name that arrives later takes over.
    CTvx_Texture* later = make_texture("spark", 2, 2, 0xFF00FF00u);
    w.root.AddTexture(later);
    EXPECT_EQ(s->GetTexture(), later);
    s->add({0, 0, -0.5f}, 0.0f, 10.0f);
    later->Disconnect();
    delete later;
    EXPECT_EQ(s->GetTexture(), nullptr);
    Frame f;
    f.step(*s, 100);
    std::vector<const CTvx_TLPolygon*> p = polygons_of(f.transparent);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0]->header[3].as_pointer<CTvx_Texture>(), s->GetMap());
}

// ---- the record ----

TEST(ParticleRecord, ParametersLoadInRecordOrderInBothStringForms) {
    for (const char* version : {"0300", "0100"}) {
        SCOPED_TRACE(version);
        ParticleParams p;
        for (int i = 0; i < 64; ++i) p.ramp[size_t(i)] = i * 0x010203;
        p.ttl = 2.0f, p.oscillate_delta = 3.0f, p.oscillate_amplitude = 4.0f, p.emit_angle1 = 5.0f;
        p.emit_angle2 = 6.0f, p.speed_range = 7.0f, p.speed = 8.0f, p.particle_size = 9.0f;
        p.birth_rate = 10.0f, p.gravity = 11.0f, p.spread = 12.0f, p.friction = 13.0f, p.alpha = 0.25f;
        p.texture_name = "flare";
        p.time_scale = 14.0f;
        CTvx_ParticleSystem s;
        ASSERT_TRUE(load_record(s, psys_payload(node_record("jet", kIdentity16, 0, version), particle_params(p, version)),
                                version));
        EXPECT_STREQ(s.GetName(), "jet");
        for (int i = 0; i < 64; ++i) EXPECT_EQ(s.GetColors()[i], i * 0x010203);
        const float got[] = {s.GetTTL(),      s.GetOscillateDelta(), s.GetOscillateAmplitude(), s.GetEmitAngle1(),
                             s.GetEmitAngle2(), s.GetSpeedRange(),    s.GetSpeed(),              s.GetParticleSize(),
                             s.GetBirthRate(), s.GetGravity(),       s.GetSpread(),             s.GetFriction(),
                             s.GetAlpha(),     s.GetTimeScale()};
        const float want[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0.25f, 14};
        for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << i;
        EXPECT_STREQ(s.GetTextureName(), "flare");
        EXPECT_FALSE(s.IsEmitting());
        EXPECT_EQ(s.GetLiveParticleCount(), 0);
    }
}

TEST(ParticleRecord, MissingOrShortParametersLeaveTheRestAndANullReaderFails) {
    CTvx_ParticleSystem plain;
    EXPECT_FALSE(plain.Load(nullptr));
    CTvx_ParticleSystem s;
    ASSERT_TRUE(load_record(s, psys_payload(node_record("n", kIdentity16, 0), std::nullopt), "0300"));
    EXPECT_EQ(s.GetBirthRate(), 250.0f);
    ParticleParams p;
    p.ttl = 3.0f;
    CTvx_ParticleSystem cut;
    // Ramp and TTL only.
    ASSERT_TRUE(load_record(cut, psys_payload(std::nullopt, particle_params(p, "0300", 64 * 4 + 4)), "0300"));
    EXPECT_EQ(cut.GetTTL(), 3.0f);
    EXPECT_EQ(cut.GetTextureName(), nullptr);
}

TEST(ParticleRecord, SaveWritesTheRecordTheWriterWrites) {
    ParticleParams p;
    for (int i = 0; i < 64; ++i) p.ramp[size_t(i)] = 0x112233 + i;
    p.birth_rate = 17.0f;
    p.texture_name = "glow";
    CTvx_ParticleSystem s;
    ASSERT_TRUE(load_record(s, psys_payload(node_record("jet", kIdentity16, 0), particle_params(p)), "0300"));
    bool answer = false;
    const Bytes saved = saved_bytes(s, &answer);
    EXPECT_TRUE(answer);
    EXPECT_EQ(saved, psys_payload(node_record("jet", kIdentity16, 0), particle_params(p), {}, false));
}

// ---- steady frames ----

TEST(ParticleFrame, SteadyEmissionAllocatesNothingAfterWarmUp) {
    CTvx_ParticleSystem s;
    s.SetBirthRate(1000.0f);
    s.SetTTL(0.5f);
    s.SetParticleSize(0.01f);
    std::srand(3);
    Frame f;
    f.device.recording = false;
    s.Start();
    CTvx_Matrix world;
    world(2, 3) = -0.5f;
    uint32_t t = 100;
    for (int i = 0; i < 200; ++i, t += 16) f.step(s, t, world);
    ASSERT_GT(s.GetLiveParticleCount(), 400);
    AllocationCounter counter;
    for (int i = 0; i < 100; ++i, t += 16) f.step(s, t, world);
    EXPECT_EQ(counter.count(), 0u);
}

}  // namespace

// ---- pixels ----

namespace {

class ParticlePixels : public tvxtest::EngineTablesTest {};

TEST_F(ParticlePixels, ATexturedParticleCoversItsSquareAndNothingElse) {
    constexpr int32_t kSize = 100;
    CTvx_RenderDeviceSoft dev;
    ASSERT_TRUE(dev.Init());
    ASSERT_TRUE(dev.SetRenderSize(kSize, kSize));
    CTvx_View view;
    view.SetFarClipPlane(100.0f);
    view.SetNearClipPlane(1.0f);
    dev.SetView(&view);
    // A green world texture, opaque, and a white ramp.
    MeshWorld w;
    w.root.AddTexture(make_texture("leaf", 8, 8, 0xFF00FF00u));
    auto* s = new HandFed();
    w.root.AddNode(s);
    int32_t white[CTvx_ParticleSystem::kRampSize];
    std::fill(std::begin(white), std::end(white), 0xFFFFFF);
    s->SetColors(white);
    s->SetTextureName("leaf");
    ASSERT_NE(s->GetTexture(), nullptr);
    // Half side 0.1 at depth 0.5: the square spans x/z and y/z from -0.2 to 0.2, columns and rows
    // 40 to 60.
    s->add({0, 0, -0.5f}, 0.0f, 10.0f, 0.1f);
    dev.SetTime(100);
    dev.SceneBegin();
    dev.Clear(0);
    dev.CreateMatrix();
    CTvx_TLPolygonList* opaque = dev.AllocTLPolygonList();
    CTvx_TLPolygonList* transparent = dev.AllocTLPolygonList();
    s->TransformRecurse(CTvx_Matrix());
    s->Render(&dev, opaque, transparent, CTvx_Matrix());
    dev.Flush();
    dev.SceneEnd();
    auto px = [&](int x, int y) { return dev.GetFBPtr()[y * kSize + x] & 0xFFFFFFu; };
    const uint32_t centre = px(50, 50);
    EXPECT_GT((centre >> 8) & 0xFF, 0x80u) << std::hex << centre;
    EXPECT_EQ(centre & 0xFF00FFu, 0u) << std::hex << centre;
    for (auto [x, y] : {std::pair{45, 55}, std::pair{55, 45}}) EXPECT_EQ(px(x, y), centre);
    for (auto [x, y] : {std::pair{30, 50}, std::pair{70, 50}, std::pair{50, 30}, std::pair{50, 70}, std::pair{2, 2}})
        EXPECT_EQ(px(x, y), 0u) << x << "," << y;
}

}  // namespace
