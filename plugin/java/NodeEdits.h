// What the node natives do to a world once Java's values are read and the node handles are
// resolved: tree edits that never close a cycle, transforms in local and world space, and the
// materials of meshes. Nothing here knows Java; the natives call these inside the world bracket.
#pragma once

#include "fileformat/math/Color.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"

#include <array>
#include <cstdint>
#include <optional>

class CTvx_Material;
class CTvx_MaterialManager;
class SWmeshnode;
class SWmovable;
class SWnode;
class SWworld;

namespace tvx::plugin {

// The space selector of the transform natives.
constexpr int16_t kSpaceLocal = 0;
constexpr int16_t kSpaceWorld = 1;

// A material value from Java that means "leave it as it is"; compared exactly.
constexpr float kMaterialUnchanged = 1000.0f;
constexpr int32_t kRenderMethodUnchanged = -1;

bool IsFinite(const CTvx_Matrix& m);
bool IsFinite(const CTvx_Vector& v);

// ---- tree ----

// Whether `child` under `parent` would close a loop: the child is the parent or lies above it,
// in the scene graph or in the engine tree.
bool WouldMakeCycle(const SWmovable& parent, const SWmovable& child);
// The node, with its engine node, moves under the world's root and keeps its place in the world.
void AddChildToRoot(SWworld& world, SWmovable& node);
// The child, with its engine node, moves under the parent and keeps its place in the world.
// Refused (false, nothing changed) when that would close a loop.
bool AddChild(SWmovable& parent, SWmovable& child);
// The node leaves its parent; a movable node's engine node leaves the engine tree too.
void DisconnectNode(SWnode& node);

// ---- transforms ----

// The matrix taken from world space into the node's own space.
CTvx_Matrix WorldToNode(const SWmovable& node, const CTvx_Matrix& m);
// The matrix taken from the node's space into world space: global transform times the matrix.
CTvx_Matrix NodeToWorld(const SWmovable& node, const CTvx_Matrix& m);
// The translation of the global (world space) or local transform; none for any other space.
std::optional<CTvx_Vector> NodePosition(const SWmovable& node, int16_t space);
// The whole global or local transform, translation included; the identity for any other space.
CTvx_Matrix NodeTransform(const SWmovable& node, int16_t space);

// The local transforms that the three setters give the node; none when the value or the result
// has a non-finite element, so that nothing non-finite reaches a transform.
// Position: in world space (with a movable parent) from the node's world transform of the last
// frame with the new translation; otherwise the local transform with the new translation.
std::optional<CTvx_Matrix> LocalForPosition(const SWmovable& node, const CTvx_Vector& position, int16_t space);
// Orientation: the matrix with its fourth row made (0, 0, 0, 1), taken into the parent's space in
// world space, with the translation of the node's local transform, so the node does not move.
std::optional<CTvx_Matrix> LocalForOrientation(const SWmovable& node, CTvx_Matrix m, int16_t space);
// Transform: the matrix as it stands, taken into the parent's space in world space.
std::optional<CTvx_Matrix> LocalForTransform(const SWmovable& node, const CTvx_Matrix& m, int16_t space);

// ---- materials ----

// The values of Java's material data: read from a material, or to be written into one, where
// kMaterialUnchanged (and kRenderMethodUnchanged) leave a value as it is. A colour that Java left
// null is absent.
struct MaterialValues {
    int32_t render_method = kRenderMethodUnchanged;
    float k_ambient = kMaterialUnchanged;
    float k_diffuse = kMaterialUnchanged;
    float k_specular = kMaterialUnchanged;
    float smoothness = kMaterialUnchanged;
    float transparency = kMaterialUnchanged;
    float tex_opacity = kMaterialUnchanged;
    float bump = kMaterialUnchanged;
    float reflection = kMaterialUnchanged;
    float self_illum = kMaterialUnchanged;
    float refraction = kMaterialUnchanged;
    float smooth_angle = kMaterialUnchanged;
    std::optional<std::array<float, 3>> ambient;
    std::optional<std::array<float, 3>> diffuse;
    std::optional<std::array<float, 3>> specular;
};

// The mesh's material number `index` in the world's material manager; none for a negative index,
// one past the mesh's materials, or a mesh without an engine mesh.
CTvx_Material* MeshMaterialAt(CTvx_MaterialManager& manager, const SWmeshnode& mesh, int32_t index);
int32_t MeshMaterialCount(const CTvx_MaterialManager& manager, const SWmeshnode& mesh);
// Every value of the material, colours included.
MaterialValues ReadMaterial(const CTvx_Material& material);
// Sets what the values change, in the setters' order, then invalidates the material. A value of
// kMaterialUnchanged, or one that is not finite, leaves its value; smoothness keeps the loaders'
// upper bound.
void ApplyMaterial(CTvx_Material& material, const MaterialValues& values);
// setMaterialAt: the whole object's one material of its own (all) or its material `index` made
// unique to it takes the values; the manager is purged either way.
void SetMeshMaterial(CTvx_MaterialManager& manager, SWmeshnode& mesh, int32_t index, const MaterialValues& values,
                     bool unique, bool all);
// replaceTextureColor on a mesh: each of its materials is first made its own, so that objects
// sharing it keep their colours, then the texels of its texture near `from` (0x00RRGGBB, within
// the tolerance) become `to`. The world is marked dirty when a texture changes.
void ReplaceMeshTextureColor(SWworld& world, SWmeshnode& mesh, uint32_t from, uint32_t to, bool family,
                             int32_t tolerance);

}  // namespace tvx::plugin
