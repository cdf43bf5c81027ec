// The world's texture budget: texel memory and procedural work taken as textures allocate and
// given back as they go; a texture past the budget loads without texels, as a missing one would,
// and the refusal is said once on standard output.
#include "scene/Limits.h"
#include "scene/Object.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/TexPROC.h"
#include "scene/textures/TexWAVL.h"
#include "scene/WorldBudget.h"
#include "scene/textures/TextureContainer.h"
#include "support/scene/HostileWorlds.h"
#include "support/OutputCapture.h"
#include "support/fileformat/StreamDriver.h"
#include "support/scene/TextureRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tvxtest;
using tvx::scene::BudgetShare;
using tvx::scene::WorldBudget;
using Pool = tvx::scene::WorldBudget::Pool;

namespace {

// The one line a world's first refusal prints, whichever pool refused.
constexpr const char* kRefusal = "Tarvex: the world's textures passed its ";

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(WorldBudget, SharesAreTakenUpToTheLimitAndGivenBackWhenTheyGo) {
    auto budget = std::make_shared<WorldBudget>(1000, 10, 0);
    OutputCapture out(OutputCapture::kStdout);
    {
        BudgetShare a(Pool::kMemory), b(Pool::kMemory);
        EXPECT_TRUE(a.Add(budget, 600));
        EXPECT_TRUE(b.Add(budget, 400));  // exactly the limit
        EXPECT_FALSE(b.Add(budget, 1));
        EXPECT_EQ(b.Amount(), 400u);
        EXPECT_EQ(budget->Used(Pool::kMemory), 1000u);
        // The other pool is apart.
        BudgetShare w(Pool::kProceduralTexels);
        EXPECT_TRUE(w.Add(budget, 10));
        EXPECT_FALSE(w.Add(budget, 1));
        a.Reset();
        EXPECT_EQ(budget->Used(Pool::kMemory), 400u);
        // A moved share still gives back once.
        BudgetShare moved = std::move(b);
        EXPECT_EQ(b.Amount(), 0u);
        EXPECT_EQ(moved.Amount(), 400u);
    }
    EXPECT_EQ(budget->Used(Pool::kMemory), 0u);
    EXPECT_EQ(budget->Used(Pool::kProceduralTexels), 0u);
    EXPECT_TRUE(budget->RefusedAny());
    EXPECT_EQ(count_of(out.take(), "Tarvex: the world's contents passed its memory budget; what does not fit is left out\n"), 1u);
    // Without a budget nothing is counted and everything is granted.
    BudgetShare free_share(Pool::kMemory);
    EXPECT_TRUE(free_share.Add(nullptr, uint64_t(1) << 40));
}

// A texture group under a world root with the given budget, as the loader builds it.
struct BudgetedRoot {
    explicit BudgetedRoot(std::shared_ptr<WorldBudget> budget) {
        root.SetBudget(std::move(budget));
        group = new CTvx_TextureContainer;
        root.AddChild(group);
    }
    template <class T>
    T* add() {
        auto* t = new T;
        group->AddChild(t);
        return t;
    }
    CTvx_Object root;
    CTvx_TextureContainer* group = nullptr;
};

Bytes grey_rows(uint32_t w, uint32_t h) { return Bytes(size_t(w) * h * 3, 0x40); }

TEST(WorldBudget, TexturesOfAWorldTakeTheirTexelsFromItsBudgetAndGiveThemBack) {
    auto budget = std::make_shared<WorldBudget>(3 * 64 * 64 * 4, 1000, 0);
    BudgetedRoot world(budget);
    OutputCapture out(OutputCapture::kStdout);
    std::vector<CTvx_TexCI24*> textures;
    for (int k = 0; k < 4; ++k) {
        textures.push_back(world.add<CTvx_TexCI24>());
        EXPECT_TRUE(load_sized(textures.back(), ci24_record({"t"}, 64, 64, grey_rows(64, 64)))) << k;
    }
    // Three fit; the fourth loads (true) without texels, as a texture that is missing.
    for (int k = 0; k < 3; ++k) EXPECT_NE(textures[size_t(k)]->Get32Bit(), nullptr) << k;
    EXPECT_EQ(textures[3]->Get32Bit(), nullptr);
    EXPECT_EQ(budget->Used(Pool::kMemory), 3u * 64 * 64 * 4);
    // A texture that goes gives its share back, and the next one fits.
    textures[0]->Disconnect();
    delete textures[0];
    EXPECT_EQ(budget->Used(Pool::kMemory), 2u * 64 * 64 * 4);
    auto* again = world.add<CTvx_TexCI24>();
    EXPECT_TRUE(load_sized(again, ci24_record({"again"}, 64, 64, grey_rows(64, 64))));
    EXPECT_NE(again->Get32Bit(), nullptr);
    EXPECT_EQ(count_of(out.take(), kRefusal), 1u);
}

TEST(WorldBudget, ASubWorldRootSharingTheBudgetCountsAgainstTheWorld) {
    auto budget = std::make_shared<WorldBudget>(2 * 32 * 32 * 4, 1000, 0);
    BudgetedRoot world(budget);
    {
        BudgetedRoot sub(budget);
        auto* a = sub.add<CTvx_TexCI24>();
        auto* b = sub.add<CTvx_TexCI24>();
        EXPECT_TRUE(load_sized(a, ci24_record({"a"}, 32, 32, grey_rows(32, 32))));
        EXPECT_TRUE(load_sized(b, ci24_record({"b"}, 32, 32, grey_rows(32, 32))));
        auto* c = world.add<CTvx_TexCI24>();
        EXPECT_TRUE(load_sized(c, ci24_record({"c"}, 32, 32, grey_rows(32, 32))));
        EXPECT_EQ(c->Get32Bit(), nullptr);
        // A copy charged to the full budget keeps no texels.
        CTvx_TexCI24 copy("copy", 32, 32, a->Get32Bit());
        EXPECT_FALSE(copy.ChargeTexels(budget));
        EXPECT_EQ(copy.Get32Bit(), nullptr);
    }
    // The sub-world's textures went with it.
    EXPECT_EQ(budget->Used(Pool::kMemory), 0u);
    CTvx_TexCI24 copy("copy", 32, 32, std::vector<uint32_t>(32 * 32, 7).data());
    EXPECT_TRUE(copy.ChargeTexels(budget));
    EXPECT_EQ(budget->Used(Pool::kMemory), 32u * 32 * 4);
}

TEST(WorldBudget, AWaveletPictureWhoseDecoderWorkIsPastTheBudgetHasNoTexels) {
    // 256 x 256 texels (256 KiB) fit; the decoder's work buffer (planes of 128 KiB and the
    // bitmap rows) does not.
    const Bytes coded = flat_wavelet_stream(256, 4, 20);
    for (const uint64_t limit : {uint64_t(256 * 256 * 4 + 1000), uint64_t(1) << 20}) {
        auto budget = std::make_shared<WorldBudget>(limit, 0, 0);
        CTvx_TexWAVL t;
        t.SetBudget(budget);
        std::string said;
        bool loaded;
        {
            OutputCapture out(OutputCapture::kStdout);
            loaded = load_sized(&t, wavl_record({"w"}, 256, 256, coded));
            said = out.take();
        }
        EXPECT_TRUE(loaded);
        if (limit < (uint64_t(1) << 20)) {
            EXPECT_EQ(t.Get32Bit(), nullptr);
            EXPECT_EQ(count_of(said, kRefusal), 1u);
            EXPECT_EQ(budget->Used(Pool::kMemory), 0u);
        } else {
            // Room for both: the flat picture decodes whole, one opaque grey (not black).
            ASSERT_NE(t.Get32Bit(), nullptr);
            const uint32_t grey = t.GetTexel(0, 0);
            EXPECT_EQ(grey >> 24, 0xFFu);
            EXPECT_EQ(grey & 0xFF, grey >> 8 & 0xFF);
            EXPECT_GT(grey & 0xFF, 128u);
            EXPECT_EQ(t.GetTexel(255, 255), grey);
            EXPECT_EQ(t.GetTexel(100, 37), grey);
            // The work buffer has been given back; the texels stay charged.
            EXPECT_EQ(budget->Used(Pool::kMemory), 256u * 256 * 4);
        }
    }
}

TEST(WorldBudget, ProceduralFillsPastTheBudgetLeaveTheTextureWithoutTexels) {
    const Bytes params = checker_parameters(rgb(255, 0, 0), rgb(0, 0, 255), 0.25f, 0.25f, 1.5707964f);
    const Bytes blender = blender_hunk("7480", &params);
    struct Case {
        int blenders;
        bool texels;
    };
    for (const Case c : {Case{2, true}, Case{3, false}}) {
        auto budget = std::make_shared<WorldBudget>(uint64_t(1) << 20, 2 * 64 * 64, 0);
        BudgetedRoot world(budget);
        auto* t = world.add<CTvx_TexPROC>();
        const Bytes record = c.blenders == 2 ? cipr_record({cipr_header("p", 64, 64), blender, blender})
                                             : cipr_record({cipr_header("p", 64, 64), blender, blender, blender});
        bool loaded;
        std::string said;
        {
            OutputCapture out(OutputCapture::kStdout);
            loaded = load_sized(t, record);
            said = out.take();
        }
        EXPECT_TRUE(loaded) << c.blenders;
        EXPECT_EQ(t->Get32Bit() != nullptr, c.texels) << c.blenders;
        EXPECT_EQ(count_of(said, kRefusal), c.texels ? 0u : 1u);
        t->Disconnect();
        delete t;
        // The work goes back with the texture.
        EXPECT_EQ(budget->Used(Pool::kProceduralTexels), 0u);
        EXPECT_EQ(budget->Used(Pool::kMemory), 0u);
    }
}

TEST(WorldBudget, EveryWorldRootStartsWithTheWorldLimits) {
    CTvx_Object root;
    ASSERT_NE(root.GetBudget(), nullptr);
    EXPECT_EQ(root.GetBudget()->Limit(Pool::kMemory), tvx::scene::kWorldMemoryBytes);
    EXPECT_EQ(root.GetBudget()->Limit(Pool::kProceduralTexels), tvx::scene::kWorldProceduralTexels);
    EXPECT_EQ(root.GetBudget()->Limit(Pool::kDisk), tvx::scene::kWorldDiskBytes);
    CTvx_Object other;
    EXPECT_NE(other.GetBudget(), root.GetBudget());
}

}  // namespace
