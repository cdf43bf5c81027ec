// Test-only speech face: a mesh node of six vertices at rest at (i, 0, 0) with two morph targets
// ("Phoneme_Eat" moves vertices 0 and 1, "Viseme_Blink_L" moves vertices 1 and 2), a skin that
// puts vertices 3 and 4 on one bone node (id 7) and leaves the others without a bone, a head node,
// all under the world's root.
#pragma once

#include <cstdint>
#include <optional>

class CTvx_MovableMesh;
class SWmeshnode;
class SWmovable;
class SWworld;

namespace tvxtest {

// The morph targets' positions: Phoneme_Eat moves vertex 0 to (0, 2, 0) and vertex 1 to
// (1, 4, 0); Viseme_Blink_L moves vertex 1 to (1, 0, 6) and vertex 2 to (2, 0, -2).
struct SpeechFace {
    SWmeshnode* mesh;
    CTvx_MovableMesh* engine;
    SWmovable* bone;  // id 7, under the root
    SWmovable* head;  // under the root
};

constexpr int32_t kFaceVertices = 6;
constexpr int32_t kFaceBoneId = 7;

// Under the world's root, named "face"; without `skin` the mesh has none. `extra_index`, when
// given, adds a morph vertex of that index to "Phoneme_Eat" (moving it to (9, 9, 9)).
SpeechFace speech_face(SWworld& world, bool skin = true, std::optional<int32_t> extra_index = std::nullopt);

}  // namespace tvxtest
