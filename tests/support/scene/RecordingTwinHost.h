// Test-only world for twin-bound nodes: a small tree of twins that behaves as the scene graph's
// nodes do (search by name in pre-order, attach as last child, global transforms over movable
// ancestors, fields of view only inside (0, pi)), settable world state, a log of every call in
// order, and a container link that gives each new movable node of a tree its twin and this host.
#pragma once

#include "fileformat/records/Container.h"
#include "scene/nodes/TwinHost.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CTvx_Object;
class SWcodecs;

namespace tvxtest {

// A twin of the recording host. Everything the host's operations set is kept here.
struct TestTwin : tvx::scene::Twin {
    enum class Kind { Root, Mesh, Movable, Camera };
    Kind kind = Kind::Movable;
    int32_t id = 0;
    std::optional<std::string> name;
    TestTwin* parent = nullptr;
    TestTwin* original_parent = nullptr;
    bool original_parent_set = false;
    std::vector<TestTwin*> children;
    bool visible_to_end_users = true;
    std::vector<std::optional<std::string>> motions;  // target names, in order
    CTvx_Node* mesh = nullptr;
    int32_t setmesh_calls = 0;
    CTvx_Matrix pivot, transform, reference, initial_transform, global;
    std::optional<float> yon;
    std::optional<float> fov;
    // Movable kinds count in global transforms; the root does not.
    bool movable() const { return kind != Kind::Root; }
};

// One call of the host, in order: the operation's name and its twin (null for world calls).
struct TwinCall {
    std::string op;
    TestTwin* twin = nullptr;
};

class RecordingTwinHost : public tvx::scene::TwinHost {
public:
    RecordingTwinHost();
    ~RecordingTwinHost() override;
    RecordingTwinHost(const RecordingTwinHost&) = delete;
    RecordingTwinHost& operator=(const RecordingTwinHost&) = delete;

    // ---- settable world state ----
    uint32_t load_version = 501;
    CTvx_Object* object = nullptr;
    bool legacy_projection = false;
    int32_t start_camera = -1;
    bool has_window = false;
    // A registry holding the three mesh codecs.
    void use_mesh_codecs();
    // A clone manager of this world (deleted with the host, or by the test through reset).
    CTvx_CloneManager* use_clone_manager();
    void drop_clone_manager();

    // ---- what the nodes did ----
    bool initialised = false;
    TestTwin* window_camera = nullptr;
    int32_t redraws = 0;
    std::vector<TestTwin*> cameras;
    std::vector<TwinCall> calls;
    // The operations logged for one twin, in order.
    std::vector<std::string> ops_of(const TestTwin* twin) const;

    // A new twin of the given kind, owned by the host, outside the graph.
    TestTwin* make_twin(TestTwin::Kind kind);
    TestTwin* root() { return root_; }
    // Binds a movable node to a new twin of the kind its class asks for; null for other containers.
    TestTwin* bind(CTvx_Container* node);
    // Puts a link into `tree` (a world root) that binds every movable node attached from now on.
    void link(CTvx_Container* tree);

    // ---- TwinHost ----
    void setinitialised() override;
    uint32_t GetLoadFileVersion() override;
    SWcodecs* getcodecs() override;
    CTvx_CloneManager* getclonemanager() override;
    CTvx_Object* getobj() override;
    tvx::scene::Twin* getrootnode() override;
    bool getlegacyprojection() override;
    int32_t getstartcameraid() override;
    tvx::scene::Twin* findbyname(tvx::scene::Twin* from, const char* name) override;
    void add(tvx::scene::Twin* twin, tvx::scene::Twin* parent) override;
    tvx::scene::Twin* getparent(tvx::scene::Twin* twin) override;
    void setoriginalparent(tvx::scene::Twin* twin, tvx::scene::Twin* parent) override;
    void setid(tvx::scene::Twin* twin, int32_t id) override;
    int32_t getid(tvx::scene::Twin* twin) override;
    void setname(tvx::scene::Twin* twin, const char* name) override;
    const char* getname(tvx::scene::Twin* twin) override;
    void setendusersvisibility(tvx::scene::Twin* twin, bool visible) override;
    void addmotion(tvx::scene::Twin* twin, const char* target_name) override;
    void setmesh(tvx::scene::Twin* twin, CTvx_Node* node) override;
    void setpivot(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    void settransform(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    void setreferencematrix(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    void settransforminitialvalue(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    CTvx_Matrix computeglobalxform(tvx::scene::Twin* twin) override;
    CTvx_Matrix getglobalxform(tvx::scene::Twin* twin) override;
    void setglobalxform(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    void setyon(tvx::scene::Twin* twin, float yon) override;
    void setfov(tvx::scene::Twin* twin, float fov) override;
    void addcamera(tvx::scene::Twin* twin, tvx::scene::Twin* parent) override;
    void setwindowcamera(tvx::scene::Twin* twin) override;

private:
    TestTwin* log(const char* op, tvx::scene::Twin* twin);
    std::vector<std::unique_ptr<TestTwin>> twins_;
    TestTwin* root_ = nullptr;
    std::unique_ptr<SWcodecs> codecs_;
    std::unique_ptr<CTvx_CloneManager> clone_manager_;
};

}  // namespace tvxtest
