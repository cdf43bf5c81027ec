// Test-only stand-ins around the scene objects.
#include "support/scene/SceneTestObjects.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"

namespace tvxtest {

// Gives tests a small scene tree to drive: containers carrying the class ids of a world root and a
// texture group, textures of one value, and a node that logs into the test's own vector. A test
// sets the node's answers through public fields before a walk runs. Saving goes the other way,
// from a container through a hunk writer into memory and out as bytes.
TestWorldRoot::TestWorldRoot() { AddID(tvx::fourcc("ZOBJ")); }

TestTextureGroup::TestTextureGroup() { AddID(tvx::fourcc("TXTR")); }

Bytes saved_bytes(CTvx_Container& c, bool* answer) {
    CTvx_FileBuffer buffer;
    {
        // The inner scope destroys the writer before the buffer is read, so whatever it still
        // writes on closing is included.
        CTvx_HunkFile writer(&buffer, true);
        const bool ok = c.Save(&writer);
        if (answer) *answer = ok;
    }
    Bytes out(size_t(buffer.GetContentSize()));
    // Shrinks the result to what Read delivered; an empty save skips the read.
    if (!out.empty()) out.resize(size_t(buffer.Read(out.data(), int32_t(out.size()))));
    return out;
}

CTvx_Texture* make_texture(const char* name, int32_t width, int32_t height, uint32_t fill) {
    auto* texels = new uint32_t[size_t(width) * size_t(height)];
    for (int32_t i = 0; i < width * height; ++i) texels[i] = fill;
    auto* t = new CTvx_Texture(width, height, texels);
    t->SetName(name);
    return t;
}

LateTexture::LateTexture(const char* name) { SetName(name); }

void LateTexture::Deliver(uint32_t width, uint32_t height, uint32_t fill) {
    auto* texels = new uint32_t[size_t(width) * height];
    for (uint32_t i = 0; i < width * height; ++i) texels[i] = fill;
    // Texels go in before Invalidate, so whatever reacts to the change already finds the new size
    // and values.
    SetTexels(width, height, texels);
    Invalidate();
}

ProbeNode::ProbeNode(std::string l, std::vector<std::string>* lg) : label(std::move(l)), log(lg) {
    // Uses the member, since `l` has been moved from. `log` is borrowed, unchecked for null, and
    // must outlive the node's calls.
    SetName(label.c_str());
}

void ProbeNode::Init() { log->push_back(label + ".Init"); }
void ProbeNode::CreateBoundBox() { log->push_back(label + ".CreateBoundBox"); }
void ProbeNode::Transform() {
    seen_world = GetTransformMatrix();
    log->push_back(label + ".Transform");
}
bool ProbeNode::Render(tvx::scene::DrawTarget*, tvx::scene::PolygonSink*, tvx::scene::PolygonSink*,
                       const CTvx_Matrix&) {
    log->push_back(label + ".Render");
    return true;
}
CTvx_NodeHit ProbeNode::HitTest(const CTvx_Matrix&, float, float, float) {
    log->push_back(label + ".HitTest");
    return hit_answer;
}
CTvx_Node* ProbeNode::Find(const char* name) {
    // Logs first, then runs the real search, so the log shows visits even when nothing is found.
    log->push_back(label + ".Find");
    return CTvx_Node::Find(name);
}
bool ProbeNode::GetBoundBox(CTvx_BoundBox& b) {
    // Without a box `b` stays untouched; this query is not logged.
    if (!box) return false;
    b = *box;
    return true;
}

}  // namespace tvxtest
