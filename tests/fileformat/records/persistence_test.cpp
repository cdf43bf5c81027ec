// The persistence registry: factories (newest wins, registration from static initialisers) and
// interned class-id chains.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/Container.h"
#include "fileformat/records/PersistenceBase.h"
#include "support/fileformat/TestContainers.h"

#include <gtest/gtest.h>

#include <memory>

using tvx::fourcc;

namespace {

// Throwaway factories: they answer distinct static objects and count their calls, so a test can
// tell which one the registry picked without allocating.
int g_first_calls = 0;
// The counters are file globals, so they outlive a single test. SetUp zeroes both, and a test that
// counts calls must use the fixture.
int g_second_calls = 0;
int g_first_object = 0;
int g_second_object = 0;
void* first_factory() {
    ++g_first_calls;
    return &g_first_object;
}
void* second_factory() {
    ++g_second_calls;
    return &g_second_object;
}

// Registered into the global registry from this binary's static initialisation, whose order
// relative to the registry's own module is unspecified.
int g_static_object = 0;
void* static_factory() { return &g_static_object; }
// The variable exists to make the AddFactory call run during static initialisation. Its value is
// kept so that a later test can assert that the registration was accepted.
const bool g_static_registration = GlobalPersistenceBase.AddFactory(fourcc("TS01"), static_factory);

class Registry : public ::testing::Test {
protected:
    void SetUp() override { g_first_calls = g_second_calls = 0; }
    // The test framework builds a new fixture object for each test, so every TEST_F starts with an
    // empty registry and nothing has to be unregistered.
    CTvx_PersistenceBase registry;  // a private registry, so tests do not see each other's ids
};

TEST_F(Registry, ALaterRegistrationOfAnIdWins) {
    ASSERT_TRUE(registry.AddFactory(fourcc("NODE"), first_factory));
    ASSERT_TRUE(registry.AddFactory(fourcc("NODE"), second_factory));
    EXPECT_EQ(registry.ManufactureInstance(fourcc("NODE")), &g_second_object);
    // A count of 0 shows that the losing factory was not even tried. The lookup stops at the
    // newest match instead of calling both and keeping one result.
    EXPECT_EQ(g_first_calls, 0);
    EXPECT_EQ(g_second_calls, 1);
}

TEST_F(Registry, EachIdFindsItsOwnFactoryAndAnUnknownIdFindsNone) {
    registry.AddFactory(fourcc("NODE"), first_factory);
    registry.AddFactory(fourcc("MESH"), second_factory);
    EXPECT_EQ(registry.ManufactureInstance(fourcc("NODE")), &g_first_object);
    EXPECT_EQ(registry.ManufactureInstance(fourcc("MESH")), &g_second_object);
    EXPECT_EQ(registry.ManufactureInstance(fourcc("MATN")), nullptr);
    // Id 0 gets no special treatment visible to the caller: it was not registered, so it answers
    // null like any unknown id.
    EXPECT_EQ(registry.ManufactureInstance(0), nullptr);
    // Two hits give two calls; the two misses add none.
    EXPECT_EQ(g_first_calls + g_second_calls, 2);
}

TEST_F(Registry, ANullFactoryIsPassedOverForAnOlderOne) {
    registry.AddFactory(fourcc("NODE"), first_factory);
    // A null registration does not hide the id. The lookup skips it and goes on to the older
    // entry, so this cannot be used to switch a factory off.
    registry.AddFactory(fourcc("NODE"), nullptr);
    EXPECT_EQ(registry.ManufactureInstance(fourcc("NODE")), &g_first_object);
}

TEST_F(Registry, NothingIsManufacturedBeforeAnyRegistration) {
    EXPECT_EQ(registry.ManufactureInstance(fourcc("NODE")), nullptr);
}

TEST_F(Registry, SettingUpAgainKeepsWhatWasRegistered) {
    // The global registry's own set-up may run after other modules registered into it.
    registry.AddFactory(fourcc("NODE"), first_factory);
    // The entry's address is kept, because the second set-up must preserve the very same entry.
    // Chains are compared by pointer, so a rebuilt entry with an equal id would not do.
    const CTvx_PersistenceBase::Entry* node = registry.RegisterIDEntry(registry.RootEntry(), fourcc("NODE"));
    registry.PersistenceInit();
    EXPECT_EQ(registry.ManufactureInstance(fourcc("NODE")), &g_first_object);
    EXPECT_EQ(registry.RegisterIDEntry(registry.RootEntry(), fourcc("NODE")), node);
}

// Builds two chains, CONT > NODE > MESH and CONT > MESH, then reads them back. The same parent and
// id must give the same pointer each time, while a different parent must give a different one.
TEST_F(Registry, ChainEntriesAreInternedPerParentAndId) {
    const CTvx_PersistenceBase::Entry* root = registry.RootEntry();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CTvx_PersistenceBase::GetID(root), fourcc("CONT"));
    // The root has no parent, so one step up leaves the chain and answers 0.
    EXPECT_EQ(CTvx_PersistenceBase::GetID(root, 1), 0u);
    EXPECT_EQ(registry.RootEntry(), root);

    const auto* node = registry.RegisterIDEntry(root, fourcc("NODE"));
    EXPECT_EQ(registry.RegisterIDEntry(root, fourcc("NODE")), node);
    const auto* mesh = registry.RegisterIDEntry(node, fourcc("MESH"));
    EXPECT_NE(mesh, node);
    EXPECT_EQ(registry.RegisterIDEntry(node, fourcc("MESH")), mesh);
    // The same id under another parent is another chain.
    const auto* mesh_on_root = registry.RegisterIDEntry(root, fourcc("MESH"));
    EXPECT_NE(mesh_on_root, mesh);
    // A parentless "CONT" is the root itself.
    EXPECT_EQ(registry.RegisterIDEntry(nullptr, fourcc("CONT")), root);

    // HasID matches the entry's own id and those of its ancestors, so MESH under NODE also counts
    // as NODE and as CONT.
    EXPECT_TRUE(CTvx_PersistenceBase::HasID(mesh, fourcc("MESH")));
    EXPECT_TRUE(CTvx_PersistenceBase::HasID(mesh, fourcc("NODE")));
    EXPECT_TRUE(CTvx_PersistenceBase::HasID(mesh, fourcc("CONT")));
    EXPECT_FALSE(CTvx_PersistenceBase::HasID(mesh, fourcc("MATN")));
    // This chain is only MESH > CONT. Sharing the id MESH with the other chain does not lend it
    // that chain's NODE.
    EXPECT_FALSE(CTvx_PersistenceBase::HasID(mesh_on_root, fourcc("NODE")));

    EXPECT_EQ(CTvx_PersistenceBase::GetID(mesh), fourcc("MESH"));
    // The second argument counts steps towards the root and defaults to 0. Here 0 is MESH, 1 is
    // NODE, 2 is CONT, and 3 runs past the root and gives 0.
    EXPECT_EQ(CTvx_PersistenceBase::GetID(mesh, 0), fourcc("MESH"));
    EXPECT_EQ(CTvx_PersistenceBase::GetID(mesh, 1), fourcc("NODE"));
    EXPECT_EQ(CTvx_PersistenceBase::GetID(mesh, 2), fourcc("CONT"));
    EXPECT_EQ(CTvx_PersistenceBase::GetID(mesh, 3), 0u);
}

TEST(RegistryNullEntry, HasNoIdAndNoType) {
    EXPECT_EQ(CTvx_PersistenceBase::GetID(nullptr), 0u);
    EXPECT_EQ(CTvx_PersistenceBase::GetID(nullptr, 0), 0u);
    EXPECT_FALSE(CTvx_PersistenceBase::HasID(nullptr, fourcc("CONT")));
    // GetID answers 0 for a null entry, yet asking a null entry for id 0 is still false: 0 means
    // no id here, not an id that matches.
    EXPECT_FALSE(CTvx_PersistenceBase::HasID(nullptr, 0));
}

TEST(GlobalRegistry, FindsAFactoryRegisteredFromAStaticInitialiser) {
    ASSERT_TRUE(g_static_registration);
    EXPECT_EQ(GlobalPersistenceBase.ManufactureInstance(fourcc("TS01")), &g_static_object);
    EXPECT_EQ(CTvx_PersistenceBase::GetID(GlobalPersistenceBase.RootEntry()), fourcc("CONT"));
}

TEST(GlobalRegistry, ManufacturesTheTestContainersWithTheirWholeChain) {
    ASSERT_TRUE(tvxtest::test_containers_registered());
    // The registry hands out a void pointer, so this cast checks nothing and relies on the factory
    // having returned a CTvx_Container. The dynamic_cast at the end confirms the concrete class.
    // Unlike the static objects above, this instance is owned by the test and deleted through its
    // base.
    std::unique_ptr<CTvx_Container> b(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvxtest::kTestTag2)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetID(), tvxtest::kTestTag2);
    EXPECT_EQ(b->GetID(1), tvxtest::kTestTag1);
    EXPECT_EQ(b->GetID(2), fourcc("CONT"));
    EXPECT_NE(dynamic_cast<tvxtest::TestContainerB*>(b.get()), nullptr);
}

}  // namespace
