// The seam through which twin-bound scene nodes (movable meshes, dummies, bones, cameras) reach
// their twins in the interactivity scene graph and the world that owns both. The world runtime
// implements the host; a node without twin or host is a scene-only node and never calls it.
#pragma once

#include "fileformat/math/Matrix.h"

#include <cstdint>

class CTvx_CloneManager;
class CTvx_Node;
class CTvx_Object;
class SWcodecs;

namespace tvx::scene {

// A node of the interactivity scene graph as the engine sees it: opaque. An engine node holds
// its twin as a Twin*; the twin belongs to the world, never to the node.
class Twin {
public:
    virtual ~Twin() = default;
};

// The world as a twin-bound node sees it while it loads and binds itself.
class TwinHost {
public:
    virtual ~TwinHost() = default;

    // ---- world state ----
    // Raises the initialised flag (and nothing else: a loader never signals that the scene can start).
    virtual void setinitialised() = 0;
    // The four version digits of the world file being loaded, as a decimal number (0501 gives 501).
    virtual uint32_t GetLoadFileVersion() = 0;
    // The codec registry, or null when the world has none yet.
    virtual SWcodecs* getcodecs() = 0;
    // The clone manager of the file being loaded, or null.
    virtual CTvx_CloneManager* getclonemanager() = 0;
    // The world's root container object, or null.
    virtual CTvx_Object* getobj() = 0;
    virtual Twin* getrootnode() = 0;
    // The old-camera compatibility flag: converts stored fields of view of old worlds.
    virtual bool getlegacyprojection() = 0;
    // The animation header's start-camera id; negative when there is no header or no start camera.
    virtual int32_t getstartcameraid() = 0;

    // ---- tree ----
    // Depth first from `from` (itself first), exact name; null for a null name or no match.
    virtual Twin* findbyname(Twin* from, const char* name) = 0;
    // Attaches `twin` as the last child of `parent`; nothing for a null parent.
    virtual void add(Twin* twin, Twin* parent) = 0;
    virtual Twin* getparent(Twin* twin) = 0;
    virtual void setoriginalparent(Twin* twin, Twin* parent) = 0;

    // ---- twin ----
    virtual void setid(Twin* twin, int32_t id) = 0;
    virtual int32_t getid(Twin* twin) = 0;
    virtual void setname(Twin* twin, const char* name) = 0;
    virtual const char* getname(Twin* twin) = 0;
    virtual void setendusersvisibility(Twin* twin, bool visible) = 0;
    // Appends a new motion whose target name is `target_name` to the twin's motions.
    virtual void addmotion(Twin* twin, const char* target_name) = 0;
    virtual void setmesh(Twin* twin, CTvx_Node* node) = 0;
    virtual void setpivot(Twin* twin, const CTvx_Matrix& m) = 0;
    virtual void settransform(Twin* twin, const CTvx_Matrix& m) = 0;
    virtual void setreferencematrix(Twin* twin, const CTvx_Matrix& m) = 0;
    // The initial value of the twin's "Transform" property.
    virtual void settransforminitialvalue(Twin* twin, const CTvx_Matrix& m) = 0;
    // The twin's transform composed with those of its movable ancestors, outermost first.
    virtual CTvx_Matrix computeglobalxform(Twin* twin) = 0;
    virtual CTvx_Matrix getglobalxform(Twin* twin) = 0;
    virtual void setglobalxform(Twin* twin, const CTvx_Matrix& m) = 0;

    // ---- cameras ----
    virtual void setyon(Twin* twin, float yon) = 0;
    // Takes only 0 < fov < pi.
    virtual void setfov(Twin* twin, float fov) = 0;
    // Enters the camera twin in the world's camera list and attaches it under `parent` (the root
    // node when null).
    virtual void addcamera(Twin* twin, Twin* parent) = 0;
    // Makes the twin the first window's camera and counts a redraw; nothing without a window.
    virtual void setwindowcamera(Twin* twin) = 0;
};

}  // namespace tvx::scene
