// The engine root's test seam for window managers: while a maker is set, the managers that bit 0
// asks for are the maker's; without bit 0 there is still none; once the maker is taken away the
// engine root makes its own again.
#include "render/display/WindowHandlerX11.h"
#include "render/display/WindowManagerX11.h"
#include "render/engineroot/Tarvex.h"
#include "support/render/RecordingWindowManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tvxtest::RecordingWindowManager;
using tvxtest::WindowManagerSeam;

TEST(WindowManagerSeam, ReplacesOnlyWhatBitZeroAsksForAndRestoresTheRootsOwn) {
    {
        WindowManagerSeam seam;
        EXPECT_EQ(gTarvexBaseObject.CreateWindowManager(0), nullptr);
        EXPECT_EQ(gTarvexBaseObject.CreateWindowManager(6), nullptr);
        std::unique_ptr<CTvx_WindowManagerX11> m(gTarvexBaseObject.CreateWindowManager(1));
        ASSERT_NE(dynamic_cast<RecordingWindowManager*>(m.get()), nullptr);
        EXPECT_EQ(seam.live().size(), 1u);
        EXPECT_EQ(seam.last(), m.get());
        // The device is real and takes the size given.
        EXPECT_TRUE(m->SetRenderSize(16, 8));
        EXPECT_EQ(m->GetRenderDevice()->GetWidth(), 16);
        EXPECT_EQ(m->GetRenderDevice()->GetHeight(), 8);
        m.reset();
        EXPECT_TRUE(seam.live().empty());
        EXPECT_EQ(seam.made(), 1);
        EXPECT_EQ(seam.destroyed(), 1);
    }
    std::unique_ptr<CTvx_WindowManagerX11> m(gTarvexBaseObject.CreateWindowManager(1));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(dynamic_cast<RecordingWindowManager*>(m.get()), nullptr);
    EXPECT_NE(dynamic_cast<CTvx_WindowHandlerX11*>(m->GetWindowHandler()), nullptr);
}

TEST(WindowManagerSeam, TheRecordingManagerFailsSceneBeginOnRequest) {
    RecordingWindowManager m;
    EXPECT_TRUE(m.SetRenderSize(8, 8));
    EXPECT_TRUE(m.SceneBegin());
    EXPECT_TRUE(m.SceneEnd());
    m.scene_begin_fails = true;
    EXPECT_FALSE(m.SceneBegin());
    EXPECT_EQ(m.calls_of("SceneBegin").size(), 2u);
    EXPECT_TRUE(m.SetSuperSampling(2, 2));
    EXPECT_EQ(m.supersampling_x(), 2);
    m.recording = false;
    m.Clear();
    EXPECT_TRUE(m.calls_of("Clear").empty());
}

}  // namespace
