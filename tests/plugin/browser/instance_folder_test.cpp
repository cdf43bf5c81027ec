// An instance's temporary folder through a world's whole life in the plug-in: whatever the world
// wrote there (within its disk pool) is gone once the instance ends, whether its world loaded, its
// load was aborted half-way or its file was cut short.
#include <gtest/gtest.h>

#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "support/plugin/FakeBrowser.h"
#include "support/media/HostileSoundWorlds.h"
#include "support/plugin/StreamPage.h"
#include "support/TempDir.h"
#include "support/TestNames.h"

#include <filesystem>
#include <string>

using namespace tvxtest;

namespace {

struct EndCase {
    const char* label;
    size_t cut;        // bytes of the file sent (0: all of it)
    NPReason reason;   // how the stream ends
    bool files_first;  // whether the world has written its files before the instance ends
};

class InstanceFolder : public ::testing::TestWithParam<EndCase> {
protected:
    PluginLibraryScope library;
    TempDir area;
    TmpDirScope tmp{area.path()};
};

TEST_P(InstanceFolder, NothingOfTheFolderOutlivesTheInstance) {
    const EndCase& c = GetParam();
    // Two sounds and a resource, well below the pool.
    const Bytes world = honest_sound_world(22050, 30000, 100000);
    const std::span<const uint8_t> sent = c.cut ? std::span(world).first(c.cut) : std::span(world);
    std::string folder;
    {
        StreamPage page;
        ASSERT_EQ(page.created, NPErr_None);
        page.give_window();
        folder = page.instance()->GetTempPath();
        FakeStream s;
        ASSERT_EQ(page.begin(s), NPErr_None);
        page.send(s, sent, {});
        page.end(s, c.reason);
        if (c.files_first) {
            EXPECT_EQ(folder_bytes(folder), 46u + 2 * 22050 + (46u + 2 * 30000 + 3) / 4 * 4 + 100000);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(area.files().empty());
}

INSTANTIATE_TEST_SUITE_P(Ends, InstanceFolder,
                         ::testing::Values(EndCase{"Loaded", 0, NPReason_Done, true},
                                           EndCase{"CutShort", 3000, NPReason_Done, false},
                                           EndCase{"Aborted", 3000, NPReason_UserBreak, false}),
                         NameByLabel());

}  // namespace
