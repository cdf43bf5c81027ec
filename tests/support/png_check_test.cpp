// The screenshot verdict of the shown sample world: size, one colour, and the 2% of pixels that
// must differ from the background.
#include "support/PngCheck.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tvxtest::screenshot_fault;

constexpr uint32_t kBg = 0x203050;
constexpr uint32_t kFg = 0xFF8040;

struct Case {
    const char* label;
    int32_t width, height;       // the picture's
    int32_t foreground;          // pixels of kFg
    uint32_t rest = kBg;         // the colour of the other pixels
    bool passes;
};

// 10 x 10 = 100 pixels, so one pixel is 1%.
const Case kCases[] = {
    {"TwoPercentPasses", 10, 10, 2, kBg, true},
    {"OnePercentFails", 10, 10, 1, kBg, false},
    {"HalfPasses", 10, 10, 50, kBg, true},
    {"AllBackgroundFails", 10, 10, 0, kBg, false},
    {"AllOneOtherColourFails", 10, 10, 100, kBg, false},
    {"TwoColoursNeitherTheBackgroundPass", 10, 10, 1, 0x000000, true},
    {"NarrowerThanTheWindowFails", 9, 10, 50, kBg, false},
    {"TallerThanTheWindowFails", 10, 11, 50, kBg, false},
};

class ScreenshotFault : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenshotFault, JudgesThePicture) {
    const Case& c = GetParam();
    std::vector<uint32_t> pixels(size_t(c.width * c.height), c.rest);
    for (int32_t i = 0; i < c.foreground; ++i) pixels[size_t(i * 7 % (c.width * c.height))] = kFg;
    const auto fault = screenshot_fault(c.width, c.height, pixels, 10, 10, kBg);
    EXPECT_EQ(!fault.has_value(), c.passes) << (fault ? *fault : std::string("passed"));
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenshotFault, ::testing::ValuesIn(kCases), tvxtest::NameByLabel{});

TEST(ScreenshotFault, ABufferThatDoesNotMatchItsSizeFails) {
    const std::vector<uint32_t> pixels(50, kFg);
    EXPECT_TRUE(screenshot_fault(10, 10, pixels, 10, 10, kBg).has_value());
}

}  // namespace
