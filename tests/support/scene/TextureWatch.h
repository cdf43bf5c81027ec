// GoogleTest fixture for texture suites: a tree whose watcher counts the texture-changed messages
// it hears, and the texels of a texture as a plain vector.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fileformat/records/Container.h"
#include "scene/textures/Texture.h"
#include "support/fileformat/TestContainers.h"

namespace tvxtest {

inline std::vector<uint32_t> texels_of(CTvx_Texture& t) {
    uint32_t* p = t.Get32Bit();
    if (!p) return {};
    return std::vector<uint32_t>(p, p + size_t(t.GetWidth()) * t.GetHeight());
}

// Textures that join root_ die with it; the watcher subscribes to texture changes sent by
// containers of the chain id `source`.
class TextureWatchTest : public ::testing::Test {
protected:
    explicit TextureWatchTest(uint32_t source) : source_(source) {}
    void SetUp() override {
        clear_message_log();
        watcher_ = new TestContainer("watcher");
        root_.AddChild(watcher_);
        watcher_->Subscribe(tvx::kMsgTextureChanged, source_);
    }
    int changes() const {
        int n = 0;
        for (const MessageRecord& r : message_log())
            if (r.receiver == watcher_ && r.message == tvx::kMsgTextureChanged) ++n;
        return n;
    }

    uint32_t source_;
    TestRoot root_;
    TestContainer* watcher_ = nullptr;
};

}  // namespace tvxtest
