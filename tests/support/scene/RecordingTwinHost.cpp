// Test-only recording world for twin-bound nodes.
#include "support/scene/RecordingTwinHost.h"

#include "fileformat/io/Bytes.h"
#include "mediadecode/Codec.h"
#include "scene/mesh/MeshCodecs.h"
#include "scene/nodes/Bone.h"
#include "scene/nodes/Camera.h"
#include "scene/mesh/CloneManager.h"
#include "scene/nodes/Dummy.h"
#include "scene/mesh/MovableMesh.h"

#include <algorithm>
#include <numbers>

namespace tvxtest {

namespace {

// The cast is unchecked. It holds for twins from make_twin, which are all TestTwin objects; null
// stays null.
TestTwin* as_test(tvx::scene::Twin* t) { return static_cast<TestTwin*>(t); }

// The world's container link as far as twins go: on 1006 a movable node without twin gets one.
class TwinLink : public CTvx_Container {
public:
    explicit TwinLink(RecordingTwinHost* host) : host_(host) {}
    int32_t MessageHandler(int32_t message, int32_t, void*, CTvx_Container* sender) override {
        // The sender is the node being attached. bind itself turns away containers that are not
        // movable or already have a twin, so no further test is needed here.
        if (message == tvx::kMsgAttached && sender) host_->bind(sender);
        return 0;
    }

private:
    // Borrowed: the host must outlive any message delivered to this link.
    RecordingTwinHost* host_;
};

}  // namespace

// The root exists from construction on, so addcamera can fall back to it without a null check.
RecordingTwinHost::RecordingTwinHost() { root_ = make_twin(TestTwin::Kind::Root); }

// Defined here because the header only forward-declares SWcodecs, and unique_ptr needs the
// complete type to delete it. Members go in reverse order: the clone manager first, then the
// codecs, then the twins.
RecordingTwinHost::~RecordingTwinHost() = default;

void RecordingTwinHost::use_mesh_codecs() {
    // Until this is called getcodecs returns null. A second call replaces the registry, so
    // pointers handed out earlier dangle.
    codecs_ = std::make_unique<SWcodecs>();
    tvx::scene::add_mesh_codecs(*codecs_);
}

CTvx_CloneManager* RecordingTwinHost::use_clone_manager() {
    // The host stays the owner; the returned pointer ends with drop_clone_manager or another call.
    // On a repeated call the new manager is built before the old one is destroyed.
    clone_manager_ = std::make_unique<CTvx_CloneManager>(this);
    return clone_manager_.get();
}

void RecordingTwinHost::drop_clone_manager() { clone_manager_.reset(); }

std::vector<std::string> RecordingTwinHost::ops_of(const TestTwin* twin) const {
    std::vector<std::string> out;
    for (const TwinCall& c : calls)
        if (c.twin == twin) out.push_back(c.op);
    return out;
}

TestTwin* RecordingTwinHost::make_twin(TestTwin::Kind kind) {
    // Each twin has its own allocation, so its address survives growth of the vector. Parent
    // links, child lists, the call log and the camera list all hold raw pointers that rely on
    // this; twins are freed only with the host.
    twins_.push_back(std::make_unique<TestTwin>());
    twins_.back()->kind = kind;
    return twins_.back().get();
}

TestTwin* RecordingTwinHost::bind(CTvx_Container* node) {
    CTvx_Movable* movable = dynamic_cast<CTvx_Movable*>(node);
    // A node that already has a twin also yields null, so a repeated attach message cannot replace
    // the first twin.
    if (!movable || movable->GetTwin()) return nullptr;
    TestTwin::Kind kind = TestTwin::Kind::Movable;
    // Nodes with neither id, such as dummies and bones, keep the Movable kind.
    if (node->HasID(tvx::fourcc("MMES")))
        kind = TestTwin::Kind::Mesh;
    else if (node->HasID(tvx::fourcc("CMRA")))
        kind = TestTwin::Kind::Camera;
    TestTwin* twin = make_twin(kind);
    movable->SetTwin(twin, this);
    return twin;
}

void RecordingTwinHost::link(CTvx_Container* tree) {
    auto* l = new TwinLink(this);
    tree->AddChild(l);
    // The subscription is made per class tag, so a further movable class needs its tag added here
    // too.
    for (uint32_t tag : {tvx::fourcc("MMES"), tvx::fourcc("CMRA"), tvx::fourcc("DMMY"), tvx::fourcc("BNEY"),
                         tvx::fourcc("PSDY")})
        l->Subscribe(tvx::kMsgAttached, tag);
}

TestTwin* RecordingTwinHost::log(const char* op, tvx::scene::Twin* twin) {
    // Logging comes before the caller does its work, so refused calls appear as well, such as
    // setfov out of range. Setters that write straight through the result need a twin that is not
    // null.
    calls.push_back({op, as_test(twin)});
    return as_test(twin);
}

void RecordingTwinHost::setinitialised() {
    log("setinitialised", nullptr);
    initialised = true;
}
// The plain queries from here to getstartcameraid return the world state without leaving an entry
// in `calls`.
uint32_t RecordingTwinHost::GetLoadFileVersion() { return load_version; }
SWcodecs* RecordingTwinHost::getcodecs() { return codecs_.get(); }
CTvx_CloneManager* RecordingTwinHost::getclonemanager() { return clone_manager_.get(); }
CTvx_Object* RecordingTwinHost::getobj() { return object; }
tvx::scene::Twin* RecordingTwinHost::getrootnode() { return root_; }
bool RecordingTwinHost::getlegacyprojection() { return legacy_projection; }
int32_t RecordingTwinHost::getstartcameraid() { return start_camera; }

tvx::scene::Twin* RecordingTwinHost::findbyname(tvx::scene::Twin* from, const char* name) {
    log("findbyname", from);
    if (!from || !name) return nullptr;
    // Pre-order: the node itself, then each child's subtree in order.
    std::vector<TestTwin*> stack{as_test(from)};
    while (!stack.empty()) {
        TestTwin* t = stack.back();
        stack.pop_back();
        // A twin without a name never matches, not even an empty search name. Among duplicates the
        // first in pre-order wins.
        if (t->name && *t->name == name) return t;
        // Children are pushed in reverse so the first is popped first: for A and B the stack takes
        // B, then A, and A's whole subtree is searched before B.
        for (auto it = t->children.rbegin(); it != t->children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

void RecordingTwinHost::add(tvx::scene::Twin* twin, tvx::scene::Twin* parent) {
    TestTwin* t = log("add", twin);
    // A null parent leaves the twin where it is; it does not detach it.
    if (!parent || !t) return;
    // Leaving the old parent first keeps a twin in one child list only. Adding A again under a
    // parent holding A, B gives B, A.
    if (t->parent) std::erase(t->parent->children, t);
    t->parent = as_test(parent);
    t->parent->children.push_back(t);
}

tvx::scene::Twin* RecordingTwinHost::getparent(tvx::scene::Twin* twin) { return as_test(twin)->parent; }

void RecordingTwinHost::setoriginalparent(tvx::scene::Twin* twin, tvx::scene::Twin* parent) {
    TestTwin* t = log("setoriginalparent", twin);
    t->original_parent = as_test(parent);
    // The flag tells a call with a null parent from no call at all. The live tree is not touched.
    t->original_parent_set = true;
}

void RecordingTwinHost::setid(tvx::scene::Twin* twin, int32_t id) { log("setid", twin)->id = id; }
int32_t RecordingTwinHost::getid(tvx::scene::Twin* twin) { return as_test(twin)->id; }

void RecordingTwinHost::setname(tvx::scene::Twin* twin, const char* name) {
    TestTwin* t = log("setname", twin);
    if (name)
        t->name = name;
    else
        t->name.reset();
}

const char* RecordingTwinHost::getname(tvx::scene::Twin* twin) {
    TestTwin* t = as_test(twin);
    // The pointer belongs to the twin's own string and is good only until the next setname on it.
    return t->name ? t->name->c_str() : nullptr;
}

void RecordingTwinHost::setendusersvisibility(tvx::scene::Twin* twin, bool visible) {
    log("setendusersvisibility", twin)->visible_to_end_users = visible;
}

void RecordingTwinHost::addmotion(tvx::scene::Twin* twin, const char* target_name) {
    TestTwin* t = log("addmotion", twin);
    // A null target is kept as an empty entry, so the list has one element per call.
    t->motions.push_back(target_name ? std::optional<std::string>(target_name) : std::nullopt);
}

void RecordingTwinHost::setmesh(tvx::scene::Twin* twin, CTvx_Node* node) {
    TestTwin* t = log("setmesh", twin);
    t->mesh = node;
    ++t->setmesh_calls;
}

void RecordingTwinHost::setpivot(tvx::scene::Twin* twin, const CTvx_Matrix& m) { log("setpivot", twin)->pivot = m; }
void RecordingTwinHost::settransform(tvx::scene::Twin* twin, const CTvx_Matrix& m) {
    log("settransform", twin)->transform = m;
}
void RecordingTwinHost::setreferencematrix(tvx::scene::Twin* twin, const CTvx_Matrix& m) {
    log("setreferencematrix", twin)->reference = m;
}
void RecordingTwinHost::settransforminitialvalue(tvx::scene::Twin* twin, const CTvx_Matrix& m) {
    log("settransforminitialvalue", twin)->initial_transform = m;
}

CTvx_Matrix RecordingTwinHost::computeglobalxform(tvx::scene::Twin* twin) {
    log("computeglobalxform", twin);
    // Outermost movable ancestor first: G = T(top) * ... * T(parent) * T(twin).
    CTvx_Matrix g;
    // Climbing from the twin, each ancestor multiplies on the left: for a twin T under P under the
    // root, g becomes T, then P * T, and the root is skipped. This relies on a default matrix
    // being the identity.
    for (TestTwin* t = as_test(twin); t; t = t->parent)
        if (t->movable()) g = t->transform * g;
    return g;
}

CTvx_Matrix RecordingTwinHost::getglobalxform(tvx::scene::Twin* twin) {
    log("getglobalxform", twin);
    // Returns what setglobalxform last stored; computeglobalxform does not update it.
    return as_test(twin)->global;
}

void RecordingTwinHost::setglobalxform(tvx::scene::Twin* twin, const CTvx_Matrix& m) {
    log("setglobalxform", twin)->global = m;
}

void RecordingTwinHost::setyon(tvx::scene::Twin* twin, float yon) { log("setyon", twin)->yon = yon; }

void RecordingTwinHost::setfov(tvx::scene::Twin* twin, float fov) {
    TestTwin* t = log("setfov", twin);
    // Both ends are excluded, and the negated test also rejects NaN. A refused value leaves the
    // earlier field of view in place.
    if (!(fov > 0.0f && fov < float(std::numbers::pi))) return;
    t->fov = fov;
    // The camera node is reached through `mesh`, so setmesh must come first for it to receive the
    // value; with no mesh or another node type only the twin changes.
    if (auto* camera = dynamic_cast<CTvx_OriginalCamera*>(t->mesh)) camera->setfov(fov);
}

void RecordingTwinHost::addcamera(tvx::scene::Twin* twin, tvx::scene::Twin* parent) {
    TestTwin* t = log("addcamera", twin);
    // Attaching a camera again does not list it twice, though it does move it to the end of the
    // parent's children.
    if (std::find(cameras.begin(), cameras.end(), t) == cameras.end()) cameras.push_back(t);
    // Unlike in add, a null parent here means the root.
    TestTwin* p = parent ? as_test(parent) : root_;
    if (t->parent) std::erase(t->parent->children, t);
    t->parent = p;
    p->children.push_back(t);
}

void RecordingTwinHost::setwindowcamera(tvx::scene::Twin* twin) {
    log("setwindowcamera", twin);
    // Without a window or a twin the call is logged but changes nothing else. Otherwise each call
    // counts a redraw, even for the same camera.
    if (!has_window || !twin) return;
    window_camera = as_test(twin);
    ++redraws;
}

}  // namespace tvxtest
