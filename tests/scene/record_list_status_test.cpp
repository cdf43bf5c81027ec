// What the scene records' list readers answer for a list cut short: one that ends at "END " or
// with its record's bytes is whole; one cut inside a size word has reached its record's end
// (status 1); one whose last record runs past the file has a failed source (status -1). Each
// reader's rule decides which of these fail it.
#include "scene/nodes/Camera.h"
#include "scene/textures/ColorEnvelope.h"
#include "scene/nodes/Dummy.h"
#include "scene/mesh/Mesh.h"
#include "scene/mesh/MorphTargets.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/particles/ParticleSystem.h"
#include "scene/sprites/SpriteBank.h"
#include "scene/textures/TexPROC.h"
#include "support/fileformat/ListCuts.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/MeshRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace {

using namespace tvxtest;

template <class T>
std::function<bool(const CutList&)> plain(std::string_view version = "0300") {
    return [version](const CutList& list) {
        T object;
        return load_cut_list(list, [&](CTvx_HunkFile* f) { return object.Load(f); }, version);
    };
}

// A mesh of the generation the version names, linked under a world root.
std::function<bool(const CutList&)> mesh(std::string_view version) {
    return [version](const CutList& list) {
        MeshWorld w;
        CTvx_Mesh* m = w.mesh();
        return load_cut_list(list, [&](CTvx_HunkFile* f) { return m->Load(f); }, version);
    };
}

bool blender(const CutList& list) {
    CTvx_ColorEnvelope* b = CTvx_ColorEnvelope::Create(CTvx_ColorEnvelope::kChecker);
    const bool ok = load_cut_list(list, [&](CTvx_HunkFile* f) { return b->Load(f); });
    delete b;
    return ok;
}

bool sprites(const CutList& list) {
    CTvx_Sprites s;
    return load_cut_list(list, [&](CTvx_HunkFile* f) { return s.Load(f); });
}

Bytes u32s(std::initializer_list<uint32_t> values) {
    ByteWriter w;
    for (uint32_t v : values) w.u32(v);
    return w.take();
}

TEST(SceneRecordLists, ACutListFailsOnlyWhereTheReadersRuleSays) {
    // Readers that answer true once their list is read stand whatever the reader's status; the
    // others answer whether it is clean afterwards, their record's end reached included, and
    // the sprite lists stop at the first status that is not 0.
    const ListReader readers[] = {
        {"Camera", "CFOV", {}, plain<CTvx_OriginalCamera>("0501"), {true, true, false, false, false}},
        {"ColorBlender", "7475", {}, blender, {true, true, true, true, true}},
        {"MorphTargets", "MMMP", {}, plain<CTvx_MorphTargets>(), {true, true, true, true, true}},
        {"Dummy", "NODE", {}, plain<CTvx_Dummy>("0501"), {true, true, false, false, false}},
        {"MovableMesh", "BBOX", {}, plain<CTvx_MovableMesh>("0501"), {true, true, false, false, false}},
        {"ParticleSystem", "NODE", {}, plain<CTvx_ParticleSystem>(), {true, true, true, true, true}},
        {"ProceduralTexture", "CIPR", {}, plain<CTvx_TexPROC>(), {true, true, false, false, false}},
        {"MeshOfGeneration3", "BBOX", u32s({0}), mesh("0300"), {true, true, false, false, false}},
        {"MeshOfGeneration2", "VERT", u32s({1, 0, 0, 0}), mesh("0200"), {true, true, false, false, false}},
        {"MeshOfGeneration1", "VERT", mesh1_record("m", kIdentity16, Box6{}, 0, {}, "0100", false), mesh("0100"),
         {true, true, false, false, false}},
        {"Sprites", "72SB", {}, sprites, {true, true, false, false, false}},
        {"SpriteBank", "72Sb", {}, plain<CTvx_SpriteBank>(), {true, true, false, false, false}},
    };
    expect_list_answers(readers);
}

}  // namespace
