// Test-only worlds whose world-step event runs an expression: a float property "total" of the
// node "rig" is the destination of one expression, which the event's "Execute expression"
// actions run every frame. The hostile ones hold a megabyte of "+1" and a kilobyte 255
// parentheses deep run 20,000 times a frame.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/HostileWorlds.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tvxtest {

// The node, the property and the handles of the expression worlds.
inline constexpr const char* kExpressionNode = "rig";
inline constexpr const char* kExpressionTotal = "total";
constexpr uint32_t kExpressionTotalHandle = 500;
constexpr uint32_t kExpressionHandle = 600;

// "0" followed by `ones` times "+1": worth `ones`, 2 x ones + 1 characters.
std::string plus_one_chain(int ones);
// 1 inside `levels` parentheses, each opened after "1+": "(1+(1+(...(1)...)))", worth
// levels + 1, 4 x levels + 1 characters, the deepest "(" at depth 4 + levels.
std::string nested_ones(int levels);

// A world of version "0500" whose world-step event "Tick" (autoreset, so every frame) runs the
// expression `text` (destination rig.total, a float starting at 0) through `runs` actions.
Bytes expression_step_world(const std::string& text, int runs = 1);

// The rows of the hostile-world table for expressions.
std::vector<HostileFixture> hostile_expression_fixtures();

}  // namespace tvxtest
