// Test-only stand-ins around the scene objects: a world root that records what materials ask of
// it, a texture group, textures whose texels arrive later, and node kinds with fixed answers
// that log what the walks ask of them.
#pragma once

#include "fileformat/records/ContainerBase.h"
#include "scene/nodes/Node.h"
#include "scene/textures/Texture.h"
#include "scene/WorldRootServices.h"
#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvxtest {

// A tree root with the world root's class id ("ZOBJ") and its services.
class TestWorldRoot : public CTvx_ContainerBase, public tvx::scene::WorldRootServices {
public:
    TestWorldRoot();
    void AddMaterialIndex(CTvx_Material* material) override { indexed.push_back(material); }
    bool GetRenderBoundBoxes() const override { return render_bound_boxes; }

    std::vector<CTvx_Material*> indexed;
    bool render_bound_boxes = false;
};

// A container with the texture group's class id ("TXTR").
class TestTextureGroup : public CTvx_Container {
public:
    TestTextureGroup();
};

// What `c.Save` writes into a memory buffer; `answer` receives Save's answer.
Bytes saved_bytes(CTvx_Container& c, bool* answer = nullptr);

// A texture named `name` of width x height texels, all `fill`.
CTvx_Texture* make_texture(const char* name, int32_t width, int32_t height, uint32_t fill);

// A texture that starts without texels; Deliver gives it width x height texels of `fill` and
// counts a change, as a streamed texture does when its rows arrive.
class LateTexture : public CTvx_Texture {
public:
    explicit LateTexture(const char* name);
    void Deliver(uint32_t width, uint32_t height, uint32_t fill);
};

// A node kind whose hit test and box answer what the test sets, and which logs every call of
// the walks into `log` as "<name>.<operation>".
class ProbeNode : public CTvx_Node {
public:
    ProbeNode(std::string label, std::vector<std::string>* log);

    void Init() override;
    void CreateBoundBox() override;
    void Transform() override;
    bool Render(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque, tvx::scene::PolygonSink* transparent,
                const CTvx_Matrix& view) override;
    CTvx_NodeHit HitTest(const CTvx_Matrix& m, float x, float y, float front) override;
    CTvx_Node* Find(const char* name) override;
    bool GetBoundBox(CTvx_BoundBox& box) override;
    using CTvx_Node::GetBoundBox;

    std::string label;
    std::vector<std::string>* log;
    CTvx_NodeHit hit_answer;
    std::optional<CTvx_BoundBox> box;
    // What the world matrix was when Transform was called.
    CTvx_Matrix seen_world;
};

}  // namespace tvxtest
