// The Java API world holds what its writer says, read back through the world's own loaders.
#include "support/world/ClickableWorld.h"
#include "support/world/JavaApiWorlds.h"
#include "support/TempDir.h"

#include "interact/events/Event.h"
#include "interact/values/Properties.h"
#include "interact/values/Property.h"
#include "scene/sprites/SpriteBank.h"
#include "world/resources/JavaClass.h"
#include "nodes/Node.h"
#include "world/resources/Resources.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>

namespace tvxtest {
namespace {

// Writes a world with two Java classes, loads it through the front end's path and asks the world
// for each kind of content by name. The load and the lookups are asserted before their results are
// used, so a missing item ends the test instead of being dereferenced.
TEST(JavaApiWorld, LoadsItsEventsSpritesPropertiesResourceAndClasses) {
    // Declared before the world so that it is destroyed after it: the directory still exists while
    // the world shuts down.
    TempDir dir;
    SWworld world;
    world.tempfiles().settemppath(dir.path().c_str());
    const JavaClassEntry classes[] = {{"tvxtest/One", Bytes{0xCA, 0xFE, 0xBA, 0xBE, 1}},
                                      {"tvxtest/Two", Bytes{0xCA, 0xFE, 0xBA, 0xBE, 2, 3}}};
    ASSERT_EQ(load_as_front_end(world, java_api_world(classes)), 0);

    ASSERT_NE(world.getevent("Click"), nullptr);
    EXPECT_TRUE(world.getevent("Click")->getinitialstatus());
    ASSERT_NE(world.getevent("Quiet"), nullptr);
    EXPECT_FALSE(world.getevent("Quiet")->getinitialstatus());

    ASSERT_NE(world.getsprites(), nullptr);
    EXPECT_NE(world.getsprites()->Get(kArrowBank), nullptr);
    EXPECT_NE(world.getsprites()->Get(kHandBank), nullptr);

    SWnode* tri = world.getrootnode()->findbyname("tri");
    ASSERT_NE(tri, nullptr);
    struct Expected {
        const char* name;
        int32_t type;
        uint8_t flags;
    };
    // Flags are compared as whole bytes: 14 is 8 + 4 + 2, "Fixed" has only the 8 and "Secret" has
    // 4 + 2 without the 8.
    for (const Expected& e : {Expected{"Label", 1, 14}, Expected{"Count", 2, 14}, Expected{"On", 4, 14},
                              Expected{"Speed", 8, 14}, Expected{"Fixed", 2, 8}, Expected{"Secret", 2, 6}}) {
        // The qualified name picks the property lookup; the plain findbyname used on the root node
        // above searches for nodes.
        const SWproperty2* p = tri->SWproperties2::findbyname(e.name);
        ASSERT_NE(p, nullptr) << e.name;
        EXPECT_EQ(p->gettype(), e.type) << e.name;
        EXPECT_EQ(p->getflags(), e.flags) << e.name;
    }

    ASSERT_NE(world.getresources(), nullptr);
    const SWresource* note = world.getresources()->get(kJavaResourceName);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->getcontentsize(), 5u);

    const SWjavaclassnode* two = world.findjavaclass("tvxtest/Two");
    ASSERT_NE(two, nullptr);
    // The image must come back whole: four leading bytes plus 2 and 3 make 6, so index 5 is the
    // last byte.
    EXPECT_EQ(two->getsize(), 6u);
    EXPECT_EQ(two->getimage()[5], 3);
}

}  // namespace
}  // namespace tvxtest
