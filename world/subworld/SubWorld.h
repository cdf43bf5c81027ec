// One sub-world definition a world file names ("WRLD"), with the instances its downloads made;
// each instance keeps the records of what its merge moved into the world.
#pragma once

#include "fileformat/HandleTable.h"
#include "fileformat/List.h"
#include "world/subworld/SubWorldRecords.h"

#include <cstdint>
#include <memory>
#include <string>

class CTvx_Header;
class CTvx_HunkFile;
class CTvx_Stream;
class CTvx_SubworldExtendedWorld;
class SWmovable;

class CTvx_SubWorldInstance : public SWlistnode {
public:
    CTvx_SubWorldInstance() = default;
    // The lists go in reverse order, sprites first; the merged objects stay.
    ~CTvx_SubWorldInstance() override;

    bool IsHidden() const { return hidden_; }
    CTvx_SubWorldInstance* GetNext() const { return static_cast<CTvx_SubWorldInstance*>(next); }
    // Hides (saving each node's hidden flag) or shows again (restoring it) every merged node that
    // is bound to an engine node; `all` walks on to the following instances.
    void Hide(bool all);
    void UnHide(bool all);

    // The placement node the scene-graph merge made for this instance, or none.
    SWmovable* GetPlacementNode() const { return placement_; }
    void SetPlacementNode(SWmovable* node) { placement_ = node; }

    // The merge records, one list per kind, in this order.
    CTvx_SW_Nodes textures;
    CTvx_SW_Nodes materials;
    CTvx_SW_Nodes scenegraphnodes;
    CTvx_SW_Nodes sounds;
    CTvx_SW_Nodes expressions;
    CTvx_SW_Nodes tooltips;
    CTvx_SW_Nodes events;
    CTvx_SW_Nodes actions;
    CTvx_SW_Nodes subworlds;
    CTvx_SW_Nodes sprites;

private:
    friend class CTvx_SubWorld;
    bool hidden_ = false;
    SWmovable* placement_ = nullptr;
};

class CTvx_SubWorld : public SWlistnode {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    CTvx_SubWorld();
    // Frees the texts, the header copy and every instance with its records. A download in
    // progress is the owning list's to end.
    ~CTvx_SubWorld() override;

    // "WRL1" records up to "END "; false only when a record cannot be opened.
    virtual bool Load(CTvx_HunkFile* file);

    // A copy of the text; none leaves the field empty.
    void SetName(const char* name);
    void SetUrl(const char* url);
    void SetFilename(const char* name);
    const char* GetName() const { return name_.get(); }
    const char* GetUrl() const { return url_.get(); }
    const char* GetFilename() const { return filename_.get(); }
    uint32_t GetID() const { return id_; }
    void SetID(uint32_t id) { id_ = id; }

    bool GetLimit() const { return limit_; }
    void SetLimit(bool on) { limit_ = on; }
    uint32_t GetMaxInstances() const { return maxinstances_; }
    void SetMaxInstances(uint32_t count) { maxinstances_ = count; }
    // Instances made for downloads and not unloaded or given back.
    uint32_t GetInstanceCount() const { return instancecount_; }
    // Whether the limit lets one more instance be made.
    bool CanCreateInstance() const { return !limit_ || instancecount_ < maxinstances_; }

    // An empty instance appended to the instances, which becomes the current one; the count is
    // the scheduler's to raise.
    CTvx_SubWorldInstance* CreateNewInstance();
    CTvx_SubWorldInstance* GetFirstInstance() const {
        return static_cast<CTvx_SubWorldInstance*>(instances_.getfirst());
    }
    CTvx_SubWorldInstance* GetLastInstance() const {
        return static_cast<CTvx_SubWorldInstance*>(instances_.getlast());
    }
    CTvx_SubWorldInstance* GetCurrentInstance() const { return current_; }
    void SetCurrentInstance(CTvx_SubWorldInstance* instance) { current_ = instance; }
    bool HasInstance(const CTvx_SubWorldInstance* instance) const;
    // Deletes the instance (its records, not the merged objects) and lowers the count; nothing for
    // an instance of another definition.
    void RemoveInstance(CTvx_SubWorldInstance* instance);
    CTvx_SubWorld* GetNext() const { return static_cast<CTvx_SubWorld*>(next); }

    // The first instance's mark: what Java reads as the sub-world's visibility.
    bool IsHidden() const;
    // Every instance from the first with all set, else the last one (fromLast) or the first one.
    void Hide(bool all, bool fromLast);
    void UnHide(bool all, bool fromLast);

    // How deep the definition sits: 0 for the world's own, one more than the definition whose
    // download brought it in.
    uint32_t GetLevel() const { return level_; }
    void SetLevel(uint32_t level) { level_ = level; }
    // The count of live instances of the world that lists the definition, kept with every
    // instance made or deleted; the definition's instances move from the old count to the new.
    void SetTally(uint32_t* tally);

    // The download in progress: its temporary world and stream (owned by the sub-world list).
    CTvx_SubworldExtendedWorld* GetTemporaryWorld() const { return tempworld_; }
    void SetTemporaryWorld(CTvx_SubworldExtendedWorld* world) { tempworld_ = world; }
    CTvx_Stream* GetStream() const { return stream_; }
    void SetStream(CTvx_Stream* stream) { stream_ = stream; }
    // The downloaded file's header texts.
    CTvx_Header* GetHeader() const { return header_.get(); }

private:
    // The instance a hide or show starts at.
    CTvx_SubWorldInstance* start_instance(bool all, bool fromLast) const;
    // Applies a hide or show (`hidden`: the mark it sets) to the instances the flags choose.
    template <class Apply>
    void choose(bool all, bool fromLast, bool hidden, Apply&& apply);

    tvx::Text name_;
    tvx::Text url_;
    tvx::Text filename_;
    uint32_t id_ = 0;
    uint32_t instancecount_ = 0;
    SWlist instances_;
    CTvx_SubWorldInstance* current_ = nullptr;
    bool limit_ = false;
    uint32_t maxinstances_ = 1;
    uint32_t level_ = 0;
    uint32_t* tally_ = nullptr;
    CTvx_SubworldExtendedWorld* tempworld_ = nullptr;
    CTvx_Stream* stream_ = nullptr;
    std::unique_ptr<CTvx_Header> header_;

    friend class CTvx_SubWorlds;
    tvx::HandleMember javahandle_;
};
