// The clone manager of a world file being loaded: the movable meshes registered as originals and
// as clones, and the flush that copies the originals' geometry into their clones once both have
// loaded, whatever their order in the file.
#pragma once

#include "fileformat/List.h"

#include <cstdint>

class CTvx_MovableMesh;

namespace tvx::scene {
class TwinHost;
}

class CTvx_CloneManagerMesh : public SWlistnode {
public:
    explicit CTvx_CloneManagerMesh(CTvx_MovableMesh* m) : mesh(m) {}
    CTvx_CloneManagerMesh* GetNext() const { return static_cast<CTvx_CloneManagerMesh*>(next); }

    CTvx_MovableMesh* mesh;  // not owned
};

class CTvx_CloneManager {
public:
    explicit CTvx_CloneManager(tvx::scene::TwinHost* world) : world_(world) {}
    // Deletes the entries, never the meshes, and tells the meshes they are no longer registered.
    virtual ~CTvx_CloneManager();
    CTvx_CloneManager(const CTvx_CloneManager&) = delete;
    CTvx_CloneManager& operator=(const CTvx_CloneManager&) = delete;

    void AddOriginalMesh(CTvx_MovableMesh* m);
    void AddCloneMesh(CTvx_MovableMesh* m);
    // The originals entry of m, or null.
    CTvx_CloneManagerMesh* GetOriginal(CTvx_MovableMesh* m) const;
    // Fixes (and drops) every registered clone of a registered original.
    void FixClonesOf(CTvx_MovableMesh* original);
    // Fixes every clone whose original has loaded, rescanning after each fix; initialises the
    // world's root object when anything was fixed. Answers the number fixed.
    int32_t FixFlush();
    void Doom() { doomed_ = true; }
    bool IsDoomed() const { return doomed_; }
    void Shake() { shaken_ = true; }
    // Answers the flag and clears it.
    bool IsShaked() {
        const bool s = shaken_;
        shaken_ = false;
        return s;
    }
    // Removes every entry of m; a mesh being deleted calls it.
    void Forget(CTvx_MovableMesh* m);

    CTvx_CloneManagerMesh* GetFirstOriginal() const { return static_cast<CTvx_CloneManagerMesh*>(originals_.getfirst()); }
    CTvx_CloneManagerMesh* GetFirstClone() const { return static_cast<CTvx_CloneManagerMesh*>(clones_.getfirst()); }

private:
    tvx::scene::TwinHost* world_;
    bool doomed_ = false;
    bool shaken_ = false;
    SWlist originals_;
    SWlist clones_;
};
