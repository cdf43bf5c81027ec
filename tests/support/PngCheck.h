// Test-only verdict on a screenshot of a shown world: is it the window's size, and does it show
// something besides the background?
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tvxtest {

// At least this share of the pixels must differ from the background colour, in percent.
constexpr double kMinForegroundPercent = 2.0;

// Why the picture (pixels as 0x00RRGGBB, row after row) fails, or nothing when it passes: its
// size differs from the window's, every pixel has one colour, or fewer than
// kMinForegroundPercent of the pixels differ from the background colour.
std::optional<std::string> screenshot_fault(int32_t width, int32_t height, std::span<const uint32_t> pixels,
                                            int32_t window_width, int32_t window_height, uint32_t background);

}  // namespace tvxtest
