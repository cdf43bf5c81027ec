// The sub-worlds of a world: the definitions its file names, the queue of downloads, the
// download protocol with the host and the front end, the merge of a downloaded file into the
// world, and hiding, showing and unloading what a download brought.
#pragma once

#include "fileformat/List.h"
#include "world/subworld/SubWorld.h"
#include "world/subworld/SubWorldScheduler.h"

#include <cstdint>

class CTvx_Background;
class CTvx_Stream;
class CTvx_SubworldExtendedWorld;
class CTvx_Texture;
class CTvx_Material;
class SWimportzoactionnode;
class SWmeshnode;
class SWmovable;
class SWnode;
class SWworld;

class CTvx_SubWorlds : public SWlist {
public:
    explicit CTvx_SubWorlds(SWworld* world);
    // The wrapper node an exporter puts around a whole scene, and what the merge places a
    // download under.
    static constexpr const char* kWrapperName = "11Fof80Ekdsihlr19";
    static constexpr const char* kPlacementName = "WorldDummy";
    static constexpr int32_t kPlacementID = 187187;
    // The queue's nodes go (their instances are given back), then the download in progress with
    // its temporary world and stream, then every definition.
    ~CTvx_SubWorlds() override;
    CTvx_SubWorlds(const CTvx_SubWorlds&) = delete;
    CTvx_SubWorlds& operator=(const CTvx_SubWorlds&) = delete;

    SWworld* GetWorld() const { return world_; }
    // Instances of the world's definitions, queued or merged, not yet unloaded or given back.
    uint32_t GetLiveInstances() const { return liveinstances_; }

    // ---- definitions ----
    virtual CTvx_SubWorld* CreateWorld();
    // A new definition named "World<n>" with the smallest n from 1 that no definition carries,
    // appended to the list.
    CTvx_SubWorld* Add();
    // The first definition with exactly this name (unnamed ones are never found); none for none.
    CTvx_SubWorld* Get(const char* name) const;
    CTvx_SubWorld* GetFirst() const { return static_cast<CTvx_SubWorld*>(getfirst()); }
    bool Has(const CTvx_SubWorld* subworld) const;
    // The merge calls it with the downloaded file's background, which is never merged.
    virtual void NotifyBackgroundLoaded(CTvx_Background*) {}

    // ---- the download queue ----
    // Queues a download of the definition placed as the action says, with the event signalled
    // after its merge. False for a missing definition or action, when the definition's limit is
    // reached, or when the world holds its most instances or the definition sits at the deepest
    // level (the first such refusal of each kind says so); a host refusal still answers true.
    bool ScheduleDownload(CTvx_SubWorld* subworld, SWimportzoactionnode* action, const char* eventName);
    CTvx_SubWorldScheduler* GetScheduler() { return &scheduler_; }
    // The node being merged, while a merge runs.
    CTvx_SubWorldSchedulerNode* GetCurrentSchedule() const { return currentschedule_; }

    // The front end's side of a download. InitDownload answers the pipe the stream's data goes
    // into (owned here: it goes when the download ends), or none when no download was requested
    // or one is already receiving.
    CTvx_Stream* InitDownload();
    void StreamData(const char* data, int32_t length);
    void EndDownload();
    // A stop of the stream: the download merges nothing. Abort all also drops the queue.
    void AbortCurrentDownload();
    void AbortAllDownloads();
    // Loads a stream that has ended or been stopped into the temporary world and merges it, then
    // asks the host for the next download. Nothing while the stream is still open: the loader
    // would wait for data on the thread that delivers it.
    void Download();
    bool GetAbortCurrent() const { return abortcurrent_; }
    bool GetAbortAll() const { return abortall_; }
    CTvx_Stream* GetCurrentStream() const { return currentstream_; }
    // The temporary world of the download being received, or none.
    CTvx_SubworldExtendedWorld* GetTemporaryWorld() const { return tempworld_; }
    // Cancels the downloads of the definition (only the one bound to the instance, when one is
    // given) that have not merged yet: waiting ones leave the queue without asking the host, the
    // current one is stopped and merges nothing. Their instances are given back.
    void Cancel(CTvx_SubWorld* subworld, CTvx_SubWorldInstance* instance);

    // ---- instances ----
    // Unloads the given instance, or without one the first (all set or fromLast clear) or last
    // instance, and with all and no instance every instance: each merged object leaves the
    // world. A download of the instance that has not merged yet is cancelled instead.
    void Unload(CTvx_SubWorld* subworld, CTvx_SubWorldInstance* instance, bool all, bool fromLast);
    // Unloads every instance, cancels the definition's downloads and deletes it.
    void Remove(CTvx_SubWorld* subworld);
    // Take a merged object out of the world and delete it; the record stays with its instance.
    virtual void RemoveObject(CTvx_SW_SceneGraphNode* record);
    virtual void RemoveObject(CTvx_SW_MaterialNode* record);
    virtual void RemoveObject(CTvx_SW_TextureNode* record);
    virtual void RemoveObject(CTvx_SW_SoundNode* record);
    virtual void RemoveObject(CTvx_SW_World* record);
    virtual void RemoveObject(CTvx_SW_ActionNode* record);
    virtual void RemoveObject(CTvx_SW_EventNode* record);
    virtual void RemoveObject(CTvx_SW_ExpressionNode* record);
    virtual void RemoveObject(CTvx_SW_TooltipNode* record);

    // ---- the merge ----
    // Moves everything of the temporary world into the owning world, recording into the
    // definition's current instance.
    void MergeWorld(SWworld* temporary, CTvx_SubWorld* subworld, bool placeUnderNode);
    // A new texture equal to the argument: the plain colour classes ("CIG8", "CI24", "CI32",
    // "CIMG", tested in that order) as a new texture of the class with the name, size and a copy
    // of the texels; wavelet and procedural textures as their own copies. None for none, for any
    // other class, for a plain texture that has no texels, or when memory is short.
    static CTvx_Texture* DuplicateTexture(CTvx_Texture* texture);
    // The first texture / material of the world with that name, the first material with that id.
    static CTvx_Texture* GetTexture(SWworld* world, const char* name);
    static CTvx_Material* GetMaterial(SWworld* world, const char* name);
    static CTvx_Material* GetMaterial(SWworld* world, uint32_t id);
    // Dissolves the wrapper node of the world's scene graph: its movable children move to the
    // root keeping their placement, any other child is moved there unchanged, and a wrapper
    // bound to an engine node goes with it.
    static void RemoveTripping(SWworld* world);

private:
    // Whether one more instance of the definition fits the world's caps; the first refusal of
    // each cap says so in one line.
    bool fits_caps(const CTvx_SubWorld* subworld);
    // The host is asked for the definition's file; a URL that may not be fetched counts as a
    // refusal without asking.
    bool request(CTvx_SubWorld* subworld);
    // Whether a download that has not merged yet was made for the instance.
    bool pending(const CTvx_SubWorldInstance* instance) const;
    // Every merged object of the instance out of the world, then the instance itself.
    void unloadinstance(CTvx_SubWorld* subworld, CTvx_SubWorldInstance* instance);
    // Gives back the instance a download that never merges was made for.
    static void giveback(CTvx_SubWorldSchedulerNode* node);
    // Moves on to the next queued download and asks for it, giving back refused ones.
    void askqueue();
    // Deletes the temporary world and the stream of the download in progress and clears the
    // definition's references to them.
    void dropdownload(CTvx_SubWorld* subworld);
    // The custom progress of the owning world's engine object.
    void setprogress(bool shown, float value);

    // ---- merge stages ----
    void redraw();
    void copyheader(SWworld* temporary, CTvx_SubWorld* subworld);
    void MergeTextureNodes(SWworld* temporary, CTvx_SubWorldInstance* instance);
    void MergeMaterialNodes(SWworld* temporary, CTvx_SubWorldInstance* instance);
    void MergeSceneGraphNodes(SWworld* temporary, CTvx_SubWorldInstance* instance, bool placeUnderNode);
    // Registers a node of the temporary scene graph: a free name and id, a record, and the
    // engine node renamed with it.
    void registernode(SWnode* node, CTvx_SubWorldInstance* instance);
    // The new mesh a merged mesh node's engine mesh is rebuilt into, with the merged materials.
    void rebuildmesh(SWmeshnode* node, CTvx_SubWorldInstance* instance);
    // The placement node of an instance, its transform and its place in the world.
    SWmovable* placeinstance(SWworld* temporary, CTvx_SubWorldInstance* instance);
    void MergeWorlds(SWworld* temporary, CTvx_SubWorldInstance* instance);
    void MergeEpressions(SWworld* temporary, CTvx_SubWorldInstance* instance);
    void MergeTooltips(SWworld* temporary, CTvx_SubWorldInstance* instance);
    void MergeSoundNodes(SWworld* temporary, CTvx_SubWorldInstance* instance);
    void MergeSprites(SWworld* temporary, CTvx_SubWorldInstance* instance);
    void MergeEvents(SWworld* temporary, CTvx_SubWorldInstance* instance);

    SWworld* world_;
    CTvx_SubWorldScheduler scheduler_;
    CTvx_Stream* currentstream_ = nullptr;
    CTvx_SubworldExtendedWorld* tempworld_ = nullptr;
    bool abortcurrent_ = false;
    bool abortall_ = false;
    CTvx_SubWorldSchedulerNode* currentschedule_ = nullptr;
    uint32_t liveinstances_ = 0;
    // The level the definitions of the file being merged take.
    uint32_t mergelevel_ = 1;
    bool saidinstances_ = false;
    bool saidlevels_ = false;
};
