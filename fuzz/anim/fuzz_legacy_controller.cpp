// Fuzz target of the legacy action controller. The input gives the fields of a play, a seek, a
// translation and a rotation action (keys, morph and retarget times, periods, repeat counts,
// flags, lock bits) as raw bytes, then 24 step times (raw float bits); the actions start on a
// mesh node that has a keyframe motion with a range and a vertex store, under a movable parent
// and with a camera in the first window, and the controller steps and finalises the node.
#include "fuzz/support/FuzzTarget.h"

#include "anim/channels/MotionOldFashion.h"
#include "fileformat/io/Bytes.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/RunningSequence.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/VertexAnim.h"
#include "world/ui/Window.h"
#include "world/core/World.h"
#include "anim/channels/MovableSync.h"

#include <bit>
#include <cstring>

namespace {

constexpr size_t kSteps = 24;

// Reads the fields in order; past the end every field reads 0.
struct Fields {
    const uint8_t* p;
    size_t left;
    template <class T>
    T get() {
        uint8_t b[sizeof(T)] = {};
        const size_t n = left < sizeof(T) ? left : sizeof(T);
        std::memcpy(b, p, n);
        p += n;
        left -= n;
        T v;
        if constexpr (sizeof(T) == 4)
            v = std::bit_cast<T>(tvx::load_le32(b));
        else if constexpr (sizeof(T) == 8)
            v = std::bit_cast<T>(tvx::load_le64(b));
        else
            std::memcpy(&v, b, sizeof(T));
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kFields = 112;
    if (size < kFields + 4 * kSteps || size > 4096) return 0;
    Fields in{data, kFields};

    SWworld world;
    auto* parent = new SWmovable();
    parent->add(world.getrootnode());
    auto* engine = new CTvx_MovableMesh();
    const CTvx_Vector rest[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    engine->SetVertices(rest, 4);
    world.getobj()->AddNode(engine);
    auto* mesh = new SWmeshnode();
    mesh->setmesh(engine);
    mesh->add(parent);
    auto* camera = new SWcameranode();
    camera->add(world.getrootnode());
    world.windows().newwindow(nullptr, false, 0)->setcamera(camera);

    const uint8_t shape = in.get<uint8_t>();
    if (shape & 1) {
        auto* motion = new SWmotion();
        for (uint32_t f = 0; f < 5; ++f) {
            CTvx_Matrix k(0.2f * float(f), short(f % 3));
            k.settranslation(CTvx_Vector(float(f), 2.0f, -1.0f));
            motion->addkey(f, &k, true);
        }
        motion->addsubmotion(1)->setfirstkey(in.get<int32_t>());
        mesh->addmotion(motion);
    }
    if (shape & 2) {
        // A store that may hold fewer positions than the mesh, with or without a frame table.
        auto* store = new SWvertexanim();
        const int32_t positions = 1 + (shape >> 2) % 4;
        store->setnumvertices(positions);
        store->setkeyframes(in.get<int32_t>());
        for (int32_t j = 0; j < 3; ++j) {
            SWvertexanim::Frame frame(new CTvx_Vector[size_t(positions)]);
            for (int32_t i = 0; i < positions; ++i) frame[size_t(i)] = CTvx_Vector(float(i), float(j), 1.0f);
            store->getvlist()->push_back(std::move(frame));
        }
        if (shape & 64) *store->getframenumbers() = {in.get<int32_t>(), 2, 7};
        store->settarget(mesh);
        mesh->setvertexanim(store);
    }
    mesh->setlockbits(in.get<uint8_t>());

    SWrunningsequence sequences[4];
    SWplayactionnode play;
    play.morphmask = in.get<uint8_t>();
    play.repeat = in.get<uint8_t>() & 1;
    play.legacya = in.get<uint8_t>() & 1;
    play.repeatcount = in.get<int32_t>();
    play.fromcurrent = in.get<uint8_t>() & 1;
    play.startframe = in.get<int32_t>();
    play.endframe = in.get<int32_t>();
    play.useretarget = in.get<uint8_t>() & 1;
    play.retargettime = in.get<double>();
    play.morphtime = in.get<double>();
    play.submotion = in.get<uint8_t>() & 1;
    play.legacysequence = &sequences[0];
    SWseekactionnode seek;
    seek.morphmask = in.get<uint8_t>();
    seek.keyframe = in.get<int32_t>();
    seek.morphtime = in.get<double>();
    seek.submotion = in.get<uint8_t>() & 1;
    seek.legacysequence = &sequences[1];
    SWtranslateactionnode move;
    move.vector = CTvx_Vector(in.get<float>(), in.get<float>(), in.get<float>());
    move.period = in.get<uint32_t>();
    move.repeat = in.get<uint8_t>() & 1;
    move.legacysequence = &sequences[2];
    SWrotateactionnode turn;
    turn.rotation = CTvx_Quaternion(in.get<float>(), in.get<float>(), in.get<float>(), in.get<float>());
    turn.period = in.get<uint32_t>();
    turn.repeat = in.get<uint8_t>() & 1;
    turn.legacysequence = &sequences[3];
    const uint32_t starts = in.get<uint32_t>();

    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(mesh, &world.animruntime(), true);
    if (!c) return 0;
    const uint8_t* times = data + kFields;
    for (size_t i = 0; i < kSteps; ++i) {
        // Two bits a step: which action (re)starts before it.
        switch ((starts >> (2 * (i % 16))) & 3) {
            case 0: if (i % 5 == 0) c->StartPlayAction(&play); break;
            case 1: c->StartSeekAction(&seek); break;
            case 2: if (i % 3 == 0) c->StartTranslateAction(&move); break;
            case 3: if (i % 4 == 0) c->StartRotateAction(&turn); break;
        }
        if (i == kSteps / 2 && (shape & 128)) {
            mesh->setarcballmatrix(CTvx_Matrix(0.4f, short(2)));
            mesh->setarcball();
        }
        if (i == 2 * kSteps / 3 && (shape & 32)) mesh->setvertexanim(nullptr);
        c->SetTime(tvx::load_le_float(times + 4 * i));
        c->FinalizeMatrices();
    }
    return 0;
}
