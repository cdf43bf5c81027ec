// Fuzz target of the twin-bound records: the first byte picks "MMES", "DMMY", "BNEY" or "CMRA" and
// a file version on either side of 500/501, and bit 3 the legacy camera conversion; the rest is the record's payload, read as the loader
// reads it under a world root, once bound to the recording twin host (with the mesh codecs, a
// clone manager, a window and the legacy conversion) and once without a twin. Then the scene is
// initialised, clones are flushed, every node is drawn once with bound boxes into a recording
// device, the camera sets up views and the morph targets are applied by the checked rule.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/Bytes.h"
#include "render/device/CameraView.h"
#include "render/device/View.h"
#include "render/engineroot/Tarvex.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/nodes/Bone.h"
#include "scene/nodes/Camera.h"
#include "scene/mesh/CloneManager.h"
#include "scene/nodes/Dummy.h"
#include "scene/materials/Material.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/render/RecordingDevice.h"
#include "support/scene/RecordingTwinHost.h"

#include <mutex>
#include <vector>

namespace {

CTvx_Node* make(int kind) {
    switch (kind) {
    case 0: return new CTvx_MovableMesh;
    case 1: return new CTvx_Dummy;
    case 2: return new CTvx_Bone;
    default: return new CTvx_OriginalCamera;
    }
}

// A plain original of node id 1 for clones to copy.
CTvx_MovableMesh* original() {
    auto* m = new CTvx_MovableMesh;
    const CTvx_Vector v[3] = {{0, 0, -0.5f}, {0.1f, 0, -0.5f}, {0, 0.1f, -0.5f}};
    m->SetVertices(v, 3);
    int32_t ids[3] = {0, 1, 2};
    CTvx_GenericPolygon p(3, false, ids, nullptr, 0, nullptr, false);
    m->SetPolys(&p, 1);
    m->setID(1);
    return m;
}

void run(const uint8_t* data, size_t size, uint8_t mode, bool bound) {
    const int kind = mode % 4;
    const uint32_t version = (mode / 4) % 2 ? tvx::fourcc("0501") : tvx::fourcc("0500");
    tvxtest::RecordingTwinHost host;
    CTvx_Object root;
    for (int32_t id : {0, 1}) {
        auto* m = new CTvx_Material;
        m->SetMaterialID(uint32_t(id));
        root.AddMaterial(m);
        root.AddMaterialIndex(m);
    }
    CTvx_MovableMesh* source = original();
    root.AddNode(source);
    if (bound) {
        host.object = &root;
        host.load_version = version == tvx::fourcc("0500") ? 500 : 501;
        host.use_mesh_codecs();
        host.use_clone_manager()->AddOriginalMesh(source);
        host.has_window = true;
        host.legacy_projection = (mode & 8) != 0;
        host.link(&root);
    }
    CTvx_Node* node = make(kind);
    root.AddNode(node);
    tvxfuzz::load_framed(node, data, size, version);

    root.Init();
    if (CTvx_CloneManager* manager = host.getclonemanager()) manager->FixFlush();
    root.SetRenderBoundBoxes(true);
    root.GetNode()->TransformRecurse(CTvx_Matrix());
    // One device for every input: building its lookup map costs far more than a run.
    static tvxtest::RecordingDevice& device = *[] {
        auto* d = new tvxtest::RecordingDevice;
        d->Init();
        d->recording = false;
        d->SetRenderSize(64, 48);
        return d;
    }();
    CTvx_View view;
    device.SetView(&view);
    device.CreateMatrix();
    CTvx_TLPolygonList opaque, transparent;
    root.GetNode()->RenderRecurse(&device, &opaque, &transparent, CTvx_Matrix());
    device.SetView(nullptr);

    if (auto* camera = dynamic_cast<CTvx_OriginalCamera*>(node)) {
        for (int32_t eye : {-1, 0, 1})
            tvx::render::view::apply_camera(tvx::render::view::CameraModel::Paral, camera->GetLens(), camera->GetMatrix(), &view, 1.5f,
                                    eye);
        tvx::render::view::apply_camera(tvx::render::view::CameraModel::OldConv, camera->GetLens(), camera->GetMatrix(), &view, 1.5f,
                                1);
        tvx::render::view::fit_camera(*camera, camera->GetMatrix(), &root, &view, 0.75f);
    }
    if (auto* mesh = dynamic_cast<CTvx_MovableMesh*>(node)) {
        const int32_t n = mesh->GetNumVerts();
        std::vector<CTvx_Vector> work(mesh->GetVerts() ? size_t(n) : 0);
        for (SWlistnode* t = mesh->GetMorphTargets().getfirst(); t; t = t->next)
            tvx::scene::apply_morph_target(*static_cast<CTvx_MorphTarget*>(t), mesh->GetVerts(), work.data(),
                                           int32_t(work.size()), 0.5f);
        if (CTvx_Skin* skin = mesh->GetSkin(false)) skin->CheckType();
        CTvx_MovableMesh copy(mesh);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static std::once_flag tables;
    std::call_once(tables, [] { CTvx_Tarvex::GenerateTables(); });
    run(data + 1, size - 1, data[0], true);
    run(data + 1, size - 1, data[0], false);
    return 0;
}
