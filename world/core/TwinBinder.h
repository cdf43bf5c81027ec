// The world as the scene loaders see it while they bind engine nodes to their twins: every twin
// and tree operation is the scene-graph node's own; the world's load state, its codec registry,
// clone manager, root container and camera list are read from the world that owns the binder.
#pragma once

#include "scene/nodes/TwinHost.h"

class SWworld;

namespace tvx::world {

class TwinBinder final : public tvx::scene::TwinHost {
public:
    explicit TwinBinder(SWworld& world) : world_(world) {}
    TwinBinder(const TwinBinder&) = delete;
    TwinBinder& operator=(const TwinBinder&) = delete;

    // World state that the world's later parts own answers as a world without a window, codecs,
    // clone manager or animation header does.
    void setinitialised() override;
    uint32_t GetLoadFileVersion() override;
    SWcodecs* getcodecs() override;
    CTvx_CloneManager* getclonemanager() override;
    CTvx_Object* getobj() override;
    tvx::scene::Twin* getrootnode() override;
    // The old-camera compatibility flag, set from the animation header of old files.
    bool getlegacyprojection() override;
    // The animation header's camera flag; -1 without a header.
    int32_t getstartcameraid() override;
    tvx::scene::Twin* findbyname(tvx::scene::Twin* from, const char* name) override;
    // Detaches the twin first, so the tree never holds a node twice; a parent inside the twin's
    // own subtree is refused.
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
    // Lists a camera twin in the camera list (once), then attaches the twin under the parent (the
    // root for none).
    void addcamera(tvx::scene::Twin* twin, tvx::scene::Twin* parent) override;
    // Gives the first window the camera and redraws every window; nothing without a window or
    // for a twin that is no camera.
    void setwindowcamera(tvx::scene::Twin* twin) override;

private:
    SWworld& world_;
};

}  // namespace tvx::world
